#include "TabController.h"

#include <algorithm>

#include "BrowserManager.h"
#include "TabFocusManager.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "TabSection.h"
#include "core_library/HResultGuard.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/UrlEscaping.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzITaskService.h"

namespace tab {
namespace {

std::u16string OptionText(YzIStringDictionary* options, LPCWSTR key) {
  StringPtr value;
  if (!options || FAILED(options->GetValue(key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

bool OptionBool(YzIStringDictionary* options, LPCWSTR key, bool fallback) {
  return ParseBoolText(OptionText(options, key), fallback);
}

ULONGLONG ConstructIndex(YzITab* tab) {
  LONGLONG value = ParseDecimal(TabText(tab, u"construct-index"));
  return value < 0 ? 0 : ULONGLONG(value);
}

}  // namespace

TabController::TabController(TabManager* owner)
    : owner_(owner), subscriptions_(EventSubscriptions::Make()), focus_(std::make_unique<TabFocusManager>(owner, this)) {
  SubscribeEvents();
  RegisterActions();
  ReadTabDockSettings();
  ScheduleMemoryEcoMode();
}

TabController::~TabController() {
  focus_.reset();
  // The repeating tasks hold no reference on the controller.
  CancelControllerTasks();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    tasks->CancelTask(u"YzTabController.EnterMemoryEcoMode");
    tasks->CancelTask(u"YzTabController.MultiOpenWatch");
    tasks->CancelTask(u"YzTabController.InternetOptin.Trident");
  }
  ReleaseRegistry();
  if (subscriptions_) subscriptions_->RemoveAll();
}

void TabController::ForgetOwner() {
  CancelControllerTasks();
  if (focus_) focus_->Cancel();
  focus_.reset();
  owner_ = nullptr;
}

ComPtr<TabController> TabController::Create(TabManager* owner) { return ComPtr<TabController>(Make(owner)); }

void TabController::SubscribeEvents() {
  if (!subscriptions_) return;
  auto add = [this](LPCWSTR name, EventListenerFunction function) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    if (listener) subscriptions_->Add(name, listener.Get(), 1);
  };
  add(u"Client.Initialize", [this](LPCWSTR id, YzIEvent* event) { return OnClientInitialize(id, event); });
  add(u"Client.Initialized", [this](LPCWSTR id, YzIEvent* event) { return OnClientInitialized(id, event); });
  add(u"BookmarkManagerV3.Update", [this](LPCWSTR, YzIEvent* event) {
    if (EventParameter(event, u"type") == u"deserialize") bookmarksLoaded_ = true;
    return event ? event->Reserved() : S_OK;
  });
  for (LPCWSTR name : {u"Option.Changed", u"Option.Closed", u"Option.Open", u"Tab.Action.CloseRightward",
                       u"Tab.Action.CloseLeftward", u"Tab.Action.CloseExceptActive", u"Tab.Action.CloseAll",
                       u"TabManager.Action.PopRecentlyHistory", u"TabManager.Action.ClearRecentlyTab",
                       u"TabManager.Action.EnterEcoMode", u"TabManager.Action.EnterMemoryEcoMode", u"TabManager.Changed",
                       u"TabController.Changed", u"TabController.NewTab", u"Tab.Changed", u"TabGroup.Changed",
                       u"Client.CopyData.OpenUris", u"Client.Widget.Changed"})
    add(name, [this](LPCWSTR id, YzIEvent* event) { return OnOptionOrTabEvent(id, event); });
  using Handler = HRESULT (TabController::*)(LPCWSTR, YzIEvent*);
  static constexpr std::pair<LPCWSTR, Handler> kOwnListeners[] = {
      {u"Browser.Destroy", &TabController::OnBrowserDestroy},
      {u"Browser.ExecuteJavascript", &TabController::OnExecuteJavascript},
      {u"XmlWidget.Activate", &TabController::OnWidgetActivate},
      {u"TabManager.Property.GetBrowserCount", &TabController::OnGetBrowserCount},
      {u"TabController.ChangeTabOrder.ActiveBack", &TabController::OnChangeTabOrderActiveBack},
      {u"TabController.CloseTabSegment", &TabController::OnCloseTabSegment},
      {u"TabController.MoveGroup", &TabController::OnMoveGroup},
      {u"TabGroupBar.TogglePrivate", &TabController::OnTogglePrivate},
      {u"InternetOptin.Trident", &TabController::OnInternetOptionTrident},
      {u"YzChromiumEngine.Dead", &TabController::OnEngineDead},
      {u"YzChromiumEngine.Restart", &TabController::OnEngineRestart},
      {u"Client.Closing", &TabController::OnClientClosing},
      {u"Client.Finalize", &TabController::OnClientFinalize},
      {u"TabController.SetMultiOpenMode", &TabController::OnSetMultiOpenMode},
      {u"TabController.IsMultiOpenMode", &TabController::OnIsMultiOpenMode},
  };
  // The handler is copied by name: clang 14 takes no structured binding into a lambda.
  for (const auto& listener : kOwnListeners) {
    const Handler handler = listener.second;
    add(listener.first, [this, handler](LPCWSTR id, YzIEvent* event) { return (this->*handler)(id, event); });
  }
  add(u"Browser.Changed", [this](LPCWSTR, YzIEvent* event) { return OnBrowserChanged(event); });
}

void TabController::RegisterActions() {
  // ActionManager registers actions by name through an interface its issue declares; until
  // then there is no ActionManager and the registration is skipped.
}

void TabController::ReadTabDockSettings() {
  openInNewTab_ = ReadBoolSetting(u"client.TabDockSetting-OpenNewWindow", false);
  activateNewTab_ = ReadBoolSetting(u"client.TabDockSetting-ActivateNewWindow", false);
  tabAddPosition_ = ParseTabAddPosition(ReadSetting(u"client.TabDockSetting-TabAddPosition"), tabAddPosition_);
  nextActiveRule_ = 4;
}

INT TabController::ParseTabAddPosition(const std::u16string& word, INT current) {
  if (word == u"head") return 0;
  if (word == u"last") return 1;
  if (word == u"left-on-active" || word == u"left-on-active-tab") return 2;
  if (word == u"right-on-active" || word == u"right-on-active-tab") return 3;
  if (word == u"smart") return 4;
  return current;
}

std::u16string TabController::BuildSecurityValue(const std::map<std::u16string, std::u16string>& individual) {
  static constexpr std::pair<const char16_t*, int> kWeights[] = {{u"javascript", 1}, {u"plugin", 6}, {u"image", 16},
                                                                 {u"activexdownload", 8}, {u"video", 32}, {u"sound", 64}};
  bool any = false;
  int sum = 0;
  for (auto [word, weight] : kWeights) {
    auto it = individual.find(word);
    if (it == individual.end()) continue;
    any = true;
    if (it->second == u"on") sum += weight;
  }
  if (!any) return {};
  std::u16string text;
  do {
    text.insert(text.begin(), char16_t(u'0' + sum % 10));
    sum /= 10;
  } while (sum);
  return text;
}

std::u16string TabController::EngineGuidFromIndividual(const std::map<std::u16string, std::u16string>& individual) {
  auto it = individual.find(u"renderingengine");
  if (it == individual.end()) return {};
  if (it->second == u"webkit") return kChromiumGuid;
  if (it->second == u"trident") return kTridentGuid;
  return {};
}

// --- the browser registry ---

void TabController::RegisterTabBrowser(YzITab* tab, IUnknown* browserObject) {
  if (!tab || !browserObject) return;
  UnregisterTabBrowser(tab);
  registry_[tab] = {ComPtr<YzITab>(tab), UnknownPtr(browserObject)};
}

void TabController::UnregisterTabBrowser(YzITab* tab) {
  auto it = tab ? registry_.find(tab) : registry_.end();
  if (it == registry_.end()) return;
  Binding binding = std::move(it->second);
  registry_.erase(it);
  EndBrowserObject(binding.browser);
}

// The registry owns the browser object's life. An object that others keep (its page view holds
// it) is ended for good here, so that it lets go of them; the release then gives up the
// registry's own reference.
void TabController::EndBrowserObject(UnknownPtr& browser) {
  if (auto endable = browser.As<YzIEndableBrowserObject>()) endable->EndForGood();
  browser.Reset();
}

bool TabController::HasRegisteredBrowser(YzITab* tab) const { return registry_.count(tab) != 0; }

void TabController::ReleaseRegistry() {
  std::map<YzITab*, Binding> bindings;
  bindings.swap(registry_);
  for (auto& [tab, binding] : bindings) EndBrowserObject(binding.browser);
  bindings.clear();
}

STDMETHODIMP TabController::GetTabBrowser(YzITab* tab, IUnknown** browserObject) {
  if (!tab) return E_INVALIDARG;
  if (!browserObject) return E_POINTER;
  *browserObject = nullptr;
  auto it = registry_.find(tab);
  if (it == registry_.end()) return E_INVALIDARG;
  *browserObject = UnknownPtr(it->second.browser).Detach();
  return S_OK;
}

STDMETHODIMP TabController::FindBrowserById(INT, IUnknown** object) {
  if (object) *object = nullptr;
  return E_INVALIDARG;
}

HRESULT TabController::BindSourceBrowser(YzITab* tab) {
  if (HasRegisteredBrowser(tab)) return S_FALSE;
  auto* source = owner_ ? owner_->BrowserSource() : nullptr;
  if (!source) return E_FAIL;
  UnknownPtr object;
  HRESULT hr = source->CreateBrowser(object.Put());
  if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;
  RegisterTabBrowser(tab, object.Get());
  return S_OK;
}

void TabController::FireBrowserChanged(YzITab* tab) {
  auto parameters = MakeParameters({{u"tab-id", IdOf(tab)}});
  FireNow(u"TabController.BrowserChanged", parameters.Get());
}

STDMETHODIMP TabController::EnsureBrowserExists(YzITab* tab) {
  return GuardHResult([&] { return EnsureBrowserExistsUnguarded(tab); });
}

HRESULT TabController::EnsureBrowserExistsUnguarded(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  Tab* own = owner_ ? owner_->FindTabObject(tab) : nullptr;
  if (own && own->HasBrowser()) return S_OK;
  ComPtr<YzITab> keep(tab);
  if (GetDelayLoading(tab, nullptr) == 1) {
    std::u16string uri = TabText(tab, u"uri"), title = TabText(tab, u"title");
    BindSourceBrowser(tab);
    auto browser = BrowserOf(tab);
    if (!browser) {
      FireBrowserChanged(tab);
      browser = BrowserOf(tab);
    }
    if (browser) {
      const std::u16string security = GetTabSecurity(tab), zoom = GetTabZoomRatio(tab);
      if (!security.empty()) SetBrowserText(browser.Get(), u"__security", security);
      if (!zoom.empty()) SetBrowserText(browser.Get(), u"zoom-ratio", zoom);
      SetBrowserText(browser.Get(), u"uri", uri);
      SetBrowserText(browser.Get(), u"title", title);
      if (SUCCEEDED(SetTabText(tab, u"status-delay-loading", u"")) && owner_) owner_->MoveToTabList(tab);
      RequestEcoMode();
      return S_OK;
    }
  }
  FireBrowserChanged(tab);
  auto browser = BrowserOf(tab);
  if (!browser) return S_FALSE;
  std::u16string browserUri = BrowserText(browser.Get(), u"uri");
  std::u16string address = browserUri;
  if (address.empty() || address == u"http://") address = TabText(tab, u"uri");
  if (address.empty() || address == u"http://") address = u"about:blank";
  if (TabText(tab, u"create-browser-without-navigate") != u"true") {
    if (browserUri.empty() || browserUri == u"http://") SetBrowserText(browser.Get(), u"uri", address);
    else SetTabText(tab, u"uri", address);
  }
  auto parameters = MakeParameters({{u"timing", u"after"}, {u"tab-id", IdOf(tab)}, {u"browser-id", IdOf(browser.Get())}});
  FireNow(u"TabController.Notify.EnsureBrowserExists", parameters.Get());
  RequestEcoMode();
  return S_OK;
}

STDMETHODIMP TabController::LoadTabBrowserLater(YzITab* tab, INT delayMs) {
  if (!tab) return E_INVALIDARG;
  if (owner_) owner_->QueueBrowserLoad(tab, UINT(std::max(delayMs, 0)));
  return S_OK;
}

STDMETHODIMP TabController::UnloadTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  Tab* own = owner_ ? owner_->FindTabObject(tab) : nullptr;
  if (!own || !own->HasBrowser()) return S_FALSE;
  auto browser = BrowserOf(tab);
  for (LPCWSTR key : {u"__back-history", u"__forward-history"}) {
    UnknownPtr history;
    if (SUCCEEDED(browser->GetProperty(key, history.Put())) && history)
      own->StoreProperty(key, VariantPtr(YziVariant::Create(YziVariant::Value(history.Get()))).Get());
  }
  HRESULT hr = S_OK;
  if (auto manager = PluginByName<YzIBrowserManager>("BrowserManager")) {
    std::u16string id = BrowserText(browser.Get(), u"browser-id");
    if (id.empty()) id = IdOf(browser.Get());
    hr = manager->UnregisterBrowser(id.c_str());
  }
  own->SetBrowser(nullptr);
  return hr;
}

STDMETHODIMP TabController::SuspendTab(YzITab* tab) {
  HRESULT hr = UnloadTab(tab);
  if (SUCCEEDED(hr)) {
    UnregisterTabBrowser(tab);
    if (owner_) owner_->MoveToWaitingList(tab);
  }
  return hr;
}

STDMETHODIMP TabController::ReservedCheck(IUnknown* first, IUnknown* second) { return first && second ? S_FALSE : E_INVALIDARG; }

STDMETHODIMP TabController::NewGroupWithTab(YzITab*, LPCWSTR, YzITabGroup** group) {
  if (group) *group = nullptr;
  return E_FAIL;
}

STDMETHODIMP TabController::CreateTab(YzIStringDictionary* options, YzITab** tab) {
  return GuardHResult([&] { return CreateTabUnguarded(options, tab); });
}

HRESULT TabController::CreateTabUnguarded(YzIStringDictionary* options, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (!owner_) return E_FAIL;
  // An engine tab opened with "new-group" still needs its core tab: group creation is off, so
  // it takes the group it would have taken without the option.
  ComPtr<YzITabGroup> group;
  std::u16string groupId = OptionText(options, u"group-id");
  if (!groupId.empty()) {
    if (FAILED(owner_->FindGroup(groupId.c_str(), group.Put()))) return E_FAIL;
  } else if (FAILED(owner_->GetCurrentGroupOrFirst(group.Put()))) {
    return E_FAIL;
  }
  if (!group) return E_FAIL;
  ComPtr<YzITab> made;
  if (FAILED(owner_->NewTab(made.Put())) || !made) return E_FAIL;
  std::u16string opener = OptionText(options, u"opener-id");
  if (!opener.empty()) {
    SetTabText(made.Get(), u"opener-id", opener);
    SetTabText(made.Get(), u"parent-id", opener);
  }
  HRESULT hr = OptionBool(options, u"link-open", false)
                   ? group->AddTabAfterActive(made.Get(), OptionBool(options, u"active", false))
                   : group->AddTab(made.Get());
  if (FAILED(hr)) return E_FAIL;
  *tab = made.Detach();
  return S_OK;
}

STDMETHODIMP TabController::OpenUriDefault(LPCWSTR uri) { return OpenUri(uri, nullptr, nullptr, nullptr); }

bool TabController::IsSiteUpdatesPage(const std::u16string& uri) {
  std::u16string path = DirectoryPath(u"file.siteupdats.html");
  if (path.empty()) return false;
  if (uri == path) return true;
  if (uri.size() < 8) return false;
  std::u16string slashed = path;
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  std::u16string escaped = EscapeUrlText(slashed);
  std::u16string rest = uri.substr(8);
  return StartsWithNoCase(rest, escaped) && rest.size() == escaped.size();
}

bool TabController::IsBlankReusable(YzITab* tab) {
  if (IsNavigationLocked(tab) != S_FALSE) return false;
  if (auto browser = BrowserOf(tab)) {
    std::u16string navigating = BrowserText(browser.Get(), u"navigating-uri");
    if (!navigating.empty() && navigating != u"about:blank") return false;
  }
  std::u16string uri = TabText(tab, u"uri");
  return uri.empty() || uri == u"about:blank" || uri == u"http://" || IsSiteUpdatesPage(uri);
}

bool TabController::IsOldEnoughToReuse(YzITab* tab, YzITabGroup* group) {
  INT count = 0;
  if (group && SUCCEEDED(group->GetTabCount(&count)) && count == 1) return true;
  std::u16string created = TabText(tab, u"create-time");
  if (created.empty()) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  LONGLONG seconds = LONGLONG((ticks - 116444736000000000ULL) / 10000000ULL);
  LONGLONG age = seconds - ParseDecimal(created);
  return age >= 2 || age <= -2;
}

STDMETHODIMP TabController::OpenUri(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out) {
  return GuardHResult([&] { return OpenUriUnguarded(uriText, givenGroup, options, out); });
}

HRESULT TabController::OpenUriUnguarded(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out) {
  if (!uriText) return E_INVALIDARG;
  if (out) *out = nullptr;
  if (!owner_ || !PropertyServiceOf()) return E_FAIL;
  std::u16string uri(uriText);
  if (!ReadBoolSetting(u"client.Window-ShowBookmarkBarWidget", false))
    if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"))
      if (factory->SetWidgetVisible(u"BookmarkBarWidget", IsSiteUpdatesPage(uri)) == S_OK) factory->UpdateMainWindow();
  if (!PluginByName<IUnknown>("PageDataManager")) return E_FAIL;

  bool isNew = OptionBool(options, u"new", openInNewTab_);
  bool activate = OptionBool(options, u"activate", activateNewTab_);
  bool reuseBlank = OptionBool(options, u"reuseblank", true);
  bool noBrowser = OptionBool(options, u"nobrowser", false);
  bool useReserve = OptionBool(options, u"use-reserve", true);
  bool nextSection = OptionBool(options, u"create-next-section", false);
  std::u16string post = OptionText(options, u"post");
  std::u16string tabGuid = OptionText(options, u"tab-guid");
  std::u16string fromTabGuid = OptionText(options, u"from-tab-guid");
  std::u16string browserGuid = OptionText(options, u"browser-guid");
  auto individual = ParseKeyValueList(OptionText(options, u"individual"));
  std::u16string thumbnail = OptionText(options, u"init-cabinet-thumbnail");
  // A named engine has its own tab: no reserved tab, made for the default engine, is taken.
  if (!browserGuid.empty()) useReserve = false;

  if (OptionBool(options, u"effect-keyboard", true)) {
    bool shift = IsShiftKeyDown(), control = IsControlKeyDown();
    if (shift != control) isNew = true;
    if (control && !shift) activate = !activate;
  }
  bool javascript = IsJavascriptUri(uri);
  if (javascript) isNew = false;

  ComPtr<YzITabGroup> group(givenGroup);
  if (!group && FAILED(owner_->GetCurrentGroupOrFirst(group.Put()))) return E_FAIL;
  if (!group) return E_FAIL;
  ComPtr<YzITabGroup> settingsGroup;
  if (GroupText(group.Get(), u"private") == u"true") {
    useReserve = false;
    fromTabGuid.clear();
    std::u16string head = uri.substr(0, 17);
    std::transform(head.begin(), head.end(), head.begin(), [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; });
    if (head == u"chrome://settings") {
      for (auto& each : owner_->Groups())
        if (GroupText(each.Get(), u"private") != u"true") {
          settingsGroup = ComPtr<YzITabGroup>(each.Get());
          break;
        }
      if (settingsGroup) group = settingsGroup;
    }
  }
  // A tab whose page runs in another engine than the one asked for is not reused.
  auto engineFits = [&](YzITab* candidate) {
    if (browserGuid.empty()) return true;
    auto browser = BrowserOf(candidate);
    return !browser || BrowserText(browser.Get(), u"engine-id") == browserGuid;
  };

  ComPtr<YzITab> tab;
  if (isNew) {
    ComPtr<YzITab> activated;
    if (reuseBlank && SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated &&
        IsBlankReusable(activated.Get()) && IsOldEnoughToReuse(activated.Get(), group.Get()) && engineFits(activated.Get()))
      tab = activated;
  } else {
    if (!tabGuid.empty()) owner_->FindTab(tabGuid.c_str(), tab.Put());
    if (!tab) {
      ComPtr<YzITab> activated;
      if (SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated &&
          CheckNavigationLock(activated.Get(), 0x10004) != S_OK && CheckNavigationLock(activated.Get(), 0x10002) != S_OK)
        tab = activated;
    }
    if (tab && !engineFits(tab.Get())) tab.Reset();
  }
  if (tab) {
    if (!javascript) SetTabText(tab.Get(), u"uri", uri);
  } else if (noBrowser) {
    if (FAILED(owner_->NewWaitingTab(group.Get(), tab.Put())) || !tab) return E_FAIL;
  } else {
    if (useReserve && FAILED(owner_->TakeReservedTab(tab.Put()))) tab.Reset();
    if (!tab && (FAILED(owner_->NewTab(tab.Put())) || !tab)) return E_FAIL;
    // The host's browser object is made for the default engine: a tab for a named engine
    // lets it go and gets its browser from that engine below.
    if (!browserGuid.empty()) UnregisterTabBrowser(tab.Get());
    if (!javascript) SetTabText(tab.Get(), u"uri", uri);
    ComPtr<YzITab> source;
    if (!fromTabGuid.empty() && SUCCEEDED(owner_->FindTab(fromTabGuid.c_str(), source.Put())) && source) {
      SetTabText(tab.Get(), u"parent-id", fromTabGuid);
      SetTabText(tab.Get(), u"opener-id", fromTabGuid);
    }
    if (!thumbnail.empty()) SetTabText(tab.Get(), u"__init-cabinet-thumbnail", thumbnail);
    ComPtr<YzITabGroup> sourceGroup;
    if (nextSection && source && SUCCEEDED(source->GetGroup(sourceGroup.Put())) && sourceGroup) {
      ComPtr<YzITabSection> section;
      INT index = -1;
      if (SUCCEEDED(sourceGroup->FindSectionOf(source.Get(), section.Put())) && section)
        sourceGroup->GetSectionIndex(section.Get(), &index);
      sourceGroup->InsertTabSection(index < 0 ? 0 : index + 1, tab.Get());
    } else if (!fromTabGuid.empty()) {
      group->AddTabAfterActive(tab.Get(), 0);
    } else {
      group->AddTab(tab.Get());
    }
  }
  if (auto pages = PluginByName<YzIPageDataManager>("PageDataManager")) {
    const std::u16string id = IdOf(tab.Get());
    ComPtr<YzITab> source;
    if (!fromTabGuid.empty() && SUCCEEDED(owner_->FindTab(fromTabGuid.c_str(), source.Put())) && source) {
      const std::u16string inherited = GetTabSecurity(source.Get());
      if (!inherited.empty()) pages->SetValue(id.c_str(), u"client.Security", inherited.c_str());
    }
    const std::u16string security = BuildSecurityValue(individual);
    if (!security.empty()) pages->SetValue(id.c_str(), u"client.Security", security.c_str());
  }
  if (!javascript) SetTabText(tab.Get(), u"title", uri == u"about:blank" ? u"about:blank" : u"");
  if (auto it = individual.find(u"tabprotect"); it != individual.end() && it->second == u"on")
    SetNavigationLock(tab.Get(), 4);
  if (auto it = individual.find(u"autorefresh"); it != individual.end() && !it->second.empty()) {
    auto value = VariantPtr(YziVariant::Create(YziVariant::Value(INT(ParseDecimal(it->second)))));
    if (value) tab->SetProperty(u"auto-refresh", value.Get());
  }
  ComPtr<YzITabGroup> tabGroup;
  if (FAILED(tab->GetGroup(tabGroup.Put())) || !tabGroup) tabGroup = group;
  if (activate) {
    if (initialized_ && ReadBoolSetting(u"client.AddressBarSetting-BlankToFocus", true) && uri == u"about:blank")
      SetTabBool(tab.Get(), u"focus-to-searchbar", true);
    tabGroup->SetActiveTab(tab.Get());
  } else {
    auto empty = YziStringDictionary::Create();
    FireNow(u"XmlWidget.UpdateNow", empty.Get());
  }
  if (settingsGroup && activate) owner_->SetCurrentGroup(settingsGroup.Get());
  auto browser = BrowserOf(tab.Get());
  HRESULT hr = S_OK;
  if (!browser) {
    auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
    if (!manager) return E_FAIL;
    hr = manager->OpenBrowser(browserGuid.empty() ? u"auto" : browserGuid.c_str(), uri.c_str(), nullptr, browser.Put());
    if (FAILED(hr) || !browser) {
      if (out) *out = tab.Detach();
      return FAILED(hr) ? hr : E_FAIL;
    }
    tab->SetBrowser(browser.Get());
  }
  if (!post.empty()) {
    auto parameters = MakeParameters({{u"uri", uri}, {u"post", post}});
    hr = browser->ExecuteCommand(u"post", parameters.Get(), nullptr) == 0 ? S_OK : E_FAIL;
  } else {
    hr = SetBrowserText(browser.Get(), u"uri", uri);
  }
  if (out) *out = tab.Detach();
  return hr;
}

STDMETHODIMP TabController::OpenTabsAnnounced(YzITabGroup* group, YzIArray* tabs, INT index) {
  return OpenTabs(group, tabs, index, FALSE);
}

STDMETHODIMP TabController::OpenTabs(YzITabGroup* givenGroup, YzIArray* tabs, INT index, BOOL quiet) {
  return GuardHResult([&] { return OpenTabsUnguarded(givenGroup, tabs, index, quiet); });
}

HRESULT TabController::OpenTabsUnguarded(YzITabGroup* givenGroup, YzIArray* tabs, INT index, BOOL quiet) {
  if (!tabs) return E_INVALIDARG;
  if (!owner_) return E_FAIL;
  ComPtr<YzITabGroup> group(givenGroup);
  if (!group && FAILED(owner_->GetCurrentGroupOrFirst(group.Put()))) return E_FAIL;
  UINT given = 0;
  tabs->GetCount(&given);
  INT count = 0;
  group->GetTabCount(&count);
  if (index != -1 && (index < 0 || LONGLONG(index) >= LONGLONG(given) + count)) return E_INVALIDARG;
  ComPtr<YzITab> remembered;
  group->GetActivatedTab(remembered.Put());
  std::u16string rememberedId = IdOf(remembered.Get());
  bool hadBrowser = remembered && BrowserOf(remembered.Get());
  SavedTabContext context;
  context.group = group;
  group->AddEmptyTabSection(context.section.Put());
  context.index = index;
  context.reuse = true;
  context.blankTabId = rememberedId;
  context.limit = GetEcoModeMaxTabCount();
  VisitArray(tabs, [&](IUnknown* item, UINT position) {
    ComPtr<YzIDictionary> record = item ? UnknownPtr(item).As<YzIDictionary>() : ComPtr<YzIDictionary>();
    if (record) OpenSavedTab(record.Get(), position, context);
  });
  ComPtr<YzITab> next;
  if (!rememberedId.empty()) owner_->FindTab(rememberedId.c_str(), next.Put());
  if (!next) {
    if (index == -1) group->GetActiveTab(next.Put());
    else group->GetTab(index, next.Put());
  }
  if (next) {
    if (hadBrowser) group->SetActiveTab(next.Get());
    else if (TabGroup* own = owner_->FindGroupObject(group.Get())) own->SetActiveTabQuietly(next.Get());
  }
  if (index != -1) RenumberZOrder(group.Get());
  if (!quiet) {
    ComPtr<YzITab> active;
    group->GetActiveTab(active.Put());
    auto parameters = MakeParameters(
        {{u"event", u"OpenTabs"}, {u"timing", u"after"}, {u"group-id", IdOf(group.Get())}, {u"tab-id", IdOf(active.Get())}});
    FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  }
  return S_OK;
}

STDMETHODIMP TabController::FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) {
  if (!browserId) return E_INVALIDARG;
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (!owner_) return E_NOINTERFACE;
  // The browser manager knows most browsers by id: then the tab is found by its browser object,
  // without asking each browser for its id.
  ComPtr<YzIBrowser> known;
  if (auto manager = PluginByName<YzIBrowserManager>("BrowserManager")) manager->FindBrowser(browserId, known.Put());
  if (known)
    for (auto* list : {&owner_->TabList(), &owner_->WaitingList()})
      for (auto& each : *list)
        if (each->BrowserPointer() == known.Get()) {
          *tab = ComPtr<YzITab>(each.Get()).Detach();
          return S_OK;
        }
  for (auto* list : {&owner_->TabList(), &owner_->WaitingList()})
    for (auto& each : *list) {
      if (!each->HasBrowser()) continue;
      auto browser = BrowserOf(each.Get());
      if (browser && IdOf(browser.Get()) == browserId) {
        *tab = ComPtr<YzITab>(each.Get()).Detach();
        return S_OK;
      }
    }
  return E_NOINTERFACE;
}

HRESULT TabController::NeighbourByCreation(YzITab* tab, bool next, YzITab** neighbour) {
  if (!tab) return E_INVALIDARG;
  if (!neighbour) return E_POINTER;
  *neighbour = nullptr;
  ComPtr<YzITabGroup> group;
  if (FAILED(tab->GetGroup(group.Put())) || !group) return E_INVALIDARG;
  INT count = 0;
  group->GetTabCount(&count);
  if (count < 2) {
    *neighbour = ComPtr<YzITab>(tab).Detach();
    return S_FALSE;
  }
  ULONGLONG own = ConstructIndex(tab);
  ComPtr<YzITab> best, wrap;
  ULONGLONG bestKey = 0, wrapKey = 0;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> each;
    if (FAILED(group->GetTab(i, each.Put())) || !each || each.Get() == tab) continue;
    ULONGLONG key = ConstructIndex(each.Get());
    bool inRange = next ? key > own : key < own;
    if (inRange && (!best || (next ? key < bestKey : key > bestKey))) best = each, bestKey = key;
    if (!wrap || (next ? key < wrapKey : key > wrapKey)) wrap = each, wrapKey = key;
  }
  ComPtr<YzITab> chosen = best ? best : wrap;
  if (!chosen) return E_FAIL;
  *neighbour = chosen.Detach();
  return S_OK;
}

