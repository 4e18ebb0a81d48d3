/*
 * Turns the client's named events into calls on the tab controller's parts. Subscribe registers a
 * listener for each event name. A handler reads its arguments as text from the event's dictionary,
 * acts through the TabManager or one of the controller's helpers, and on success ends in Complete.
 * Model events also carry a sub-event and a before or after timing; these are packed into an
 * Announcement, and some before announcements can be vetoed by adding a result to the event. Two
 * repeating tasks poll for what no event here reports, the release of Alt and a browser becoming
 * ready, and share their flags and counters with the handlers that start them.
 */
#include "TabControllerEvents.h"

#include <algorithm>
#include <cstdio>

#include "ClientInstaller.h"
#include "TabController.h"
#include "TabControllerClosing.h"
#include "TabControllerEco.h"
#include "TabControllerGroups.h"
#include "TabControllerOpener.h"
#include "TabControllerRegistry.h"
#include "TabControllerStartup.h"
#include "TabFocusManager.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/InputBox.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tab {
namespace {

// The task service knows the watches by these names alone, so posting and cancelling must use the
// same constant.
constexpr char16_t kMultiOpenTask[] = u"YzTabController.MultiOpenWatch";
constexpr char16_t kInternetOptionTask[] = u"YzTabController.InternetOptin.Trident";

// The result of the event's Reserved call becomes the handler's own result; a null event counts as
// success.
HRESULT Complete(YzIEvent* event) { return event ? event->Reserved() : S_OK; }

// Gives null for a null event and for one whose dictionary cannot be had. Callers either test for
// that or pass it on to Parameter, which accepts null.
ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) return {};
  return parameters;
}

// A null dictionary, a missing key, a failed read and a null value all come back as empty text, so
// a caller cannot tell an absent parameter from an empty one.
std::u16string Parameter(YzIStringDictionary* parameters, LPCWSTR key) {
  StringPtr value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

// The address of a piece handed over: the target of an Internet shortcut file, else the piece.
std::u16string ShortcutTarget(const std::u16string& piece, bool* isShortcut) {
  *isShortcut = EndsWithNoCase(piece, u".url") || EndsWithNoCase(piece, u".website");
  // The ending alone decides, without regard to case. A shortcut whose read gives no text yields
  // an empty address, which OpenCopyDataUris drops.
  if (!*isShortcut) return piece;
  CStringW read = ReadInternetShortcutUrl(CStringW(piece.c_str()));
  return std::u16string(read.GetString(), read.GetLength());
}

}  // namespace

// A tab with a browser is judged by the browser's address, one without by the address kept on the
// tab, so unloaded tabs count too. Tabs holding "about:blank", an empty address and a real page
// give true at the third. A null group or a failed count gives false.
bool TabControllerEvents::GroupHasNonBlankTab(YzITabGroup* group) {
  INT count = 0;
  if (!group) return false;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
    auto browser = BrowserOf(tab.Get());
    std::u16string uri = browser ? BrowserText(browser.Get(), u"uri") : TabText(tab.Get(), u"uri");
    if (!uri.empty() && uri != u"about:blank") return true;
  }
  return false;
}

// Borrows the event and the dictionary without a reference: it is valid only inside the handler
// that built it and must not be captured by a task. A missing timing leaves before false, so such
// an event is treated as an after announcement.
struct TabControllerEvents::Announcement {
  YzIEvent* event;
  YzIStringDictionary* parameters;
  std::u16string sub;
  bool before;
  std::u16string Text(LPCWSTR key) const { return Parameter(parameters, key); }
};

TabControllerEvents::TabControllerEvents(TabController& controller)
    : controller_(controller), subscriptions_(EventSubscriptions::Make()) {}

