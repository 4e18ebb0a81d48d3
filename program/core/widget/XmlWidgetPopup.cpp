#include "XmlWidgetPopup.h"

#include <algorithm>
#include <optional>

#include "AttributeTable.h"
#include "MenuItems.h"
#include "PopupSupport.h"
#include "XmlWidgetWindow.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/MainWindowLockGuard.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemInfo.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace popup {
namespace {

constexpr char16_t kMouseHook[] = u"XmlWidgetPopup.MouseHook";
constexpr char16_t kNcMouseHook[] = u"XmlWidgetPopup.NcMouseHook";
constexpr char16_t kKeyboardHook[] = u"XmlWidgetPopup.KeyboardHook";
constexpr char16_t kActivateHook[] = u"XmlWidgetPopup.NcActivate";
constexpr char16_t kOpenDelayTask[] = u"XmlWidget.MenuOpenDelay";
constexpr char16_t kHideDelayTask[] = u"XmlWidget.MenuHideDelay";
// Where a menu window waits, sized but unseen, until it is placed.
constexpr RECT kOffScreen{-30000, -30000, -29900, -29900};
// How long a menu fades in.
constexpr DWORD kFadeInMillis = 20;
constexpr INT kAttrItemText = 273;

void ReleaseHold(const OpenMenuEntry& entry) { SetHoldState(entry.windowId, entry.holdId, false); }

void DropOpenMenus() {
  OpenMenuList& list = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  list.entries.clear();
  list.uiThread = 0;
}

HWND WindowHandle(YzIWindow* window) { return GetHwndFromWindow(window); }

WPARAM KeyAndButtonFlags() {
  WPARAM flags = 0;
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) flags |= MK_LBUTTON;
  if (GetAsyncKeyState(VK_RBUTTON) & 0x8000) flags |= MK_RBUTTON;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  if (GetAsyncKeyState(VK_MBUTTON) & 0x8000) flags |= 0x10;  // MK_MBUTTON
  return flags;
}

// The menu's item texts, one a line and without their access-key marks: the menu window's
// text, which is what assistive tools read of it.
std::u16string MenuAccessibleText(YzIXmlElement* menu) {
  std::u16string text;
  auto addItems = [&](YzIXmlElement* list) {
    for (int i = 0, n = ChildCount(list); i < n; ++i) {
      std::u16string item = OwnText(Child(list, i).Get(), kAttrItemText);
      if (item.empty()) continue;
      for (size_t at = 0; (at = item.find(u'&', at)) != std::u16string::npos; ++at) item.erase(at, 1);
      text += item;
      text += u'\n';
    }
  };
  if (StyledText(menu, kAttrClass) == u"MultiColumnMenu") {
    for (int i = 0, n = ChildCount(menu); i < n; ++i) addItems(Child(menu, i).Get());
  } else {
    addItems(menu);
  }
  return text;
}

}  // namespace

OpenMenuList& OpenMenus() {
  static OpenMenuList* list = [] {
    tw::RegisterPlatformResetHandler(&DropOpenMenus);
    return new OpenMenuList;
  }();
  return *list;
}

bool OnUiThread() { return GetCurrentThreadId() == OpenMenus().uiThread.load(); }

ComPtr<XmlWidgetPopup> XmlWidgetPopup::Create() {
  ComPtr<XmlWidgetPopup> popup = Make();
  popup->Subscribe();
  popup->InstallHooks();
  return popup;
}

XmlWidgetPopup::XmlWidgetPopup() {
  OpenMenus().uiThread = GetCurrentThreadId();
  pollTask_ = ComPtr<YzITask>::Adopt(MakeTask([this] { PollDelayedOpen(); }));
}

XmlWidgetPopup::~XmlWidgetPopup() {
  RemoveMouseHook(kMouseHook);
  RemoveMouseHook(kNcMouseHook);
  RemoveKeyboardHook(kKeyboardHook);
  RemoveCallWndProcHook(kActivateHook);
  RemoveGetMessageHook(kActivateHook);
  if (subscriptions_) subscriptions_->RemoveAll();
  // The polling task calls back into this object; none of it may run once the object is gone.
  CancelTask(kOpenDelayTask);
  CancelTask(u"XmlWidget.MenuOpenDelaySub");
}