STDMETHODIMP TabController::GetPreviousCreatedTab(YzITab* tab, YzITab** previous) { return NeighbourByCreation(tab, false, previous); }
STDMETHODIMP TabController::GetNextCreatedTab(YzITab* tab, YzITab** next) { return NeighbourByCreation(tab, true, next); }

HRESULT TabController::SelectNeighbour(bool next) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(target.Put())) || !target)
    return E_FAIL;
  INT count = 0, index = 0;
  group->GetTabCount(&count);
  if (count <= 0) return E_FAIL;
  if (FAILED(group->GetTabIndex(target.Get(), &index))) index = 0;
  INT chosen = next ? (index + 1) % count : (index == 0 ? count - 1 : index - 1);
  ComPtr<YzITab> tab;
  if (FAILED(group->GetTab(chosen, tab.Put())) || !tab) return E_FAIL;
  return group->SetActiveTab(tab.Get());
}

HRESULT TabController::SelectNeighbourByCreation(bool next) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target, neighbour;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(target.Put())) || !target)
    return E_FAIL;
  HRESULT hr = NeighbourByCreation(target.Get(), next, neighbour.Put());
  if (FAILED(hr) || !neighbour) return FAILED(hr) ? hr : E_FAIL;
  return group->SetActiveTab(neighbour.Get());
}

