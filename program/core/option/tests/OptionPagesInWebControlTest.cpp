// The written pages shown by the platform's web control in a window, as the option dialog
// shows them: the client page's tiles with their pictures and names, and the search page's
// hits in the hit colour.
#include <gtest/gtest.h>

#include "OptionTestSupport.h"
#include "platform/com.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/web.h"

namespace {

using namespace option_testing;

// Shared by the control's rectangle and the canvas, so that a drawn page fills the canvas exactly.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The tiles' colours of make_pictures.py and the hit marking's of option.css.
constexpr std::uint32_t kGeneralTile = 0x266EC8;
constexpr std::uint32_t kTabTile = 0x2E8B57;
constexpr std::uint32_t kSearchTile = 0xD6841E;
constexpr std::uint32_t kHit = 0xFFD33D;

class OptionPagesInWebControlTest : public ::testing::Test {
 protected:
  // The web control needs a single-threaded apartment, which has to exist before the object is
  // created. The pictures are copied before any page is shown, because the pages load them from
  // the option folder.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::filesystem::copy(OPTION_PICTURES_DIR, world_.optionFolder / "resources/img",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    ASSERT_EQ(tw::web::AttachWebBrowser(browser_, window_, RECT{0, 0, kWidth, kHeight}, nullptr), S_OK);
  }
  // Also runs when SetUp stopped early, hence the null check. The browser has to be released
  // before COM is shut down.
  void TearDown() override {
    if (browser_) browser_->Release();
    CoUninitialize();
  }

  // Shows the page file and draws the control into the canvas.
  void Show(const std::u16string& path, tw::testing::DibCanvas& canvas) {
    std::u16string url = u"file://" + path;
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
    ASSERT_EQ(browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(address);
    // Navigate returns before the page has loaded, and loading depends on this thread's messages,
    // so they are pumped until the document is complete.
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      return SUCCEEDED(browser_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
    }));
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    // Carries out any pending paint first, so the copy taken next shows the finished page.
    UpdateWindow(server);
    ASSERT_TRUE(PrintWindow(server, canvas.dc, PW_CLIENTONLY));
    // A picture is saved only while the test has no failure so far; it is named after the running
    // test.
    if (::testing::Test::HasFailure()) return;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    tw::testing::SaveDcPng(canvas.dc, ::testing::TempDir() + "option-" + name + ".png");
  }

  // Gives an empty string if any step fails, so a caller's search for a name then fails and prints
  // what was found.
  std::string BodyText() {
    IDispatch* dispatch = nullptr;
    std::string text;
    if (browser_->get_Document(&dispatch) != S_OK || !dispatch) return text;
    IHTMLDocument2* document = nullptr;
    // The query adds a reference of its own, which is why the first interface can be released
    // straight away.
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    IHTMLElement* body = nullptr;
    if (document && document->get_body(&body) == S_OK && body) {
      BSTR inner = nullptr;
      if (body->get_innerText(&inner) == S_OK && inner) text = tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(inner));
      SysFreeString(inner);
      body->Release();
    }
    if (document) document->Release();
    return text;
  }

  // The mask drops the top byte, leaving red, green and blue. The match is exact, so blended
  // pixels at smoothed edges are not counted.
  static int Count(tw::testing::DibCanvas& canvas, std::uint32_t colour) {
    int count = 0;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) count += (canvas.At(x, y) & 0xFFFFFF) == colour;
    return count;
  }

  OptionWorld world_;
  OptionValueStore store_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 820, 640}};
  IWebBrowser2* browser_ = nullptr;
};

TEST_F(OptionPagesInWebControlTest, TheClientPageShowsTheCategoryTilesWithTheirPicturesAndNames) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://meta/header-client"), S_OK);
  // A tile of 48 x 48 has 2304 pixels, so the bound of 800 asks for about a third of one in its
  // exact colour, and a missing picture gives none.
  tw::testing::DibCanvas canvas(kWidth, kHeight);
  Show(loader.GetPagePath(), canvas);
  // Most of a 48 x 48 tile is its colour; the glyph and the rounded corners take the rest.
  for (std::uint32_t tile : {kGeneralTile, kTabTile, kSearchTile}) EXPECT_GT(Count(canvas, tile), 800) << std::hex << tile;
  const std::string text = BodyText();
  for (const char* name : {"全般", "タブ", "検索"}) EXPECT_NE(text.find(name), std::string::npos) << text;
}

TEST_F(OptionPagesInWebControlTest, TheSearchPageShowsItsHitsInTheHitColour) {
  OptionLoader loader(&store_);
  // The search term is not ASCII, so it also has to survive being turned into a file name and then
  // into the address the control opens.
  ASSERT_EQ(loader.Navigate(u"option://search/パネル"), S_OK);
  tw::testing::DibCanvas canvas(kWidth, kHeight);
  Show(loader.GetPagePath(), canvas);
  EXPECT_GT(Count(canvas, kHit), 100);
  // The option's name contains the search term, so it must be among the hits; the colour count
  // alone would not show which option was marked.
  EXPECT_NE(BodyText().find("ウィンドウの左端でパネルを自動表示"), std::string::npos);
}

}  // namespace