void XmlWidgetPopup::Subscribe() {
  subscriptions_ = EventSubscriptions::Make();
  auto add = [this](LPCWSTR id, std::function<HRESULT(LPCWSTR, YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(handler)));
    if (listener) subscriptions_->Add(id, listener.Get(), 0);
  };
  add(u"XmlWidget.MenuOpen", [this](LPCWSTR id, YzIEvent* e) { return OnMenuOpen(id, e); });
  add(u"XmlWidget.MenuChange", [this](LPCWSTR id, YzIEvent* e) { return OnMenuOpen(id, e); });
  add(u"XmlWidget.MenuOpenDelay", [this](LPCWSTR, YzIEvent* e) { return OnMenuOpenDelay(e); });
  add(u"XmlWidget.MenuHideDelay", [this](LPCWSTR, YzIEvent* e) { return OnMenuHideDelay(e); });
  add(u"XmlWidget.MenuHide", [this](LPCWSTR, YzIEvent* e) { return OnMenuHide(e); });
  add(u"XmlWidget.MenuSelected", [this](LPCWSTR, YzIEvent* e) { return OnMenuSelected(e, false); });
  add(u"XmlWidget.CheckBoxSelected", [this](LPCWSTR, YzIEvent* e) { return OnMenuSelected(e, true); });
  add(u"XmlWidget.CheckBoxToggle", [this](LPCWSTR, YzIEvent* e) { return OnCheckBoxToggle(e); });
  add(u"XmlWidget.ContinueMenuItems", [this](LPCWSTR, YzIEvent* e) { return OnContinueMenuItems(e); });
  add(u"XmlWidget.ClosableMenuItem.UpdateCloseButton", [this](LPCWSTR, YzIEvent* e) { return OnUpdateCloseButton(e); });
  add(u"XmlWidgetPopup.ReconstructMenu", [this](LPCWSTR, YzIEvent* e) { return OnReconstructMenu(e); });
  add(u"YzXmlWidgetPopup.KeyDown", [this](LPCWSTR, YzIEvent* e) { return OnKeyDown(e); });
  add(u"XmlWidgetPopup.OnInitMenuPopup", [this](LPCWSTR, YzIEvent* e) { return OnInitMenuPopup(e); });
  add(u"XmlWidgetPopup.Update", [this](LPCWSTR, YzIEvent* e) { return OnUpdate(e); });
}

void XmlWidgetPopup::InstallHooks() {
  auto mouse = [state = hooks_](UINT message, MOUSEHOOKSTRUCTEX info, bool* swallow) {
    OnMouseHook(*state, message, info.pt, info.hwnd, swallow);
  };
  AddMouseHook(WM_MOUSEMOVE, WM_MOUSEHWHEEL, kMouseHook, mouse);
  AddMouseHook(WM_NCMOUSEMOVE, 0xA9, kNcMouseHook, mouse);
  AddKeyboardHook(kKeyboardHook, [state = hooks_](WPARAM key, LPARAM flags, bool* swallow) {
    OnKeyboardHook(state, key, flags, swallow);
  });
  auto activation = [](MSG message, bool*) { OnActivateApp(message); };
  AddCallWndProcHook(WM_ACTIVATEAPP, WM_ACTIVATEAPP, kActivateHook, activation);
  AddGetMessageHook(WM_ACTIVATEAPP, WM_ACTIVATEAPP, kActivateHook, activation);
}

STDMETHODIMP XmlWidgetPopup::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{4BF5E415-A59F-49CF-9B32-E4AF8C3ABE5C}");
}