STDMETHODIMP TabController::SelectPreviousTab() { return SelectNeighbour(false); }
STDMETHODIMP TabController::SelectNextTab() { return SelectNeighbour(true); }
STDMETHODIMP TabController::SelectPreviousCreatedTab() { return SelectNeighbourByCreation(false); }
STDMETHODIMP TabController::SelectNextCreatedTab() { return SelectNeighbourByCreation(true); }

STDMETHODIMP TabController::CreateGroup(YzITabGroup** group) { return CreateGroupWithOptions(nullptr, group); }

STDMETHODIMP TabController::CreateGroupWithOptions(YzIStringDictionary* options, YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  if (!owner_) return E_FAIL;
  ComPtr<YzITabGroup> made;
  HRESULT hr = owner_->SilentNewGroup(made.Put(), 0);
  if (FAILED(hr)) return hr;
  TabGroup* own = owner_->FindGroupObject(made.Get());
  if (!own) return E_FAIL;
  // A private group's first tab is private too: the setting goes before the tab.
  const std::u16string privateText = OptionText(options, u"private");
  if (!privateText.empty()) made->SetProperty(u"private", privateText.c_str());
  ComPtr<YzITab> tab;
  hr = owner_->NewTab(tab.Put());
  if (FAILED(hr) || !tab) return FAILED(hr) ? hr : E_FAIL;
  made->AddTab(tab.Get());
  own->SetActiveTabQuietly(tab.Get());
  *group = made.Detach();
  return S_OK;
}

