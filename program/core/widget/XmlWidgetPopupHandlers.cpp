// The listeners of XmlWidgetPopup: delayed opening and hiding, hiding on request, choosing an
// item, check-box items, the close buttons of closable items, keys in a menu window, and the
// rebuilds of menus from their sources. All on the UI thread, except "XmlWidget.MenuHide",
// which may be fired on the thread of an input hook and hands its work to the UI thread.
#include <algorithm>

#include "AttributeTable.h"
#include "MenuItems.h"
#include "PopupSupport.h"
#include "XmlWidgetPopup.h"
#include "core_library/ClientHeaders.h"
#include "core_library/FunctionTask.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

namespace popup {
namespace {

// Turns menu events into changes to the open-menu list and to the built menu definitions. Delayed
// opening and hiding keep a copy of the request in pendingOpen_ or pendingHide_ and wait in a
// named task, so a later request can cancel the wait by name. When the wait ends, the copy is
// fired as an ordinary XmlWidget.MenuOpen or XmlWidget.MenuHide, so delayed and direct requests
// share one path. Handlers that alter a menu's content call Build again, provided the menu has a
// registered source.
constexpr UINT kFirstOpenCheckMillis = 250;  // the pointer rests this long on an item first
constexpr UINT kOpenPollMillis = 50;         // then is looked at this often until it rests
constexpr int kDefaultHideMillis = 400;
// The task name is the key for cancelling: posting and CancelTask must use the same constant, or a
// stale open or hide would still fire.
constexpr char16_t kOpenDelayTask[] = u"XmlWidget.MenuOpenDelay";
constexpr char16_t kHideDelayTask[] = u"XmlWidget.MenuHideDelay";

// Gives an empty pointer when there is no event or its parameters can't be fetched. Only
// OnInitMenuPopup turns such an event down; the other handlers go on with it.
ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return parameters;
}

// The delayed handlers write to their parameters later (MenuOpenDelay, id), so they work on a
// clone and leave the dictionary of the original event as it was.
ComPtr<YzIStringDictionary> CloneOf(YzIStringDictionary* parameters) {
  ComPtr<YzIStringDictionary> copy;
  if (parameters) parameters->Clone(copy.Put());
  return copy;
}

// The menu item a check box belongs to: its nearest ancestor made from a menu item definition.
// The item is the box's parent when the definition puts the box at its top, and further up when
// the box sits inside the item's highlight box; the item's own state feeds the box's picture.
ComPtr<YzIXmlElement> ItemHolding(YzIXmlElement* box) {
  ComPtr<YzIXmlElement> at(box), parent;
  // Climbs one level per round and ends at the root, where no parent comes back. A null box skips
  // the loop and gives an empty result.
  while (at && SUCCEEDED(at->GetParent(parent.Put())) && parent) {
    // rfind with position 0 is a starts-with test, so any factory id that begins with MenuItem
    // matches, whatever follows.
    if (StyledText(parent.Get(), kAttrFactoryId).rfind(u"MenuItem", 0) == 0) return parent;
    at = parent;
    parent.Reset();
  }
  return {};
}

}  // namespace

HRESULT XmlWidgetPopup::OnMenuOpen(LPCWSTR eventId, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  // A delayed open never opens a first-level menu.
  if (!Flag(parameters.Get(), u"MenuOpenDelay", false) || AnyMenuOpen())
    OpenMenuFromEvent(eventId ? eventId : u"", parameters.Get());
  return S_OK;
}

// Starts the wait for the pointer to rest on an item. Both waiting tasks are cancelled first, even
// when the menu turns out to be open already, so entering the item of an open submenu also stops
// that submenu from being hidden.
HRESULT XmlWidgetPopup::OnMenuOpenDelay(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  CancelTask(kHideDelayTask);
  CancelTask(kOpenDelayTask);
  const std::u16string menuId = Text(parameters.Get(), u"menu-id");
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    if (std::any_of(menus.entries.begin(), menus.entries.end(), [&](const OpenMenuEntry& e) { return e.id == menuId; }))
      return S_OK;
  }
  pendingOpen_ = CloneOf(parameters.Get());
  // The first sample of the pointer, which PollDelayedOpen compares with the position it finds 250
  // ms later.
  GetCursorPos(&delayedOpenPoint_);
  if (auto tasks = ServiceByName<YzITaskService>("TaskService"))
    tasks->PostDelayedTask(pollTask_.Get(), kOpenDelayTask, kFirstOpenCheckMillis, false);
  return S_OK;
}

