// The wrapper opening tabs through the tab controller with its option dictionary, reusing a
// blank tab, keeping the per-tab security level in the page data store, sending addresses to a
// browser and closing a tab with the controller locked.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <stdexcept>
#include <vector>

#include "FrameworkTestCore.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIUriAction.h"
#include "core_library/testing/FakePageDataManager.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using core_library::testing::FakePageDataManager;

// Copies a dictionary into a map, so a test can compare its whole content and notice an unexpected
// entry as well as a missing one. A null dictionary, or one whose keys cannot be read, gives an
// empty map.
std::map<std::u16string, std::u16string> Entries(YzIStringDictionary* options) {
  std::map<std::u16string, std::u16string> entries;
  ComPtr<YzIStringArray> keys;
  UINT count = 0;
  if (!options || FAILED(options->GetKeys(keys.Put())) || FAILED(keys->GetCount(&count))) return entries;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> key, value;
    LPCWSTR text = nullptr;
    keys->GetAt(i, key.Put());
    key->GetBuffer(&text);
    // Copied before text is pointed at the value's buffer; the key would otherwise be lost.
    const std::u16string name = text;
    options->GetValue(name.c_str(), value.Put());
    value->GetBuffer(&text);
    entries[name] = text;
  }
  return entries;
}

// A browser that records what it is told.
class RecordingBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    *value = nullptr;
    auto found = properties.find(name);
    if (found == properties.end()) return E_INVALIDARG;
    *value = static_cast<YzIString*>(YziString::FromStdString(found->second));
    return S_OK;
  }
  // Like the Chromium browser: the address is read-only, a navigation is asked for.
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override {
    // A wrapper that wrote the address itself would fail here, so the tests look for it under
    // navigating-uri.
    if (std::u16string(name) == u"uri") return E_NOTIMPL;
    LPCWSTR text = nullptr;
    // The value has to be a variant that holds text. Anything else, null included, is refused and
    // nothing is recorded.
    ComPtr<YzIVariant> variant = UnknownPtr(value).As<YzIVariant>();
    if (!variant || FAILED(variant->GetString(&text))) return E_INVALIDARG;
    properties[name] = text;
    return S_OK;
  }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    commands.push_back(command);
    // Commands add up, but the parameters are those of the latest command, so they have to be
    // checked before another one is sent.
    lastParameters = Entries(parameters);
    return S_OK;
  }
  std::map<std::u16string, std::u16string> properties;
  std::vector<std::u16string> commands;
  std::map<std::u16string, std::u16string> lastParameters;
};

// A tab whose group, browser and properties the test sets directly. It borrows the group and the
// browser, which must outlive their use.
class PlayedTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  explicit PlayedTab(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  STDMETHODIMP GetGroup(YzITabGroup** group) override;
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    *out = browser;
    if (!browser) return E_NOINTERFACE;
    browser->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, YzIVariant** value) override {
    *value = nullptr;
    // Numbers are looked up first and would hide a text of the same name. They go out as 64-bit
    // variants, so a creation time arrives as a number rather than as text.
    if (auto number = numbers.find(name); number != numbers.end()) {
      *value = YziVariant::Create(number->second).Detach();
      return S_OK;
    }
    auto found = properties.find(name);
    if (found == properties.end()) return E_INVALIDARG;
    *value = YziVariant::Create(found->second).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR name, YzIVariant* value) override {
    LPCWSTR text = nullptr;
    // A variant without text is refused, so what lands in properties is always text that a test
    // can compare.
    if (!value || FAILED(value->GetString(&text))) return E_INVALIDARG;
    properties[name] = text;
    return S_OK;
  }
  YzIBrowser* browser = nullptr;
  // "create-time" and the like: 64-bit values.
  std::map<std::u16string, LONGLONG> numbers;
  YzITabGroup* group = nullptr;
  std::map<std::u16string, std::u16string> properties;

 private:
  std::u16string id_;
};

