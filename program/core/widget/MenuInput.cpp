// The input of open menus: the thread-wide mouse, keyboard and activation hooks, and the
// accelerator keys of menu windows. A hook callback runs on the thread that receives the input;
// it decides there, from the open-menu list, whether the input is swallowed, and hands what it
// does to a menu's document (highlight, selection, sub-menus) to the UI thread, which owns it.
#include <algorithm>

#include "AttributeTable.h"
#include "MenuItems.h"
#include "PopupSupport.h"
#include "XmlWidgetPopup.h"
#include "core_library/YzIXmlWidgetWindow.h"

namespace popup {
namespace {

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

// Only the left and right button going down count, in the client area or on the frame. Releases,
// double-clicks and the other buttons are no press and so never dismiss a menu.
bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN || message == WM_RBUTTONDOWN ||
         message == WM_NCRBUTTONDOWN;
}

bool IsDialogWindow(HWND window) {
  // "#32770" is the class name Windows gives its dialog boxes. A longer class name is cut to the
  // 15 characters that fit the buffer, which is still too long to compare equal.
  char16_t name[16] = {};
  return window && GetClassNameW(window, name, 16) > 0 && std::u16string(name) == u"#32770";
}

// Runs the work now on the UI thread, else queues it there under the name.
void OnUiThreadOrPost(LPCWSTR name, std::function<void()> work) {
  if (OnUiThread()) {
    work();
  } else {
    // Queued work runs after the hook callback has returned, so it has to own copies of what it
    // uses and look at the open-menu list again; both callers do.
    PostUiTask(name, std::move(work));
  }
}

// The items of a menu in order: its children, or in a multi-column menu those of its columns.
std::vector<ComPtr<YzIXmlElement>> ItemsOf(YzIXmlElement* menu) {
  std::vector<ComPtr<YzIXmlElement>> items;
  const bool columns = StyledText(menu, kAttrClass) == u"MultiColumnMenu";
  for (INT i = 0, n = ChildCount(menu); i < n; ++i) {
    auto child = Child(menu, i);
    if (!columns) {
      items.push_back(child);
      continue;
    }
    // A column separator comes through here too, but AddMenuColumn gives it no children, so it
    // adds nothing to the list.
    for (INT j = 0, m = ChildCount(child.Get()); j < m; ++j) items.push_back(Child(child.Get(), j));
  }
  return items;
}

std::u16string Kind(YzIXmlElement* item) { return StyledText(item, kAttrFactoryId); }

// The accelerator test both variants share: the item's kind when its key matches and it is
// enabled, else empty.
std::u16string MatchingKind(YzIXmlElement* element, const std::u16string& key) {
  // The key is compared exactly, case included. The default of true lets an item without the
  // enabled attribute take part.
  if (StyledText(element, kAttrMenuKey) != key || !StyledBool(element, kAttrMenuEnabled, true)) return {};
  return Kind(element);
}

}  // namespace

// Null when no dictionary could be made; the callers pass that on as an event without parameters.
ComPtr<YzIStringDictionary> SelectionParameters(YzIXmlElement* item, const std::u16string& windowName) {
  auto p = NewParameters();
  if (!p) return p;
  Set(p.Get(), u"id", StyledText(item, attr::kId));
  Set(p.Get(), u"window-id", windowName);
  Set(p.Get(), u"menu-parent-id", StyledText(item, kAttrMenuParent));
  Set(p.Get(), u"menu-action", StyledText(item, kAttrMenuAction));
  return p;
}

// The item's id serves three purposes: the event's id, the owner the sub-menu is anchored to, and
// the hold id. With "right", FractionsOfMenuPos gives {1, 0, 0, 0}, which puts the sub-menu's top
// left corner on the item's top right one. "select-first" is written only when wanted, since
// MenuOpenOptions reads a missing one as false.
ComPtr<YzIStringDictionary> SubMenuParameters(YzIXmlElement* item, const std::u16string& windowName, bool selectFirst) {
  auto p = NewParameters();
  if (!p) return p;
  const std::u16string id = StyledText(item, attr::kId);
  Set(p.Get(), u"id", id);
  Set(p.Get(), u"window-id", windowName);
  Set(p.Get(), u"menu-id", StyledText(item, kAttrSubmenuId));
  Set(p.Get(), u"menu-parent-id", StyledText(item, kAttrMenuParent));
  Set(p.Get(), u"menu-owner-id", id);
  Set(p.Get(), u"menu-pos", u"right");
  Set(p.Get(), u"menu-sub", u"true");
  Set(p.Get(), u"menu-hold-id", id);
  if (selectFirst) Set(p.Get(), u"select-first", u"true");
  return p;
}

