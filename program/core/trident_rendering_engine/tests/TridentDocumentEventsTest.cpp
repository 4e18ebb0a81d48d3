// The page's reactions to its control's events, one event at a time through the view's event
// map: what the page's fields become, what the core is told, and what a closing page refuses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TridentDocumentEvents.h"
#include "TridentHostPolicies.h"
#include "browser/NullBrowser.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using core_library::testing::FakeEventService;

class FakePage final : public NullBrowser, public BrowserViewPage {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override { navigated.push_back(address); }

  TridentPageFields& PageFields() override { return fields; }
  void ApplyPendingTabState() override {}
  bool ApplyPendingTravelLog() override { return false; }
  IUnknown* ParentBrowser() override { return parent; }

  IUnknown* parent = nullptr;
  TridentPageFields fields;
  std::vector<std::u16string> navigated;
};

VARIANTARG Long(LONG value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANTARG Bool(VARIANT_BOOL value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}
VARIANTARG BoolRef(VARIANT_BOOL* value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BOOL | VT_BYREF;
  v.pboolVal = value;
  return v;
}
VARIANTARG Ref(VARIANT* value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_VARIANT | VT_BYREF;
  v.pvarVal = value;
  return v;
}
VARIANTARG DispatchRef(IDispatch** value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_DISPATCH | VT_BYREF;
  v.ppdispVal = value;
  return v;
}

// The page's browser "b1" in the browser list, shown in a tab whose lock the test sets.
class LockedTab final : public tw::UncountedComObject<YzIBrowserManager, YzIBrowserList, YzIBrowser,
                                                      core_library::testing::NullTabManager,
                                                      core_library::testing::NullTabController,
                                                      core_library::testing::NullTab> {
 public:
  // YzIBrowserManager
  STDMETHODIMP RegisterEngine(LPCWSTR, YzIBrowserEngine*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterEngine(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngineGuids(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIBrowserEngine**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenBrowser(LPCWSTR, LPCWSTR, IUnknown*, YzIBrowser**) override { return E_NOTIMPL; }
  STDMETHODIMP GetBrowserList(YzIBrowserList** list) override { return *list = this, S_OK; }
  STDMETHODIMP RegisterBrowser(LPCWSTR, YzIBrowser*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterBrowser(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FindBrowser(LPCWSTR, YzIBrowser**) override { return E_NOTIMPL; }
  // YzIBrowserList
  STDMETHODIMP GetLegacyBrowser(YzIBrowser*, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetBrowserOfLegacy(IUnknown* legacy, YzIBrowser** browser) override {
    *browser = legacy == page ? static_cast<YzIBrowser*>(this) : nullptr;
    return *browser ? S_OK : S_FALSE;
  }
  STDMETHODIMP RebindLegacy(IUnknown*, YzIBrowser*) override { return E_NOTIMPL; }
  // YzIBrowser
  STDMETHODIMP GetBrowserId(YzIString** id) override { return *id = YziString::FromStdString(u"b1"), S_OK; }
  STDMETHODIMP GetProperty(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }
  // the tab model
  STDMETHODIMP GetTabController(YzITabController** controller) override { return *controller = this, S_OK; }
  STDMETHODIMP FindTabByBrowserId(LPCWSTR id, YzITab** tab) override {
    *tab = std::u16string(id) == u"b1" ? static_cast<YzITab*>(this) : nullptr;
    return *tab ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetId(YzIString** id) override { return *id = YziString::FromStdString(u"t1"), S_OK; }
  STDMETHODIMP IsNavigationLocked(YzITab*) override { return locked ? S_OK : S_FALSE; }
  STDMETHODIMP CheckNavigationLock(YzITab*, DWORD mode) override {
    return mode == 0x10002 && locked ? S_OK : S_FALSE;
  }
  STDMETHODIMP SetNavigationLock(YzITab*, DWORD mode) override { return lockedAt.push_back(mode), S_OK; }

  IUnknown* page = nullptr;
  bool locked = false;
  std::vector<DWORD> lockedAt;
};

class TridentDocumentEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    view_ = std::make_unique<DirectBrowserView>(DLCTL_DLIMAGES, &options_, 0);
    view_->SetOwner(&page_, &page_);
  }
  void TearDown() override { view_.reset(); }

  // Sends the event with its arguments in declaration order, as the control would.
  HRESULT Send(DISPID id, std::vector<VARIANTARG> args) {
    std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return view_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }

  // BeforeNavigate2 of the page's own navigation to the address; true when it was cancelled.
  bool BeforeNavigate(const char16_t* address) {
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(address);
    VARIANT empty[4];
    for (VARIANT& v : empty) VariantInit(&v);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANTARG browser;
    VariantInit(&browser);
    browser.vt = VT_DISPATCH;
    browser.pdispVal = nullptr;
    Send(DISPID_BEFORENAVIGATE2,
         {browser, Ref(&url), Ref(&empty[0]), Ref(&empty[1]), Ref(&empty[2]), Ref(&empty[3]), BoolRef(&cancel)});
    VariantClear(&url);
    return cancel == VARIANT_TRUE;
  }

  tw::testing::ScopedPlatformRoot root_;
  FakeEventService events_;
  TestServiceCore core_;
  FakePage page_;
  TridentBrowserOptions options_;
  // Made once the core holds its services, which it looks up as it goes.
  std::unique_ptr<DirectBrowserView> view_;
};

TEST_F(TridentDocumentEvents, ProgressBecomesAPercentOfAtMostAHundred) {
  struct Case {
    LONG progress, maximum;
    int percent;
  };
  for (const Case& c : {Case{-1, 0, 100}, Case{5, 0, 100}, Case{0, 0, 100}, Case{0, 10, 0}, Case{3, 10, 30},
                        Case{30, 20, 100}, Case{5, -3, 100}}) {
    EXPECT_EQ(Send(DISPID_PROGRESSCHANGE, {Long(c.progress), Long(c.maximum)}), S_OK);
    EXPECT_EQ(page_.fields.progressPercent, c.percent) << c.progress << "/" << c.maximum;
  }
}

TEST_F(TridentDocumentEvents, CommandStateSetsBackAndForwardOnly) {
  Send(DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEBACK), Bool(VARIANT_TRUE)});
  EXPECT_TRUE(page_.fields.canGoBack);
  EXPECT_FALSE(page_.fields.canGoForward);
  Send(DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEFORWARD), Bool(VARIANT_TRUE)});
  EXPECT_TRUE(page_.fields.canGoForward);
  Send(DISPID_COMMANDSTATECHANGE, {Long(CSC_UPDATECOMMANDS), Bool(VARIANT_FALSE)});
  EXPECT_TRUE(page_.fields.canGoBack);
  EXPECT_TRUE(page_.fields.canGoForward);
  Send(DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEBACK), Bool(VARIANT_FALSE)});
  EXPECT_FALSE(page_.fields.canGoBack);
}

