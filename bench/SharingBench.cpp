// The account plug-in's sharing paths. The whole-page capture: a page twenty views high
// stitched from its tiles (each printed from the window and drawn into the result, the page
// scrolled between them), against copying the same area once from one bitmap into another,
// the least any stitching must do.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchMain.h"
#include "framework/Graphics.h"
#include "page/PageCapture.h"
#include "page/WrapBrowser.h"
#include "platform/com/object.h"
#include "platform/user.h"

namespace {

// Times a whole-page capture against a single BitBlt of the same 800 by 12000 pixel area. The
// capture is given a small fake browser: a window object hands out a document, the document hands
// out a page element, and that element holds the scroll position that the capture sets and reads
// back. The pixels come from a real window filled with one colour, shared by all iterations. The
// sizes here tie the parts together: the window, the element's client area and the height check
// must agree.
constexpr int kViewWidth = 800, kViewHeight = 600, kViews = 20;

// A page that keeps its own scroll, as the browser views report it.
class BenchPage final : public tw::ComObject<BenchPage, IWrapBrowserElement> {
 public:
  STDMETHODIMP_(int) GetScrollTop() override { return top_; }
  STDMETHODIMP_(int) GetScrollLeft() override { return 0; }
  STDMETHODIMP_(int) GetScrollWidth() override { return kViewWidth; }
  // 600 * 20 = 12000, the height that the finished picture is checked against.
  STDMETHODIMP_(int) GetScrollHeight() override { return kViewHeight * kViews; }
  STDMETHODIMP_(int) GetClientTop() override { return 0; }
  STDMETHODIMP_(int) GetClientLeft() override { return 0; }
  STDMETHODIMP_(int) GetClientWidth() override { return kViewWidth; }
  STDMETHODIMP_(int) GetClientHeight() override { return kViewHeight; }
  STDMETHODIMP_(std::u16string) GetTagName() override { return u"BODY"; }
  STDMETHODIMP_(std::u16string) GetClassName() override { return {}; }
  STDMETHODIMP_(std::u16string) GetId() override { return {}; }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetParentElement() override { return nullptr; }
  STDMETHODIMP_(std::u16string) GetInnerHTML() override { return {}; }
  STDMETHODIMP_(std::u16string) GetOuterHTML() override { return {}; }
  // Clamps as a real page does: the last view starts at 600 * 19 = 11400, so a request for 12000
  // leaves the scroll at 11400 and a negative one leaves it at 0. A caller must read the position
  // back to know where the page really is.
  STDMETHODIMP_(void) SetScrollTop(int value) override {
    top_ = value < 0 ? 0 : value > kViewHeight * (kViews - 1) ? kViewHeight * (kViews - 1) : value;
  }
  STDMETHODIMP_(void) SetScrollLeft(int) override {}
  STDMETHODIMP_(void) SetClassName(const std::u16string&) override {}
  STDMETHODIMP_(void) SetInnerHTML(const std::u16string&) override {}
  STDMETHODIMP_(void) SetOuterHTML(const std::u16string&) override {}
  STDMETHODIMP_(RECT) GetBoundingClientRect() override { return {}; }
  STDMETHODIMP_(void) AppendChild(IWrapBrowserElement*) override {}
  STDMETHODIMP_(void) Refresh() override {}

 private:
  int top_ = 0;
};

class BenchDocument final : public tw::ComObject<BenchDocument, IWrapBrowserDocument> {
 public:
  STDMETHODIMP_(int) GetDocumentMode() override { return 0; }
  // "BackCompat" is the DOM's name for quirks mode, where the body element scrolls the page; this
  // goes with the "BODY" tag that the element reports.
  STDMETHODIMP_(std::u16string) GetCompatMode() override { return u"BackCompat"; }
  // The scrolling element and the viewport element are one object, so a scroll set through either
  // is seen through the other.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetScrollingElement() override { return page_; }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetViewportElement() override { return page_; }
  STDMETHODIMP_(std::u16string) GetURL() override { return {}; }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) GetElementsByTagName(const std::u16string&, unsigned) override { return nullptr; }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) ElementFromPoint(int, int, unsigned) override { return nullptr; }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) ElementsFromPoints(const std::vector<POINT>&, unsigned) override {
    return nullptr;
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) CreateElement(const std::u16string&, unsigned) override { return nullptr; }
  STDMETHODIMP_(void) ClearCache() override {}
  STDMETHODIMP_(bool) IsDirectAccess() override { return true; }
  STDMETHODIMP_(void) ExecuteScript(const std::u16string&) override {}
  // Reports failure and leaves the output string untouched.
  STDMETHODIMP_(bool) EvaluateScript(const std::u16string&, std::u16string&) override { return false; }

 private:
  // Made together with the document, so a new document starts with a page scrolled to 0.
  ComPtr<IWrapBrowserElement> page_{BenchPage::Make()};
};