void TabControllerEvents::Subscribe() {
  if (!subscriptions_) return;
  // Adopt takes over the reference MakeEventListener returns, so none is left over once the
  // subscription lets go. A listener that cannot be made is skipped and the remaining names are
  // still registered.
  auto add = [this](LPCWSTR name, EventListenerFunction function) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    if (listener) subscriptions_->Add(name, listener.Get(), 1);
  };
  // The listeners capture this pointer and this object without a reference, so they must no longer
  // be called once either is gone.
  TabStartup* startup = &controller_.Startup();
  add(u"Client.Initialize", [startup](LPCWSTR id, YzIEvent* event) { return startup->OnClientInitialize(id, event); });
  add(u"Client.Initialized", [startup](LPCWSTR id, YzIEvent* event) { return startup->OnClientInitialized(id, event); });
  // Only a "deserialize" update marks the bookmarks as loaded; other update types pass through and
  // leave the flag as it was.
  add(u"BookmarkManagerV3.Update", [this](LPCWSTR, YzIEvent* event) {
    if (EventParameter(event, u"type") == u"deserialize") bookmarksLoaded_ = true;
    return event ? event->Reserved() : S_OK;
  });
  // One dispatcher serves all these names and compares the id again. A name added here also needs
  // a branch in OnOptionOrTabEvent, otherwise its event is merely completed.
  for (LPCWSTR name : {u"Option.Changed", u"Option.Closed", u"Option.Open", u"Tab.Action.CloseRightward",
                       u"Tab.Action.CloseLeftward", u"Tab.Action.CloseExceptActive", u"Tab.Action.CloseAll",
                       u"TabManager.Action.PopRecentlyHistory", u"TabManager.Action.ClearRecentlyTab",
                       u"TabManager.Action.EnterEcoMode", u"TabManager.Action.EnterMemoryEcoMode", u"TabManager.Changed",
                       u"TabController.Changed", u"TabController.NewTab", u"Tab.Changed",
                       u"Client.CopyData.OpenUris", u"Client.Widget.Changed"})
    add(name, [this](LPCWSTR id, YzIEvent* event) { return OnOptionOrTabEvent(id, event); });
  // Fired twice for every tab a section takes: heard straight, past the other events' names.
  add(u"TabGroup.Changed", [this](LPCWSTR, YzIEvent* event) { return OnGroupChangedEvent(event); });
  using Handler = HRESULT (TabControllerEvents::*)(LPCWSTR, YzIEvent*);
  // Handlers in this table must have the Handler signature, event id and event. A listener that
  // takes only the event is added by its own lambda instead, as for "Browser.Changed" below.
  static constexpr std::pair<LPCWSTR, Handler> kOwnListeners[] = {
      {u"Browser.Destroy", &TabControllerEvents::OnBrowserDestroy},
      {u"Browser.ExecuteJavascript", &TabControllerEvents::OnExecuteJavascript},
      {u"XmlWidget.Activate", &TabControllerEvents::OnWidgetActivate},
      {u"TabManager.Property.GetBrowserCount", &TabControllerEvents::OnGetBrowserCount},
      {u"TabController.ChangeTabOrder.ActiveBack", &TabControllerEvents::OnChangeTabOrderActiveBack},
      {u"TabController.CloseTabSegment", &TabControllerEvents::OnCloseTabSegment},
      {u"TabController.MoveGroup", &TabControllerEvents::OnMoveGroup},
      {u"TabGroupBar.TogglePrivate", &TabControllerEvents::OnTogglePrivate},
      {u"InternetOptin.Trident", &TabControllerEvents::OnInternetOptionTrident},
      {u"YzChromiumEngine.Dead", &TabControllerEvents::OnEngineDead},
      {u"YzChromiumEngine.Restart", &TabControllerEvents::OnEngineRestart},
      {u"Client.Closing", &TabControllerEvents::OnClientClosing},
      {u"Client.Finalize", &TabControllerEvents::OnClientFinalize},
      {u"TabController.SetMultiOpenMode", &TabControllerEvents::OnSetMultiOpenMode},
      {u"TabController.IsMultiOpenMode", &TabControllerEvents::OnIsMultiOpenMode},
  };
  // The handler is copied by name: clang 14 takes no structured binding into a lambda.
  for (const auto& listener : kOwnListeners) {
    const Handler handler = listener.second;
    add(listener.first, [this, handler](LPCWSTR id, YzIEvent* event) { return (this->*handler)(id, event); });
  }
  add(u"Browser.Changed", [this](LPCWSTR, YzIEvent* event) { return OnBrowserChanged(event); });
}

// Ends the listeners only. The repeating watches live in the task service and are ended by
// CancelWatches.
void TabControllerEvents::Unsubscribe() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// Both tasks call back through a plain pointer to this object, so they have to be cancelled before
// it is destroyed.
void TabControllerEvents::CancelWatches() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    tasks->CancelTask(kMultiOpenTask);
    tasks->CancelTask(kInternetOptionTask);
  }
}