// The pointer counts as resting when two samples in a row are equal. If it moved during the first
// 250 ms, the new position becomes the sample and the next look comes 50 ms later, so the menu
// opens at 300 ms at the earliest. Each round is posted under kOpenDelayTask, so cancelling that
// name stops the polling at any round.
void XmlWidgetPopup::PollDelayedOpen() {
  POINT now{};
  GetCursorPos(&now);
  if (now.x != delayedOpenPoint_.x || now.y != delayedOpenPoint_.y) {
    delayedOpenPoint_ = now;
    if (auto tasks = ServiceByName<YzITaskService>("TaskService"))
      tasks->PostDelayedTask(pollTask_.Get(), kOpenDelayTask, kOpenPollMillis, false);
    return;
  }
  // The task holds a reference to the plug-in, so the plug-in can't go away before it runs. The
  // MenuOpenDelay mark makes OnMenuOpen drop the request if all menus have closed in the meantime.
  PostUiTask(u"XmlWidget.MenuOpenDelaySub", [self = ComPtr<XmlWidgetPopup>(this)] {
    if (!self->pendingOpen_) return;
    self->pendingOpen_->SetValue(u"MenuOpenDelay", u"true");
    Post(u"XmlWidget.MenuOpen", self->pendingOpen_.Get());
  });
}

HRESULT XmlWidgetPopup::OnMenuHideDelay(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string delayText = Text(parameters.Get(), u"delay-time");
  // Without a delay-time the wait is 400 ms; a text that isn't a number gives 0, which hides as
  // soon as the task gets its turn.
  int delay = kDefaultHideMillis;
  if (!delayText.empty()) {
    StringPtr text = StringPtr::Adopt(YziString::FromChars(delayText.c_str()));
    delay = ParseIntOrDefault(text.ToHolder(), 0, 10);
  }
  // Cancelled before the list is examined, so that moving back into the innermost menu, which
  // returns early below, still calls off a hide that was waiting.
  CancelTask(kHideDelayTask);
  CancelTask(kOpenDelayTask);
  const std::u16string windowId = Text(parameters.Get(), u"window-id");
  std::u16string hideId;
  {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    auto& entries = menus.entries;
    if (entries.empty()) return S_OK;
    // Here window-id is compared with the ids of the menus, since a menu's id is also its window's
    // name. The second search below compares it with the windows that menus were opened from.
    auto shown = std::find_if(entries.begin(), entries.end(), [&](const OpenMenuEntry& e) { return e.id == windowId; });
    if (shown == entries.begin()) return S_OK;  // the pointer is in the innermost menu
    auto opened = std::find_if(entries.begin(), entries.end(),
                               [&](const OpenMenuEntry& e) { return e.windowId == windowId; });
    if (opened != entries.end()) SetHoldState(opened->windowId, opened->holdId, false);
    // The list is newest first, so the entry before the one found is the menu opened right after
    // it. With C, B, A open and the pointer in A, B is the one to hide; if the window is none of
    // the menus, the outermost, A, is.
    hideId = shown == entries.end() ? entries.back().id : std::prev(shown)->id;
  }
  pendingHide_ = CloneOf(parameters.Get());
  Set(pendingHide_.Get(), u"id", hideId);
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return S_OK;
  bool pending = false;
  tasks->IsTaskPending(kHideDelayTask, &pending);
  // A task still waiting needs no replacement: it reads pendingHide_ when it runs and so picks up
  // the id set just above.
  if (pending) return S_OK;
  auto task = ComPtr<YzITask>::Adopt(MakeTask([self = ComPtr<XmlWidgetPopup>(this)] {
    FireNow(u"XmlWidget.MenuHide", self->pendingHide_.Get());
  }));
  // A negative time is taken as none: as an unsigned delay it would never come.
  if (task) tasks->PostDelayedTask(task.Get(), kHideDelayTask, UINT(std::max(0, delay)), false);
  return S_OK;
}

