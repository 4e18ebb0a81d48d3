// The "ListBox" class: the item list (shared with combo boxes) with the selection, scrolling by
// rows, keyboard and mouse selection and the parent's LBN_* notifications. The list's state
// lives in the window's state slots and, like the window's text and style, is touched only
// under UserLock(). Runs on the thread that owns the window.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf16.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {
namespace {

struct ListModel {
  std::vector<std::pair<std::u16string, LPARAM>> items;  // texts and the owner's values
  int curSel = -1;
  int top = 0;
  int itemHeight = 16;
  bool tracking = false;
  HFONT font = nullptr;
};

ListModel& ListOfLocked(Window& w) { return ControlState<ListModel>::OfLocked(w); }

int ListVisibleRows(HWND hwnd, int itemHeight) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, itemHeight));
}

// Selects an item of the list, scrolls it into view and tells the parent when it changed and the
// list asks for notifications.
void ListSelect(HWND hwnd, const std::shared_ptr<Window>& w, int index) {
  bool changed = false, notify = false;
  const int itemHeight = [&] {
    std::lock_guard<std::mutex> guard(UserLock());
    return ListOfLocked(*w).itemHeight;
  }();
  const int visible = ListVisibleRows(hwnd, itemHeight);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    ListModel& list = ListOfLocked(*w);
    const int count = static_cast<int>(list.items.size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    changed = list.curSel != index;
    list.curSel = index;
    if (index < list.top) list.top = index;
    else if (index >= list.top + visible) list.top = index - visible + 1;
    notify = (w->style & LBS_NOTIFY) != 0;
  }
  if (changed) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) NotifyParent(hwnd, LBN_SELCHANGE);
  }
}

// The item under a client point: MAKELONG(nearest item, 1 when the point lies outside the client
// area or below the last item).
LRESULT ListItemFromPoint(HWND hwnd, const std::shared_ptr<Window>& w, int x, int y) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::lock_guard<std::mutex> guard(UserLock());
  const ListModel& list = ListOfLocked(*w);
  const int count = static_cast<int>(list.items.size());
  bool outside = x < client.left || x >= client.right || y < client.top || y >= client.bottom;
  int index = list.top + (y < 0 ? -1 : y / std::max(1, list.itemHeight));
  if (index < 0) {
    index = 0;
    outside = true;
  }
  if (index >= count) {
    index = std::max(0, count - 1);
    outside = true;
  }
  return MAKELONG(index, outside ? 1 : 0);
}

void ListKeyDown(HWND hwnd, const std::shared_ptr<Window>& w, UINT key) {
  int current, count, itemHeight;
  bool wantsKeys;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!AcceptsInputLocked(*w)) return;
    const ListModel& list = ListOfLocked(*w);
    current = list.curSel;
    count = static_cast<int>(list.items.size());
    itemHeight = list.itemHeight;
    wantsKeys = (w->style & LBS_WANTKEYBOARDINPUT) != 0;
  }
  HWND parent = GetParent(hwnd);
  if (wantsKeys && parent) {
    const LRESULT answer = SendMessageW(parent, WM_VKEYTOITEM, MAKEWPARAM(key, std::max(current, 0)),
                                        reinterpret_cast<LPARAM>(hwnd));
    if (answer == -2) return;
    if (answer >= 0) {
      ListSelect(hwnd, w, static_cast<int>(answer));
      return;
    }
  }
  if (count == 0) return;
  const int page = std::max(1, ListVisibleRows(hwnd, itemHeight) - 1);
  int target;
  switch (key) {
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = current < 0 ? 0 : current - page; break;
    case VK_NEXT: target = current < 0 ? 0 : current + page; break;
    default: return;
  }
  ListSelect(hwnd, w, target);
}

// Rows: the item under a point, item rectangles, the top row, the item height and the font.
LRESULT GeometryMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_ITEMFROMPOINT:
      return ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return LB_ERR;
      RECT client{};
      GetClientRect(hwnd, &client);
      std::lock_guard<std::mutex> guard(UserLock());
      const ListModel& list = ListOfLocked(*w);
      if (wParam >= list.items.size()) return LB_ERR;
      const int top = (static_cast<int>(wParam) - list.top) * list.itemHeight;
      *rect = RECT{0, top, client.right - client.left, top + list.itemHeight};
      return 0;
    }
    case LB_GETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ListOfLocked(*w).top;
    }
    case LB_SETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      ListModel& list = ListOfLocked(*w);
      if (wParam >= list.items.size() && !(wParam == 0 && list.items.empty())) return LB_ERR;
      list.top = static_cast<int>(wParam);
      return 0;
    }
    case LB_GETITEMHEIGHT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ListOfLocked(*w).itemHeight;
    }
    case LB_SETITEMHEIGHT: {
      const int height = static_cast<short>(LOWORD(lParam));
      if (height <= 0 || height > 255) return LB_ERR;
      std::lock_guard<std::mutex> guard(UserLock());
      ListOfLocked(*w).itemHeight = height;
      return 0;
    }
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return reinterpret_cast<LRESULT>(ListOfLocked(*w).font);
    }
    default: break;
  }
  return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
}

