/*
 * Turns an address plus a dictionary of text options into a tab that shows it. OpenUri reads the
 * options into a Request, picks the group, then reuses a tab or makes one, writes the per-site
 * settings, shows the tab and finally navigates it. That order matters: the settings are stored
 * before the tab is activated, because activation alone can create the browser and load the
 * address. CreateTab is a shorter path that adds a tab to a group without navigating it. Defaults
 * come from the tab dock settings, which are read at construction and again whenever
 * ReadTabDockSettings is called.
 */
#include "TabControllerOpener.h"

#include <algorithm>

#include "BrowserManager.h"
#include "TabController.h"
#include "TabControllerRegistry.h"
#include "TabControllerStartup.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"

namespace tab {
namespace {

// A missing dictionary, a failed lookup and a null value all give empty text, so callers cannot
// tell an absent option from an empty one.
std::u16string OptionText(YzIStringDictionary* options, LPCWSTR key) {
  StringPtr value;
  if (!options || FAILED(options->GetValue(key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

bool OptionBool(YzIStringDictionary* options, LPCWSTR key, bool fallback) {
  return ParseBoolText(OptionText(options, key), fallback);
}

std::u16string PageValue(YzITab* tab, LPCWSTR key) {
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  StringPtr value;
  if (!pages || !tab || FAILED(pages->GetPageValue(IdOf(tab).c_str(), key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

}  // namespace

// ReadRequest fills in the options and ChooseGroup sets the groups and may still change some
// options. The later steps take it as const, so whatever they must agree on has to be settled by
// then.
struct TabOpener::Request {
  std::u16string uri;
  bool isNew = false;
  bool activate = false;
  bool reuseBlank = true;
  bool noBrowser = false;
  bool useReserve = true;
  bool nextSection = false;
  bool javascript = false;
  std::u16string post;
  std::u16string tabGuid;
  std::u16string fromTabGuid;
  std::u16string browserGuid;
  std::u16string thumbnail;
  std::map<std::u16string, std::u16string> individual;
  ComPtr<YzITabGroup> group;
  // A private group's settings page opens in the first group that is not private.
  ComPtr<YzITabGroup> settingsGroup;

  // A tab whose page runs in another engine than the one asked for is not reused.
  bool EngineFits(YzITab* candidate) const {
    // No named engine means that whichever engine the tab has will do. A tab without a browser
    // fits too, since it has no engine yet that could differ.
    if (browserGuid.empty()) return true;
    auto browser = BrowserOf(candidate);
    return !browser || BrowserText(browser.Get(), u"engine-id") == browserGuid;
  }
};

TabOpener::TabOpener(TabController& controller) : controller_(controller) { ReadTabDockSettings(); }

void TabOpener::ReadTabDockSettings() {
  openInNewTab_ = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                  u"client.TabDockSetting-OpenNewWindow", false);
  activateNewTab_ = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                    u"client.TabDockSetting-ActivateNewWindow", false);
  // The present position is passed as the fallback, so an unknown or missing word in the settings
  // keeps the value in use instead of resetting it.
  tabAddPosition_ = ParseTabAddPosition(ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                        u"client.TabDockSetting-TabAddPosition"),
                                        tabAddPosition_);
  nextActiveRule_ = 4;
}

INT TabOpener::ParseTabAddPosition(const std::u16string& word, INT current) {
  if (word == u"head") return 0;
  if (word == u"last") return 1;
  if (word == u"left-on-active" || word == u"left-on-active-tab") return 2;
  if (word == u"right-on-active" || word == u"right-on-active-tab") return 3;
  if (word == u"smart") return 4;
  return current;
}

// Packs the on/off words into one decimal number. The weights share no bits, so each combination
// has its own sum: javascript and image on give 1 + 16 = "17", and all six on give "127".
std::u16string TabOpener::BuildSecurityValue(const std::map<std::u16string, std::u16string>& individual) {
  static constexpr std::pair<const char16_t*, int> kWeights[] = {{u"javascript", 1}, {u"plugin", 6}, {u"image", 16},
                                                                 {u"activexdownload", 8}, {u"video", 32}, {u"sound", 64}};
  bool any = false;
  int sum = 0;
  for (auto [word, weight] : kWeights) {
    auto it = individual.find(word);
    if (it == individual.end()) continue;
    // Separates "mentioned but off" from "not mentioned". With only image=off the result is "0",
    // which overrides an inherited value, while with none of the words it is empty and
    // ApplySiteSettings writes nothing.
    any = true;
    if (it->second == u"on") sum += weight;
  }
  if (!any) return {};
  std::u16string text;
  // Digits are taken from the right and put in front: 17 yields 7, then 1. The body runs once even
  // for a sum of 0, which makes the text "0" and not empty.
  do {
    text.insert(text.begin(), char16_t(u'0' + sum % 10));
    sum /= 10;
  } while (sum);
  return text;
}

// Only the two known words map to an engine. A missing or different word gives an empty id.
std::u16string TabOpener::EngineGuidFromIndividual(const std::map<std::u16string, std::u16string>& individual) {
  auto it = individual.find(u"renderingengine");
  if (it == individual.end()) return {};
  if (it->second == u"webkit") return kChromiumGuid;
  if (it->second == u"trident") return kTridentGuid;
  return {};
}

std::u16string TabOpener::GetTabSecurity(YzITab* tab) { return PageValue(tab, u"client.Security"); }
std::u16string TabOpener::GetTabZoomRatio(YzITab* tab) { return PageValue(tab, u"client.ZoomRatio"); }

HRESULT TabOpener::CreateTab(YzIStringDictionary* options, YzITab** tab) {
  return GuardHResult([&] { return CreateTabUnguarded(options, tab); });
}

HRESULT TabOpener::CreateTabUnguarded(YzIStringDictionary* options, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  // An engine tab opened with "new-group" still needs its core tab: group creation is off, so
  // it takes the group it would have taken without the option.
  ComPtr<YzITabGroup> group;
  std::u16string groupId = OptionText(options, u"group-id");
  // An explicit group that cannot be found is a failure. The tab is not quietly put into the
  // current group instead.
  if (!groupId.empty()) {
    if (FAILED(owner->FindGroup(groupId.c_str(), group.Put()))) return E_FAIL;
  } else if (FAILED(owner->GetCurrentGroupOrFirst(group.Put()))) {
    return E_FAIL;
  }
  if (!group) return E_FAIL;
  ComPtr<YzITab> made;
  if (FAILED(owner->NewTab(made.Put())) || !made) return E_FAIL;
  std::u16string opener = OptionText(options, u"opener-id");
  if (!opener.empty()) {
    SetTabText(made.Get(), u"opener-id", opener);
    SetTabText(made.Get(), u"parent-id", opener);
  }
  // Only a tab opened from a link goes next to the active tab, and only there is the "active"
  // option read. Other tabs are placed by AddTab.
  HRESULT hr = OptionBool(options, u"link-open", false)
                   ? group->AddTabAfterActive(made.Get(), OptionBool(options, u"active", false))
                   : group->AddTab(made.Get());
  if (FAILED(hr)) return E_FAIL;
  *tab = made.Detach();
  return S_OK;
}

// The page's file path and its file URL both name it; an address of the same length as the URL
// with another path does not.
bool TabOpener::IsSiteUpdatesPage(const std::u16string& uri) {
  return IsCorePage(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), kSiteUpdatesPageKey, uri);
}

bool TabOpener::IsBlankReusable(YzITab* tab) {
  // Reuse needs the exact answer S_FALSE. Any other result, an error code included, counts as
  // locked and keeps the tab from being overwritten.
  if (controller_.IsNavigationLocked(tab) != S_FALSE) return false;
  if (auto browser = BrowserOf(tab)) {
    // The tab's own uri can still be blank while its browser is on the way to a real page. Taking
    // such a tab would throw that page away.
    std::u16string navigating = BrowserText(browser.Get(), u"navigating-uri");
    if (!navigating.empty() && navigating != u"about:blank") return false;
  }
  std::u16string uri = TabText(tab, u"uri");
  return uri.empty() || uri == u"about:blank" || uri == u"http://" || IsSiteUpdatesPage(uri);
}

// Keeps a blank tab that was made a moment ago from being taken over by the next open request. A
// group's only tab is exempt and may be reused at any age, and a tab without a creation time is
// refused.
bool TabOpener::IsOldEnoughToReuse(YzITab* tab, YzITabGroup* group) {
  INT count = 0;
  if (group && SUCCEEDED(group->GetTabCount(&count)) && count == 1) return true;
  std::u16string created = TabText(tab, u"create-time");
  if (created.empty()) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100-nanosecond steps from 1601, so the offset to 1970 is subtracted and the
  // rest divided by ten million to get the seconds that create-time is compared in.
  LONGLONG seconds = LONGLONG((ticks - 116444736000000000ULL) / 10000000ULL);
  LONGLONG age = seconds - ParseDecimal(created);
  // A tab created at second 1000 is refused at 1001 and accepted at 1002. The negative side covers
  // a clock that was set back: a creation time two or more seconds in the future also counts as
  // old.
  return age >= 2 || age <= -2;
}

HRESULT TabOpener::OpenUri(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out) {
  return GuardHResult([&] { return OpenUriUnguarded(uriText, givenGroup, options, out); });
}

// Absent options fall back to the dock settings for "new" and "activate" and to fixed values for
// the rest. The overrides further down run from weakest to strongest, so their order must be kept.
TabOpener::Request TabOpener::ReadRequest(const std::u16string& uri, YzIStringDictionary* options) const {
  Request request;
  request.uri = uri;
  request.isNew = OptionBool(options, u"new", openInNewTab_);
  request.activate = OptionBool(options, u"activate", activateNewTab_);
  request.reuseBlank = OptionBool(options, u"reuseblank", true);
  request.noBrowser = OptionBool(options, u"nobrowser", false);
  request.useReserve = OptionBool(options, u"use-reserve", true);
  request.nextSection = OptionBool(options, u"create-next-section", false);
  request.post = OptionText(options, u"post");
  request.tabGuid = OptionText(options, u"tab-guid");
  request.fromTabGuid = OptionText(options, u"from-tab-guid");
  request.browserGuid = OptionText(options, u"browser-guid");
  request.individual = ParseKeyValueList(OptionText(options, u"individual"));
  request.thumbnail = OptionText(options, u"init-cabinet-thumbnail");
  // A named engine has its own tab: no reserved tab, made for the default engine, is taken.
  if (!request.browserGuid.empty()) request.useReserve = false;
  // Shift alone forces a new tab. Control alone also forces one and flips whether it is activated,
  // so a background default becomes foreground and the reverse. Both keys together change nothing.
  // Callers whose request does not come from a key or click can pass "effect-keyboard" as false.
  if (OptionBool(options, u"effect-keyboard", true)) {
    bool shift = IsShiftKeyDown(), control = IsControlKeyDown();
    if (shift != control) request.isNew = true;
    if (control && !shift) request.activate = !request.activate;
  }
  request.javascript = IsJavascriptUri(uri);
  // Comes after the keyboard step so that it wins over both the option and the keys: a script
  // address is meant for an existing page, and a new tab would have none.
  if (request.javascript) request.isNew = false;
  return request;
}

// Uses the caller's group if there is one, else the current or first one. For a private group it
// also strips the options that would tie the tab to others.
HRESULT TabOpener::ChooseGroup(Request& request, YzITabGroup* givenGroup) {
  TabManager* owner = controller_.Owner();
  request.group = ComPtr<YzITabGroup>(givenGroup);
  if (!request.group && FAILED(owner->GetCurrentGroupOrFirst(request.group.Put()))) return E_FAIL;
  if (!request.group) return E_FAIL;
  if (GroupText(request.group.Get(), u"private") != u"true") return S_OK;
  request.useReserve = false;
  // Without the source id, MakeTab records no parent or opener and ApplySiteSettings inherits no
  // security value. This holds even if the tab then moves to a group that is not private.
  request.fromTabGuid.clear();
  std::u16string head = request.uri.substr(0, 17);
  std::transform(head.begin(), head.end(), head.begin(), [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; });
  if (head != u"chrome://settings") return S_OK;
  for (auto& each : owner->Groups())
    if (GroupText(each.Get(), u"private") != u"true") {
      request.settingsGroup = ComPtr<YzITabGroup>(each.Get());
      break;
    }
  // When every group is private, settingsGroup stays null and the page opens in the private group
  // after all.
  if (request.settingsGroup) request.group = request.settingsGroup;
  return S_OK;
}

// Returns an existing tab to load the address into, or null when OpenUri must make one. A request
// for a new tab may take only the active blank one, while other requests may replace a page.
ComPtr<YzITab> TabOpener::ReusableTab(const Request& request) {
  ComPtr<YzITab> tab;
  YzITabGroup* group = request.group.Get();
  if (request.isNew) {
    ComPtr<YzITab> activated;
    // For a new tab the "tab-guid" option is not looked at. The only candidate is the group's
    // active tab, and it has to be blank, old enough and of the right engine.
    if (request.reuseBlank && SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated &&
        IsBlankReusable(activated.Get()) && IsOldEnoughToReuse(activated.Get(), group) && request.EngineFits(activated.Get()))
      tab = activated;
    return tab;
  }
  if (!request.tabGuid.empty()) controller_.Owner()->FindTab(request.tabGuid.c_str(), tab.Put());
  if (!tab) {
    // Reached when no tab was named or the named one is gone. The active tab is taken only if
    // neither lock check answers S_OK, so a locked page stays and the address gets a new tab.
    ComPtr<YzITab> activated;
    if (SUCCEEDED(group->GetActivatedTab(activated.Put())) && activated &&
        controller_.CheckNavigationLock(activated.Get(), 0x10004) != S_OK &&
        controller_.CheckNavigationLock(activated.Get(), 0x10002) != S_OK)
      tab = activated;
  }
  // Applies to a tab named by id as well: with the wrong engine it is dropped, and the address
  // opens in a new tab.
  if (tab && !request.EngineFits(tab.Get())) tab.Reset();
  return tab;
}

HRESULT TabOpener::MakeTab(const Request& request, ComPtr<YzITab>& tab) {
  TabManager* owner = controller_.Owner();
  // A waiting tab is made with its group passed in and returned at once, so the reserve, parent
  // and placement steps below do not run for it.
  if (request.noBrowser) return FAILED(owner->NewWaitingTab(request.group.Get(), tab.Put())) || !tab ? E_FAIL : S_OK;
  // Clearing the pointer after a failed take lets the next line fall back to an ordinary new tab.
  if (request.useReserve && FAILED(owner->Reserve().TakeReservedTab(tab.Put()))) tab.Reset();
  if (!tab && (FAILED(owner->NewTab(tab.Put())) || !tab)) return E_FAIL;
  // The host's browser object is made for the default engine: a tab for a named engine lets it
  // go and gets its browser from that engine when it navigates.
  if (!request.browserGuid.empty()) controller_.Registry().UnregisterTabBrowser(tab.Get());
  // A script address is not recorded as the tab's address, because it does not name a page.
  // OpenUri keeps the same rule for a reused tab.
  if (!request.javascript) SetTabText(tab.Get(), u"uri", request.uri);
  ComPtr<YzITab> source;
  const std::u16string& fromTabGuid = request.fromTabGuid;
  if (!fromTabGuid.empty() && SUCCEEDED(owner->FindTab(fromTabGuid.c_str(), source.Put())) && source) {
    SetTabText(tab.Get(), u"parent-id", fromTabGuid);
    SetTabText(tab.Get(), u"opener-id", fromTabGuid);
  }
  if (!request.thumbnail.empty()) SetTabText(tab.Get(), u"__init-cabinet-thumbnail", request.thumbnail);
  ComPtr<YzITabGroup> sourceGroup;
  // The new section goes into the source tab's group, which may differ from the requested one. If
  // the source sits in section 2, the tab is inserted at 3, and if its section cannot be found, at
  // 0.
  if (request.nextSection && source && SUCCEEDED(source->GetGroup(sourceGroup.Put())) && sourceGroup) {
    ComPtr<YzITabSection> section;
    INT index = -1;
    if (SUCCEEDED(sourceGroup->FindSectionOf(source.Get(), section.Put())) && section)
      sourceGroup->GetSectionIndex(section.Get(), &index);
    sourceGroup->InsertTabSection(index < 0 ? 0 : index + 1, tab.Get());
  } else if (!fromTabGuid.empty()) {
    request.group->AddTabAfterActive(tab.Get(), 0);
  } else {
    request.group->AddTab(tab.Get());
  }
  return S_OK;
}

// Writes the per-site values under the tab's id. The source tab's security value goes in first and
// the one built from the request second, so explicit words replace the inherited value as a whole
// and are not merged with it.
void TabOpener::ApplySiteSettings(const Request& request, YzITab* tab) {
  if (auto pages = PluginByName<YzIPageDataManager>("PageDataManager")) {
    const std::u16string id = IdOf(tab);
    ComPtr<YzITab> source;
    if (!request.fromTabGuid.empty() && SUCCEEDED(controller_.Owner()->FindTab(request.fromTabGuid.c_str(), source.Put())) &&
        source) {
      const std::u16string inherited = GetTabSecurity(source.Get());
      if (!inherited.empty()) pages->SetValue(id.c_str(), u"client.Security", inherited.c_str());
    }
    const std::u16string security = BuildSecurityValue(request.individual);
    if (!security.empty()) pages->SetValue(id.c_str(), u"client.Security", security.c_str());
  }
  // Clears the title that a reused tab still carries from its previous page. A script address
  // leaves the page in place, so its title stays.
  if (!request.javascript) SetTabText(tab, u"title", request.uri == u"about:blank" ? u"about:blank" : u"");
  const auto& individual = request.individual;
  if (auto it = individual.find(u"tabprotect"); it != individual.end() && it->second == u"on")
    controller_.SetNavigationLock(tab, 4);
  if (auto it = individual.find(u"autorefresh"); it != individual.end() && !it->second.empty()) {
    auto value = VariantPtr(YziVariant::Create(YziVariant::Value(INT(ParseDecimal(it->second)))));
    if (value) tab->SetProperty(u"auto-refresh", value.Get());
  }
}

void TabOpener::ShowTab(const Request& request, YzITab* tab) {
  ComPtr<YzITabGroup> tabGroup;
  // The tab is asked for its group because MakeTab may have put it beside its source in another
  // group. The requested group is only the fallback.
  if (FAILED(tab->GetGroup(tabGroup.Put())) || !tabGroup) tabGroup = request.group;
  if (request.activate) {
    const bool toField = controller_.Startup().IsInitialized() &&
                         ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                         u"client.AddressBarSetting-BlankToFocus", true) &&
                         request.uri == u"about:blank";
    // Set before the tab is activated, so that the mark is already there when the activation is
    // handled.
    if (toField) SetTabBool(tab, u"focus-to-searchbar", true);
    tabGroup->SetActiveTab(tab);
    // The field takes the keyboard here, before the next key is handled: what the user types
    // at once after asking for the blank tab goes into it, none of it to the new page. It is
    // shown now rather than through the action, whose queued steps a busy thread may leave
    // for the task timer, which comes after the typed keys.
    if (toField) {
      auto clear = MakeParameters({{u"action", u"clear"}});
      FireNow(u"PortalField.Show", clear.Get());
    }
  } else {
    auto empty = YziStringDictionary::Create();
    FireNow(u"XmlWidget.UpdateNow", empty.Get());
  }
  // The group is switched only for an activated tab. A settings page opened in the background must
  // not pull the user out of the private group.
  if (request.settingsGroup && request.activate) controller_.Owner()->SetCurrentGroup(request.settingsGroup.Get());
}

// Hands the tab to the caller through out even when the navigation fails, so a non-null tab does
// not prove success. With a null out, the reference stays in the caller's holder.
HRESULT TabOpener::Navigate(const Request& request, ComPtr<YzITab>& tab, YzITab** out) {
  auto browser = BrowserOf(tab.Get());
  HRESULT hr = S_OK;
  if (!browser) {
    auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
    if (!manager) return E_FAIL;
    const std::u16string& engine = request.browserGuid;
    hr = manager->OpenBrowser(engine.empty() ? u"auto" : engine.c_str(), request.uri.c_str(), nullptr, browser.Put());
    if (FAILED(hr) || !browser) {
      if (out) *out = tab.Detach();
      return FAILED(hr) ? hr : E_FAIL;
    }
    tab->SetBrowser(browser.Get());
  }
  // Posted data needs the browser's "post" command, as setting the uri property carries no body.
  // The command answers 0 for success, which is mapped to S_OK.
  if (!request.post.empty()) {
    auto parameters = MakeParameters({{u"uri", request.uri}, {u"post", request.post}});
    hr = browser->ExecuteCommand(u"post", parameters.Get(), nullptr) == 0 ? S_OK : E_FAIL;
  } else {
    hr = SetBrowserText(browser.Get(), u"uri", request.uri);
  }
  if (out) *out = tab.Detach();
  return hr;
}

HRESULT TabOpener::OpenUriUnguarded(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out) {
  if (!uriText) return E_INVALIDARG;
  if (out) *out = nullptr;
  if (!controller_.Owner() || !ServiceByName<YzIPropertyService>("PropertyService")) return E_FAIL;
  std::u16string uri(uriText);
  // With the bookmark bar switched off in the settings, it is still shown for the page that
  // IsSiteUpdatesPage recognises and hidden again for other addresses. The main window is updated
  // only when the visibility call answers S_OK.
  if (!ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                       u"client.Window-ShowBookmarkBarWidget", false))
    if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"))
      if (factory->SetWidgetVisible(u"BookmarkBarWidget", IsSiteUpdatesPage(uri)) == S_OK) factory->UpdateMainWindow();
  // Tested before a tab is chosen or made, so that this failure leaves no half-prepared tab
  // behind.
  if (!PluginByName<IUnknown>("PageDataManager")) return E_FAIL;

  Request request = ReadRequest(uri, options);
  if (FAILED(ChooseGroup(request, givenGroup))) return E_FAIL;
  ComPtr<YzITab> tab = ReusableTab(request);
  if (tab) {
    if (!request.javascript) SetTabText(tab.Get(), u"uri", uri);
  } else if (FAILED(MakeTab(request, tab))) {
    return E_FAIL;
  }
  ApplySiteSettings(request, tab.Get());
  // Must be read before ShowTab, since activation may create the browser. Read afterwards, it
  // could not tell a fresh browser from one that still shows the old page.
  const bool hadBrowser = static_cast<bool>(BrowserOf(tab.Get()));
  ShowTab(request, tab.Get());
  // Activating a tab without a browser made it one that is loading the tab's address already:
  // asked again, the page would be fetched twice.
  ComPtr<YzIBrowser> made;
  // A request with posted data goes on to Navigate in any case, because a load started by the
  // activation would not have sent the body.
  if (!hadBrowser && request.post.empty()) made = BrowserOf(tab.Get());
  if (made && BrowserText(made.Get(), u"uri") == request.uri) {
    if (out) *out = tab.Detach();
    return S_OK;
  }
  return Navigate(request, tab, out);
}

}  // namespace tab