TEST_F(TridentDocumentEvents, DownloadCountNeverGoesBelowNothing) {
  Send(DISPID_DOWNLOADBEGIN, {});
  EXPECT_EQ(page_.fields.loadState, 0);
  Send(DISPID_DOWNLOADCOMPLETE, {});
  EXPECT_EQ(page_.fields.loadState, 2);
  Send(DISPID_DOWNLOADCOMPLETE, {});
  page_.fields.loadState = 7;
  // Had the count gone to -1, this begin would not start a navigation.
  Send(DISPID_DOWNLOADBEGIN, {});
  EXPECT_EQ(page_.fields.loadState, 0);
}

TEST_F(TridentDocumentEvents, ScriptNavigationsKeepTheLastClick) {
  for (const char16_t* address : {u"javascript:void(0)", u"JavaScript:go()", u"JAVASCRIPT:x"}) {
    SetLastPageClickTime(4321);
    EXPECT_FALSE(BeforeNavigate(address));
    EXPECT_EQ(LastPageClickTime(), 4321u) << tw::Utf16ToUtf8(address);
  }
  EXPECT_FALSE(BeforeNavigate(u"http://example.test/"));
  EXPECT_EQ(LastPageClickTime(), 0u);
  EXPECT_EQ(events_.SubEvents(u"Browser.Changed").back(), u"OnBeforeNavigate");
  EXPECT_EQ(events_.Named(u"Browser.Changed").back().Get(u"navigation-uri"), u"http://example.test/");
}

TEST_F(TridentDocumentEvents, SecurityAndPrivacyReachThePage) {
  Send(DISPID_SETSECURELOCKICON, {Long(2)});
  EXPECT_EQ(page_.fields.secureLockIcon, 2);
  auto fired = events_.Named(u"Browser.Changed");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_TRUE(fired[0].posted);
  EXPECT_EQ(fired[0].Get(u"event"), u"OnSecurityStatusChanged");
  EXPECT_EQ(fired[0].Get(u"state"), u"SSL");
  Send(DISPID_SETSECURELOCKICON, {Long(0)});
  EXPECT_EQ(events_.Named(u"Browser.Changed").back().Get(u"state"), u"");
  Send(DISPID_PRIVACYIMPACTEDSTATECHANGE, {Bool(VARIANT_TRUE)});
  EXPECT_TRUE(page_.fields.privacyImpacted);
}