STDMETHODIMP XmlWidgetPopup::GetOpenMenuIds(YzIStringArray** ids) {
  if (!ids) return E_POINTER;
  ComPtr<YziStringArray> list = YziStringArray::Create();
  if (!list) return E_FAIL;
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    for (const OpenMenuEntry& entry : menus.entries) list->Add(entry.id.c_str());
  }
  *ids = list.Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::IsMenuOpen(LPCWSTR menuId, bool* open) {
  if (!menuId) return E_INVALIDARG;
  if (!open) return E_POINTER;
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  *open = *menuId ? std::any_of(menus.entries.begin(), menus.entries.end(),
                                [&](const OpenMenuEntry& e) { return e.id == menuId; })
                  : !menus.entries.empty();
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::GetMenuSourceNames(YzIStringArray** names) {
  if (!names) return E_POINTER;
  ComPtr<YziStringArray> list = YziStringArray::Create();
  if (!list) return E_FAIL;
  for (const auto& [id, source] : menuSources_) list->Add(id.c_str());
  *names = list.Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::SetMenuSource(LPCWSTR menuId, IUnknown* source) {
  if (!menuId || !source) return E_INVALIDARG;
  menuSources_[menuId] = UnknownPtr(source);
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::RemoveMenuSource(LPCWSTR menuId) {
  if (!menuId) return E_INVALIDARG;
  menuSources_.erase(menuId);
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::GetMenuSource(LPCWSTR menuId, IUnknown** source) {
  if (!menuId) return E_INVALIDARG;
  auto it = menuSources_.find(menuId);
  if (it == menuSources_.end()) return E_INVALIDARG;
  if (!source) return E_POINTER;
  *source = UnknownPtr(it->second).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetPopup::GetMenuWindowRect(LPCWSTR windowName, RECT* rect) {
  if (!windowName) return E_INVALIDARG;
  if (!rect) return E_POINTER;
  auto window = FindWindow(windowName);
  if (!window) return E_FAIL;
  return window->GetRect(rect, 0);
}

STDMETHODIMP XmlWidgetPopup::SetMenuWindowRect(LPCWSTR windowName, const RECT* rect) {
  if (!windowName || !rect) return E_INVALIDARG;
  auto window = FindWindow(windowName);
  if (!window) return E_FAIL;
  SIZE minimum{};
  HRESULT hr = window->GetMinSize(&minimum);
  if (FAILED(hr)) return hr;
  hr = window->SetMinSize(SIZE{std::min<LONG>(minimum.cx, rect->right - rect->left),
                               std::min<LONG>(minimum.cy, rect->bottom - rect->top)});
  if (FAILED(hr)) return hr;
  return window->SetRect(rect, 0);
}

ComPtr<YzIXmlDocument> XmlWidgetPopup::SourceOf(const std::u16string& menuId) const {
  auto it = menuSources_.find(menuId);
  if (it == menuSources_.end()) return {};
  return it->second.As<YzIXmlDocument>();
}

HRESULT XmlWidgetPopup::Build(const std::u16string& menuId, const std::u16string& home, const std::u16string& element,
                              int startIndex) {
  auto source = SourceOf(menuId);
  if (!source) return E_INVALIDARG;
  return BuildMenu(built_, MenuBuildRequest{menuId, source.Get(), home, element, startIndex});
}

bool XmlWidgetPopup::AnyMenuOpen() const {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  return !menus.entries.empty();
}

namespace {

// Where a menu opened from a widget event sits: at the event's screen point, or against the
// opener (its element, or the rectangle the event names) in its window's client area. Nothing
// when the opener's window is gone.
std::optional<XmlWidgetPopup::ShowOptions> PlacementFromEvent(const MenuOpenOptions& o, YzIWindow* window,
                                                              YzIXmlDocument* document) {
  XmlWidgetPopup::ShowOptions show;
  if (o.AnchorsAtPoint()) {
    show.anchor = RECT{o.screenX, o.screenY, o.screenX + 1, o.screenY + 1};
    show.fractions.ownerX = 1;
    return show;
  }
  if (!window) return std::nullopt;
  if (o.menuOwnerId.empty()) {
    const int left = tw::WideToInt(o.ownerLeft.c_str()), top = tw::WideToInt(o.ownerTop.c_str());
    show.anchor = RECT{left, top, left + tw::WideToInt(o.ownerWidth.c_str()), top + tw::WideToInt(o.ownerHeight.c_str())};
  } else {
    ComPtr<YzIXmlElement> owner;
    if (document && SUCCEEDED(document->FindElementById(o.menuOwnerId.c_str(), owner.Put())) && owner)
      owner->GetOwnRect(attr::kRect, &show.anchor, 0, 0, 0, 0);
  }
  RECT client{};
  window->GetClientScreenRect(&client);
  OffsetRect(&show.anchor, client.left, client.top);
  show.fractions = FractionsOfMenuPos(o.menuPos);
  ApplyMenuFrom(o.menuFrom, show.fractions);
  return show;
}

// The new menu's hold element goes on; an open sibling's hold goes off, and the sibling, when
// it closes as this menu is shown, then leaves the new hold in place.
void TakeOverHold(const MenuOpenOptions& o, YzIXmlDocument* document) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  auto sibling = std::find_if(menus.entries.begin(), menus.entries.end(),
                              [&](const OpenMenuEntry& e) { return e.parentId == o.menuParentId; });
  if (sibling != menus.entries.end()) ReleaseHold(*sibling);
  ComPtr<YzIXmlElement> hold;
  if (SUCCEEDED(document->FindElementById(o.menuHoldId.c_str(), hold.Put())) && hold) {
    SetHoldState(o.windowId, o.menuHoldId, true);
    if (sibling != menus.entries.end()) sibling->holdId = o.menuHoldId;
  }
}

void RedrawOpener(const MenuOpenOptions& o, bool now) {
  auto redraw = NewParameters();
  if (!redraw) return;
  Set(redraw.Get(), u"id", o.id);
  Set(redraw.Get(), u"window-id", o.windowId);
  if (now) {
    FireNow(u"XmlWidget.Redraw", redraw.Get());
  } else {
    Post(u"XmlWidget.Redraw", redraw.Get());
  }
}

// The rest of what the event asks of the menu: offsets (a sub-menu's overlap its parent's
// border), the rectangle whose presses keep it open, and its looks.
void CopyEventOptions(const MenuOpenOptions& o, XmlWidgetPopup::ShowOptions& show) {
  show.offsetX = o.offsetX - (o.IsSubMenu() ? 2 : 0);
  show.offsetY = o.offsetY - (o.IsSubMenu() ? 4 : 0);
  if (o.noCloseRect.empty() && !o.windowId.empty() && !o.id.empty() && o.toggle) {
    show.noCloseRect = GetElementScreenRect(o.windowId, o.id, true);
  } else {
    show.noCloseRect = ParseRectText(o.noCloseRect.c_str());
  }
  show.menuId = o.menuId;
  show.parentId = o.menuParentId;
  show.windowId = o.windowId;
  show.holdId = o.menuHoldId;
  show.modal = o.modal;
  show.shadow = o.shadow;
  show.stayOnSelected = o.stayOnSelected;
  show.popupPos = o.popupPos;
  show.noShadow = o.noShadow;
  show.selectFirst = o.selectFirst;
}

void FireMenuClosed(const MenuOpenOptions& o, const std::u16string& action) {
  auto closed = NewParameters();
  if (!closed) return;
  Set(closed.Get(), u"timing", u"after");
  Set(closed.Get(), u"id", o.menuId);
  Set(closed.Get(), u"parent-id", o.menuParentId);
  Set(closed.Get(), u"event-selected", action);
  Post(u"XmlWidgetPopup.MenuClosed", closed.Get());
}

// The window under the pointer learns where the pointer is now that nothing covers it.
void TellMainWindowWhereThePointerIs() {
  const HWND main = GetWidgetHwnd(u"MainWindow");
  if (!main) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(main, &cursor);
  PostMessageW(main, WM_MOUSEMOVE, KeyAndButtonFlags(), MAKELPARAM(cursor.x, cursor.y));
}

}  // namespace

bool XmlWidgetPopup::IgnoredOrToggledOff(const std::u16string& eventName, const MenuOpenOptions& o) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  auto sameParent = [&](const OpenMenuEntry& e) { return e.parentId == o.menuParentId; };
  auto sameId = [&](const OpenMenuEntry& e) { return e.id == o.menuId; };
  // A change of menu means something only while a menu of the same parent is open.
  if (eventName == u"XmlWidget.MenuChange" &&
      (menus.entries.empty() || std::none_of(menus.entries.begin(), menus.entries.end(), sameParent)))
    return true;
  if (eventName == u"XmlWidget.MenuOpen" && o.toggle &&
      std::any_of(menus.entries.begin(), menus.entries.end(), sameId)) {
    HideMenus(o.menuId, o.menuParentId, false);
    return true;
  }
  return false;
}

void XmlWidgetPopup::PostChosenAction(const std::u16string& action, bool subMenu, YzIStringDictionary* parameters) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  if ((menus.entries.empty() || menus.entries.front().stayOnSelected) && !action.empty() && !subMenu) {
    ComPtr<YzIStringDictionary> copy;
    if (parameters && SUCCEEDED(parameters->Clone(copy.Put())) && copy) {
      copy->Remove(u"event");
      Post(action.c_str(), copy.Get());
    }
    selectedAction_.clear();
  }
}

void XmlWidgetPopup::OpenMenuFromEvent(const std::u16string& eventName, YzIStringDictionary* parameters) {
  hooks_->alt = false;
  const MenuOpenOptions o = MenuOpenOptions::FromParameters(parameters);
  if (IgnoredOrToggledOff(eventName, o)) return;

  ComPtr<YzIWindow> window = FindWindow(o.windowId);
  ComPtr<YzIXmlDocument> document = WindowDocument(o.windowId);
  std::optional<ShowOptions> show = PlacementFromEvent(o, window.Get(), document.Get());
  if (!show) return;
  if (!o.menuHoldId.empty() && document) TakeOverHold(o, document.Get());
  RedrawOpener(o, true);
  CopyEventOptions(o, *show);
  const std::u16string action = ShowMenu(*show);

  if (!o.menuHoldId.empty()) RedrawOpener(o, false);
  PostChosenAction(action, o.IsSubMenu(), parameters);
  FireMenuClosed(o, action);
  if (!AnyMenuOpen()) {
    TellMainWindowWhereThePointerIs();
    CancelTask(kOpenDelayTask);
    CancelTask(kHideDelayTask);
  }
}

namespace {

// A widget for the menu, under the menu's name; nothing when the menu has no widget
// definition, is open already, or its widget cannot be made.
ComPtr<YzIWidget> CreateMenuWidget(YzIWidgetService* widgets, const std::u16string& menuId) {
  UnknownPtr definition, factoryObject;
  if (FAILED(widgets->Find2(menuId.c_str(), definition.Put())) || !definition) return {};
  {
    // Asked before a window is made: a second window under the open menu's name would take
    // over its registration and be left behind hidden.
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (std::any_of(menus.entries.begin(), menus.entries.end(), [&](const OpenMenuEntry& e) { return e.id == menuId; }))
      return {};
  }
  widgets->Find2(u"XmlWidgetWindow", factoryObject.Put());
  auto factory = factoryObject.As<YzIWidgetFactory>();
  ComPtr<YzIWidget> widget;
  if (!factory || FAILED(factory->CreateWidget(menuId.c_str(), menuId.c_str(), widget.Put())) || !widget) return {};
  return widget;
}

// Styles the menu window, sizes it to its content off screen, then places it against the anchor.
void PlaceMenuWindow(const ComPtr<YzIWindow>& window, HWND hwnd, HWND main, const XmlWidgetPopup::ShowOptions& s) {
  const bool ownedByMain = main && GetWindow(hwnd, GW_OWNER) == main;
  window->BeginUpdate(u"YzXmlWidgetPopup");
  window->SetWindowKind(256);
  if (!ownedByMain) window->SetTopmostNoActivate();
  if (s.noShadow) {
    window->DisableDropShadow();
  } else if (s.shadow) {
    window->EnableDropShadow();
  }
  window->SetRect(&kOffScreen, 256);
  window->EndUpdate(u"YzXmlWidgetPopup");

  SIZE size{0, 0};
  if (auto face = window.As<YzIXmlWidgetWindow>()) {
    ComPtr<YzIDrawCommandRenderer> renderer;
    if (SUCCEEDED(face->GetRenderer(renderer.Put())) && renderer) renderer->GetContentSize(&size);
  }
  window->SetSize(size);
  if (auto menu = MenuElementOf(window.Get())) SetWindowTextW(hwnd, MenuAccessibleText(menu.Get()).c_str());
  RECT placed{};
  window->CalcPopupRect(&s.anchor, s.fractions.ownerX, s.fractions.ownerY, s.fractions.menuX, s.fractions.menuY, true,
                        &placed);
  OffsetRect(&placed, s.offsetX, s.offsetY);
  placed = ApplyPopupPos(s.popupPos, s.anchor, placed, s.offsetY);
  window->SetRect(&placed, 256);
}

// A menu opens where the pointer already is, perhaps over one of its items: the move its
// appearance brings there selects nothing. The first move the user makes, however fast, is not
// swallowed as the window's starting point, so the item it reaches lights at once.
void NotePointerAtOpen(YzIWindow* window) {
  XmlWidgetWindow* menu = XmlWidgetWindow::FromUnknown(window);
  POINT cursor{};
  if (menu && GetCursorPos(&cursor)) menu->Input().NotePointerAt(cursor);
}

void RevealMenuWindow(HWND hwnd, const std::u16string& menuId) {
  // The main window's frame holds still while one of its own menus fades in.
  std::optional<MainWindowLockGuard> frameHold;
  if (menuId.find(u"-menu") != std::u16string::npos) frameHold.emplace();
  static const bool fades = IsOsVersionAtLeast(6, 0, 0);
  if (fades) {
    AnimateWindow(hwnd, kFadeInMillis, AW_BLEND);
  } else {
    Sleep(100);
    ShowWindow(hwnd, SW_SHOW);
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (InSendMessage() ? 0 : RDW_UPDATENOW));
}

void HighlightFirstItem(YzIWindow* window, const std::u16string& menuId) {
  auto root = MenuElementOf(window);
  if (!root) return;
  ComPtr<YzIXmlElement> list = root;
  if (StyledText(root.Get(), kAttrClass) == u"MultiColumnMenu") list = Child(root.Get(), 0);
  if (auto first = Child(list.Get(), 0)) SetHovered(first.Get(), true);
  SendWidgetRedraw(u"", menuId);
}

// Closes what the new menu replaces (the menus above its parent, and any other menu of its
// window), then puts it at the front of the open menus; its depth in the list.
size_t PushOpenMenu(const ComPtr<YzIWindow>& window, HWND hwnd, const XmlWidgetPopup::ShowOptions& s) {
  OpenMenuList& menus = OpenMenus();
  {
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    auto& entries = menus.entries;
    auto close = [](const OpenMenuEntry& e) { e.window->Close(); };
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const OpenMenuEntry& e) { return e.id == s.parentId || e.parentId == s.parentId; })) {
      while (!entries.empty() && entries.front().id != s.parentId) {
        const OpenMenuEntry& e = entries.front();
        if (!(e.windowId == s.windowId && e.holdId == s.holdId)) ReleaseHold(e);
        close(e);
        entries.pop_front();
      }
    }
    for (;;) {
      auto it = std::find_if(entries.begin(), entries.end(), [&](const OpenMenuEntry& e) { return e.windowId == s.windowId; });
      if (it == entries.end()) break;
      ReleaseHold(*it);
      close(*it);
      entries.erase(it);
    }
  }
  SetHoldState(s.windowId, s.holdId, true);
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  menus.entries.push_front(OpenMenuEntry{window, hwnd, s.menuId, s.parentId, s.windowId, s.holdId, s.modal,
                                         s.stayOnSelected, s.noCloseRect});
  return menus.entries.size();
}