// Holds its tabs in strip order by borrowed pointers; a test shortens the group by dropping the
// last one.
class PlayedGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    // The sign is tested before the cast, since -1 turned into a size_t would be a huge index. On
    // failure the out pointer is left as it was.
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_FAIL;
    *tab = tabs[std::size_t(index)];
    (*tab)->AddRef();
    return S_OK;
  }
  std::vector<YzITab*> tabs;
};

STDMETHODIMP PlayedTab::GetGroup(YzITabGroup** out) {
  *out = group;
  // A tab outside any group answers with a null pointer and a failing result.
  if (!group) return E_FAIL;
  group->AddRef();
  return S_OK;
}

// Records what the wrapper asks for and answers from plain fields. It opens nothing, so the tests
// judge the request and not a resulting tab.
class PlayedController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup* group, YzIStringDictionary* options, YzITab** tab) override {
    opened.push_back(uri);
    // Copied during the call, because the dictionary belongs to the caller and may be gone when
    // the test looks.
    lastOptions = Entries(options);
    // Kept without a reference; the tests compare the address and nothing else.
    lastGroup = group;
    // The caller may pass no out pointer. Otherwise it gets null along with S_OK.
    if (tab) *tab = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetGroupForNewTab(YzITabGroup** group) override {
    *group = groupForNewTabs;
    if (!*group) return E_FAIL;
    (*group)->AddRef();
    return S_OK;
  }
  // The id is ignored: whichever browser is asked for, the answer is the tab the test has set.
  STDMETHODIMP FindTabByBrowserId(LPCWSTR, YzITab** tab) override {
    *tab = browserTab;
    if (!browserTab) return E_NOINTERFACE;
    browserTab->AddRef();
    return S_OK;
  }
  // The result code itself carries the answer, so 1, a success code in COM, is a second mode and
  // not an error.
  STDMETHODIMP ReservedNotify(IUnknown*) override { return reuseMode; }
  STDMETHODIMP ReservedQuery2(IUnknown*, INT* index) override {
    *index = firstCandidate;
    return S_OK;
  }
  STDMETHODIMP SetControllerOption(INT option) override {
    // Kept in call order, so a test sees both the lock and its release.
    lockStates.push_back(option);
    return S_OK;
  }

  std::vector<std::u16string> opened;
  std::map<std::u16string, std::u16string> lastOptions;
  YzITabGroup* lastGroup = nullptr;
  YzITabGroup* groupForNewTabs = nullptr;
  YzITab* browserTab = nullptr;
  // With S_OK the search for a blank tab starts at firstCandidate; with 1 the active tab is the
  // one considered.
  HRESULT reuseMode = S_OK;
  INT firstCandidate = 0;
  std::vector<INT> lockStates;
};

class PlayedTabManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = &controller;
    return S_OK;  // counts nothing
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = active;
    if (!active) return E_FAIL;
    active->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetCurrentGroup(YzITabGroup* group) override {
    current = group;
    return S_OK;
  }
  STDMETHODIMP ActivateTab(YzITab* tab) override {
    activated.push_back(tab);
    return S_OK;
  }
  STDMETHODIMP DeleteTab(YzITab* tab) override {
    // Thrown before the tab is recorded, so deleted lists the closes that went through.
    if (failDelete) throw std::runtime_error("the close failed");
    deleted.push_back(tab);
    return S_OK;
  }

  PlayedController controller;
  YzITab* active = nullptr;
  YzITabGroup* current = nullptr;
  std::vector<YzITab*> activated, deleted;
  bool failDelete = false;
};