STDMETHODIMP TabController::FindOrCreateGroupByName(LPCWSTR name, YzITabGroup** group) {
  if (!name) return E_INVALIDARG;
  if (!group) return E_POINTER;
  *group = nullptr;
  if (!owner_) return E_ABORT;
  for (auto& each : owner_->Groups())
    if (GroupText(each.Get(), u"name") == name) {
      *group = ComPtr<YzITabGroup>(each.Get()).Detach();
      return S_OK;
    }
  return E_ABORT;
}

STDMETHODIMP TabController::IsTabPinned(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-pin") == u"pinned" ? S_OK : S_FALSE;
}
STDMETHODIMP TabController::SetTabPinned(YzITab* tab, BOOL pinned) {
  if (!tab) return E_INVALIDARG;
  return SetTabText(tab, u"status-pin", pinned ? u"pinned" : u"");
}
STDMETHODIMP TabController::IsTabIconized(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-pin") == u"iconized" ? S_OK : S_FALSE;
}
STDMETHODIMP TabController::SetTabIconized(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return SetTabText(tab, u"status-pin", u"iconized");
}
STDMETHODIMP TabController::IsNormalTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  std::u16string pin = TabText(tab, u"status-pin");
  return pin != u"pinned" && pin != u"iconized" ? 1 : 0;
}