// Pumps messages until the menu at depth closes: fewer menus are open, or, with none above it,
// its window is hidden. False when the main window it opened over went meanwhile (closed by
// another program or by the end of the session): the menus must close then, or the program's
// own loop, which ends once the main window is gone, never runs again and the menu stays up.
bool PumpUntilClosed(YzIWindow* window, size_t depth, HWND main) {
  OpenMenuList& menus = OpenMenus();
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The quit belongs to the loop outside the menu, which would otherwise never end.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (main && !IsWindow(main)) return false;
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (menus.entries.size() < depth) break;
    if (menus.entries.size() == depth) {
      bool visible = false;
      if (FAILED(window->IsVisible(&visible)) || !visible) break;
    }
  }
  return true;
}

void FireModalBefore(YzIStringDictionary* parameters, HWND hwnd, size_t depth) {
  Set(parameters, u"top-level", BoolText(depth == 1));
  Set(parameters, u"menu-window-handle", CStringToStdString(PointerToCString(reinterpret_cast<UINT_PTR>(hwnd))));
  FireTimedEvent(true, u"XmlWidgetPopup.DoModal", parameters);
  parameters->Remove(u"top-level");
}

void FireModalAfterAndPop(YzIStringDictionary* parameters, const std::u16string& menuId) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  Set(parameters, u"top-level", BoolText(menus.entries.empty()));
  FireTimedEvent(false, u"XmlWidgetPopup.DoModal", parameters);
  parameters->Remove(u"top-level");
  if (!menus.entries.empty() && menus.entries.front().id == menuId) {
    ReleaseHold(menus.entries.front());
    menus.entries.pop_front();
  }
}

}  // namespace