// Goes from the window to its renderer, its document and that document's root, which is the menu
// element. Each call in the condition needs the pointer the one before it filled, so their order
// is fixed. A failure at any step gives null, which callers must test for.
ComPtr<YzIXmlElement> MenuElementOf(YzIWindow* window) {
  if (!window) return {};
  ComPtr<YzIXmlWidgetWindow> face;
  window->QueryInterface(__uuidof(YzIXmlWidgetWindow), face.PutVoid());
  ComPtr<YzIDrawCommandRenderer> renderer;
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> root;
  if (!face || FAILED(face->GetRenderer(renderer.Put())) || !renderer || FAILED(renderer->GetDocument(document.Put())) ||
      !document || FAILED(document->GetRoot(root.Put())))
    return {};
  return root;
}

// Looks at the newest menu only. With no menu open it fails and leaves *enabled as it was, so a
// caller that ignores the result must set a default first, as OnMouseHook does.
HRESULT IsTopMenuWindowEnabled(bool* enabled) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  if (menus.entries.empty()) return E_FAIL;
  *enabled = IsWindowEnabled(menus.entries.front().hwnd) != FALSE;
  return S_OK;
}

// Copies what it needs from the list under the lock and decides after releasing it, so no event is
// fired with the lock held. *swallow is only ever set to true; the caller must start it at false.
void OnMouseHook(HookState& state, UINT message, POINT point, HWND target, bool* swallow) {
  // The wheel neither closes a menu nor is swallowed, even under a modal one.
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) return;
  std::u16string newest, hit;
  bool inside = false, inNewest = false, toMenu = false, modal = false;
  RECT noClose{};
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (menus.entries.empty()) return;
    newest = menus.entries.front().id;
    // The list runs from the newest menu at the front to the first opened at the back. The first
    // rectangle that holds the point wins, so where a sub-menu overlaps its parent the hit is the
    // sub-menu.
    for (const OpenMenuEntry& e : menus.entries) {
      RECT r{};
      if (!inside && GetWindowRect(e.hwnd, &r) && PtInRect(&r, point)) {
        inside = true;
        hit = e.id;
        inNewest = e.id == newest;
      }
      // This asks which window receives the message, not where the point is. The two differ under
      // mouse capture, when a menu window gets messages for points outside it, so the loop goes on
      // after a hit.
      if (e.hwnd == target) toMenu = true;
    }
    modal = menus.entries.front().modal;
    noClose = menus.entries.front().noCloseRect;
  }
  const bool press = IsPress(message);
  // Stays true if the last menu closed since the lock was released, because the call then fails
  // without writing.
  bool enabled = true;
  IsTopMenuWindowEnabled(&enabled);
  // A menu window is disabled while, for example, a modal dialog it owns is up. Messages for the
  // active window and its children then pass untouched, and those in the no-close rectangle are
  // swallowed; the rest follow the normal rules below.
  if (!enabled) {
    const HWND active = GetActiveWindow();
    if (active == target || IsChild(active, target)) return;
    if (PtInRect(&noClose, point)) {
      *swallow = true;
      return;
    }
  }
  if (message == WM_MOUSEMOVE) {
    // -1, -1 stands for "no position yet": the first move is only recorded and changes no
    // highlight.
    if (state.hoverX == -1 && state.hoverY == -1) {
      state.hoverX = point.x;
      state.hoverY = point.y;
      return;
    }
    // Windows also sends WM_MOUSEMOVE when the pointer has not moved, for instance when a window
    // appears under it. After a recorded (300, 200), another (300, 200) does nothing and (301,
    // 200) updates the highlight, so a resting pointer does not wipe out what the arrow keys
    // highlighted.
    if (state.hoverX != point.x || state.hoverY != point.y) {
      state.hoverX = point.x;
      state.hoverY = point.y;
      OnUiThreadOrPost(u"XmlWidgetPopup.MouseHook", [newest, point] {
        OpenMenuList& menus = OpenMenus();
        ComPtr<YzIWindow> window;
        {
          std::lock_guard<std::recursive_mutex> guard(menus.lock);
          // By the time queued work runs, this menu may have closed or opened a sub-menu; the
          // point then no longer concerns it.
          if (menus.entries.empty() || menus.entries.front().id != newest) return;
          window = menus.entries.front().window;
        }
        if (auto menu = MenuElementOf(window.Get())) ClearHighlightOutside(menu.Get(), newest, point);
        SendWidgetRedraw(u"", newest);
      });
    }
  }
  // Outside all menus, a press hides them but is not swallowed, so the same click also acts on
  // what it hit. Under a modal menu other messages are swallowed, except while the left button is
  // held, so that a drag in progress keeps its moves.
  if (!inside) {
    if (press && !PtInRect(&noClose, point)) {
      FireSynchronously(u"XmlWidget.MenuHide", nullptr);
      // WM_NULL has no effect of its own; it makes the target's message loop turn once more after
      // the hide.
      PostMessageW(target, WM_NULL, 0, 0);
    } else if (toMenu || PtInRect(&noClose, point)) {
      // The menu's own window, or the opener that toggles it, handles the message.
    } else if (modal && !(GetKeyState(VK_LBUTTON) & 0x8000)) {
      *swallow = true;
      // The swallowed move does not reach the target, so the cursor request is posted by hand.
      if (message == WM_MOUSEMOVE)
        PostMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(0, WM_MOUSEMOVE));
    }
    return;
  }
  // Moves, releases, and presses in the newest menu or in a menu proper (an id with "-menu") are
  // left to the window under the pointer.
  if (inNewest || !press || Contains(hit, u"-menu")) return;
  // A press in an older popup panel closes what was opened from it.
  if (auto hide = NewParameters()) {
    // Naming the panel as the parent, not as the id, addresses what was opened from it and not the
    // panel itself.
    Set(hide.Get(), u"menu-parent-id", hit);
    FireSynchronously(u"XmlWidget.MenuHide", hide.Get());
  }
  PostMessageW(target, WM_NULL, 0, 0);
}