HRESULT TabControllerEvents::OnOptionOrTabEvent(LPCWSTR eventId, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  // An event without parameters is an error, while one that arrives when there is no manager is
  // completed with nothing done.
  if (!eventId || !parameters) return E_INVALIDARG;
  TabManager* owner = controller_.Owner();
  if (!owner) return Complete(event);
  // The branches below close tabs, fire further events and may show a modal box. The reference
  // keeps the controller, and with it the parts used here, until the handler returns.
  ComPtr<TabController> self(&controller_);
  const std::u16string id(eventId);
  const Announcement announcement{event, parameters.Get(), Parameter(parameters.Get(), u"event"),
                                  Parameter(parameters.Get(), u"timing") == u"before"};
  // Only the manager's announcements can change this. Their failure is returned as it is, and the
  // event is then not completed.
  HRESULT hr = S_OK;
  if (id == u"Option.Changed" || id == u"Option.Closed" || id == u"Option.Open") {
    OnOptionEvent(id);
  } else if (id == u"Tab.Action.CloseRightward" || id == u"Tab.Action.CloseLeftward" ||
             id == u"Tab.Action.CloseExceptActive" || id == u"Tab.Action.CloseAll") {
    OnTabCloseAction(id, announcement);
  } else if (id == u"TabManager.Action.PopRecentlyHistory") {
    owner->Recent().LoadRecentlyTab(announcement.Text(u"tab-id"));
  } else if (id == u"TabManager.Action.ClearRecentlyTab") {
    owner->Recent().ClearRecentlyClosed();
  } else if (id == u"TabManager.Action.EnterEcoMode") {
    // Either flag counts as false when the event does not carry it.
    controller_.Eco().EnterEcoMode(ParseBoolText(announcement.Text(u"destroy-extra-browser"), false),
                                   ParseBoolText(announcement.Text(u"estimate-only"), false));
  } else if (id == u"TabManager.Action.EnterMemoryEcoMode") {
    controller_.Eco().EnterMemoryEcoMode();
  } else if (id == u"TabManager.Changed") {
    hr = OnManagerChanged(announcement);
  } else if (id == u"TabController.Changed") {
    OnControllerChanged(announcement);
  } else if (id == u"TabController.NewTab") {
    auto tabBar = MakeParameters({{u"newtab-uri", TabStartup::ResolveNewTabUri(announcement.Text(u"newtab"))}});
    FireNow(u"TabBar.NewTab", tabBar.Get());
  } else if (id == u"Tab.Changed") {
    OnTabChanged(announcement);
  } else if (id == u"Client.CopyData.OpenUris") {
    OpenCopyDataUris(announcement.Text(u"uris"));
  }
  return FAILED(hr) ? hr : Complete(event);
}

void TabControllerEvents::OnOptionEvent(const std::u16string& id) {
  // Opening the options only notes the default engine, as the value to compare with later.
  if (id == u"Option.Open") {
    rememberedDefaultEngine_ = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                               u"client.ClientSetting-DefaultBrowserGuid");
    return;
  }
  // These three are applied again on each change or close of the options, whether or not their
  // settings differ.
  controller_.Opener().ReadTabDockSettings();
  controller_.Eco().ScheduleMemoryEcoMode();
  controller_.Startup().UpdateHomeUrl();
  std::u16string engine = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                          u"client.ClientSetting-DefaultBrowserGuid");
  // The new engine is stored at once, so one change schedules one reserved tab. Opened with engine
  // A and changed to B, Option.Changed finds a difference and stores B; the Option.Closed that
  // follows finds B equal to B and does nothing.
  if (engine != rememberedDefaultEngine_) {
    rememberedDefaultEngine_ = engine;
    controller_.Owner()->Reserve().ScheduleReservedTab(1000);
  }
}

void TabControllerEvents::OnTabCloseAction(const std::u16string& id, const Announcement& announcement) {
  TabCloser& closer = controller_.Closer();
  // The last branch stands for "Tab.Action.CloseAll"; the caller lets only the four close actions
  // in. An id added there without a test here would close all tabs.
  if (id == u"Tab.Action.CloseRightward") closer.CloseRightwardTabs();
  else if (id == u"Tab.Action.CloseLeftward") closer.CloseLeftwardTabs();
  else if (id == u"Tab.Action.CloseExceptActive") closer.CloseAllTabExceptTarget();
  else closer.CloseAllTab();
  // One dictionary serves both events. The hide request goes out with the id alone, and the window
  // id is added before the update is fired.
  auto menu = MakeParameters({{u"id", u"tabhover-popup"}});
  FireNow(u"XmlWidget.MenuHide", menu.Get());
  menu->SetValue(u"window-id", announcement.Text(u"window-id").c_str());
  FireNow(u"XmlWidget.Update", menu.Get());
  // The group's target tab is cleared last, so the closing and the menu events above can still
  // read it.
  ComPtr<YzITabGroup> target;
  if (SUCCEEDED(controller_.Owner()->GetTargetGroup(target.Put())) && target) target->SetTargetTab(nullptr);
}