// The per-site engine rules.
class FakeUriAction final : public tw::UncountedComObject<YzIUriAction> {
 public:
  STDMETHODIMP ReservedOperation(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP GetReservedValue(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveRuleForUri(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordRule(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // Rules are found by the full address, not by site. Without one the result is S_FALSE, which the
  // SUCCEEDED macro accepts, and the out pointer is not written. A caller therefore has to start
  // from null and test the pointer.
  STDMETHODIMP GetRuleForUri(LPCWSTR uri, YzIStringDictionary** rule) override {
    auto found = rules.find(uri);
    if (found == rules.end()) return S_FALSE;
    ComPtr<YziStringDictionary> made = YziStringDictionary::Create();
    made->SetValue(u"browser-guid", found->second.c_str());
    *rule = made.Detach();
    return S_OK;
  }
  std::map<std::u16string, std::u16string> rules;
};

// The fakes are declared before the core that is given their pointers, and the wrapper after both,
// so destruction runs from the wrapper back to the fakes.
class ServiceCoreWrapOpeningTest : public ::testing::Test {
 protected:
  ServiceCoreWrapOpeningTest() {
    core_.factory.makesVariantBuilders = true;
    // The tab manager and the page data store are registered with the plug-in service, the
    // settings with the core itself.
    core_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    core_.plugins.Add("PageDataManager", static_cast<YzIPageDataManager*>(&pages_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    wrap_ = CreateServiceCoreWrap(&core_.core, false);
  }

  tw::testing::ScopedPlatformRoot root_;
  PlayedTabManager tabs_;
  FakePageDataManager pages_;
  core_library::testing::FakePropertyService properties_;
  // Not registered in the constructor, since one test first needs to see the wrapper without it.
  FakeUriAction uriAction_;
  FrameworkTestCore core_;
  ComPtr<IServiceCoreWrap> wrap_;
};

TEST_F(ServiceCoreWrapOpeningTest, OpeningWritesTheTriStatesAndChoosesTheGroupForNewTabs) {
  PlayedGroup group;
  tabs_.controller.groupForNewTabs = &group;
  ComPtr<YzITab> tab;
  wrap_->OpenUri(u"https://a.example/", u"", false, true, tab.Put());
  using Map = std::map<std::u16string, std::u16string>;
  // The whole map is compared: an option that was not given must be absent, not written as false.
  // The false passed for activate was given, so it is there.
  EXPECT_EQ(tabs_.controller.lastOptions, (Map{{u"new", u"true"}, {u"activate", u"false"}, {u"reuseblank", u"true"}}));
  EXPECT_EQ(tabs_.controller.lastGroup, &group);
  // The group chosen for the new tab is also made the current one.
  EXPECT_EQ(tabs_.current, &group);

  TOpenTabOptions options;
  options.Uri = u"https://b.example/";
  // With this set, the group the controller offers is neither passed along nor made current, as
  // the two null checks at the end show.
  options.KeepGroup = true;
  options.NoBrowser = 1;
  options.BrowserGuid = u"{GUID}";
  options.PostData = u"a=1";
  // Cleared because the first opening set it; a group found here later must come from the second
  // call.
  tabs_.current = nullptr;
  wrap_->OpenTabEx(options, tab.Put());
  // Activate and reuseblank were not set in these options and so do not appear, while
  // effect-keyboard is written as false although the test never touches it.
  EXPECT_EQ(tabs_.controller.lastOptions, (Map{{u"new", u"true"},
                                               {u"nobrowser", u"true"},
                                               {u"effect-keyboard", u"false"},
                                               {u"browser-guid", u"{GUID}"},
                                               {u"post", u"a=1"}}));
  EXPECT_EQ(tabs_.controller.lastGroup, nullptr);
  EXPECT_EQ(tabs_.current, nullptr);
}

// The tabs stand in the order t0 to t3. The search starts at index 1 and has to look at all tabs
// after it before it may choose one.
TEST_F(ServiceCoreWrapOpeningTest, ABlankAgedTabIsReusedOnlyWhenEveryLaterTabIsBlank) {
  PlayedGroup group;
  PlayedTab active(u"t0"), blankNew(u"t1"), blankOld(u"t2"), page(u"t3");
  for (PlayedTab* tab : {&active, &blankNew, &blankOld, &page}) {
    tab->group = &group;
    group.tabs.push_back(tab);
  }
  active.properties = {{u"uri", u"https://a.example/"}};
  blankNew.properties = {{u"uri", u"about:blank"}};
  // A bare scheme counts as blank, while the same scheme followed by a single letter counts as a
  // page.
  blankOld.properties = {{u"uri", u"http://"}};
  page.properties = {{u"uri", u"http://x"}};
  // A creation time of 1 lies one second after the epoch, so these three tabs are old by any
  // measure.
  for (PlayedTab* tab : {&active, &blankOld, &page}) tab->numbers[u"create-time"] = 1;
  blankNew.numbers[u"create-time"] = LONGLONG(std::time(nullptr));  // made just now
  tabs_.active = &active;
  tabs_.controller.firstCandidate = 1;
  ComPtr<YzITab> found;
  wrap_->FindReusableBlankTab(found.Put());
  EXPECT_FALSE(found);  // the last tab holds a page
  // Without t3 the candidates are t1 and t2, both blank. t1 was made just now and is passed over,
  // so t2 is returned.
  group.tabs.pop_back();
  wrap_->FindReusableBlankTab(found.Put());
  EXPECT_EQ(found.Get(), static_cast<YzITab*>(&blankOld));

  tabs_.controller.reuseMode = 1;  // the active tab itself is the candidate
  // The active tab still shows a page, so nothing is found, and the pointer left from the previous
  // search is cleared too.
  wrap_->FindReusableBlankTab(found.Put());
  EXPECT_FALSE(found);
  // An empty address is blank as well, and this tab is already old enough.
  active.properties[u"uri"] = u"";
  wrap_->FindReusableBlankTab(found.Put());
  EXPECT_EQ(found.Get(), static_cast<YzITab*>(&active));
}

TEST_F(ServiceCoreWrapOpeningTest, TheSecurityLevelLivesInThePageDataStore) {
  RecordingBrowser chromium, trident;
  chromium.properties[u"engine-id"] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
  trident.properties[u"engine-id"] = u"{TRIDENT}";
  PlayedTab tab(u"tab-1");
  // Starts at a value that is no result, to show that a failed read still sets the level to 0.
  INT level = -1;
  EXPECT_FALSE(wrap_->GetSecurity(&tab, &level));
  EXPECT_EQ(level, 0);
  tab.browser = &chromium;
  EXPECT_TRUE(wrap_->SetSecurity(&tab, 3));
  // The level is stored as text under the tab's id, so it belongs to the tab and not to its
  // browser.
  EXPECT_EQ(pages_.pages[u"tab-1"][u"client.Security"], u"3");
  EXPECT_TRUE(wrap_->GetSecurity(&tab, &level));
  EXPECT_EQ(level, 3);
  // One command for the one setting; reading the level back sends none.
  EXPECT_EQ(chromium.commands, std::vector<std::u16string>{u"UpdateSecurity"});

  tab.browser = &trident;
  EXPECT_TRUE(wrap_->SetSecurity(&tab, 2));
  EXPECT_TRUE(trident.commands.empty());  // only a Chromium browser is told on setting
  // With true, resetting tells the Trident browser too, unlike setting. It also removes the stored
  // level, so the next read fails.
  wrap_->ResetSecurity(&tab, true);
  EXPECT_EQ(trident.commands, std::vector<std::u16string>{u"UpdateSecurity"});
  EXPECT_FALSE(wrap_->GetSecurity(&tab, &level));
  // A stored text that is no number counts as no level at all.
  pages_.pages[u"tab-1"][u"client.Security"] = u"abc";
  EXPECT_FALSE(wrap_->GetSecurity(&tab, &level));
}

TEST_F(ServiceCoreWrapOpeningTest, AddressesReachTheBrowserAsANavigationAndScriptsNeedATab) {
  RecordingBrowser browser;
  PlayedTab tab(u"tab-1");
  tab.browser = &browser;
  // The browser is asked to navigate and the tab's own address is updated as well, so both have to
  // be checked.
  wrap_->NavigateTab(&tab, u"https://n.example/");
  EXPECT_EQ(browser.properties[u"navigating-uri"], u"https://n.example/");
  EXPECT_EQ(tab.properties[u"uri"], u"https://n.example/");
  // Without post data this is a plain navigation through the property. With data it becomes a post
  // command that carries the address along.
  wrap_->PostToBrowser(&browser, u"https://p.example/", u"");
  EXPECT_EQ(browser.properties[u"navigating-uri"], u"https://p.example/");
  wrap_->PostToBrowser(&browser, u"https://p.example/", u"q=1");
  EXPECT_EQ(browser.commands.back(), u"post");
  EXPECT_EQ(browser.lastParameters, (std::map<std::u16string, std::u16string>{{u"uri", u"https://p.example/"}, {u"post", u"q=1"}}));

  // Emptied so the next check sees whether the refused script sent any command.
  browser.commands.clear();
  EXPECT_FALSE(wrap_->ExecuteJavascript(&browser, u"1+1", u"s1", false));  // no browser id, no tab
  EXPECT_TRUE(browser.commands.empty());
  // The script needs both: the id read from the browser and a tab found by that id.
  browser.properties[u"browser-id"] = u"7";
  tabs_.controller.browserTab = &tab;
  EXPECT_TRUE(wrap_->ExecuteJavascript(&browser, u"1+1", u"s1", true));
  EXPECT_EQ(browser.lastParameters, (std::map<std::u16string, std::u16string>{
                                        {u"code", u"1+1"}, {u"script-id", u"s1"}, {u"force-enable-script", u"true"}}));
}

TEST_F(ServiceCoreWrapOpeningTest, ClosingLockedRestoresTheLockStateAlsoWhenTheCloseFails) {
  PlayedTab tab(u"tab-1"), active(u"tab-0");
  tabs_.active = &active;
  wrap_->CloseTabLocked(&tab, true);
  EXPECT_EQ(tabs_.deleted, std::vector<YzITab*>{&tab});
  // The controller is set to 2 for the close and back to 1 afterwards.
  EXPECT_EQ(tabs_.controller.lockStates, (std::vector<INT>{2, 1}));
  tabs_.failDelete = true;
  // The error reaches the caller, yet the pair 2, 1 is recorded once more. A controller left at 2
  // would stay locked after a failed close.
  EXPECT_THROW(wrap_->CloseTabLocked(&tab, true), std::runtime_error);
  EXPECT_EQ(tabs_.controller.lockStates, (std::vector<INT>{2, 1, 2, 1}));
  tabs_.failDelete = false;
  wrap_->CloseTabLocked(&active, false);  // the active tab is not spared, and nothing is locked
  EXPECT_EQ(tabs_.deleted.back(), static_cast<YzITab*>(&active));
  // Still the four entries of the two locked closes, so this one did not touch the option.
  EXPECT_EQ(tabs_.controller.lockStates.size(), 4u);

  // The tab is already the active one, so the manager is not asked again.
  wrap_->ActivateTab(&active);
  EXPECT_TRUE(tabs_.activated.empty());
  wrap_->ActivateTab(&tab);
  EXPECT_EQ(tabs_.activated, std::vector<YzITab*>{&tab});
}

TEST_F(ServiceCoreWrapOpeningTest, AnAddressTakesItsSitesEngineElseTheDefaultEngine) {
  // No default engine is set yet either, so the answer is empty.
  EXPECT_EQ(wrap_->GetBrowserGuidForUri(u"https://a.example/"), u"");  // no URI action plug-in
  // Added after the wrapper was made and had already missed it once; the next call must still find
  // it.
  core_.plugins.Add("UriAction", static_cast<YzIUriAction*>(&uriAction_));
  uriAction_.rules[u"https://a.example/"] = u"{TRIDENT}";
  properties_.values[u"client.ClientSetting-DefaultBrowserGuid"] = u"{CHROMIUM}";
  EXPECT_EQ(wrap_->GetBrowserGuidForUri(u"https://a.example/"), u"{TRIDENT}");
  // No rule exists for this address, so the default engine from the settings is used.
  EXPECT_EQ(wrap_->GetBrowserGuidForUri(u"https://b.example/"), u"{CHROMIUM}");
}

}  // namespace