std::u16string XmlWidgetPopup::ShowMenu(const ShowOptions& s) {
  if (s.menuId.empty()) return {};
  ComPtr<YzIStringDictionary> parameters = NewParameters();
  if (!parameters) return {};
  Set(parameters.Get(), u"id", s.menuId);
  Set(parameters.Get(), u"parent-id", s.parentId);
  Set(parameters.Get(), u"window-id", s.windowId);
  FireTimedEvent(true, u"XmlWidgetPopup.ShowMenu", parameters.Get());
  // Whoever heard "before" waits for "after" and reads the chosen action from it, so every
  // way out carries one, empty when nothing was chosen.
  auto giveUp = [&] {
    Set(parameters.Get(), u"event-selected", u"");
    FireTimedEvent(false, u"XmlWidgetPopup.ShowMenu", parameters.Get());
    return std::u16string();
  };

  if (SourceOf(s.menuId)) Build(s.menuId);
  const HWND main = GetWidgetHwnd(u"MainWindow");
  if (!AnyMenuOpen()) {
    if (main && GetActiveWindow() != main) SetActiveWindow(main);
    if (main && GetFocus() != main) SetFocus(main);
    hooks_->hoverX = -1;
    hooks_->hoverY = -1;
  }

  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return giveUp();
  ComPtr<YzIWidget> widget = CreateMenuWidget(widgets.Get(), s.menuId);
  if (!widget) return giveUp();
  auto window = widget.As<YzIWindow>();
  const HWND hwnd = WindowHandle(window.Get());
  if (!hwnd) {
    widgets->Unregister(s.menuId.c_str());
    giveUp();
    SetHoldState(s.windowId, s.holdId, false);
    return {};
  }
  PlaceMenuWindow(window, hwnd, main, s);
  NotePointerAtOpen(window.Get());
  // The press that opened the menu gave its window the capture. Let go before the menu shows:
  // a move onto the menu while it fades in would otherwise go to that window, and the item it
  // reached would not light.
  ReleaseCapture();
  RevealMenuWindow(hwnd, s.menuId);
  if (s.selectFirst) HighlightFirstItem(window.Get(), s.menuId);
  selectedAction_.clear();

  const size_t depth = PushOpenMenu(window, hwnd, s);
  FireModalBefore(parameters.Get(), hwnd, depth);
  PostWindowRedraw(s.windowId);
  if (!PumpUntilClosed(window.Get(), depth, main)) HideMenus(u"", u"", false);
  FireModalAfterAndPop(parameters.Get(), s.menuId);
  PostWindowRedraw(s.windowId);
  Set(parameters.Get(), u"event-selected", selectedAction_);
  FireTimedEvent(false, u"XmlWidgetPopup.ShowMenu", parameters.Get());
  return selectedAction_;
}

