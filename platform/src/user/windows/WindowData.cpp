// What a window carries for its owner: the long values (with the dialog's own), the properties
// and the text.
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/utf16.h"
#include "user/dialogs/Dialogs.h"
#include "user/remote/ForeignWindows.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetWindowLong(hwnd, index);
  std::lock_guard<std::mutex> guard(UserLock());
  const bool dialog = w->cls->name == u"#32770";
  if (index >= 0) {
    if (dialog) {
      const DialogState& d = DialogOfLocked(*w);
      if (index == DWLP_MSGRESULT) return d.msgResult;
      if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(d.proc);
      if (index == DWLP_USER) return d.user;
    }
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

namespace {

LONG_PTR SetOwnWindowLong(const std::shared_ptr<Window>& w, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  std::lock_guard<std::mutex> guard(UserLock());
  SetLastError(ERROR_SUCCESS);
  const bool dialog = w->cls->name == u"#32770";
  if (index >= 0) {
    if (dialog) {
      DialogState& d = DialogOfLocked(*w);
      if (index == DWLP_MSGRESULT) return std::exchange(d.msgResult, value);
      if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(std::exchange(d.proc, reinterpret_cast<DLGPROC>(value)));
      if (index == DWLP_USER) return std::exchange(d.user, value);
    }
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(value)));
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(std::exchange(w->instance, reinterpret_cast<HINSTANCE>(value)));
    case GWL_STYLE: return static_cast<LONG>(std::exchange(w->style, static_cast<DWORD>(value)));
    case GWL_EXSTYLE: return static_cast<LONG>(std::exchange(w->exStyle, static_cast<DWORD>(value)));
    case GWLP_USERDATA: return std::exchange(w->userData, value);
    case GWLP_ID: return std::exchange(w->id, value);
    case GWLP_HWNDPARENT:
      if (!(w->style & WS_CHILD)) return reinterpret_cast<LONG_PTR>(std::exchange(w->owner, reinterpret_cast<HWND>(value)));
      return 0;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

}  // namespace

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignSetWindowLong(hwnd, index, value);
  const LONG_PTR old = SetOwnWindowLong(w, index, value);
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    const DWORD error = GetLastError();
    NoteForeignParentedChange(hwnd);  // a parent in another process shows and hides it by its style
    SetLastError(error);
  }
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// --- properties ---

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  w->props[key] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  auto it = w->props.find(key);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                                            : UpperName(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!LookupWindow(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