void OnKeyboardHook(const std::shared_ptr<HookState>& state, WPARAM virtualKey, LPARAM flags, bool* swallow) {
  // An active dialog keeps its keys even while a menu is open.
  if (IsDialogWindow(GetActiveWindow())) return;
  std::u16string newest;
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (menus.entries.empty()) return;
    newest = menus.entries.front().id;
  }
  // Bit 31 of a keystroke's flags is 0 for a press and 1 for a release: 0x00010001 is down,
  // 0xC0010001 is up.
  const bool down = !(static_cast<ULONG_PTR>(flags) & 0x80000000u);
  // The lambda shares ownership of the state, which therefore outlives this call until the queued
  // key is handled. The swallow test below uses the id read before that, so a key that closes the
  // menu is still swallowed.
  OnUiThreadOrPost(u"XmlWidgetPopup.KeyboardHook",
                   [state, key = UINT(virtualKey), down] { HandleMenuKey(*state, key, down); });
  // Keys belong to a menu proper; a popup panel lets them reach the focused window too.
  if (Contains(newest, u"-menu")) *swallow = true;
}

void HandleMenuKey(HookState& state, UINT key, bool down) {
  OpenMenuList& menus = OpenMenus();
  std::u16string newest;
  ComPtr<YzIWindow> window;
  {
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (menus.entries.empty()) return;
    newest = menus.entries.front().id;
    window = menus.entries.front().window;
  }
  // May be null. Alt and Escape work without the element and are handled before the test for it.
  ComPtr<YzIXmlElement> menu = MenuElementOf(window.Get());
  if (key == VK_MENU) {
    // Alt closes on release, and only once armed. Down arms it and up hides. If Alt was already
    // held when the menu opened, the first thing seen is an up: it merely arms, and the menu stays
    // until the next release.
    if (down || !state.alt) {
      state.alt = true;
      return;
    }
    state.alt = false;
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    // The entry at the back is the first menu opened; hiding is aimed at it, and a "panel-popup"
    // there is left open.
    if (menus.entries.empty() || menus.entries.back().id == u"panel-popup") return;
    auto hide = NewParameters();
    if (menus.entries.size() > 1) Set(hide.Get(), u"id", menus.entries.back().id);
    FireSynchronously(u"XmlWidget.MenuHide", hide.Get());
    return;
  }
  if (!down) return;
  if (key == VK_ESCAPE) {
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    auto hide = NewParameters();
    // Escape goes back one level: with sub-menus open it names only the newest. On the last menu
    // it also asks for the focus to return to the browser.
    if (menus.entries.size() > 1) {
      Set(hide.Get(), u"id", newest);
    } else {
      Post(u"YzTabController.SetBrowserFocus", nullptr);
    }
    FireSynchronously(u"XmlWidget.MenuHide", hide.Get());
    return;
  }
  if (!menu) return;
  if (key == VK_UP || key == VK_DOWN) {
    MoveHighlight(menu.Get(), newest, key == VK_DOWN);
  } else if (key >= 0x30 && key <= 0x5A) {
    // The virtual-key codes of digits and letters equal their ASCII characters, letters in upper
    // case: 0x46 becomes "F". An item's key must therefore be written in upper case to match.
    const std::u16string text(1, char16_t(key));
    // The walk does not stop at a match, so each enabled item with this key acts.
    WalkMenuTree(menu.Get(), [&](YzIXmlElement* e) { ApplyMenuKeyFromHook(e, text, newest); });
  } else if (key == VK_LEFT || key == VK_RIGHT) {
    OpenSubMenuOrNext(menu.Get(), newest, key == VK_RIGHT);
  } else if (key == VK_RETURN) {
    ChooseHighlightedItem(menu.Get(), newest);
  }
}