HRESULT TabControllerEvents::OnManagerChanged(const Announcement& announcement) {
  TabManager* owner = controller_.Owner();
  const std::u16string& sub = announcement.sub;
  // The tab is recorded before its deletion, while it can still be found by id. Once the manager
  // is closed, deletions are not recorded as recently closed tabs.
  if (sub == u"DeleteTab" && announcement.before && !owner->IsClosed()) {
    ComPtr<YzITab> tab;
    if (FAILED(owner->FindTab(announcement.Text(u"tab-id").c_str(), tab.Put())) || !tab) return E_FAIL;
    owner->Recent().PushRecentlyClosed(tab.Get());
  } else if (sub == u"NewTab" && !announcement.before) {
    // A new tab takes the controller from mode 2 back to 1. Any other mode, or one that cannot be
    // read, is left alone.
    INT mode = 1;
    if (SUCCEEDED(controller_.GetControllerMode(&mode)) && mode == 2) controller_.SetControllerMode(1);
  } else if (sub == u"SetCurrentGroup" && !announcement.before) {
    ComPtr<YzITabGroup> group;
    if (FAILED(owner->FindGroup(announcement.Text(u"group-id").c_str(), group.Put())) || !group) return E_FAIL;
    ComPtr<YzITab> active;
    // A group without an active tab, or whose active tab is closing, is no error: it simply gets
    // neither a load nor the focus.
    if (SUCCEEDED(group->GetActiveTab(active.Put())) && active && controller_.IsTabClosing(active.Get()) != 1) {
      owner->Loader().QueueBrowserLoad(active.Get(), 500);
      controller_.RequestFocus(active.Get());
    }
  }
  return S_OK;
}

void TabControllerEvents::OnControllerChanged(const Announcement& announcement) {
  TabManager* owner = controller_.Owner();
  // The question is put only before the group closes, while the manager is open and the setting is
  // on, which it is by default. When one of these fails, the group closes without asking.
  if (announcement.sub != u"CloseGroup" || !announcement.before || owner->IsClosed() ||
      !ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                       u"client.TabGroup-ConfirmOnCloseGroup", true))
    return;
  ComPtr<YzITabGroup> group;
  // A group holding nothing but blank tabs loses no page, so it is not asked about either.
  if (FAILED(owner->FindGroup(announcement.Text(u"group-id").c_str(), group.Put())) || !group ||
      !GroupHasNonBlankTab(group.Get()))
    return;
  InputBox box;
  box.SetMessage(TranslateText(u"グループを閉じるとグループ内の保護されていないすべてのタブが閉じられます。\nよろしいですか？",
                               "TabController", __LINE__));
  box.SetInput(false, u"", false, false);
  box.SetButtonTexts(TranslateText(u"はい(&Y)", "TabController", __LINE__),
                     TranslateText(u"いいえ(&N)", "TabController", __LINE__));
  box.SetCheckBox(true, TranslateText(u"次回から表示しない(&D)", "TabController", __LINE__), false);
  // Every answer other than IDOK vetoes the closing through the event's result. The check box is
  // not looked at on this path, so ticking it and answering no keeps the question for the next
  // time.
  if (box.DoModal(GetActiveWindow()) != IDOK) {
    announcement.event->AddResult(u"cancel");
    return;
  }
  if (box.IsChecked())
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
      properties->SetValue(u"client.TabGroup-ConfirmOnCloseGroup", u"false");
}

void TabControllerEvents::OnTabChanged(const Announcement& announcement) {
  TabManager* owner = controller_.Owner();
  std::u16string tabId = announcement.Text(u"tab-id");
  if (announcement.sub == u"SetProperty" && !announcement.before) {
    ApplyTabOption(tabId.c_str(), announcement.Text(u"key").c_str(), announcement.Text(u"value").c_str());
  } else if (announcement.sub == u"SetBrowser" && !announcement.before) {
    // A browser given to the tab that is already active is marked active here. The two tabs are
    // compared by id, and a browser set on a background tab is left unmarked.
    ComPtr<YzITab> tab, active;
    if (SUCCEEDED(owner->FindTab(tabId.c_str(), tab.Put())) && tab && SUCCEEDED(owner->GetActiveTab(active.Put())) &&
        active && IdOf(tab.Get()) == IdOf(active.Get()))
      if (auto browser = BrowserOf(tab.Get())) SetBrowserBool(browser.Get(), u"active", true);
  }
}

