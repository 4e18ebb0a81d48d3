#include <gtest/gtest.h>

#include "DockPluginDefaults.h"
#include "ToolBarPluginDefaults.h"
#include "FakeToolBar.h"
#include "LegacyBrowserTestSupport.h"
#include "base/LegacyEventSinks.h"
#include "browser/LegacyBrowser.h"
#include "browser/LegacyTabObserver.h"
#include "browser/LegacyWindow.h"
#include "core_library/YzIWindow.h"
#include "core_library/testing/FakePageDataManager.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/user.h"

namespace {

using legacy_testing::FakeOldBrowser;
using legacy_testing::FakeTab;
using legacy_testing::TextOf;

constexpr const char16_t* kTrident = u"{7522A327-26B5-4034-B065-B941EC37B171}";

// An old plug-in's sink of window-browser changes; it may try to switch the window again.
class BrowserChangeSink final : public NullDispatch<YIWindowBrowserEventSink> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIEventSink) && iid != __uuidof(YIWindowBrowserEventSink))
      return E_NOINTERFACE;
    *out = static_cast<YIWindowBrowserEventSink*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YIWindowBrowserEventSink); }
  bool STDMETHODCALLTYPE WindowBrowserReserved(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnWindowBrowserChanged(IUnknown* window, YIBrowser* browser) override {
    ++calls;
    changedTo = browser;
    if (auto legacy = UnknownPtr(window).As<YIWindow>()) nestedAnswer = legacy->ChangeBrowser(u"auto");
    return true;
  }
  int calls = 0;
  YIBrowser* changedTo = nullptr;
  bool nestedAnswer = true;
};

class LegacyWindowTest : public legacy_testing::LegacyBrowserTest {
 protected:
  LegacyWindowTest() {
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs_));
    plugins_.plugins[MakeContract("BrowserManager")] = UnknownPtr(static_cast<YzIBrowserManager*>(&browsers_));
    tabs_.controller.events = &events_;
    observer_ = LegacyTabObserver::Make(host_.Get(), nullptr);
    observer_->Subscribe();
    tabs_.SetBrowserSource(static_cast<YzIBrowserSource*>(observer_.Get()));
    browsers_.RegisterEngine(kTrident, LegacyBrowserEngine::Make(plugin_.pluginGuid).Get());
    browsers_.engineFor = kTrident;
    properties_.values[u"client.ClientSetting-DefaultBrowserGuid"] = kTrident;
  }
  ~LegacyWindowTest() override {
    tabs_.controller.EndAll();
    tabs_.controller.source.Reset();
    observer_ = {};
    browsers_.pairs.clear();
    browsers_.engines.clear();
    plugins_.plugins.erase(MakeContract("TabManager"));
    plugins_.plugins.erase(MakeContract("BrowserManager"));
  }
  ComPtr<YIWindow> WindowOf(FakeTab* tab) {
    UnknownPtr object;
    tabs_.controller.GetTabBrowser(tab, object.Put());
    return object.As<YIWindow>();
  }
  ComPtr<YIBrowser> BrowserOf(YIWindow* window) { return ComPtr<YIBrowser>::Adopt(window->GetBrowser()); }

  legacy_testing::FakeTabManager tabs_;
  legacy_testing::FakeBrowserManager browsers_;
  tw::ComRef<LegacyTabObserver> observer_;
};