HRESULT XmlWidgetPopup::OnMenuHide(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string id = Text(parameters.Get(), u"id");
  // Before hiding, listeners of XmlWidget.DoMenuHide are asked, and a single answer of "false"
  // keeps the menus open. If the question can't be made or fired, hiding goes ahead.
  if (auto question = NewParameters()) {
    if (parameters) {
      StringPtr value;
      // The id is put in the question only if the request carried one, so a listener can tell a
      // request without an id from one that names a menu.
      if (SUCCEEDED(parameters->GetValue(u"id", value.Put())) && value) Set(question.Get(), u"id", id);
    }
    ComPtr<YzIStringArray> answers;
    if (SUCCEEDED(FireNow(u"XmlWidget.DoMenuHide", question.Get(), answers.Put())) && answers) {
      UINT index = 0;
      if (answers->IndexOf(u"false", &index) == S_OK) return S_OK;
    }
  }
  const std::u16string parentId = Text(parameters.Get(), u"menu-parent-id");
  if (OnUiThread()) {
    HideMenus(id, parentId, false);
  } else {
    // The ids are captured by value because the event may be gone when the task runs. The caller
    // gets S_OK before anything has been hidden.
    PostUiTask(u"XmlWidget.MenuHide.OnAsync",
               [self = ComPtr<XmlWidgetPopup>(this), id, parentId] { self->HideMenus(id, parentId, false); });
  }
  return S_OK;
}

HRESULT XmlWidgetPopup::OnMenuSelected(YzIEvent* event, bool checkBox) {
  auto parameters = ParametersOf(event);
  // An event that doesn't say whether the item is enabled counts as enabled for a plain item and
  // as disabled for a check box.
  if (!Flag(parameters.Get(), u"menu-enabled", !checkBox)) return S_OK;
  const std::u16string action = Text(parameters.Get(), u"menu-action");
  // A plain item without an action neither closes the menu nor chooses anything.
  if (!checkBox && action.empty()) return S_OK;
  HideMenus(u"", u"", true);
  // Kept in a member because the choice is made inside the message loop of ShowMenu, which hands
  // the action text to its caller once the menu has closed.
  selectedAction_ = action;
  return S_OK;
}

HRESULT XmlWidgetPopup::OnCheckBoxToggle(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string id = Text(parameters.Get(), u"id");
  const std::u16string windowId = Text(parameters.Get(), u"window-id");
  const std::u16string menuId = Text(parameters.Get(), u"menu-id");
  const bool eventCheck = Flag(parameters.Get(), u"check", false);
  // If the item is disabled or can't be found, nothing is toggled, and the report below carries
  // the check value of the event.
  bool toggled = false, now = eventCheck;
  if (Flag(parameters.Get(), u"menu-enabled", false)) {
    ComPtr<YzIXmlElement> item = ItemHolding(FindElement(windowId, id).Get());
    if (item) {
      bool read = !eventCheck;
      // The new state is the opposite of the item's own state. If that state can't be read, the
      // box ends up checked.
      now = FAILED(item->GetOwnBool(kAttrCheck, &read, !eventCheck)) ? true : !read;
      item->SetText(kAttrCheck, BoolText(now));
      const std::u16string list = OwnText(item.Get(), kAttrCheckboxSrcIdsList);
      std::u16string picture;
      if (list.empty()) {
        picture = now ? u"skin://widget/common/checkboxChecked.png" : u"skin://widget/common/checkbox.png";
      } else {
        // The list holds the checked picture, a tab, then the unchecked one. For "on", tab, "off"
        // the tab is at 2: checked takes the first 2 characters, unchecked starts at 3. With no
        // second tab the computed length is huge and substr cuts it to the end of the text. A list
        // without a tab has no unchecked picture.
        const std::size_t tab = list.find(u'\t');
        picture = now ? list.substr(0, tab)
                      : tab == std::u16string::npos ? u"" : list.substr(tab + 1, list.find(u'\t', tab + 1) - tab - 1);
      }
      item->SetText(kAttrCheckboxSrcId, picture.c_str());
      toggled = true;
    }
  }
  const std::u16string toggledEvent = Text(parameters.Get(), u"event-toggled");
  // Reported before the rebuild below, so a listener that updates the menu's source during this
  // call has its change included in the new definitions.
  if (auto report = NewParameters(); report && !toggledEvent.empty()) {
    Set(report.Get(), u"menu-id", menuId);
    Set(report.Get(), u"check", BoolText(now));
    FireNow(toggledEvent.c_str(), report.Get());
  }
  // The source is read again, so that what it says and what the menu shows agree.
  if (toggled && SourceOf(menuId)) Build(menuId);
  return S_OK;
}