HRESULT TabControllerEvents::OnGroupChangedEvent(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (!controller_.Owner()) return Complete(event);
  // Two changes concern the controller; the others are let by without reading further.
  std::u16string sub = Parameter(parameters.Get(), u"event");
  if (sub != u"RemoveTab" && sub != u"SetActiveTab") return Complete(event);
  ComPtr<TabController> self(&controller_);
  const bool before = Parameter(parameters.Get(), u"timing") == u"before";
  // The braces fill the Announcement in the order of its fields, so reordering the struct or
  // adding a field means changing this line and the one in OnOptionOrTabEvent.
  OnGroupChanged({event, parameters.Get(), std::move(sub), before});
  return Complete(event);
}

void TabControllerEvents::OnGroupChanged(const Announcement& announcement) {
  TabManager* owner = controller_.Owner();
  // A close-protected tab is kept by adding a result before the removal. The handler itself still
  // completes normally, so the veto does not show in its return value.
  if (announcement.sub == u"RemoveTab" && announcement.before) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(owner->FindTab(announcement.Text(u"tab-id").c_str(), tab.Put())) && tab &&
        controller_.IsCloseProtected(tab.Get()) == 1)
      announcement.event->AddResult(u"canceled");
  } else if (announcement.sub == u"SetActiveTab" && !announcement.before) {
    ComPtr<YzITab> tab;
    // The tab counts as read only after the switch has taken place, and it is the newly active
    // one, not the one left.
    if (SUCCEEDED(owner->FindTab(announcement.Text(u"new-tab-id").c_str(), tab.Put())) && tab)
      SetTabBool(tab.Get(), u"read", true);
  }
}

// Null arguments, a missing manager and an unknown tab id give E_INVALIDARG. A key other than the
// two handled is accepted with S_OK and changes nothing.
HRESULT TabControllerEvents::ApplyTabOption(LPCWSTR tabId, LPCWSTR key, LPCWSTR value) {
  TabManager* owner = controller_.Owner();
  if (!tabId || !key || !value || !owner) return E_INVALIDARG;
  Tab* own = owner->FindTabObjectById(tabId);
  if (!own) return E_INVALIDARG;
  std::u16string name(key);
  if (name == u"auto-refresh") {
    LONGLONG seconds = ParseDecimal(value);
    // The setting is in seconds and is passed on times 1000: "30" becomes 30000. A value of
    // 3000000 would make 3000000000 and is capped at 2147483647. Zero and negative numbers give 0.
    own->SetAutoRefresh(seconds > 0 ? UINT(std::min<LONGLONG>(seconds * 1000, 0x7FFFFFFF)) : 0);
  } else if (name == u"user-agent-id") {
    // A tab without a browser is passed over and the call still succeeds.
    if (auto browser = own->HasBrowser() ? BrowserOf(own) : ComPtr<YzIBrowser>())
      SetBrowserText(browser.Get(), u"user-agent-id", value);
  }
  return S_OK;
}

void TabControllerEvents::OpenCopyDataUris(const std::u16string& uris) {
  if (!controller_.Owner()) return;
  ComPtr<TabController> self(&controller_);
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  // Splits at tabs and keeps empty pieces, which are dropped further down. For "a" followed by a
  // tab, the first round takes "a" and sets start to 2, equal to the size; the second takes an
  // empty piece and sets start to 3, which ends the loop. The second condition keeps an empty text
  // from yielding one empty piece.
  while (start <= uris.size() && !uris.empty()) {
    std::size_t end = uris.find(u'\t', start);
    if (end == std::u16string::npos) end = uris.size();
    pieces.push_back(uris.substr(start, end - start));
    start = end + 1;
  }
  ComPtr<YzITabGroup> group;
  // S_FALSE counts as no usable group even if a pointer was filled in, hence the reset before the
  // current or first group is fetched into the same holder.
  if (controller_.GroupActions().GetGroupForNewTab(group.Put()) == S_FALSE || !group) {
    group.Reset();
    controller_.Owner()->GetCurrentGroupOrFirst(group.Put());
  }
  std::vector<std::u16string> addresses;
  for (const auto& piece : pieces) {
    bool shortcut = false;
    std::u16string address = ShortcutTarget(piece, &shortcut);
    // Another program's request must not run script in whatever page is active.
    if (address.empty() || IsJavascriptUri(address)) continue;
    // An extension of the trusted site is installed, as at a start with its address.
    if (client::ScheduleExtensionInstall(address)) continue;
    addresses.push_back(std::move(address));
  }
  // Opened behind the tab shown now; the last comes to the front below, and loads then.
  ComPtr<YzITab> last = controller_.Startup().OpenAddresses(addresses, group.Get(), false);
  // The group is shown even when every piece was skipped and no tab was opened.
  if (group) controller_.Owner()->SetCurrentGroup(group.Get());
  // With the setting off, the last opened tab is not activated by this call.
  if (last && ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                              u"client.ClientSetting-ActivateWhenParam", true))
    controller_.Owner()->ActivateTab(last.Get());
}

