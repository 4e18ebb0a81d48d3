// Opening a menu whose source is a folder of 5 000 items, as a bookmark folder's menu is: each
// open rebuilds the menu's definitions from the source (one page of rows), makes the widget
// window, lays it out and shows it, and enters the modal loop, which the first step closes.
// The time per open, with the rows a page shows as a counter (ten items, a separator and the
// item that shows the next page: no main window gives a screen height to fill).
#include <benchmark/benchmark.h>

#include <string>

#include "DrawCommandRenderer.h"
#include "GraphicsService.h"
#include "PopupTestSupport.h"
#include "RenderResources.h"
#include "XmlWidgetManager.h"
#include "XmlWidgetPopup.h"
#include "core_library/TextFiles.h"
#include "platform/utf16.h"

namespace {

constexpr int kItems = 5000;

std::u16string FolderSource() {
  std::u16string text = u"<menu>";
  for (int i = 0; i < kItems; ++i)
    text += tw::WideFormat(u"<item name='Bookmark %d' action='Open%d' translated='true'/>", i, i);
  text += u"</menu>";
  return text;
}

// The services, the skin's menu items and the popup plug-in, on this thread as the UI thread.
struct MenuBench {
  MenuBench() {
    SetRendererFactory(&MakeDrawCommandRenderer);
    services.core.Add("GraphicsService", ComPtr<YzIGraphicsService>(graphics.Get()).Detach());
    services.plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(manager.Get()));
    const std::u16string common = tw::Utf8ToUtf16(TARNWICK_BENCH_SKIN_COMMON);
    auto items = services.Parse(ReadUtf8TextFile((common + u"/widgets.xml").c_str()).c_str());
    ok = items && SUCCEEDED(manager->AddDefinitions(u"widget/common/widgets.xml", items.Get())) &&
         SUCCEEDED(manager->LoadStyles(u"widget/common/styles.json",
                                       ReadUtf8TextFile((common + u"/styles.json").c_str()).c_str()));
    auto source = services.Parse(FolderSource().c_str());
    ok = ok && source && SUCCEEDED(popup->SetMenuSource(u"folder-menu", source.Get()));
    // The menu is closed as soon as it enters its modal loop.
    services.Listen(u"XmlWidgetPopup.DoModal", [this](YzIStringDictionary* p) {
      if (popup::Text(p, u"timing") != u"before") return;
      rows = popup::ChildCount(popup::MenuElementOf(popup::FindWindow(u"folder-menu").Get()).Get());
      popup::PostUiTask(u"Bench.Close", [this] { popup->HideMenus(u"", u"", false); });
    });
  }
  ~MenuBench() {
    popup->HideMenus(u"", u"", false);
    popup.Reset();
    manager.Reset();
    SetRendererFactory(nullptr);
  }
  void Open() {
    auto p = popup::NewParameters();
    popup::Set(p.Get(), u"menu-id", u"folder-menu");
    popup::Set(p.Get(), u"screen-x", u"100");
    popup::Set(p.Get(), u"screen-y", u"100");
    popup::FireNow(u"XmlWidget.MenuOpen", p.Get());
  }

  popup_testing::HookedThreads threads;
  popup_testing::MenuServices services;
  ComPtr<GraphicsService> graphics = GraphicsService::Create();
  ComPtr<XmlWidgetManager> manager = XmlWidgetManager::Create();
  ComPtr<popup::XmlWidgetPopup> popup = popup::XmlWidgetPopup::Create();
  bool ok = false;
  int rows = 0;
};

void BM_OpenFolderMenuOf5000Items(benchmark::State& state) {
  MenuBench bench;
  if (!bench.ok) {
    state.SkipWithError("the skin's menu items or the source did not load");
    return;
  }
  bench.Open();  // the first open makes what later ones reuse (fonts, styles)
  for (auto _ : state) bench.Open();
  state.counters["source_items"] = kItems;
  state.counters["rows_shown"] = bench.rows;
}
BENCHMARK(BM_OpenFolderMenuOf5000Items)->Unit(benchmark::kMillisecond);

}  // namespace