// Selecting with the keyboard and the mouse, and scrolling with the wheel.
LRESULT InputMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN: ListKeyDown(hwnd, w, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!AcceptsInputLocked(*w) || (msg == WM_MOUSEMOVE && !ListOfLocked(*w).tracking)) return 0;
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      if (msg != WM_MOUSEMOVE) {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).tracking = true;
      }
      const LRESULT hit = ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)),
                                            static_cast<short>(HIWORD(lParam)));
      if (!HIWORD(hit)) ListSelect(hwnd, w, LOWORD(hit));
      if (msg == WM_LBUTTONDBLCLK && notify && !HIWORD(hit)) NotifyParent(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      bool wasTracking;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListModel& list = ListOfLocked(*w);
        wasTracking = list.tracking;
        list.tracking = false;
      }
      if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      if (!AcceptsInputLocked(*w)) return 0;
      ListModel& list = ListOfLocked(*w);
      const int notches = static_cast<short>(HIWORD(wParam)) / 120;
      const int last = std::max(0, static_cast<int>(list.items.size()) - 1);
      list.top = std::clamp(list.top - notches * 3, 0, last);
      return 0;
    }
    default: break;
  }
  return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case LB_INSERTSTRING:
    case LB_ADDSTRING: {
      const LRESULT at = ItemsMessage(w, hwnd, msg, wParam, lParam, false);
      if (at >= 0) InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LB_ITEMFROMPOINT:
    case LB_GETITEMRECT:
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
    case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT:
    case WM_SETFONT:
    case WM_GETFONT: return GeometryMessage(hwnd, w, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_MOUSEWHEEL: return InputMessage(hwnd, w, msg, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      if (notify) NotifyParent(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
  }
}

// --- the item list, shared with combo boxes ---

LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo) {
  std::unique_lock<std::mutex> lock(UserLock());
  ListModel& list = ListOfLocked(*w);
  auto& items = list.items;
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  auto valid = [&](WPARAM i) { return i < items.size(); };
  // The combo and list box messages differ in number only; map the combo ones.
  if (combo) {
    switch (msg) {
      case CB_ADDSTRING: msg = LB_ADDSTRING; break;
      case CB_INSERTSTRING: msg = LB_INSERTSTRING; break;
      case CB_DELETESTRING: msg = LB_DELETESTRING; break;
      case CB_RESETCONTENT: msg = LB_RESETCONTENT; break;
      case CB_SETCURSEL: msg = LB_SETCURSEL; break;
      case CB_GETCURSEL: msg = LB_GETCURSEL; break;
      case CB_GETLBTEXT: msg = LB_GETTEXT; break;
      case CB_GETLBTEXTLEN: msg = LB_GETTEXTLEN; break;
      case CB_GETCOUNT: msg = LB_GETCOUNT; break;
      case CB_FINDSTRINGEXACT: msg = LB_FINDSTRINGEXACT; break;
      case CB_GETITEMDATA: msg = LB_GETITEMDATA; break;
      case CB_SETITEMDATA: msg = LB_SETITEMDATA; break;
      default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  switch (msg) {
    case LB_ADDSTRING:
      if (!lParam) return err;
      items.emplace_back(reinterpret_cast<LPCWSTR>(lParam), 0);
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {
      if (!lParam) return err;
      std::size_t at = static_cast<int>(wParam) < 0 ? items.size() : wParam;
      if (at > items.size()) return err;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), {reinterpret_cast<LPCWSTR>(lParam), 0});
      if (list.curSel >= static_cast<int>(at)) ++list.curSel;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
      if (!valid(wParam)) return err;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (list.curSel == static_cast<int>(wParam)) list.curSel = -1;
      else if (list.curSel > static_cast<int>(wParam)) --list.curSel;
      return static_cast<LRESULT>(items.size());
    case LB_RESETCONTENT: items.clear(); list.curSel = -1; return 0;
    case LB_SETCURSEL: {
      const int i = static_cast<int>(wParam);
      if (i < 0 || !valid(wParam)) {
        list.curSel = -1;
        return err;  // also for -1, which only clears the selection
      }
      list.curSel = i;
      if (combo) w->text = items[wParam].first;
      return i;
    }
    case LB_GETCURSEL: return list.curSel < 0 ? err : list.curSel;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return err;
      auto& t = items[wParam].first;
      std::memcpy(reinterpret_cast<LPWSTR>(lParam), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(items[wParam].first.size()) : err;
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case LB_FINDSTRINGEXACT: {
      if (!lParam) return err;
      const std::size_t start = static_cast<int>(wParam) < 0 ? 0 : wParam + 1;
      for (std::size_t k = 0; k < items.size(); ++k) {
        std::size_t i = (start + k) % items.size();
        if (WideCompareNoCase(items[i].first, reinterpret_cast<LPCWSTR>(lParam)) == 0) return static_cast<LRESULT>(i);
      }
      return err;
    }
    case LB_GETITEMDATA: return valid(wParam) ? items[wParam].second : err;
    case LB_SETITEMDATA:
      if (!valid(wParam)) return err;
      items[wParam].second = lParam;
      return 0;
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace tw::user