HRESULT TabControllerEvents::OnBrowserDestroy(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  // The event names a browser, so its tab is looked up through the registry and deleted. A browser
  // that belongs to no tab is no error, and the event is completed all the same.
  if (controller_.Owner() && parameters) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(controller_.Registry().FindTabByBrowserId(Parameter(parameters.Get(), u"browser-id").c_str(), tab.Put())) && tab)
      controller_.Owner()->DeleteTab(tab.Get());
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnExecuteJavascript(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITabGroup> current;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetCurrentGroupOrFirst(current.Put())) || !current) return E_FAIL;
  auto parameters = ParametersOf(event);
  // Other scripts' results pass through here as well; only the outcome of "__search_forms" is
  // stored on a tab.
  if (parameters && Parameter(parameters.Get(), u"script-id") == u"__search_forms" &&
      Parameter(parameters.Get(), u"event") == u"Result") {
    std::u16string result = Parameter(parameters.Get(), u"result");
    ComPtr<YzITab> tab;
    if (SUCCEEDED(controller_.Registry().FindTabByBrowserId(Parameter(parameters.Get(), u"browser-id").c_str(), tab.Put())) && tab) {
      std::u16string url, charset, referrer;
      // An empty result counts as a valid answer and clears the three stored values, so a tab does
      // not keep the search form of an earlier page.
      bool parsed = result.empty();
      if (!parsed) {
        try {
          // All three values are read into locals before the tab is touched, and parsed is set
          // last. An exception on the way therefore leaves the tab's old values together, never a
          // mixture. A key missing from the JSON is stored as empty text.
          auto form = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(result));
          url = Parameter(form.Get(), u"url");
          charset = Parameter(form.Get(), u"accept-charset");
          referrer = Parameter(form.Get(), u"referrer");
          parsed = true;
        } catch (...) {
          // A result that is no JSON leaves what the tab had.
        }
      }
      if (parsed) {
        SetTabText(tab.Get(), u"search_form_url", url);
        SetTabText(tab.Get(), u"search_form_charset", charset);
        SetTabText(tab.Get(), u"search_form_referrer", referrer);
      }
    }
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnWidgetActivate(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  if (controller_.Owner() && Parameter(parameters.Get(), u"window-id") == u"MainWindow") {
    HWND window = GetWidgetHwnd(u"MainWindow");
    ComPtr<YzITab> active;
    // The focus is passed to the active tab only when the main window itself holds it. If a child
    // window has the keyboard, such as an input field, activating the window must not take it
    // away.
    if (window && ::GetFocus() == window && SUCCEEDED(controller_.Owner()->GetActiveTab(active.Put())) && active &&
        controller_.IsTabClosing(active.Get()) != 1)
      controller_.RequestFocus(active.Get());
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnGetBrowserCount(LPCWSTR, YzIEvent* event) {
  INT trident = 0, chromium = 0;
  if (controller_.Owner() && event && SUCCEEDED(controller_.Owner()->CountBrowsersByEngine(&trident, &chromium))) {
    char text[64];
    // Two Trident and five Chromium browsers give "Trident:2, Blink:5, ", with the separator at
    // the end as well. Two ten-digit counts make 38 characters, so the buffer has room to spare.
    std::snprintf(text, sizeof text, "Trident:%lu, Blink:%lu, ", static_cast<unsigned long>(trident),
                  static_cast<unsigned long>(chromium));
    event->AddResult(tw::Utf8ToUtf16(text).c_str());
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnChangeTabOrderActiveBack(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab, active;
  ComPtr<YzITabGroup> group;
  if (!controller_.Owner() || FAILED(controller_.Owner()->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) || !tab ||
      FAILED(tab->GetGroup(group.Put())) || !group || FAILED(group->GetActiveTab(active.Put())) || !active)
    return E_FAIL;
  // The tab takes the active tab's old place in the order and the active tab then gets a new
  // number. With the tab at 3, the active one at 9 and 12 as the next number, they end at 9 and
  // 12. The order of the two lines matters: reversed, both would hold 12.
  SetTabText(tab.Get(), u"z-order", TabText(active.Get(), u"z-order"));
  SetTabText(active.Get(), u"z-order", controller_.Owner()->NextZOrder());
  return Complete(event);
}

HRESULT TabControllerEvents::OnCloseTabSegment(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> group;
  // An unknown tab, or one without a group, closes nothing and is not reported as a failure.
  if (controller_.Owner() && SUCCEEDED(controller_.Owner()->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) && tab &&
      SUCCEEDED(tab->GetGroup(group.Put())) && group)
    if (TabGroup* own = controller_.Owner()->FindGroupObject(group.Get())) own->CloseSectionOf(tab.Get());
  return Complete(event);
}

HRESULT TabControllerEvents::OnMoveGroup(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> from, to;
  if (controller_.Owner() && SUCCEEDED(controller_.Owner()->FindTab(Parameter(parameters.Get(), u"tab-id").c_str(), tab.Put())) && tab &&
      SUCCEEDED(tab->GetGroup(from.Put())) && from &&
      SUCCEEDED(controller_.Owner()->FindGroup(Parameter(parameters.Get(), u"group-id").c_str(), to.Put())) && to) {
    // Both groups are found before the tab is taken out, so an unknown group id leaves it where it
    // was. The local reference keeps the tab alive while it belongs to neither group.
    from->RemoveTab(tab.Get());
    to->AddTab(tab.Get());
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnTogglePrivate(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITabGroup> group;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetCurrentGroupOrFirst(group.Put())) || !group) return E_FAIL;
  ComPtr<TabController> self(&controller_);
  bool wasPrivate = ParseBoolText(GroupText(group.Get(), u"private"), false);
  // The switch is written before any browser is suspended or created, so the browser ensured at
  // the end is made with the group already in its new state. Off is stored as empty text, not as
  // "false".
  group->SetProperty(u"private", wasPrivate ? u"" : u"true");
  controller_.Owner()->MarkSessionChanged();
  INT count = 0;
  group->GetTabCount(&count);
  // Browsers made under the old state are suspended, except those of closing tabs. Only the
  // activated tab gets its browser back at once, below.
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab || controller_.IsTabClosing(tab.Get()) == 1) continue;
    Tab* own = controller_.Owner()->FindTabObject(tab.Get());
    if (own && own->HasBrowser()) controller_.Registry().SuspendTab(tab.Get());
  }
  ComPtr<YzITab> activated;
  if (SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated) controller_.Registry().EnsureBrowserExists(activated.Get());
  return Complete(event);
}

HRESULT TabControllerEvents::OnInternetOptionTrident(LPCWSTR, YzIEvent* event) {
  ComPtr<YzITab> tab;
  if (controller_.Owner() && SUCCEEDED(controller_.Owner()->NewTab(tab.Put())) && tab) {
    // The engine has to be set before the browser is ensured, since it is the initial choice for
    // the browser about to be made.
    SetTabText(tab.Get(), u"init-browser-guid", kTridentGuid);
    controller_.Registry().EnsureBrowserExists(tab.Get());
    if (auto browser = BrowserOf(tab.Get())) SetBrowserText(browser.Get(), u"uri", u"about:blank");
    // Each new watch starts with its full number of waiting runs.
    internetOptionBusy_ = 0;
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
      // The task keeps the id and not the tab, so a tab deleted meanwhile is not held alive and
      // the watch can notice that it is gone.
      std::u16string tabId = IdOf(tab.Get());
      // No reference: the controller cancels the task when it goes.
      auto task = ComPtr<YzITask>::Adopt(MakeTask([this, tabId] { WatchInternetOption(tabId); }));
      if (task) tasks->PostDelayedTask(task.Get(), kInternetOptionTask, 100, true);
    }
  }
  return Complete(event);
}

void TabControllerEvents::WatchInternetOption(const std::u16string& tabId) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  ComPtr<YzITab> tab;
  if (!controller_.Owner() || FAILED(controller_.Owner()->FindTab(tabId.c_str(), tab.Put())) || !tab) {
    // The tab is gone for good: nothing is left to watch.
    if (tasks) tasks->CancelTask(kInternetOptionTask);
    return;
  }
  auto browser = BrowserOf(tab.Get());
  // A browser that is not there yet waits as a busy one does, within the same bound.
  if (!browser || ParseBoolText(BrowserText(browser.Get(), u"__busy"), false)) {
    // Ten runs may pass without a ready browser; the eleventh raises the counter to 11 and gives
    // up. The count covers all waiting runs together, missing browser and busy browser alike.
    if (++internetOptionBusy_ > 10 && tasks) tasks->CancelTask(kInternetOptionTask);
    return;
  }
  // Cancelled before the command, so a command that takes long or pumps messages is not started
  // again by the next run. The browser served only this command and is queued for unloading
  // afterwards.
  if (tasks) tasks->CancelTask(kInternetOptionTask);
  browser->ExecuteCommand(u"internetoption", nullptr, nullptr);
  controller_.Owner()->Loader().QueueBrowserUnload(tab.Get(), 300);
}

