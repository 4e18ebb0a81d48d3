// Window classes: registering, looking up (names compare without case; atoms), the class's
// information and its long values.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/utf16.h"
#include "user/remote/ForeignWindows.h"
#include "user/windows/WindowTree.h"

namespace tw::user {

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  (void)instance;  // one module space: a class name is unique in the process
  for (auto& c : S().classes) {
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                             : WideCompareNoCase(c->name, name) == 0)
      return c;
  }
  return nullptr;
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RegisterSystemClasses();
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  if (IS_INTRESOURCE(wc->lpszClassName) || FindClassLocked(wc->lpszClassName, wc->hInstance)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->info = *wc;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  c->info.lpszClassName = nullptr;
  c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  c->atom = static_cast<ATOM>(0xC000 + s.classes.size());
  s.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  auto c = className ? FindClassLocked(className, instance) : nullptr;
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [k, w] : s.windows) {
    if (w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  s.classes.erase(std::find(s.classes.begin(), s.classes.end(), c));
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
  if (!className || !wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegisterSystemClasses();
  std::lock_guard<std::mutex> guard(UserLock());
  auto c = FindClassLocked(className, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = c->info;
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->lpszClassName = className;
  return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetClassName(hwnd, buffer, capacity);
  if (!buffer || capacity <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& name = w->cls->name;
  int n = std::min<int>(static_cast<int>(name.size()), capacity - 1);
  std::memcpy(buffer, name.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> guard(UserLock());
  auto& c = *w->cls;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return static_cast<ULONG_PTR>(v);
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.info.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.info.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.info.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.info.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.info.lpfnWndProc);
    case GCL_STYLE: return c.info.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.info.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.info.cbClsExtra);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  std::lock_guard<std::mutex> guard(UserLock());
  auto& c = *w->cls;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) return 0;
    std::memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: c.info.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.info.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.info.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.info.hIconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.info.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.info.style = static_cast<UINT>(value); break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
  return old;
}