STDMETHODIMP TabController::ReservedQuery(IUnknown* value, INT* result) {
  if (!value) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = 0;
  return S_OK;
}
STDMETHODIMP TabController::ReservedNotify(IUnknown* value) { return value ? S_FALSE : E_INVALIDARG; }
STDMETHODIMP TabController::ReservedQuery2(IUnknown* value, INT* result) { return ReservedQuery(value, result); }

STDMETHODIMP TabController::IsNavigationLocked(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-navi-lock").empty() ? S_FALSE : S_OK;
}

STDMETHODIMP TabController::CheckNavigationLock(YzITab* tab, DWORD mode) {
  if (!tab) return E_INVALIDARG;
  if (mode > 0x1FFFF) return E_INVALIDARG;
  std::u16string lock = TabText(tab, u"status-navi-lock");
  bool matches = false;
  switch (mode & 0xFFFF) {
    case 0: matches = true; break;
    case 1: matches = lock.empty(); break;
    case 2: matches = lock == u"locked"; break;
    case 4: matches = lock == u"lock"; break;
    default: return E_INVALIDARG;
  }
  if (mode >= 0x10000 && ReadSetting(u"client.TabDockSetting-TabLockWithNavigationLockEx") == u"none") matches = false;
  return matches ? S_OK : S_FALSE;
}

