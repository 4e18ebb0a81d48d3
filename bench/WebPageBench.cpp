// A 2 MB page through the web area against litehtml by itself: the control loading it from the
// loopback server, laying it out and painting it into a DIB (fetch, parse with the page's fonts,
// layout, paint); the area's document container doing the same without the fetch; and litehtml
// alone (createFromUTF8, render and draw) over a container that measures by character count and
// draws nothing. Prints how many times litehtml's own work the area's paths take.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/testing/DibCanvas.h"
#include "platform/user.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "web/WebDocumentContainer.h"

namespace {

// Three benchmarks take the same generated page through growing amounts of work, at one shared
// width and height so that layout and painting cover the same area. The first gives litehtml a
// container that does almost nothing, the second gives it the web area's own container and a DIB
// to paint into, and the third drives the whole control by messages until the page is loaded and
// printed. The report divides the second and third times by the first.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;

const std::string& Page() {
  static const std::string page = [] {
    std::string html = "<html><head><title>Long</title><style>p{margin:4px} .n{color:#336}</style></head><body>";
    // Sections are added whole until the text passes 2 MB, each with its own number and link, so
    // the markup stays well formed.
    for (int i = 0; html.size() < 2 * 1024 * 1024; ++i) {
      html += "<h3>Section " + std::to_string(i) + "</h3><p>Some <b>bold</b> words, a <a href=\"/p" +
              std::to_string(i) + "\">link</a> and <span class=\"n\">coloured text</span> that wraps at the "
              "width of the window as a paragraph of a long page does.</p><ul><li>one</li><li>two</li></ul>";
    }
    return html + "</body></html>";
  }();
  return page;
}

// Measures by character count and draws nothing: litehtml's own parse and layout.
class NullContainer final : public litehtml::document_container {
 public:
  // All metrics follow from the size in integer arithmetic: size 16 gives ascent 12, descent 3,
  // height 16 and x-height 8.
  litehtml::uint_ptr create_font(const char*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = size * 4 / 5;
      fm->descent = size / 5;
      fm->height = size;
      fm->x_height = size / 2;
    }
    // The size itself serves as the font handle. text_width reads it back, and delete_font has
    // nothing to free.
    return static_cast<litehtml::uint_ptr>(size);
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const char* text, litehtml::uint_ptr font) override {
    // Every byte is taken as half the font size wide, so "link" at size 16 measures 4 * 16 / 2 =
    // 32 pixels. The page is plain ASCII, so bytes and characters are the same here.
    return static_cast<int>(std::char_traits<char>::length(text) * font / 2);
  }
  void draw_text(litehtml::uint_ptr, const char*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  // Converts at 96 DPI and drops the fraction: 12 points give 16 pixels, 10 points give 13.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const char*, const char*, bool) override {}
  // Images have no size, so they take no room of their own in the layout.
  void get_image_size(const char*, const char*, litehtml::size& sz) override { sz = litehtml::size(); }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const char*) override {}
  void set_base_url(const char*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
  void set_cursor(const char*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  // The text is left as it came, so no imported style sheet is ever supplied.
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override { client = litehtml::position(0, 0, kWidth, kHeight); }
  std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // A null result tells litehtml to create its own element for the tag.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    // Media queries are answered as for a screen of the same size as the client area.
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = kWidth;
    media.height = media.device_height = kHeight;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture = "";
  }
};

void BM_LitehtmlAlone(benchmark::State& state) {
  for (auto _ : state) {
    // Declared before the document so that it is destroyed after it: litehtml gives its fonts back
    // through the container when the document goes.
    NullContainer container;
    auto document = litehtml::document::createFromUTF8(Page().c_str(), &container, &tw::web::PageContext());
    document->render(kWidth);
    litehtml::position clip(0, 0, kWidth, kHeight);
    // The device handle can be 0 because this container's drawing methods ignore it. The clip
    // limits drawing to the first 700 pixels of a much longer page.
    document->draw(0, 0, 0, &clip);
    benchmark::DoNotOptimize(document->height());
  }
}

void BM_WebDocumentContainer(benchmark::State& state) {
  // One bitmap serves all iterations, so creating it is not timed.
  tw::testing::DibCanvas dib(kWidth, kHeight);
  for (auto _ : state) {
    // A new container for each iteration keeps state held in one from carrying over to the next.
    // Layout measures real fonts here, unlike in NullContainer.
    tw::web::WebDocumentContainer container("http://127.0.0.1/long.html", {});
    container.SetViewport(kWidth, kHeight);
    auto document = litehtml::document::createFromUTF8(Page().c_str(), &container, &tw::web::PageContext());
    document->render(kWidth);
    litehtml::position clip(0, 0, kWidth, kHeight);
    // The container is given the device context only for the drawing; it is also passed to draw as
    // litehtml's handle.
    container.SetPaintDc(dib.dc);
    document->draw(reinterpret_cast<litehtml::uint_ptr>(dib.dc), 0, 0, &clip);
    container.SetPaintDc(nullptr);
    benchmark::DoNotOptimize(document->height());
  }
}

void BM_WebBrowserControlLoad(benchmark::State& state) {
  // The control is created and used on this thread, which must first enter a single-threaded
  // apartment and then pump messages for it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  tw::standins::LoopbackHttpServer server;
  server.AddPage("/long.html", Page());
  if (!server.Start()) return state.SkipWithError("no loopback server");
  HWND top = CreateWindowExW(0, u"STATIC", u"bench", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
  IWebBrowser2* browser = nullptr;
  CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
  if (!browser) return state.SkipWithError("no control");
  tw::web::AttachWebBrowser(browser, top, RECT{0, 0, kWidth, kHeight}, nullptr);
  std::u16string url = tw::Utf8ToUtf16(server.Url("/long.html"));
  // Navigate takes a BSTR, so one is allocated for all iterations and freed after the loop.
  BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
  tw::testing::DibCanvas dib(kWidth, kHeight);
  for (auto _ : state) {
    browser->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    READYSTATE ready = READYSTATE_LOADING;
    // The load has begun once Navigate returned: READYSTATE_COMPLETE now is this page's.
    while (browser->get_ReadyState(&ready) == S_OK && ready != READYSTATE_COMPLETE) {
      // With no handles to wait for, this sleeps until a message arrives. The loop below then
      // empties the queue, because messages already seen and left there would not end the next
      // wait.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    HWND view = tw::web::WebBrowserServerWindow(browser);
    // Carries out any pending repaint at once, so painting falls within the iteration that loaded
    // the page.
    UpdateWindow(view);
    // Draws only the client area, without a frame, into the shared bitmap.
    PrintWindow(view, dib.dc, PW_CLIENTONLY);
  }
  SysFreeString(address);
  // The control is released before its parent window is destroyed, and before CoUninitialize,
  // after which no COM object may be used.
  browser->Release();
  DestroyWindow(top);
  CoUninitialize();
}

BENCHMARK(BM_LitehtmlAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebDocumentContainer)->Unit(benchmark::kMillisecond);
// Wall-clock time is used because the thread sleeps while the page is on its way, and its CPU time
// would leave those waits out.
BENCHMARK(BM_WebBrowserControlLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "container/litehtml", "BM_WebDocumentContainer", "BM_LitehtmlAlone");
          tw::bench::PrintTimeRatio(times, "control/litehtml", "BM_WebBrowserControlLoad", "BM_LitehtmlAlone");
        },
});

}  // namespace