void OnActivateApp(const MSG& message) {
  // wParam 0 means the application is losing activation, and lParam is the id of the thread
  // gaining it.
  if (message.message != WM_ACTIVATEAPP || message.wParam != 0 || message.lParam == 0) return;
  bool enabled = false;
  // Fails when no menu is open. A disabled newest menu stays, so switching away from a dialog
  // above it does not close it.
  if (FAILED(IsTopMenuWindowEnabled(&enabled)) || !enabled) return;
  FireSynchronously(u"XmlWidget.MenuHide", nullptr);
  PostMessageW(message.hwnd, WM_NULL, 0, 0);
}

void ApplyMenuKeyFromWindow(YzIXmlElement* element, const std::u16string& key, const std::u16string& windowName) {
  const std::u16string kind = MatchingKind(element, key);
  if (kind == u"MenuItem") {
    FireSynchronously(u"XmlWidget.MenuSelected", SelectionParameters(element, windowName).Get());
  } else if (kind == u"MenuItemSub") {
    FireSynchronously(u"XmlWidget.MenuOpen", SubMenuParameters(element, windowName, false).Get());
  }
}

// Unlike the window variant, this one highlights the item and posts its event, which lets the
// surrounding WalkMenuTree finish before the menu reacts. It also asks for the sub-menu's first
// item to be highlighted, so the keyboard can carry on there.
void ApplyMenuKeyFromHook(YzIXmlElement* element, const std::u16string& key, const std::u16string& windowName) {
  const std::u16string kind = MatchingKind(element, key);
  if (kind == u"MenuItem") {
    SetHovered(element, true);
    Post(u"XmlWidget.MenuSelected", SelectionParameters(element, windowName).Get());
  } else if (kind == u"MenuItemSub") {
    // Another item may hold the highlight, and it can only be reached from the document's root,
    // not from this element.
    ComPtr<YzIXmlDocument> document;
    ComPtr<YzIXmlElement> root;
    if (SUCCEEDED(element->GetDocument(document.Put())) && document && SUCCEEDED(document->GetRoot(root.Put())))
      ClearHighlight(root.Get());
    SetHovered(element, true);
    Post(u"XmlWidget.MenuOpen", SubMenuParameters(element, windowName, true).Get());
  }
}