STDMETHODIMP TabController::SetNavigationLock(YzITab* tab, DWORD mode) {
  if (!tab) return E_INVALIDARG;
  if (mode == 0x80000000u) mode = IsNavigationLocked(tab) == S_FALSE ? 2 : 1;
  std::u16string lockUri = TabText(tab, u"lock-uri");
  if (lockUri.empty()) lockUri = TabText(tab, u"uri");
  switch (mode) {
    case 1:
      SetTabText(tab, u"lock-uri", u"");
      return SetTabText(tab, u"status-navi-lock", u"");
    case 2:
    case 0x10000:
      SetTabText(tab, u"lock-uri", lockUri);
      return SetTabText(tab, u"status-navi-lock", u"locked");
    case 4:
      SetTabText(tab, u"lock-uri", lockUri);
      return SetTabText(tab, u"status-navi-lock", u"lock");
    default:
      return E_INVALIDARG;
  }
}

STDMETHODIMP TabController::IsGroupLocked(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  return GroupText(group, u"lock").empty() ? S_FALSE : S_OK;
}

STDMETHODIMP TabController::CheckGroupLock(YzITabGroup* group, DWORD mode) {
  if (!group) return E_INVALIDARG;
  std::u16string lock = GroupText(group, u"lock");
  switch (mode) {
    case 1: return lock.empty() ? S_OK : S_FALSE;
    case 2: return lock == u"locked" ? S_OK : S_FALSE;
    case 4: return lock == u"lock" ? S_OK : S_FALSE;
    default: return E_INVALIDARG;
  }
}