TEST_F(TridentDocumentEvents, DownloadsAndErrorsAreNeverCancelled) {
  VARIANT_BOOL cancel = VARIANT_TRUE;
  Send(DISPID_FILEDOWNLOAD, {Bool(VARIANT_TRUE), BoolRef(&cancel)});
  EXPECT_EQ(cancel, VARIANT_FALSE);

  NavigationErrorTexts::ReplaceForTesting({u"res://error.htm"});
  VARIANT status;
  VariantInit(&status);
  status.vt = VT_I4;
  status.lVal = static_cast<LONG>(0x80040200);
  VARIANT empty[2];
  for (VARIANT& v : empty) VariantInit(&v);
  VARIANTARG browser = Long(0);
  for (int i = 0; i < 2; ++i) {
    cancel = VARIANT_TRUE;
    Send(DISPID_NAVIGATEERROR, {browser, Ref(&empty[0]), Ref(&empty[1]), Ref(&status), BoolRef(&cancel)});
    EXPECT_EQ(cancel, VARIANT_FALSE);
  }
  // The text is taken once: one navigation to it.
  ASSERT_EQ(page_.navigated.size(), 1u);
  EXPECT_EQ(page_.navigated[0], u"res://error.htm");
  NavigationErrorTexts::ReplaceForTesting({});
}

TEST_F(TridentDocumentEvents, ClosingPageRefusesNavigationsAndNewWindows) {
  view_->Close();
  EXPECT_TRUE(view_->IsClosing());
  EXPECT_TRUE(BeforeNavigate(u"http://example.test/"));
  IDispatch* opened = reinterpret_cast<IDispatch*>(&page_);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Send(DISPID_NEWWINDOW2, {DispatchRef(&opened), BoolRef(&cancel)});
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(opened, nullptr);
  EXPECT_TRUE(events_.fired.empty());
  // Its other events change nothing.
  Send(DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEBACK), Bool(VARIANT_TRUE)});
  EXPECT_FALSE(page_.fields.canGoBack);
}

TEST_F(TridentDocumentEvents, NavigationLockedTabKeepsItsPage) {
  LockedTab tab;  // outlives the plug-in service that holds it
  core_library::testing::FakePluginService plugins;
  core_library::testing::FakePropertyService properties;
  page_.parent = static_cast<YIBrowser*>(&page_);
  tab.page = page_.parent;
  plugins.Add("BrowserManager", static_cast<YzIBrowserManager*>(&tab));
  plugins.Add("TabManager", static_cast<YzITabManager*>(&tab));
  core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));

  EXPECT_FALSE(BeforeNavigate(u"http://example.test/a"));
  EXPECT_EQ(events_.Named(u"Browser.Changed").back().Get(u"tab-id"), u"t1");
  EXPECT_EQ(events_.Named(u"Browser.Changed").back().Get(u"browser-id"), u"b1");
  tab.locked = true;
  EXPECT_TRUE(BeforeNavigate(u"http://example.test/b"));
  // With the sub-frame setting on, a frame of the locked page still navigates.
  properties.values[u"client.ClientSetting-NavigateSameSubFrameWhenNavigationLock"] = u"true";
  EXPECT_FALSE(BeforeNavigate(u"http://example.test/frame"));
  // A frame's completion with no address locks the tab where it is.
  VARIANT url;
  VariantInit(&url);
  Send(DISPID_DOCUMENTCOMPLETE, {Long(0), Ref(&url)});
  EXPECT_EQ(tab.lockedAt, std::vector<DWORD>{2});
  EXPECT_EQ(events_.Named(u"_eventV2.BrowserEvent").back().Get(u"browser-id"), u"b1");

  core_.Remove("PluginService");
  core_.Remove("PropertyService");
}

TEST_F(TridentDocumentEvents, EventMapTakesAtMostEightArguments) {
  std::vector<VARIANTARG> nine(9, Long(0));
  EXPECT_EQ(Send(DISPID_PROGRESSCHANGE, nine), E_FAIL);
  EXPECT_EQ(Send(9999, {Long(1)}), S_OK);
  EXPECT_EQ(Send(DISPID_ONQUIT, {}), S_OK);
  void* out = nullptr;
  EXPECT_EQ(view_->QueryInterface(DIID_DWebBrowserEvents2, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(view_.get()));
  EXPECT_EQ(view_->QueryInterface(GUID_NULL, &out), E_NOINTERFACE);
  EXPECT_EQ(view_->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
  EXPECT_TRUE(IsLiveView(view_.get()));
}

}  // namespace