HRESULT XmlWidgetPopup::HideMenus(const std::u16string& menuId, const std::u16string& parentId, bool respectStay) {
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  auto& entries = menus.entries;
  if (!entries.empty() && !IsWindowEnabled(entries.back().hwnd)) return S_FALSE;
  if (menuId.empty()) {
    CancelTask(kOpenDelayTask);
    CancelTask(kHideDelayTask);
  }
  if (!ServiceByName<YzIWidgetService>("WidgetService")) return E_FAIL;
  if (menuId.empty() && parentId.empty() && !respectStay) {
    for (const OpenMenuEntry& e : entries) {
      ReleaseHold(e);
      e.window->Close();
    }
    entries.clear();
    return S_OK;
  }
  if (!(menuId.empty() && parentId.empty()) &&
      std::none_of(entries.begin(), entries.end(), [&](const OpenMenuEntry& e) { return e.id == menuId; }))
    return S_OK;
  auto stops = [&](const OpenMenuEntry& e) { return e.id == parentId || (e.stayOnSelected && respectStay); };
  for (const OpenMenuEntry& e : entries) {
    if (stops(e)) break;
    ReleaseHold(e);
    e.window->Close();
    if (e.id == menuId) break;
  }
  while (!entries.empty()) {
    if (stops(entries.front())) break;
    const OpenMenuEntry removed = entries.front();
    ReleaseHold(removed);
    entries.pop_front();
    if (entries.empty() || removed.id == menuId) break;
  }
  return S_OK;
}

}  // namespace popup