STDMETHODIMP TabController::SetGroupLock(YzITabGroup* group, DWORD mode) {
  if (!group) return E_INVALIDARG;
  switch (mode) {
    case 1: return group->SetProperty(u"lock", u"");
    case 2: return group->SetProperty(u"lock", u"locked");
    case 4: return group->SetProperty(u"lock", u"lock");
    default: return E_INVALIDARG;
  }
}

STDMETHODIMP TabController::GetDelayLoading(YzITab* tab, YzIString** state) {
  if (!tab) return E_INVALIDARG;
  if (state) *state = nullptr;
  std::u16string text = TabText(tab, u"status-delay-loading");
  if (text.empty()) return 0;
  if (state) *state = YziString::FromStdString(text);
  return 1;
}

STDMETHODIMP TabController::IsTabClosing(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-delay-closing").empty() ? 0 : 1;
}

STDMETHODIMP TabController::IsGroupClosing(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  return GroupText(group, u"status-delay-closing").empty() ? 0 : 1;
}

STDMETHODIMP TabController::IsCloseProtected(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  ComPtr<YzITab> placeholder;
  if (owner_ && SUCCEEDED(owner_->GetPlaceholderTab(placeholder.Put())) && placeholder.Get() == tab) return 1;
  if (TabText(tab, u"status-allow-close-anyway") == u"true") return 0;
  return IsNavigationLocked(tab) == S_OK ? 1 : 0;
}

