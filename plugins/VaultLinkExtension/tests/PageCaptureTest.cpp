// The page capture over the web area's real pages: the visible part, and the whole page stitched
// from tiles row by row (the last tile where the page stopped scrolling), cut to the page and
// with the scroll position given back; a page claiming an enormous size is refused.
#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "framework/ScriptManager.h"
#include "page/PageCapture.h"
#include "page/WrapBrowserTrident.h"
#include "page/WrapBrowserWebkit.h"
#include "platform/atl/comvalue.h"
#include "platform/com.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

class FixedWindow final : public tw::ComObject<FixedWindow, IWrapBrowserWindow> {
 public:
  FixedWindow(HWND window, ComPtr<IWrapBrowser> browser) : window_(window), browser_(std::move(browser)) {}
  STDMETHODIMP_(HWND) GetWindowHandle() override { return window_; }
  STDMETHODIMP_(ComPtr<IWrapBrowser>) GetBrowser() override { return browser_; }

 private:
  HWND window_;
  ComPtr<IWrapBrowser> browser_;
};

// The page painted anew after each scroll, without the render wait's least time.
void PaintNow(HWND window, IWrapBrowser*, IWrapBrowserDocument*) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

std::string Bands(int bandHeight) {
  std::string page = "<html><body style=\"margin:0\">";
  for (const char* colour : {"#ff0000", "#00ff00", "#0000ff"})
    page += std::string("<div style=\"height:") + std::to_string(bandHeight) + "px;background-color:" + colour + "\"></div>";
  return page + "</body></html>";
}

class PageCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.AddPage("/tall.html", Bands(250));  // 750 high: two and a half views of 300
    server_.AddPage("/short.html", Bands(50));
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&webBrowser_)),
              S_OK);
    ASSERT_EQ(tw::web::AttachWebBrowser(webBrowser_, window_, RECT{0, 0, 400, 300}, nullptr), S_OK);
  }
  void TearDown() override {
    if (webBrowser_) webBrowser_->Release();
    CoUninitialize();
  }
  ComPtr<IWrapBrowserWindow> Show(const std::string& path) {
    const std::u16string url = tw::Utf8ToUtf16(server_.Url(path));
    ATL::CComBSTR address(url.c_str());
    EXPECT_EQ(webBrowser_->Navigate(address.m_str, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      ATL::CComBSTR shown;
      webBrowser_->get_ReadyState(&state);
      webBrowser_->get_LocationURL(&shown.m_str);
      return state == READYSTATE_COMPLETE && shown.m_str && std::u16string(shown.m_str) == url;
    }));
    browser_ = CreateTridentBrowserWith(webBrowser_, {});
    return ComPtr<IWrapBrowserWindow>(FixedWindow::Make(tw::web::WebBrowserServerWindow(webBrowser_), browser_));
  }
  IWrapBrowserElement* Body() {
    body_ = browser_->GetDocument(0)->GetScrollingElement();
    return body_.Get();
  }
  static DWORD At(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y)[x] & 0xFFFFFF; }

  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  IWebBrowser2* webBrowser_ = nullptr;
  ComPtr<IWrapBrowser> browser_;
  ComPtr<IWrapBrowserElement> body_;
};

TEST_F(PageCapture, AWholePageTwoAndAHalfViewsHighIsStitchedFromThreeRowsAtThePagesHeight) {
  ComPtr<IWrapBrowserWindow> window = Show("/tall.html");
  Body()->SetScrollTop(120);
  int rows = 0;
  std::unique_ptr<TBitmap> picture = CaptureBrowserWindowWith(window.Get(), true, [&](HWND w, IWrapBrowser* b, IWrapBrowserDocument* d) {
    PaintNow(w, b, d);
    ++rows;
  });
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 400);
  EXPECT_EQ(picture->Height(), 750);
  // Each band in its place: the last tile, drawn where the page stopped (450), overlaps the
  // second and puts the blue band at the bottom.
  for (auto [y, colour] : {std::pair{10, kRed}, {240, kRed}, {260, kGreen}, {490, kGreen}, {510, kBlue}, {740, kBlue}})
    EXPECT_EQ(At(*picture, 200, y), colour) << y;
  // Waits: before the scroll to the top, after it, before the tiles, then one after each of the
  // three tiles and each of the two moves down, and after the position is given back.
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(Body()->GetScrollTop(), 120);
}