TEST_F(LegacyWindowTest, ATabStartsOnThePlaceholderAndSwitchesEngineByPageView) {
  ComPtr<FakeTab> tab = tabs_.controller.Open();
  ComPtr<YIWindow> window = WindowOf(tab.Get());
  ASSERT_TRUE(window);
  ComPtr<YIBrowser> placeholder = BrowserOf(window.Get());
  ASSERT_TRUE(placeholder);
  ComPtr<YIBrowser> valued = BrowserAtId(placeholder.Get(), kYIBrowserValueId);
  ASSERT_TRUE(valued);
  EXPECT_EQ(u"auto", ValueText(ComPtr<YIValue>::Adopt(valued->GetValue(u"guid")).Get()));
  UnknownPtr number;
  EXPECT_EQ(S_OK, observer_->GetBrowserNumber(window.Get(), number.Put()));
  EXPECT_TRUE(IsSameObject(number.Get(), placeholder.Get()));
  EXPECT_EQ(E_INVALIDARG, observer_->GetBrowserNumber(tab.Get(), number.Put()));

  // The placeholder's page is bound to a view of the engine; an address of "http://" alone is
  // not opened again. "auto" goes to BrowserManager as it is while the setting names an engine.
  BrowserChangeSink sink;
  LegacyInterfacePtr<YIEventManager> manager;
  client_->GetModuleInterface(__uuidof(YIEventManager), reinterpret_cast<void**>(manager.ReleaseAndGetAddress()));
  ASSERT_TRUE(manager);
  manager->AddSink(&sink);
  tab->properties[u"frame-no"] = VariantPtr::Adopt(NewVariantFromInt(3));
  EXPECT_TRUE(window->ChangeBrowser(u"auto"));
  EXPECT_EQ(std::vector<std::u16string>{u"auto"}, browsers_.opened);
  EXPECT_EQ((legacy_testing::Texts{{u"frame-no", u"3"}}), browsers_.lastOptions);
  ASSERT_EQ(1u, plugin_.made.size());
  FakeOldBrowser& first = *plugin_.made[0];
  EXPECT_EQ(std::vector<std::u16string>{u"CreateView http://"}, first.calls);
  ComPtr<YIBrowser> bound = BrowserOf(window.Get());
  EXPECT_EQ(static_cast<YIBrowser*>(&first), bound.Get());
  EXPECT_TRUE(IsSameObject(UnknownPtr::Adopt(first.GetWindow()).Get(), window.Get()));
  EXPECT_EQ(1, sink.calls);
  EXPECT_EQ(bound.Get(), sink.changedTo);
  // A switch asked for while one runs answers false at once.
  EXPECT_FALSE(sink.nestedAnswer);
  EXPECT_EQ(1u, browsers_.opened.size());

  // Bound now: the next switch replaces the tab's page view and hands the tab the new browser.
  tab->SetBrowser(browsers_.pairs[0].browser.Get());
  StringPtr firstId;
  browsers_.pairs[0].browser->GetBrowserId(firstId.Put());
  first.location = u"http://example.test/here";
  EXPECT_TRUE(window->ChangeBrowser(u"Auto"));
  EXPECT_EQ((std::vector<std::u16string>{u"auto", u"Auto"}), browsers_.opened);
  ASSERT_EQ(2u, plugin_.made.size());
  FakeOldBrowser& second = *plugin_.made[1];
  EXPECT_EQ((std::vector<std::u16string>{u"CreateView http://", u"SetFocus", u"Navigate http://example.test/here"}),
            second.calls);
  EXPECT_EQ(browsers_.pairs.back().browser.Get(), tab->Browser());
  EXPECT_EQ(static_cast<YIBrowser*>(&second), BrowserOf(window.Get()).Get());
  // The previous view is gone with its old browser.
  EXPECT_EQ(std::vector<std::u16string>{GetStdStringFromInterface(firstId.Get(), u"")}, browsers_.removed);
  manager->FinalizePlugin();
}

TEST_F(LegacyWindowTest, TheTabModelsBrowserChangeRebindsTheWindowToTheTabsEngine) {
  ComPtr<FakeTab> tab = tabs_.controller.Open();
  ComPtr<YIWindow> window = WindowOf(tab.Get());
  tab->properties[u"init-browser-guid"] = VariantPtr::Adopt(NewVariantFromString(kTrident));
  events_.Fire(u"TabController.BrowserChanged", {{u"tab-id", tab->Id()}});
  EXPECT_EQ(std::vector<std::u16string>{kTrident}, browsers_.opened);
  ASSERT_EQ(1u, plugin_.made.size());
  EXPECT_EQ(browsers_.pairs[0].browser.Get(), tab->Browser());
  // A change for another tab's browser, or before it happens, leaves the window alone.
  ComPtr<FakeTab> other = tabs_.controller.Open();
  events_.Fire(u"Tab.Changed", {{u"event", u"SetBrowser"}, {u"timing", u"before"}, {u"tab-id", tab->Id()}});
  EXPECT_EQ(static_cast<YIBrowser*>(plugin_.made[0]), BrowserOf(window.Get()).Get());
  EXPECT_EQ(E_FAIL, observer_->OnBrowserChanged(nullptr));
}