// Reserved tabs are released when the engine dies; OnEngineRestart schedules a new one once it is
// back.
HRESULT TabControllerEvents::OnEngineDead(LPCWSTR, YzIEvent* event) {
  if (controller_.Owner()) controller_.Owner()->Reserve().ReleaseReservedTabs();
  return Complete(event);
}

HRESULT TabControllerEvents::OnEngineRestart(LPCWSTR, YzIEvent* event) {
  if (controller_.Owner()) controller_.Owner()->Reserve().ScheduleReservedTab(1000);
  return Complete(event);
}

HRESULT TabControllerEvents::OnClientClosing(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  // Acts on every timing other than "before", and also when the event has no parameters, since the
  // missing text reads as empty.
  if (Parameter(parameters.Get(), u"timing") != u"before") {
    ComPtr<TabController> self(&controller_);
    // Tasks and pending focus work are stopped first, so none of them runs against a manager that
    // is shutting down.
    controller_.CancelTasks();
    if (auto* focus = controller_.FocusManager()) focus->Cancel();
    if (controller_.Owner()) controller_.Owner()->Shutdown();
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnClientFinalize(LPCWSTR, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  // The opposite test to OnClientClosing: only an explicit "before" counts, and an event without
  // parameters does nothing. The manager is terminated while the registry still exists, and the
  // registry is released after it.
  if (Parameter(parameters.Get(), u"timing") == u"before") {
    ComPtr<TabController> self(&controller_);
    if (controller_.Owner()) controller_.Owner()->Terminate();
    controller_.Registry().ReleaseRegistry();
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnSetMultiOpenMode(LPCWSTR, YzIEvent* event) {
  // A request while the mode is already on is answered with the id of its group, empty if there is
  // none yet. The request that switches the mode on gets no result.
  if (multiOpen_) {
    if (event) event->AddResult(multiOpenGroupId_.c_str());
    return Complete(event);
  }
  multiOpen_ = true;
  // One watch is enough for the mode; the flag prevents a second task and is cleared when
  // WatchMultiOpen ends the first.
  if (!multiOpenWatch_) {
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    // No reference: the controller cancels the task when it goes.
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { WatchMultiOpen(); }));
    if (!task) return E_FAIL;
    tasks->PostDelayedTask(task.Get(), kMultiOpenTask, 100, true);
    multiOpenWatch_ = true;
  }
  return Complete(event);
}

HRESULT TabControllerEvents::OnIsMultiOpenMode(LPCWSTR, YzIEvent* event) {
  if (event) event->AddResult(multiOpen_ ? u"true" : u"false");
  return Complete(event);
}

void TabControllerEvents::WatchMultiOpen() {
  // The mode lasts as long as Alt is held: each run returns here until the key is up, and the
  // first run after that ends the mode.
  if (multiOpen_ && IsAltKeyDown()) return;
  ComPtr<TabController> self(&controller_);
  if (multiOpen_) {
    // Cleared before the group is shown, so events fired by that switch already find the mode off.
    multiOpen_ = false;
    ComPtr<YzITabGroup> group;
    if (controller_.Owner() && !multiOpenGroupId_.empty() && SUCCEEDED(controller_.Owner()->FindGroup(multiOpenGroupId_.c_str(), group.Put())) &&
        group) {
      // The order numbers are settled before the group becomes current, so whatever reacts to the
      // switch sees the final order.
      controller_.Closer().RenumberZOrder(group.Get());
      controller_.Owner()->SetCurrentGroup(group.Get());
      multiOpenGroupId_.clear();
    }
  }
  // The watch cancels its own task, and clearing the flag lets the next OnSetMultiOpenMode post a
  // new one.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kMultiOpenTask);
  multiOpenWatch_ = false;
}

}  // namespace tab
