// The wrapper's way to the objects behind the tab model and the plug-ins: the WebBrowser control
// and the document of a Trident page (the active tab's or a given browser's), the cabinet manager
// and the romaji search, each through fakes of the core's side, and nothing where they are
// missing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FrameworkTestCore.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIMigemoSearch.h"
#include "core_library/YzITabModel.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/NullTabModel.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

// A Trident page's browser: its control under "__iwebbrowser2", as the engine hands it out (a
// variant holding the interface), or nothing for a browser of another engine.
class TridentBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    *value = nullptr;
    if (std::u16string(name) != u"__iwebbrowser2" || !control) return E_INVALIDARG;
    *value = static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(static_cast<IUnknown*>(control))).Detach());
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }
  IWebBrowser2* control = nullptr;
};

class TabOfBrowser final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    *out = browser;
    if (!browser) return E_NOINTERFACE;
    browser->AddRef();
    return S_OK;
  }
  YzIBrowser* browser = nullptr;
};

class ActiveTabOnly final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = &active;
    active.AddRef();
    return S_OK;
  }
  TabOfBrowser active;
};

class ShownCabinet final : public tw::UncountedComObject<core_library::testing::NullCabinetManager> {
 public:
  STDMETHODIMP IsCabinetActive() override { return S_OK; }
};

// Matches a text that holds the search text, as the romaji plug-in does without its dictionary.
class SubstringSearch final : public tw::UncountedComObject<YzIMigemoSearch> {
 public:
  STDMETHODIMP SetSearchText(LPCWSTR text) override {
    search = text;
    return S_OK;
  }
  STDMETHODIMP Match(LPCWSTR text) override { return std::u16string(text).find(search) != std::u16string::npos ? S_OK : S_FALSE; }
  std::u16string search;
};

std::u16string TitleOf(IHTMLDocument2* document) {
  BSTR title = nullptr;
  if (!document || FAILED(document->get_title(&title)) || !title) return u"<none>";
  std::u16string text(title);
  SysFreeString(title);
  return text;
}

class ServiceCoreWrapPluginObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wrap_ = CreateServiceCoreWrap(&core_.core, false);
  }
  void TearDown() override {
    wrap_.Reset();
    if (control_) {
      control_->Stop();
      control_->Release();
    }
    CoUninitialize();
  }
  // The web area's control, showing a page of that title.
  IWebBrowser2* ShowPage(const std::string& title) {
    const std::string path = root_.path() + "/trident-page.html";
    std::ofstream(path, std::ios::binary) << "<html><head><title>" << title << "</title></head><body>x</body></html>";
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                reinterpret_cast<void**>(&control_))))
      return nullptr;
    tw::web::AttachWebBrowser(control_, window_, RECT{0, 0, 300, 200}, nullptr);
    BSTR url = SysAllocString(tw::Utf8ToUtf16("file://" + path).c_str());
    control_->Navigate(url, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(url);
    const bool loaded = tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      return SUCCEEDED(control_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
    });
    return loaded ? control_ : nullptr;
  }

  tw::testing::ScopedPlatformRoot root_;
  tw::testing::TestWindow window_;
  FrameworkTestCore core_;
  ComPtr<IServiceCoreWrap> wrap_;
  IWebBrowser2* control_ = nullptr;
};

TEST_F(ServiceCoreWrapPluginObjectsTest, ATridentPagesControlAndDocumentAreReachedFromItsBrowserAndFromTheActiveTab) {
  TridentBrowser trident, chromium;
  trident.control = ShowPage("Trident page");
  ASSERT_TRUE(trident.control);
  ActiveTabOnly tabs;
  core_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));

  const struct {
    const char* what;
    YzIBrowser* active;
    bool found;
  } cases[] = {{"a Trident page in front", &trident, true}, {"another engine's page in front", &chromium, false},
               {"no page in front", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tabs.active.browser = c.active;
    ComPtr<IWebBrowser2> active, given;
    ComPtr<IHTMLDocument2> activeDocument, givenDocument;
    wrap_->GetActiveWebBrowser2(active.Put());
    wrap_->GetActiveHTMLDocument(activeDocument.Put());
    wrap_->GetWebBrowser2(c.active, given.Put());
    wrap_->GetHTMLDocument(c.active, givenDocument.Put());
    EXPECT_EQ(active.Get(), c.found ? trident.control : nullptr);
    EXPECT_EQ(given.Get(), active.Get());
    EXPECT_EQ(TitleOf(activeDocument.Get()), c.found ? u"Trident page" : u"<none>");
    EXPECT_EQ(TitleOf(givenDocument.Get()), TitleOf(activeDocument.Get()));
  }
  core_.plugins.Remove("TabManager");
  ComPtr<IWebBrowser2> none;
  wrap_->GetActiveWebBrowser2(none.Put());
  EXPECT_FALSE(none) << "without the tab manager";
}

TEST_F(ServiceCoreWrapPluginObjectsTest, TheCabinetManagerAndTheRomajiSearchAreThePlugInsOfTheirNames) {
  ComPtr<YzICabinetManager> cabinet;
  ComPtr<YzIMigemoSearch> romaji;
  wrap_->GetCabinetManager(cabinet.Put());
  wrap_->GetMigemoSearch(romaji.Put());
  EXPECT_FALSE(cabinet) << "nil while the plug-in is missing";
  EXPECT_FALSE(romaji);

  ShownCabinet shown;
  SubstringSearch search;
  core_.plugins.Add("CabinetManager", static_cast<YzICabinetManager*>(&shown));
  core_.plugins.Add("MigemoSearchPlugin", static_cast<YzIMigemoSearch*>(&search));
  wrap_->GetCabinetManager(cabinet.Put());
  wrap_->GetMigemoSearch(romaji.Put());
  ASSERT_TRUE(cabinet && romaji);
  EXPECT_EQ(cabinet->IsCabinetActive(), S_OK);
  ASSERT_EQ(romaji->SetSearchText(u"kes"), S_OK);
  EXPECT_EQ(romaji->Match(u"kestrel"), S_OK);
  EXPECT_EQ(romaji->Match(u"heron"), S_FALSE);
  cabinet.Reset();
  romaji.Reset();

  // A plug-in of that name that lacks the interface gives nil too.
  core_.plugins.Add("CabinetManager", static_cast<YzIMigemoSearch*>(&search));
  wrap_->GetCabinetManager(cabinet.Put());
  EXPECT_FALSE(cabinet);
  core_.plugins.Remove("CabinetManager");
  core_.plugins.Remove("MigemoSearchPlugin");
}

}  // namespace