void ChooseHighlightedItem(YzIXmlElement* menu, const std::u16string& windowName) {
  for (auto& item : ItemsOf(menu)) {
    if (!IsHovered(item.Get())) continue;
    const std::u16string kind = Kind(item.Get());
    // Enter on a folder opens it, as Right does: a highlighted folder that did nothing would
    // leave the keyboard no way into it but the arrow.
    if (kind.rfind(u"MenuItemSub", 0) == 0 || kind.rfind(u"MenuItemCheckBoxSubDelay", 0) == 0) {
      OpenSubMenuOrNext(menu, windowName, true);
      return;
    }
    // A highlighted item of any other kind is passed over and the search goes on; a disabled
    // MenuItem ends it with no event.
    if (kind != u"MenuItem") continue;
    if (StyledBool(item.Get(), kAttrMenuEnabled, true))
      FireSynchronously(u"XmlWidget.MenuSelected", SelectionParameters(item.Get(), windowName).Get());
    return;
  }
}

void OpenSubMenuOrNext(YzIXmlElement* menu, const std::u16string& windowName, bool toTheRight) {
  const std::u16string current = GetHighlightedItemId(menu);
  // Left and Right move between top-level menus, so the neighbour is counted from the first menu
  // opened. Without sub-menus that is this menu itself.
  std::u16string topLevel = StyledText(menu, attr::kId);
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (menus.entries.size() > 1) topLevel = menus.entries.back().id;
  }
  if (current.empty()) {
    GoToNextMenu(topLevel, toTheRight);
    return;
  }
  for (auto& item : ItemsOf(menu)) {
    if (Kind(item.Get()) == u"MenuItemSeparator" || StyledText(item.Get(), attr::kId) != current) continue;
    if (toTheRight && Kind(item.Get()) != u"MenuItem") {
      // The item's own delayed open, made immediate, with its first item highlighted. A folder
      // that its owner fills ("XmlWidget.DelayMenu") is asked as the pointer would ask it.
      std::u16string eventText = StyledText(Child(item.Get(), 0).Get(), kAttrOnMouseEnter);
      const std::u16string delayed = u"XmlWidget.MenuOpenDelay(", now = u"XmlWidget.MenuOpen(";
      // Rewrites each delayed open in the text: "XmlWidget.MenuOpenDelay(x)" becomes
      // "XmlWidget.MenuOpen(x)". The parenthesis in the pattern keeps longer event names from
      // matching, and the search resumes behind the replacement.
      for (std::size_t at = eventText.find(delayed); at != std::u16string::npos; at = eventText.find(delayed, at + now.size()))
        eventText.replace(at, delayed.size(), now);
      if (!eventText.empty()) Post(eventText.c_str(), SubMenuParameters(item.Get(), windowName, true).Get());
    } else {
      GoToNextMenu(topLevel, toTheRight);
    }
    break;
  }
  SendWidgetRedraw(u"", windowName);
}

// The directions differ: Right always asks for the next top-level menu, while Left first closes
// the newest sub-menu and asks for the previous menu only when a single one is open. With none
// open Left does nothing.
void GoToNextMenu(const std::u16string& topLevelMenuId, bool toTheRight) {
  auto next = [&](bool right) {
    auto p = NewParameters();
    Set(p.Get(), u"menu-id", topLevelMenuId);
    Set(p.Get(), u"next", BoolText(right));
    Post(u"XmlWidget.NextMenu", p.Get());
  };
  if (toTheRight) {
    next(true);
    return;
  }
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  if (menus.entries.size() > 1) {
    auto hide = NewParameters();
    Set(hide.Get(), u"id", menus.entries.front().id);
    Post(u"XmlWidget.MenuHide", hide.Get());
  } else if (menus.entries.size() == 1) {
    next(false);
  }
}

}  // namespace popup