// One object serves as both the browser and its window. It does not own the HWND, which has to
// outlive it; the static in `PageWindow` sees to that.
class BenchBrowser final : public tw::ComObject<BenchBrowser, IWrapBrowser, IWrapBrowserWindow> {
 public:
  explicit BenchBrowser(HWND window) : window_(window) {}
  // Each call makes a new document with a page of its own, so a scroll made through one document
  // does not show in the next. This also gives each capture a fresh start at the top.
  STDMETHODIMP_(ComPtr<IWrapBrowserDocument>) GetDocument(unsigned) override {
    return ComPtr<IWrapBrowserDocument>(BenchDocument::Make());
  }
  STDMETHODIMP_(bool) IsBusy() override { return false; }
  STDMETHODIMP_(int) GetZoom() override { return 100; }
  STDMETHODIMP_(bool) IsTrident() override { return true; }
  STDMETHODIMP_(bool) IsChromium() override { return false; }
  STDMETHODIMP_(HWND) GetWindowHandle() override { return window_; }
  // The cast picks the `IWrapBrowser` base of this same object.
  STDMETHODIMP_(ComPtr<IWrapBrowser>) GetBrowser() override { return ComPtr<IWrapBrowser>(static_cast<IWrapBrowser*>(this)); }

 private:
  HWND window_;
};

HWND PageWindow() {
  // Made once and kept for the life of the process. If creation fails, the null is kept as well
  // and later calls do not try again; `setUp` below turns it into false.
  static HWND window = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    // `DefWindowProcW` erases the background with the class brush, so the window has real content
    // without any paint code.
    wc.hbrBackground = CreateSolidBrush(RGB(0x33, 0x66, 0x99));
    wc.lpszClassName = u"SharingBenchPage";
    RegisterClassExW(&wc);
    // A popup without border or caption has a client area equal to its full size, which matches
    // the client size that `BenchPage` reports.
    HWND made = CreateWindowExW(0, u"SharingBenchPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, kViewWidth, kViewHeight,
                                nullptr, nullptr, nullptr, nullptr);
    // Sends the pending paint straight to the window procedure, as no message loop runs here.
    UpdateWindow(made);
    return made;
  }();
  return window;
}

void WholePageCaptureOf20Views(benchmark::State& state) {
  auto browser = BenchBrowser::Make(PageWindow());
  // A borrowed pointer, valid as long as `browser` holds the object.
  IWrapBrowserWindow* window = browser.Get();
  for (auto _ : state) {
    std::unique_ptr<TBitmap> picture = CaptureBrowserWindowWith(window, true, [](HWND, IWrapBrowser*, IWrapBrowserDocument*) {});
    // A capture of just the visible view would be 600 high instead of 12000 and must not pass as a
    // good time.
    if (!picture || picture->Height() != kViewHeight * kViews) state.SkipWithError("no whole picture");
    benchmark::DoNotOptimize(picture);
  }
}

void CopyOfTheSameAreaOnce(benchmark::State& state) {
  TBitmap source(kViewWidth, kViewHeight * kViews);
  for (auto _ : state) {
    // The target is allocated inside the loop because the capture also returns a new bitmap each
    // time; the source is made once, outside.
    auto picture = std::make_unique<TBitmap>(kViewWidth, kViewHeight * kViews);
    BitBlt(picture->Canvas(), 0, 0, kViewWidth, kViewHeight * kViews, source.Canvas(), 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(picture);
  }
}

BENCHMARK(WholePageCaptureOf20Views)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyOfTheSameAreaOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp = [] { return PageWindow() != nullptr; },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nthe whole-page capture against one copy of its area (time; below 1 is faster):\n");
          // The names must match those of the registered functions, or the report has no times to
          // compare.
          tw::bench::PrintTimeRatio(times, "WholePageCaptureOf20Views", "WholePageCaptureOf20Views", "CopyOfTheSameAreaOnce");
        },
});

}  // namespace
