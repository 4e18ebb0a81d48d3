// TrackPopupMenu's modal menu loop. It runs on the calling thread, takes the thread's keyboard
// and mouse input while it runs (the first popup holds the capture, so clicks anywhere reach it),
// shows each open popup as a "#32768" window owned by the owner window, and sends the owner the
// menu messages in the Windows order. One menu loop runs at a time in the process.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/gdi.h"
#include "platform/utf16.h"
#include "user/display/Display.h"
#include "user/menus/MenuState.h"

namespace tw::user {
namespace {

constexpr const char16_t* kPopupClass = u"#32768";
// Posted to a popup window by ChooseMenuItem: wParam is the item's position.
constexpr UINT kChooseItem = WM_USER + 1;
// Set on a popup window while the pointer rests on a submenu item: the submenu opens when it
// fires, after the menu show delay (the system's default, 400 ms), as pointing alone opens it.
constexpr UINT_PTR kShowSubmenuTimer = 0x4D53;
constexpr UINT kMenuShowDelay = 400;
constexpr int kBorder = 3;
constexpr int kSeparatorHeight = 8;

std::mutex g_scriptLock;
MenuScript g_script;

struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  std::vector<MenuItem> items;
  std::vector<RECT> rects;  // client coordinates of the popup window
  POINT origin{};           // the window's top left on the screen
  SIZE size{};
  int selected = -1;
};

struct Tracking {
  HWND owner = nullptr;
  UINT flags = 0;
  bool notify = true;
  bool system = false;
  std::vector<Level> levels;
  bool ended = false;
  bool chosen = false;
  UINT chosenId = 0;
  UINT chosenPosition = 0;
  HMENU chosenMenu = nullptr;
  bool buttonDown = false;  // a button went down inside the menu: its release may choose
  std::atomic<bool> endRequested{false};
  std::atomic<HWND> wakeWindow{nullptr};
};

std::mutex g_activeLock;
Tracking* g_active = nullptr;
thread_local Tracking* t_tracking = nullptr;

bool IsSeparator(const MenuItem& it) { return (it.type & MFT_SEPARATOR) != 0; }
bool IsDisabled(const MenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }
bool IsOwnerDrawn(const MenuItem& it) { return (it.type & MFT_OWNERDRAW) != 0; }
bool HasText(const MenuItem& it) { return !(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)); }

// The text as shown: "&&" is one ampersand, a single one marks the mnemonic and is not drawn.
std::u16string ShownLabel(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

char16_t MnemonicOf(const MenuItem& it) {
  if (!HasText(it)) return 0;
  const std::u16string& t = it.text;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != u'&') continue;
    if (t[i + 1] != u'&') return t[i + 1];
    ++i;
  }
  return 0;
}

char16_t FoldCase(char16_t c) {
  const std::u16string lower = WideLower(std::u16string_view(&c, 1));
  return lower.empty() ? c : lower[0];
}

LRESULT SendOwner(Tracking& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  return IsWindow(t.owner) ? SendMessageW(t.owner, msg, wParam, lParam) : 0;
}

WORD SystemFlag(const Tracking& t) { return t.system ? static_cast<WORD>(MF_SYSMENU) : 0; }

// --- layout and painting ---

// The font menu items are measured and drawn in: one for both, or a label drawn in a wider font
// than it was measured in is cut at its item's right end.
HGDIOBJ MenuFont() { return GetStockObject(DEFAULT_GUI_FONT); }

void Measure(Tracking& t, Level& level) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  int width = 0;
  std::vector<SIZE> sizes;
  for (const MenuItem& it : level.items) {
    SIZE s{0, kSeparatorHeight};
    if (IsOwnerDrawn(it)) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, 0, it.data};
      SendOwner(t, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      s = SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
    } else if (!IsSeparator(it)) {
      const std::u16string label = ShownLabel(it.text);
      SIZE text{};
      GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &text);
      // Room for the check mark before and the submenu arrow after the text.
      s = SIZE{text.cx + 40, std::max<LONG>(text.cy + 4, 18)};
    }
    width = std::max<int>(width, s.cx);
    sizes.push_back(s);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  int y = kBorder;
  level.rects.clear();
  for (const SIZE& s : sizes) {
    level.rects.push_back(RECT{kBorder, y, kBorder + width, y + static_cast<int>(s.cy)});
    y += s.cy;
  }
  level.size = SIZE{width + 2 * kBorder, y + kBorder};
}