TEST_F(PageCapture, APageThatDoesNotScrollAndTheVisiblePartGiveOneViewsPicture) {
  ComPtr<IWrapBrowserWindow> window = Show("/short.html");
  std::unique_ptr<TBitmap> whole = CaptureBrowserWindowWith(window.Get(), true, PaintNow);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Width(), 400);
  EXPECT_EQ(whole->Height(), 300);
  EXPECT_EQ(At(*whole, 10, 120), kBlue);

  window = Show("/tall.html");
  std::unique_ptr<TBitmap> visible = CaptureBrowserWindowWith(window.Get(), false, PaintNow);
  ASSERT_TRUE(visible);
  EXPECT_EQ(visible->Width(), 400);
  EXPECT_EQ(visible->Height(), 300);
  EXPECT_EQ(At(*visible, 200, 290), kGreen);
}

// A Chromium page whose body claims a height of 10^9 pixels.
class ClaimingPage final : public tw::ComObject<ClaimingPage, IWebkitScriptManager> {
 public:
  std::vector<std::string> posted;
  STDMETHODIMP_(bool) ExecuteScriptNoMessages(const std::u16string& code, std::u16string& result) override {
    return ExecuteScript(code, result);
  }
  STDMETHODIMP_(bool) ExecuteScript(const std::u16string& code, std::u16string& result) override {
    const std::string body = "{\"guid\":\"b\",\"scrollWidth\":\"800\",\"scrollHeight\":\"1000000000\","
                             "\"scrollTop\":\"40\",\"clientWidth\":\"800\",\"clientHeight\":\"600\"}";
    if (code.find(u"document.documentElement") != std::u16string::npos)
      result = tw::Utf8ToUtf16("{\"compatMode\":\"BackCompat\",\"body\":" + body + ",\"documentElement\":{\"guid\":\"r\"}}");
    else if (code.find(u"window[\"b\"]") != std::u16string::npos)  // the body read again after the scroll
      result = tw::Utf8ToUtf16(body);
    return !result.empty();
  }
  STDMETHODIMP_(void) PostScript(const std::u16string& code) override { posted.push_back(tw::Utf16ToUtf8(code)); }
  STDMETHODIMP_(std::u16string) ExecuteScriptText(const std::u16string&) override { return {}; }
  STDMETHODIMP_(double) ExecuteScriptFloat(const std::u16string&) override { return 0; }
};

TEST(PageCaptureBound, APageClaimingAHeightOfABillionPixelsIsRefusedAndKeepsItsPlace) {
  tw::testing::TestWindow window{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 820, 640}};
  auto page = ClaimingPage::Make();
  IWebkitScriptManager* scripts = page.Get();
  ComPtr<IWrapBrowser> browser =
      CreateWebkitBrowserWith(TWebkitBrowserSource{[scripts] { return ComPtr<IWebkitScriptManager>(scripts); }, [] { return 100; }});
  auto view = FixedWindow::Make(window.hwnd(), browser);
  int waits = 0;
  EXPECT_FALSE(CaptureBrowserWindowWith(view.Get(), true, [&](HWND, IWrapBrowser*, IWrapBrowserDocument*) { ++waits; }));
  // Scrolled to the top for the measure, then given back its place; no tile was taken.
  std::string sent;
  for (const std::string& script : page->posted) sent += script + "\n";
  const std::size_t top = sent.find(".scrollTop = 0;"), back = sent.find(".scrollTop = 40;");
  EXPECT_TRUE(top != std::string::npos && back != std::string::npos && top < back) << sent;
  EXPECT_EQ(waits, 3);
}

TEST(PageCaptureBound, APngOfTheCaptureDecodesToTheSamePixels) {
  TBitmap bitmap(3, 2);
  bitmap.ScanLine(0)[0] = 0x00112233;
  bitmap.ScanLine(1)[2] = 0x00AABBCC;
  std::unique_ptr<TCapturedPng> png = BitmapToPng(bitmap);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->Width, 3);
  EXPECT_EQ(png->Height, 2);
  tw::testing::ScopedPlatformRoot root;
  const std::u16string file = tw::Utf8ToUtf16(root.path() + "/capture.png");
  ASSERT_TRUE(png->SaveToFile(file));
  TPngImage read;
  read.LoadFromFile(file);
  ASSERT_EQ(read.Width(), 3);
  ASSERT_EQ(read.Height(), 2);
  EXPECT_EQ(read.Bitmap()->ScanLine(0)[0], 0xFF112233u);  // opaque
  EXPECT_EQ(read.Bitmap()->ScanLine(1)[2], 0xFFAABBCCu);
  EXPECT_EQ(read.Bitmap()->ScanLine(1)[0], 0xFF000000u);
  EXPECT_FALSE(BitmapToPng(TBitmap()));
}

}  // namespace