// A page of another engine with the one property the window's options read.
class PrivateBrowser final : public tw::ComObject<PrivateBrowser, YzIBrowser> {
 public:
  explicit PrivateBrowser(std::u16string value) : value_(std::move(value)) {}
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(u"private-page");
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    if (std::u16string_view(name) != u"private") return E_INVALIDARG;
    *value = YziString::FromStdString(value_);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }

 private:
  friend ComObject;
  ~PrivateBrowser() override = default;
  const std::u16string value_;
};

class FakePageData final : public core_library::testing::FakePageDataManager {
 public:
  STDMETHODIMP GetPageValue(LPCWSTR tabId, LPCWSTR key, YzIString** value) override {
    *value = YziString::FromStdString(std::u16string(key) == u"client.Security" ? u"sec-" + std::u16string(tabId) : u"");
    return S_OK;
  }
};

TEST_F(LegacyWindowTest, TheNewPageViewCarriesTheTabsSecurityAndPrivacyButNotOnTheSettingsPage) {
  FakePageData pages;
  plugins_.plugins[MakeContract("PageDataManager")] = UnknownPtr(static_cast<YzIPageDataManager*>(&pages));
  const struct {
    const char16_t* uri;
    const char16_t* privateValue;
    bool carried;
  } cases[] = {{u"http://a.test/", u"1", true}, {u"chrome://settings", u"1", false}, {u"http://a.test/", u"", false}};
  for (const auto& c : cases) {
    ComPtr<FakeTab> tab = tabs_.controller.Open();
    tab->properties[u"uri"] = VariantPtr::Adopt(NewVariantFromString(c.uri));
    tab->SetBrowser(PrivateBrowser::Make(c.privateValue).Get());
    ASSERT_TRUE(WindowOf(tab.Get())->ChangeBrowser(kTrident));
    legacy_testing::Texts expected{{u"frame-no", u"1"}, {u"security-id", u"sec-" + tab->Id()}};
    if (c.carried) expected[u"private"] = c.privateValue;
    EXPECT_EQ(expected, browsers_.lastOptions) << std::string(c.uri, c.uri + std::char_traits<char16_t>::length(c.uri));
  }
  plugins_.plugins.erase(MakeContract("PageDataManager"));
}

class FakeCabinet final : public tw::UncountedComObject<core_library::testing::NullCabinetManager> {
 public:
  STDMETHODIMP IsCabinetActive() override { return active ? S_OK : S_FALSE; }
  bool active = true;
};