// Replaces a placeholder item by the rest of a long menu. The delay-id has four parts separated by
// tabs: next-delay, a home, an element and a start index. With the parts next-delay, h, e and 40,
// the menu is built with home h, element e and start index 40, then opened again with the same
// parameters.
HRESULT XmlWidgetPopup::OnContinueMenuItems(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string delayId = Text(parameters.Get(), u"delay-id");
  const std::u16string menuId = Text(parameters.Get(), u"menu-id");
  std::vector<std::u16string> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t tab = delayId.find(u'\t', from);
    // On the last piece tab is npos, and substr shortens the oversized length to what remains. An
    // empty delay-id gives one empty piece, which the size test rejects.
    pieces.push_back(delayId.substr(from, tab - from));
    if (tab == std::u16string::npos) break;
    from = tab + 1;
  }
  if (pieces.size() < 4 || pieces[0] != u"next-delay" || !SourceOf(menuId)) return S_OK;
  StringPtr index = StringPtr::Adopt(YziString::FromChars(pieces[3].c_str()));
  Build(menuId, pieces[1], pieces[2], ParseIntOrDefault(index.ToHolder(), 0, 10));
  FireNow(u"XmlWidget.MenuOpen", parameters.Get());
  return S_OK;
}

// Redraws the close buttons of a whole menu in one pass, so the button that was highlighted before
// is reset in the same call that highlights the new one.
HRESULT XmlWidgetPopup::OnUpdateCloseButton(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string buttonId = Text(parameters.Get(), u"button-id");
  const std::u16string windowId = Text(parameters.Get(), u"window-id");
  const bool hovered = Flag(parameters.Get(), u"button-hovered", false);
  auto document = WindowDocument(windowId);
  ComPtr<YzIXmlElement> container;
  if (!document || FAILED(document->FindElementById(Text(parameters.Get(), u"menu-id").c_str(), container.Put())) ||
      !container)
    return E_FAIL;
  const bool pressed = IsLeftButtonDown(true);
  const INT count = ChildCount(container.Get());
  for (INT i = 0; i < count; ++i) {
    const std::u16string itemId = StyledText(Child(container.Get(), i).Get(), attr::kId);
    ComPtr<YzIXmlElement> button, box;
    // The parts of an item are found by its id plus a suffix. Items without a close button are
    // skipped; the box is optional.
    if (FAILED(document->FindElementById((itemId + u"-closebutton").c_str(), button.Put())) || !button) continue;
    if (FAILED(document->FindElementById((itemId + u"-box").c_str(), box.Put()))) box.Reset();
    RECT strip{0, 0, 1, 1};
    bool press = false, hover = false;
    // The button-id parameter holds the id of the item, not that of its close button element.
    if (itemId == buttonId) {
      hover = !(hovered && pressed);
      press = hovered && pressed;
      // The picture is a row of 16 by 16 faces: normal at x 0, hovered at 16, pressed at 32. The
      // pressed face needs the pointer on the button too; holding the mouse button elsewhere on
      // the item keeps the normal face. Other items keep the 1 by 1 rectangle set above.
      strip = !hovered ? RECT{0, 0, 16, 16} : pressed ? RECT{32, 0, 48, 16} : RECT{16, 0, 32, 16};
    }
    button->SetRect(kAttrSrcRect, strip.left, strip.top, strip.right, strip.bottom);
    if (box) {
      box->SetText(attr::kPress, BoolText(press));
      box->SetText(attr::kHover, BoolText(hover));
    }
  }
  return S_OK;
}