STDMETHODIMP TabController::GroupHasProtectedTab(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  ComPtr<YzITabGroup> defaultGroup;
  if (owner_ && SUCCEEDED(owner_->GetDefaultGroup(defaultGroup.Put())) && defaultGroup.Get() == group) return 1;
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(group->GetTab(i, tab.Put())) && tab && IsCloseProtected(tab.Get()) == 1) return 1;
  }
  return 0;
}


STDMETHODIMP TabController::GetRecentlyClosedList(YzIArray** entries) {
  if (!entries) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_FAIL;
  if (owner_)
    for (auto& entry : owner_->RecentlyClosed()) array->Add(entry.Get());
  *entries = ComPtr<YzIArray>(std::move(array)).Detach();
  return S_OK;
}

void TabController::RequestFocus(YzITab* tab) {
  if (focus_ && tab) focus_->RequestFocus(tab);
}

STDMETHODIMP TabController::GetControllerMode(INT* mode) {
  if (!mode) return E_POINTER;
  *mode = controllerMode_;
  return S_OK;
}
STDMETHODIMP TabController::SetControllerMode(INT mode) {
  controllerMode_ = mode;
  return S_OK;
}
STDMETHODIMP TabController::GetControllerOption(INT* option) {
  if (!option) return E_POINTER;
  *option = controllerOption_;
  return S_OK;
}
STDMETHODIMP TabController::SetControllerOption(INT option) {
  controllerOption_ = option;
  return S_OK;
}





HRESULT TabController::ApplyTabOption(LPCWSTR tabId, LPCWSTR key, LPCWSTR value) {
  if (!tabId || !key || !value || !owner_) return E_INVALIDARG;
  Tab* own = owner_->FindTabObjectById(tabId);
  if (!own) return E_INVALIDARG;
  std::u16string name(key);
  if (name == u"auto-refresh") {
    LONGLONG seconds = ParseDecimal(value);
    own->SetAutoRefresh(seconds > 0 ? UINT(std::min<LONGLONG>(seconds * 1000, 0x7FFFFFFF)) : 0);
  } else if (name == u"user-agent-id") {
    if (auto browser = own->HasBrowser() ? BrowserOf(own) : ComPtr<YzIBrowser>())
      SetBrowserText(browser.Get(), u"user-agent-id", value);
  }
  return S_OK;
}

void TabController::UpdateBrowserArea() {
  auto parameters = MakeParameters({{u"target-id", u"BrowserAreaWidget"}, {u"window-id", u"MainWindow"}});
  FireNow(u"XmlWidget.Update", parameters.Get());
}

}  // namespace tab