bool HasVisibleStyle(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(LegacyWindowTest, ABackgroundTabsNewPageViewIsShownOnlyBesideAVisibleOpener) {
  plugin_.visibleViews = true;
  ComPtr<FakeTab> front = tabs_.controller.Open();
  tabs_.active = ComPtr<YzITab>(front.Get());
  ComPtr<YIWindow> frontWindow = WindowOf(front.Get());
  ASSERT_TRUE(frontWindow->ChangeBrowser(kTrident));
  front->SetBrowser(browsers_.pairs.back().browser.Get());
  const auto bindNewTab = [&](YIWindow* opener) {
    ComPtr<FakeTab> tab = tabs_.controller.Open();
    ComPtr<YIWindow> window = WindowOf(tab.Get());
    if (opener) window->SetParent(opener);
    EXPECT_TRUE(window->ChangeBrowser(kTrident));
    return plugin_.made.back()->GetWindowHandle();
  };
  // Without an opener the view of a tab behind the active one is hidden.
  EXPECT_FALSE(HasVisibleStyle(bindNewTab(nullptr)));
  // Beside a visible opener it is shown.
  ShowWindow(hidden_.Window(u"HiddenWindow"), SW_SHOW);
  plugin_.visibleViews = false;
  EXPECT_TRUE(HasVisibleStyle(bindNewTab(frontWindow.Get())));
  // While the cabinet holds the page, the view is left as the engine made it.
  plugin_.visibleViews = true;
  FakeCabinet cabinet;
  plugins_.plugins[MakeContract("CabinetManager")] = UnknownPtr(static_cast<YzICabinetManager*>(&cabinet));
  EXPECT_TRUE(HasVisibleStyle(bindNewTab(nullptr)));
  cabinet.active = false;
  EXPECT_FALSE(HasVisibleStyle(bindNewTab(nullptr)));
  plugins_.plugins.erase(MakeContract("CabinetManager"));
  tabs_.active.Reset();
}

TEST_F(LegacyWindowTest, TitlesAndTheOpenerAreTheWindowsOwn) {
  ComPtr<FakeTab> opener = tabs_.controller.Open(), child = tabs_.controller.Open();
  ComPtr<YIWindow> parent = WindowOf(opener.Get()), window = WindowOf(child.Get());
  window->SetTitle(nullptr);
  WCHAR* title = nullptr;
  window->GetTitle(&title);
  EXPECT_EQ(u"", TakeFrameworkText(title));
  window->SetParent(parent.Get());
  EXPECT_EQ(static_cast<IUnknown*>(parent.Get()), window->GetParent());
  window->SetUserFlag(7);
  EXPECT_EQ(7, window->GetUserFlag());
  // The opener's end leaves no dangling parent behind.
  tabs_.controller.End(opener.Get());
  parent.Reset();
  EXPECT_EQ(nullptr, window->GetParent());
}

TEST_F(LegacyWindowTest, AThousandTabsOpenedAndClosedLeaveNoWindowAlive) {
  const std::size_t before = LegacyWindow::LiveCount();
  std::vector<ComPtr<FakeTab>> opened;
  for (int i = 0; i < 1000; ++i) {
    opened.push_back(tabs_.controller.Open());
    ASSERT_TRUE(opened.back());
  }
  EXPECT_EQ(before + 1000, LegacyWindow::LiveCount());
  // Some tabs get their engine's page view, which holds their window in turn.
  for (int i = 0; i < 1000; i += 250) ASSERT_TRUE(WindowOf(opened[std::size_t(i)].Get())->ChangeBrowser(kTrident));
  tabs_.controller.EndAll();
  opened.clear();
  browsers_.pairs.clear();
  EXPECT_EQ(before, LegacyWindow::LiveCount());
}

TEST_F(LegacyWindowTest, AWindowOnItsPlaceholderGoesWithItsLastHolderEvenIfNeverEnded) {
  const std::size_t before = LegacyWindow::LiveCount();
  UnknownPtr object;
  ASSERT_EQ(S_OK, observer_->CreateBrowser(object.Put()));
  ComPtr<YIWindow> window = object.As<YIWindow>();
  ComPtr<YIBrowser> placeholder = BrowserOf(window.Get());
  ASSERT_TRUE(placeholder);
  EXPECT_TRUE(IsSameObject(UnknownPtr::Adopt(placeholder->GetWindow()).Get(), window.Get()));
  EXPECT_EQ(before + 1, LegacyWindow::LiveCount());
  window.Reset();
  object.Reset();
  EXPECT_EQ(before, LegacyWindow::LiveCount());
  // The placeholder outlives its window and no longer names it.
  EXPECT_EQ(nullptr, placeholder->GetWindow());
}

TEST_F(LegacyWindowTest, ANewTabForAnOldPluginNamesItsOpenerUnlessASinkVetoes) {
  ComPtr<FakeTab> opener = tabs_.controller.Open();
  ComPtr<YIWindow> openerWindow = WindowOf(opener.Get());
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(
      host_->OpenLegacyTab(u"auto", u"http://example.test/new", 1, 0, u"g1", openerWindow.Get(), 0, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(window);
  EXPECT_EQ((legacy_testing::Texts{{u"new-group", u"0"}, {u"group-id", u"g1"}, {u"link-open", u"true"}, {u"active", u"1"}}),
            tabs_.controller.lastOptions);
  ComPtr<FakeTab> made = tabs_.controller.entries.back().tab;
  EXPECT_EQ(opener->Id(), made->Text(u"parent-id"));
  EXPECT_EQ(opener->Id(), made->Text(u"opener-id"));
  EXPECT_EQ(static_cast<IUnknown*>(openerWindow.Get()), window->GetParent());
  WCHAR* address = nullptr;
  BrowserOf(window.Get())->GetLocationUrl(&address);
  EXPECT_EQ(u"http://example.test/new", TakeFrameworkText(address));
  // Without an opener the tab names none.
  ComPtr<YIWindow> lone = ComPtr<YIWindow>::Adopt(host_->OpenLegacyTab(u"auto", nullptr, 0, 0, u"", nullptr, 0, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(lone);
  EXPECT_EQ(u"<none>", tabs_.controller.entries.back().tab->Text(u"parent-id"));
  tabs_.controller.refuse = true;
  EXPECT_EQ(nullptr, host_->OpenLegacyTab(u"auto", nullptr, 0, 0, u"", nullptr, 0, 0, 0, 0, 0, 0, 0));
}

// A plug-in that vetoes every new tab, and one after it that must not be asked.
class NewWindowSink final : public NullDispatch<YINewWindowEventSink> {
 public:
  explicit NewWindowSink(bool cancel) : cancel_(cancel) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIEventSink) && iid != __uuidof(YINewWindowEventSink))
      return E_NOINTERFACE;
    *out = static_cast<YINewWindowEventSink*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YINewWindowEventSink); }
  bool STDMETHODCALLTYPE OnQueryNewWindow(IUnknown*, const WCHAR*, const WCHAR* uri, bool, UINT_PTR,
                                          bool* cancel) override {
    asked.push_back(uri ? uri : u"");
    *cancel = cancel_;
    return true;
  }
  std::vector<std::u16string> asked;

 private:
  bool cancel_;
};

TEST_F(LegacyWindowTest, TheFirstVetoStopsTheNewTab) {
  NewWindowSink veto(true), later(false);
  LegacyInterfacePtr<YIEventManager> manager;
  client_->GetModuleInterface(__uuidof(YIEventManager), reinterpret_cast<void**>(manager.ReleaseAndGetAddress()));
  manager->AddSink(&veto);
  manager->AddSink(&later);
  EXPECT_EQ(nullptr, host_->OpenLegacyTab(u"auto", u"http://a.test/", 1, 0, u"", nullptr, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(std::vector<std::u16string>{u"http://a.test/"}, veto.asked);
  EXPECT_TRUE(later.asked.empty());
  EXPECT_TRUE(tabs_.controller.entries.empty());
  manager->FinalizePlugin();
}

}  // namespace

// The main window's caption follows the page the user sees.
class CaptionTest : public LegacyWindowTest {
 protected:
  CaptionTest() {
    host_->SetMainWindowForTesting(main_);
    tabs_.activeGroup = ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(&group_));
    tabs_.targetGroup = tabs_.activeGroup;
  }
  ~CaptionTest() override {
    group_.active.Reset();
    group_.target.Reset();
    tabs_.active.Reset();
    tabs_.activeGroup.Reset();
    tabs_.targetGroup.Reset();
  }
  std::u16string Caption() const {
    WCHAR text[256] = {};
    GetWindowTextW(main_, text, 256);
    return text;
  }
  void Activate(FakeTab* tab) {
    tabs_.active = ComPtr<YzITab>(tab);
    group_.active = tabs_.active;
    group_.target = tabs_.active;
  }

  tw::testing::TestWindow main_{tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW}};
  legacy_testing::FakeTabGroup group_;
};