HRESULT XmlWidgetPopup::OnReconstructMenu(YzIEvent* event) {
  const std::u16string menuId = Text(ParametersOf(event).Get(), u"menu-id");
  if (!SourceOf(menuId)) return S_OK;
  Build(menuId);
  OpenMenuList& menus = OpenMenus();
  std::lock_guard<std::recursive_mutex> guard(menus.lock);
  // Every open menu is updated, not just the rebuilt one. The lock is held meanwhile, which works
  // because it is recursive and listeners on this thread may take it again.
  for (const OpenMenuEntry& e : menus.entries) SendWidgetUpdate(u"", e.id);
  return S_OK;
}

// Only a menu that is open and has a source is rebuilt. The update goes out after Build, so that
// the menu's window lays itself out from the new definitions.
HRESULT XmlWidgetPopup::OnUpdate(YzIEvent* event) {
  const std::u16string target = Text(ParametersOf(event).Get(), u"target-id");
  bool open = false;
  IsMenuOpen(target.c_str(), &open);
  if (!open || !SourceOf(target)) return S_OK;
  Build(target);
  auto update = NewParameters();
  if (!update) return E_FAIL;
  Set(update.Get(), u"target-id", target);
  return FireNow(u"XmlWidget.Update", update.Get());
}

HRESULT XmlWidgetPopup::OnKeyDown(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string key = Text(parameters.Get(), u"key");
  const std::u16string windowId = Text(parameters.Get(), u"window-id");
  // Character 27 is Escape. With several menus open, it names the innermost one to hide; with a
  // single one, the request carries no id.
  if (!key.empty() && key[0] == 27) {
    OpenMenuList& menus = OpenMenus();
    std::lock_guard<std::recursive_mutex> guard(menus.lock);
    auto hide = NewParameters();
    if (menus.entries.size() > 1) Set(hide.Get(), u"id", menus.entries.front().id);
    FireSynchronously(u"XmlWidget.MenuHide", hide.Get());
    return S_OK;
  }
  // Any other key is offered to each element of the menu's tree, and ApplyMenuKeyFromWindow
  // decides what it means there.
  if (auto menu = MenuElementOf(FindWindow(windowId).Get()))
    WalkMenuTree(menu.Get(), [&](YzIXmlElement* e) { ApplyMenuKeyFromWindow(e, key, windowId); });
  return S_OK;
}

HRESULT XmlWidgetPopup::OnInitMenuPopup(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  // Cleared first, so that every early return below leaves the property empty and not with the
  // value of the tab shown before.
  properties->SetValue2(u"tabs.current.engine", u"");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return E_FAIL;
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  UnknownPtr engine;
  if (FAILED(tabs->FindTab(Text(parameters.Get(), u"tab-id").c_str(), tab.Put())) || !tab ||
      FAILED(tab->GetBrowser(browser.Put())) || !browser || FAILED(browser->GetProperty(u"engine-id", engine.Put())))
    return S_OK;
  const std::u16string id = GetStdStringFromInterface(engine.As<YzIString>().Get(), u"");
  // The comparison is exact, including the case of the letters. An id that matches neither line
  // leaves the property empty.
  if (id == u"{7522A327-26B5-4034-B065-B941EC37B171}") properties->SetValue2(u"tabs.current.engine", u"t");
  if (id == u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}") properties->SetValue2(u"tabs.current.engine", u"w");
  return S_OK;
}

}  // namespace popup