void PaintItem(Tracking& t, Level& level, HDC dc, int index, UINT action) {
  const MenuItem& it = level.items[static_cast<std::size_t>(index)];
  RECT r = level.rects[static_cast<std::size_t>(index)];
  const bool selected = index == level.selected;
  if (IsOwnerDrawn(it)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = it.id;
    dis.itemAction = action;
    dis.itemState = (selected ? ODS_SELECTED : 0) | ((it.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                    ((it.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.state & MFS_CHECKED) ? ODS_CHECKED : 0) |
                    ((it.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
    dis.hwndItem = reinterpret_cast<HWND>(level.menu);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    SendOwner(t, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(selected && !IsSeparator(it) ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (IsSeparator(it)) {
    const int y = (r.top + r.bottom) / 2;
    RECT line{r.left + 2, y, r.right - 2, y + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
    return;
  }
  if (!HasText(it)) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsDisabled(it) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  const std::u16string& text = it.text;
  const std::size_t tab = text.find(u'\t');
  RECT label{r.left + 20, r.top, r.right - 16, r.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(tab == std::u16string::npos ? text.size() : tab), &label,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (tab != std::u16string::npos)
    DrawTextW(dc, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1), &label,
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  if (it.state & MFS_CHECKED) {
    RECT mark{r.left + 4, r.top, r.left + 18, r.bottom};
    DrawTextW(dc, (it.type & MFT_RADIOCHECK) ? u"\u2022" : u"\u2713", 1, &mark, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

// index -1 paints the whole popup.
void Paint(Tracking& t, Level& level, int index, UINT action) {
  HDC dc = GetDC(level.window);
  if (!dc) return;
  const HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  if (index < 0) {
    RECT all{0, 0, level.size.cx, level.size.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    for (int i = 0; i < static_cast<int>(level.items.size()); ++i) PaintItem(t, level, dc, i, ODA_DRAWENTIRE);
  } else if (index < static_cast<int>(level.items.size())) {
    PaintItem(t, level, dc, index, action);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(level.window, dc);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      if (Tracking* t = t_tracking)
        for (Level& level : t->levels)
          if (level.window == hwnd) Paint(*t, level, -1, ODA_DRAWENTIRE);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void EnsurePopupClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(nullptr, kPopupClass, &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = &PopupProc;
  wc.lpszClassName = kPopupClass;
  RegisterClassExW(&wc);
}

// --- selection, opening and closing ---

void Select(Tracking& t, int levelIndex, int index, bool byMouse) {
  Level& level = t.levels[static_cast<std::size_t>(levelIndex)];
  if (level.selected == index) return;
  const int previous = level.selected;
  level.selected = index;
  if (previous >= 0) Paint(t, level, previous, ODA_SELECT);
  if (index < 0) return;
  Paint(t, level, index, ODA_SELECT);
  if (!t.notify) return;
  const MenuItem& it = level.items[static_cast<std::size_t>(index)];
  UINT flags = MF_HILITE | (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (it.type & (MF_OWNERDRAW | MF_SEPARATOR));
  if (it.subMenu) flags |= MF_POPUP;
  if (byMouse) flags |= MF_MOUSESELECT;
  flags |= SystemFlag(t);
  // A submenu item names itself by position, any other by its command.
  const UINT idOrPosition = it.subMenu ? static_cast<UINT>(index) : it.id;
  SendOwner(t, WM_MENUSELECT, MAKEWPARAM(idOrPosition, flags), reinterpret_cast<LPARAM>(level.menu));
}

PopupMenuInfo InfoOf(const Tracking& t, const Level& level, int levelIndex) {
  PopupMenuInfo info{level.menu, level.window, t.owner, levelIndex, {}};
  for (std::size_t i = 0; i < level.items.size(); ++i) {
    const MenuItem& it = level.items[i];
    RECT r = level.rects[i];
    OffsetRect(&r, level.origin.x, level.origin.y);
    info.items.push_back(PopupMenuItemInfo{it.id, it.subMenu, it.type, it.state, it.text, r});
  }
  return info;
}

void CloseLevel(Tracking& t) {
  Level level = std::move(t.levels.back());
  t.levels.pop_back();
  if (level.window) DestroyWindow(level.window);
  if (t.notify)
    SendOwner(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), MAKELPARAM(0, SystemFlag(t)));
}

void CloseDeeperThan(Tracking& t, int levelIndex) {
  while (static_cast<int>(t.levels.size()) > levelIndex + 1) CloseLevel(t);
}

// Opens a popup: the owner prepares it, it is measured, shown and painted, then the script
// (if any) sees it. parentRect is the opening item's rectangle on the screen (null for the
// tracked menu, which goes to `at`).
void OpenLevel(Tracking& t, HMENU menu, UINT position, const RECT* parentRect, POINT at, bool selectFirst) {
  if (t.system) RefreshSystemMenu(menu);
  if (t.notify)
    SendOwner(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, t.system ? 1 : 0));
  Level level;
  level.menu = menu;
  level.items = MenuItemsOf(menu);
  Measure(t, level);
  const SIZE screen = ScreenSize();
  POINT pos = at;
  if (parentRect) {
    pos = POINT{parentRect->right, parentRect->top - kBorder};
    if (pos.x + level.size.cx > screen.cx) pos.x = parentRect->left - level.size.cx;
  } else {
    if (t.flags & TPM_RIGHTALIGN) pos.x -= level.size.cx;
    else if (t.flags & TPM_CENTERALIGN) pos.x -= level.size.cx / 2;
    if (t.flags & TPM_BOTTOMALIGN) pos.y -= level.size.cy;
    else if (t.flags & TPM_VCENTERALIGN) pos.y -= level.size.cy / 2;
  }
  pos.x = std::max<LONG>(0, std::min<LONG>(pos.x, screen.cx - level.size.cx));
  pos.y = std::max<LONG>(0, std::min<LONG>(pos.y, screen.cy - level.size.cy));
  level.origin = pos;
  level.window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, nullptr, WS_POPUP, pos.x, pos.y,
                                 level.size.cx, level.size.cy, t.owner, nullptr, nullptr, nullptr);
  t.levels.push_back(std::move(level));
  Level& shown = t.levels.back();
  if (t.levels.size() == 1) {
    t.wakeWindow = shown.window;
    SetCapture(shown.window);
  }
  ShowWindow(shown.window, SW_SHOWNOACTIVATE);
  UpdateWindow(shown.window);
  const int levelIndex = static_cast<int>(t.levels.size()) - 1;
  // The item its maker lit (MF_HILITE) is where the keys start from, as a list's menu opens on
  // the chosen entry; else a submenu opened from the keyboard starts on its first item.
  int lit = -1;
  for (int i = 0; i < static_cast<int>(shown.items.size()) && lit < 0; ++i)
    if ((shown.items[static_cast<std::size_t>(i)].state & MF_HILITE) && !IsSeparator(shown.items[static_cast<std::size_t>(i)]))
      lit = i;
  if (lit >= 0) {
    Select(t, levelIndex, lit, false);
  } else if (selectFirst) {
    for (int i = 0; i < static_cast<int>(shown.items.size()); ++i)
      if (!IsSeparator(shown.items[static_cast<std::size_t>(i)])) {
        Select(t, levelIndex, i, false);
        break;
      }
  }
  MenuScript script;
  {
    std::lock_guard<std::mutex> guard(g_scriptLock);
    script = g_script;
  }
  if (script) script(InfoOf(t, t.levels.back(), levelIndex));
}

void Choose(Tracking& t, const Level& level, int index) {
  const MenuItem& it = level.items[static_cast<std::size_t>(index)];
  t.chosen = true;
  t.chosenId = it.id;
  t.chosenPosition = static_cast<UINT>(index);
  t.chosenMenu = level.menu;
  t.ended = true;
}

// Enter on an item, a mnemonic or the owner's MNC_EXECUTE: a submenu opens, an enabled item is
// chosen, a disabled one ends the menu with nothing chosen.
void Execute(Tracking& t, int levelIndex, int index, bool byMouse) {
  Level& level = t.levels[static_cast<std::size_t>(levelIndex)];
  if (index < 0 || index >= static_cast<int>(level.items.size())) {
    if (!byMouse) t.ended = true;
    return;
  }
  const MenuItem& it = level.items[static_cast<std::size_t>(index)];
  if (IsSeparator(it)) return;
  if (it.subMenu) {
    if (IsDisabled(it)) return;
    CloseDeeperThan(t, levelIndex);
    RECT r = level.rects[static_cast<std::size_t>(index)];
    OffsetRect(&r, level.origin.x, level.origin.y);
    const HMENU sub = it.subMenu;
    OpenLevel(t, sub, static_cast<UINT>(index), &r, POINT{}, !byMouse);
    return;
  }
  if (IsDisabled(it)) {
    if (!byMouse) t.ended = true;
    return;
  }
  Choose(t, level, index);
}

int NextSelectable(const Level& level, int from, int step) {
  const int n = static_cast<int>(level.items.size());
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (!IsSeparator(level.items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

void OnMenuChar(Tracking& t, char16_t c) {
  const int levelIndex = static_cast<int>(t.levels.size()) - 1;
  Level& level = t.levels.back();
  std::vector<int> matches;
  const char16_t folded = FoldCase(c);
  for (int i = 0; i < static_cast<int>(level.items.size()); ++i) {
    const char16_t m = MnemonicOf(level.items[static_cast<std::size_t>(i)]);
    if (m && FoldCase(m) == folded) matches.push_back(i);
  }
  if (matches.size() == 1) {
    Select(t, levelIndex, matches[0], false);
    Execute(t, levelIndex, matches[0], false);
    return;
  }
  if (matches.size() > 1) {
    // Several items share the key: it steps through them without choosing.
    auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
    Select(t, levelIndex, next == matches.end() ? matches[0] : *next, false);
    return;
  }
  const LRESULT answer = SendOwner(t, WM_MENUCHAR, MAKEWPARAM(c, MF_POPUP | SystemFlag(t)),
                                   reinterpret_cast<LPARAM>(level.menu));
  const int position = LOWORD(answer);
  const bool valid = position < static_cast<int>(level.items.size());
  switch (HIWORD(answer)) {
    case MNC_EXECUTE:
      if (valid) {
        Select(t, levelIndex, position, false);
        Execute(t, levelIndex, position, false);
      }
      break;
    case MNC_SELECT:
      if (valid) Select(t, levelIndex, position, false);
      break;
    case MNC_CLOSE: t.ended = true; break;
    default: break;
  }
}

void OnKeyDown(Tracking& t, const MSG& m) {
  const int levelIndex = static_cast<int>(t.levels.size()) - 1;
  Level& level = t.levels.back();
  switch (m.wParam) {
    case VK_DOWN:
    case VK_UP: {
      const int next = NextSelectable(level, level.selected, m.wParam == VK_DOWN ? 1 : -1);
      if (next >= 0) Select(t, levelIndex, next, false);
      break;
    }
    case VK_RIGHT:
      if (level.selected >= 0 && level.items[static_cast<std::size_t>(level.selected)].subMenu)
        Execute(t, levelIndex, level.selected, false);
      break;
    case VK_LEFT:
      if (levelIndex > 0) CloseLevel(t);
      break;
    case VK_ESCAPE:
      if (levelIndex > 0) CloseLevel(t);
      else t.ended = true;
      break;
    case VK_RETURN: Execute(t, levelIndex, level.selected, false); break;
    default: TranslateMessage(&m); break;  // letters come back as WM_CHAR, for the mnemonics
  }
}

// The popup and item under a screen point, innermost popup first; false outside every popup.
bool HitTest(const Tracking& t, POINT pt, int* levelIndex, int* index) {
  for (int l = static_cast<int>(t.levels.size()) - 1; l >= 0; --l) {
    const Level& level = t.levels[static_cast<std::size_t>(l)];
    const POINT c{pt.x - level.origin.x, pt.y - level.origin.y};
    if (c.x < 0 || c.y < 0 || c.x >= level.size.cx || c.y >= level.size.cy) continue;
    *levelIndex = l;
    *index = -1;
    for (std::size_t i = 0; i < level.rects.size(); ++i) {
      if (PtInRect(&level.rects[i], c)) *index = static_cast<int>(i);
    }
    return true;
  }
  return false;
}

void OnMouse(Tracking& t, const MSG& m) {
  int levelIndex = -1;
  int index = -1;
  const bool inside = HitTest(t, m.pt, &levelIndex, &index);
  switch (m.message) {
    case WM_MOUSEMOVE:
      if (inside && index >= 0) {
        // Moving onto another item of an outer popup closes the popups it did not open.
        Level& level = t.levels[static_cast<std::size_t>(levelIndex)];
        if (level.selected == index) break;
        CloseDeeperThan(t, levelIndex);
        Select(t, levelIndex, index, true);
        const MenuItem& it = level.items[static_cast<std::size_t>(index)];
        if (it.subMenu && !IsDisabled(it)) SetTimer(level.window, kShowSubmenuTimer, kMenuShowDelay, nullptr);
        else KillTimer(level.window, kShowSubmenuTimer);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!inside) {
        t.ended = true;
        break;
      }
      t.buttonDown = true;
      if (index >= 0) {
        Level& level = t.levels[static_cast<std::size_t>(levelIndex)];
        if (level.selected != index) CloseDeeperThan(t, levelIndex);
        Select(t, levelIndex, index, true);
        if (level.items[static_cast<std::size_t>(index)].subMenu &&
            static_cast<int>(t.levels.size()) == levelIndex + 1)
          Execute(t, levelIndex, index, true);
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const bool buttonChooses = m.message == WM_LBUTTONUP || (t.flags & TPM_RIGHTBUTTON);
      if (inside && index >= 0 && t.buttonDown && buttonChooses) {
        const MenuItem& it = t.levels[static_cast<std::size_t>(levelIndex)].items[static_cast<std::size_t>(index)];
        if (!it.subMenu) Execute(t, levelIndex, index, true);
      }
      t.buttonDown = false;
      break;
    }
    default: break;
  }
}

bool IsOurPopup(const Tracking& t, HWND hwnd, int* levelIndex) {
  for (std::size_t l = 0; l < t.levels.size(); ++l)
    if (t.levels[l].window == hwnd) {
      *levelIndex = static_cast<int>(l);
      return true;
    }
  return false;
}

// Handles one message of the loop; false when it is not the menu's own.
bool HandleMenuMessage(Tracking& t, const MSG& m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    // The keyboard takes over from the pointer: a submenu it rested on does not open later.
    for (const Level& level : t.levels) KillTimer(level.window, kShowSubmenuTimer);
    OnKeyDown(t, m);
    return true;
  }
  if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
    if (m.wParam != VK_ESCAPE && m.wParam != VK_RETURN) OnMenuChar(t, static_cast<char16_t>(m.wParam));
    return true;
  }
  if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) return true;
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
    OnMouse(t, m);
    return true;
  }
  int levelIndex = -1;
  if (m.message == WM_TIMER && m.wParam == kShowSubmenuTimer && IsOurPopup(t, m.hwnd, &levelIndex)) {
    KillTimer(m.hwnd, kShowSubmenuTimer);
    // Only the item the pointer still rests on opens, and only while nothing deeper is open.
    const Level& level = t.levels[static_cast<std::size_t>(levelIndex)];
    const int index = level.selected;
    if (index >= 0 && level.items[static_cast<std::size_t>(index)].subMenu &&
        static_cast<int>(t.levels.size()) == levelIndex + 1)
      Execute(t, levelIndex, index, true);
    return true;
  }
  if (m.message == kChooseItem && IsOurPopup(t, m.hwnd, &levelIndex)) {
    CloseDeeperThan(t, levelIndex);
    const int index = static_cast<int>(m.wParam);
    if (index < static_cast<int>(t.levels[static_cast<std::size_t>(levelIndex)].items.size())) {
      Select(t, levelIndex, index, true);
      Execute(t, levelIndex, index, true);
    }
    return true;
  }
  return false;
}

void RunLoop(Tracking& t, bool scripted) {
  while (!t.ended) {
    if (t.endRequested) break;
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Nobody can answer without a display: an empty queue dismisses the menu.
      if (!scripted && !display::Active()) break;
      const BOOL r = GetMessageW(&m, nullptr, 0, 0);
      if (r <= 0) {
        if (r == 0) PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
    } else if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // the caller's loop must see it
      break;
    }
    if (!HandleMenuMessage(t, m)) DispatchMessageW(&m);
  }
  t.ended = true;
}

}  // namespace
}  // namespace tw::user

using namespace tw;
using namespace tw::user;

void tw::SetMenuScript(MenuScript script) {
  std::lock_guard<std::mutex> guard(g_scriptLock);
  g_script = std::move(script);
}

bool tw::ChooseMenuItem(HWND popupWindow, UINT position) {
  WCHAR name[16] = {};
  if (!GetClassNameW(popupWindow, name, 16) || std::u16string_view(name) != kPopupClass) return false;
  return PostMessageW(popupWindow, kChooseItem, position, 0) != FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Tracking t;
  {
    std::lock_guard<std::mutex> guard(g_activeLock);
    if (g_active) {
      SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
      return FALSE;
    }
    g_active = &t;
  }
  t.owner = owner;
  t.flags = flags;
  t.notify = !(flags & TPM_NONOTIFY);
  t.system = SystemMenuWindow(menu) != nullptr;
  Tracking* outer = t_tracking;
  t_tracking = &t;
  EnsurePopupClass();
  bool scripted;
  {
    std::lock_guard<std::mutex> guard(g_scriptLock);
    scripted = static_cast<bool>(g_script);
  }
  if (t.notify) {
    SendOwner(t, WM_ENTERMENULOOP, TRUE, 0);
    SendOwner(t, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  OpenLevel(t, menu, 0, nullptr, POINT{x, y}, false);
  RunLoop(t, scripted);
  {
    std::lock_guard<std::mutex> guard(g_activeLock);
    t.wakeWindow = nullptr;
  }
  HWND capture = GetCapture();
  bool ours = false;
  for (const Level& level : t.levels) ours = ours || level.window == capture;
  while (!t.levels.empty()) CloseLevel(t);
  if (ours) ReleaseCapture();
  if (t.notify) {
    SendOwner(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendOwner(t, WM_EXITMENULOOP, TRUE, 0);
  }
  {
    std::lock_guard<std::mutex> guard(g_activeLock);
    g_active = nullptr;
  }
  t_tracking = outer;
  if (flags & TPM_RETURNCMD) return t.chosen ? static_cast<BOOL>(t.chosenId) : 0;
  if (t.chosen && IsWindow(owner)) {
    MENUINFO info{sizeof(MENUINFO), MIM_STYLE, 0, 0, nullptr, 0, 0};
    GetMenuInfo(t.chosenMenu, &info);
    if (t.system)
      PostMessageW(owner, WM_SYSCOMMAND, t.chosenId, MAKELPARAM(x, y));
    else if (info.dwStyle & MNS_NOTIFYBYPOS)
      PostMessageW(owner, WM_MENUCOMMAND, t.chosenPosition, reinterpret_cast<LPARAM>(t.chosenMenu));
    else
      PostMessageW(owner, WM_COMMAND, MAKEWPARAM(t.chosenId, 0), 0);
  }
  return TRUE;
}

bool tw::user::MenuLoopRunning() {
  std::lock_guard<std::mutex> guard(g_activeLock);
  return g_active != nullptr;
}

BOOL EndMenu() {
  std::lock_guard<std::mutex> guard(g_activeLock);
  if (!g_active) return TRUE;
  g_active->endRequested = true;
  // Wakes a loop that waits for input.
  if (HWND wake = g_active->wakeWindow) PostMessageW(wake, WM_NULL, 0, 0);
  return TRUE;
}