TEST_F(CaptionTest, ShowsTheProductNameAndTheTitleOfARealPage) {
  const struct {
    const char16_t* title;
    const char16_t* caption;
  } cases[] = {{nullptr, u"Tarnwick"},
               {u"", u"Tarnwick"},
               {u"about:blank", u"Tarnwick"},
               {u"About:Blank", u"Tarnwick - [About:Blank]"},
               {u"News", u"Tarnwick - [News]"}};
  for (const auto& c : cases) {
    SetMainWindowTitle(main_, c.title);
    EXPECT_EQ(c.caption, Caption()) << "case " << (&c - cases);
  }
  SetMainWindowTitleFromWindow(nullptr, main_);
  EXPECT_EQ(u"Tarnwick", Caption());
}

TEST_F(CaptionTest, GroupEventsRefreshFromTheActiveTabOnlyOnceTheyHappened) {
  ComPtr<FakeTab> tab = tabs_.controller.Open();
  tab->properties[u"title"] = VariantPtr::Adopt(NewVariantFromString(u"News"));
  Activate(tab.Get());
  SetMainWindowTitle(main_, nullptr);
  events_.Fire(u"TabGroup.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"before"}});
  EXPECT_EQ(u"Tarnwick", Caption());
  events_.Fire(u"TabGroup.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"after"}});
  EXPECT_EQ(u"Tarnwick - [News]", Caption());
  tab->properties[u"title"] = VariantPtr::Adopt(NewVariantFromString(u"Mail"));
  events_.Fire(u"TabManager.Changed", {{u"event", u"PreSetActiveTab"}, {u"timing", u"before"}});
  EXPECT_EQ(u"Tarnwick - [Mail]", Caption());
  // A tab without a title shows the product alone; a model without an active tab keeps the caption.
  tab->properties.erase(u"title");
  events_.Fire(u"TabGroup.Changed", {{u"event", u"OnWindowTitleChanged"}, {u"timing", u"after"}});
  EXPECT_EQ(u"Tarnwick", Caption());
  SetMainWindowTitle(main_, u"Kept");
  group_.active.Reset();
  EXPECT_EQ(E_FAIL, events_.Fire(u"TabGroup.Changed", {{u"event", u"PreSetActiveTab"}}));
  EXPECT_EQ(u"Tarnwick - [Kept]", Caption());
}

TEST_F(CaptionTest, TitlesComeOnlyFromTheActiveTabsWindowAndBrowser) {
  ComPtr<FakeTab> active = tabs_.controller.Open(), background = tabs_.controller.Open();
  Activate(active.Get());
  ComPtr<YIWindow> activeWindow = WindowOf(active.Get()), backgroundWindow = WindowOf(background.Get());
  ASSERT_TRUE(activeWindow->ChangeBrowser(kTrident));
  plugin_.made.back()->title = u"Old page";
  SetMainWindowTitle(main_, nullptr);

  const auto windowTitleChanged = [&](YIWindow* window) {
    return events_.Fire(u"_eventV2.WindowEvent", {{u"event", u"OnWindowTitleChanged"},
                                                  {u"timing", u"after"},
                                                  {u"window-ip", HexToCString(window).GetString()}});
  };
  EXPECT_EQ(S_OK, windowTitleChanged(backgroundWindow.Get()));
  EXPECT_EQ(u"Tarnwick", Caption());
  EXPECT_EQ(S_OK, windowTitleChanged(activeWindow.Get()));
  EXPECT_EQ(u"Tarnwick - [Old page]", Caption());

  // While the target tab is the active one, only its own browser's title reaches the caption.
  active->SetBrowser(browsers_.pairs[0].browser.Get());
  StringPtr activeId;
  active->Browser()->GetBrowserId(activeId.Put());
  events_.Fire(u"Browser.Changed", {{u"event", u"SetTitle"}, {u"browser-id", u"someone-else"}, {u"title", u"Other"}});
  EXPECT_EQ(u"Tarnwick - [Old page]", Caption());
  events_.Fire(u"Browser.Changed", {{u"event", u"SetTitle"},
                                    {u"browser-id", GetStdStringFromInterface(activeId.Get(), u"")},
                                    {u"title", u"New page"}});
  EXPECT_EQ(u"Tarnwick - [New page]", Caption());
  // A target tab other than the active one lets any browser set it.
  group_.target = ComPtr<YzITab>(background.Get());
  events_.Fire(u"Browser.Changed", {{u"event", u"OnBrowseComplete"}, {u"browser-id", u"someone-else"}, {u"title", u"Other"}});
  EXPECT_EQ(u"Tarnwick - [Other]", Caption());
  events_.Fire(u"Browser.Changed", {{u"event", u"OnBrowseTitle"}, {u"browser-id", u"x"}, {u"title", u"Ignored"}});
  EXPECT_EQ(u"Tarnwick - [Other]", Caption());
}

// An old plug-in with a window of its own, playing any of tool bar, panel and dock; it is
// counted, so the host may hold it past the test's own reference.
class FakeWindowPlugin final : public legacy_testing::ToolBarPluginDefaults<NullDispatch<YIToolBarPlugin>>,
                               public NullDispatch<YIPanelPlugin>,
                               public legacy_testing::DockPluginDefaults<NullDispatch<YIDockPlugin>> {
 public:
  FakeWindowPlugin(std::u16string guid, bool toolBar, bool panel, bool dock, std::vector<std::u16string>* created)
      : guid_(std::move(guid)), toolBar_(toolBar), panel_(panel), dock_(dock), created_(created) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (toolBar_ && (iid == __uuidof(YIToolBarPlugin) || iid == IID_IUnknown || iid == __uuidof(YIPlugin)))
      *out = static_cast<YIToolBarPlugin*>(this);
    else if (panel_ && (iid == __uuidof(YIPanelPlugin) || iid == IID_IUnknown || iid == __uuidof(YIPlugin)))
      *out = static_cast<YIPanelPlugin*>(this);
    else if (dock_ && (iid == __uuidof(YIDockPlugin) || iid == IID_IUnknown || iid == __uuidof(YIPlugin)))
      *out = static_cast<YIDockPlugin*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (!left) delete this;
    return left;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = CopyStringToYyxAlloc(guid_); }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  HWND STDMETHODCALLTYPE CreateWindow(HWND parent) override {
    created_->push_back(guid_);
    window_ = std::make_unique<tw::testing::TestWindow>(
        tw::testing::TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .parent = parent});
    return *window_;
  }
  void STDMETHODCALLTYPE DestroyWindow() override {}
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  HWND STDMETHODCALLTYPE GetWindow() override { return window_ ? window_->hwnd() : nullptr; }
  bool STDMETHODCALLTYPE IsVisible() override { return true; }
  void STDMETHODCALLTYPE SetVisible(bool) override {}
  bool STDMETHODCALLTYPE IsTabStop() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override {}
  void STDMETHODCALLTYPE GetName(WCHAR** name) override { *name = CopyStringToYyxAlloc(u"Name of " + guid_); }
  void STDMETHODCALLTYPE GetIcon(WCHAR** icon) override { *icon = CopyStringToYyxAlloc(u"icon.png"); }
  UINT STDMETHODCALLTYPE GetInitialHeight() override { return 200; }
  UINT STDMETHODCALLTYPE GetInitialPosition() override { return 2; }
  bool STDMETHODCALLTYPE PanelReserved(UINT_PTR, UINT_PTR) override { return false; }

  HWND Window() const { return window_ ? window_->hwnd() : nullptr; }
  HWND Parent() const { return window_ ? GetParent(*window_) : nullptr; }

 private:
  ~FakeWindowPlugin() = default;
  const std::u16string guid_;
  const bool toolBar_, panel_, dock_;
  std::vector<std::u16string>* created_;
  std::unique_ptr<tw::testing::TestWindow> window_;
  ULONG references_ = 1;
};

class PluginWidgetsTest : public LegacyWindowTest {
 protected:
  PluginWidgetsTest() { core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets_)); }
  ~PluginWidgetsTest() override {
    widgets_.windows.clear();
    core_.Remove("WidgetService");
  }
  FakeWindowPlugin* Plugin(const std::u16string& guid, bool toolBar, bool panel, bool dock) {
    return new FakeWindowPlugin(guid, toolBar, panel, dock, &created_);
  }
  std::u16string Property(const std::u16string& key) const {
    auto it = properties_.values.find(key);
    return it == properties_.values.end() ? u"<none>" : it->second;
  }

  core_library::testing::FakeWidgetService widgets_;
  std::vector<std::u16string> created_;
};

TEST_F(PluginWidgetsTest, EveryPluginWindowBecomesAHiddenWidgetUnderItsGuidInGroupOrder) {
  FakeWindowPlugin* dock = Plugin(u"{dock}", false, false, true);
  FakeWindowPlugin* panel = Plugin(u"{panel}", false, true, false);
  FakeWindowPlugin* bar = Plugin(u"{bar}", true, true, false);  // answers the panel interface too
  FakeWindowPlugin* embedded = Plugin(u"{embedded}", true, false, false);
  static legacy_testing::FakeToolBar failing;  // no window and no GUID; outlives the host, which holds it
  host_->AddDockForTesting(dock);
  host_->AddPanelForTesting(panel);
  host_->AddToolBarForTesting(bar, false);
  host_->AddToolBarForTesting(&failing, false);
  host_->AddToolBarForTesting(embedded, true);
  tw::testing::ScriptedBoxes boxes;
  host_->InitializeLegacyPluginsForTesting();

  EXPECT_EQ((std::vector<std::u16string>{u"{embedded}", u"{bar}", u"{panel}", u"{dock}"}), created_);
  ASSERT_EQ(1u, boxes.shown().size());
  EXPECT_EQ(u"RegisterWidget", boxes.shown()[0].caption);
  EXPECT_EQ(u"Failed CreateToolBar/CreatePanel/CreateDock !!GUID: \r\n", boxes.shown()[0].text);
  EXPECT_EQ(4u, widgets_.windows.size());
  for (FakeWindowPlugin* plugin : {dock, panel, bar, embedded}) {
    EXPECT_EQ(hidden_.Window(u"HiddenWindow"), plugin->Parent());
    EXPECT_FALSE(IsWindowVisible(plugin->Window()));
  }
  ComPtr<YzIWindow> barWidget = widgets_.windows[u"{bar}"].As<YzIWindow>();
  ASSERT_TRUE(barWidget);
  HandlePtr handle;
  HANDLE value = nullptr;
  ASSERT_EQ(S_OK, barWidget->GetHandle(handle.Put()));
  handle->GetValue(&value);
  EXPECT_EQ(bar->Window(), static_cast<HWND>(value));

  EXPECT_EQ(u"Name of {panel}", Property(u"panel.{panel}-name"));
  EXPECT_EQ(u"icon.png", Property(u"panel.{panel}-icon"));
  EXPECT_EQ(u"<none>", Property(u"panel.{bar}-name"));
  EXPECT_EQ(u"Name of {dock}", Property(u"dock.{dock}-name"));
  EXPECT_EQ(u"200", Property(u"dock.{dock}-size"));
  EXPECT_EQ(u"2", Property(u"dock.{dock}-position"));

  std::vector<std::u16string> panelEvents;
  for (const auto& event : events_.fired)
    if (event.id.rfind(u"Panel.", 0) == 0) panelEvents.push_back(event.id);
  EXPECT_EQ((std::vector<std::u16string>{u"Panel.DataLoaded", u"Panel.ActivePanelChanged"}), panelEvents);
  EXPECT_EQ((legacy_testing::Texts{{u"id", u"{B17D5384-28A8-4825-B689-EB96E194E4B0}"}, {u"event", u"Panel.ActivePanelChanged"}}),
            events_.Named(u"Panel.ActivePanelChanged")[0].parameters);
  // The tab manager now makes its tabs' windows through the host's new observer.
  EXPECT_TRUE(tabs_.controller.source);
  EXPECT_FALSE(IsSameObject(tabs_.controller.source.Get(), static_cast<YzIBrowserSource*>(observer_.Get())));
  for (FakeWindowPlugin* plugin : {dock, panel, bar, embedded}) plugin->Release();
}
