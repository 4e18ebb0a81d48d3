// Opening the menu bar's お気に入り over a store of 10 000 bookmarks in the top folder: after a
// change of the store each open builds the menu's source again from the store, then the popup
// makes, lays out and shows one page of rows and enters its modal loop, which the first step
// closes; a repeat open with no change between reuses the source (the floor). Both in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BarMenus.h"
#include "BenchMain.h"
#include "BookmarkManagerV3.h"
#include "DrawCommandRenderer.h"
#include "GraphicsService.h"
#include "MenuBarWidget.h"
#include "PopupTestSupport.h"
#include "RenderResources.h"
#include "TitleMenuBuilders.h"
#include "XmlWidgetManager.h"
#include "XmlWidgetPopup.h"
#include "core_library/TextFiles.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBookmarks = 10000;
constexpr char16_t kFavorites[] = u"MenuBarWidget.Favorite.Popup-menu";
constexpr char16_t kTopFolder[] = u"{FFFFFFFF-0000-0000-1000-000000000001}";
std::map<std::string, double> g_millis;

// The services, the skin's menu items, the real bookmark store and popup plug-in and the menu
// bar, on this thread as the UI thread.
struct FavouritesBench {
  FavouritesBench() {
    SetRendererFactory(&MakeDrawCommandRenderer);
    services.core.Add("GraphicsService", ComPtr<YzIGraphicsService>(graphics.Get()).Detach());
    services.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&images));
    services.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    services.plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(manager.Get()));
    services.plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popup.Get()));
    const std::u16string common = tw::Utf8ToUtf16(TARNWICK_BENCH_SKIN_COMMON);
    auto items = services.Parse(ReadUtf8TextFile((common + u"/widgets.xml").c_str()).c_str());
    ok = items && SUCCEEDED(manager->AddDefinitions(u"widget/common/widgets.xml", items.Get())) &&
         SUCCEEDED(manager->LoadStyles(u"widget/common/styles.json",
                                       ReadUtf8TextFile((common + u"/styles.json").c_str()).c_str()));
    // The store reads and writes its files in a folder of its own, which starts empty.
    const fs::path client = fs::temp_directory_path() / ("tarnwick-favourites-bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(client);
    folder = client;
    for (const char* name : {"favorite3.json", "favorite.json", "default_favorite3.json", "favorite3_base.json",
                             "favorite_extra.json"})
      directories.SetPath((u"file." + tw::Utf8ToUtf16(name)).c_str(), tw::Utf8ToUtf16((client / name).string()).c_str());
    directories.SetPath(u"user.setting.client", tw::Utf8ToUtf16(client.string() + "/").c_str());
    services.properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"folder");
    services.properties->SetValue(u"client.FolderBookmark-SortType", u"none");
    store = bookmark::BookmarkManagerV3::Make();
    services.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(store.Get()));
    Fire(u"Client.Initialize");
    for (int i = 0; i < kBookmarks && ok; ++i) {
      ComPtr<YzIString> made;
      ok = SUCCEEDED(store->CreateItem(kTopFolder, 1, made.Put())) && made;
      if (!ok) break;
      const std::u16string id = GetStdStringFromInterface(made.Get(), u"");
      store->SetProperty(id.c_str(), u"name", tw::WideFormat(u"日本語のページ題名 %d", i).c_str());
      store->SetProperty(id.c_str(), u"uri", tw::WideFormat(u"https://host%d.example/path?q=%d", i % 97, i).c_str());
    }
    client::SetBookmarkFolderItemsBuilder([](YzIXmlElement* element) { bookmark_bar::BuildBookmarkMenu(element); });
    bar = toolbar::MenuBarWidget::Create();
    // The menu is closed as soon as it enters its modal loop.
    services.Listen(u"XmlWidgetPopup.DoModal", [this](YzIStringDictionary* p) {
      if (popup::Text(p, u"timing") != u"before") return;
      rows = popup::ChildCount(popup::MenuElementOf(popup::FindWindow(kFavorites).Get()).Get());
      popup::PostUiTask(u"Bench.Close", [this] { popup->HideMenus(u"", u"", false); });
    });
  }
  ~FavouritesBench() {
    popup->HideMenus(u"", u"", false);
    bar.Reset();
    client::ClearTitleMenuBuilders();
    services.plugins.Add("BookmarkManagerV3", nullptr);
    store.Reset();
    popup.Reset();
    manager.Reset();
    SetRendererFactory(nullptr);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  void Fire(const char16_t* name) { popup::FireNow(name, popup::NewParameters().Get()); }
  void Open() {
    auto p = popup::NewParameters();
    popup::Set(p.Get(), u"menu-id", kFavorites);
    popup::Set(p.Get(), u"screen-x", u"100");
    popup::Set(p.Get(), u"screen-y", u"100");
    popup::FireNow(u"XmlWidget.MenuOpen", p.Get());
  }

  popup_testing::HookedThreads threads;
  // The service core holds these two until it goes, so they are made before it and go after.
  core_library::testing::FakeSkinResources images;
  core_library::testing::FakeDirectoryService directories;
  popup_testing::MenuServices services;
  ComPtr<GraphicsService> graphics = GraphicsService::Create();
  ComPtr<XmlWidgetManager> manager = XmlWidgetManager::Create();
  ComPtr<popup::XmlWidgetPopup> popup = popup::XmlWidgetPopup::Create();
  ComPtr<bookmark::BookmarkManagerV3> store;
  ComPtr<toolbar::MenuBarWidget> bar;
  fs::path folder;
  bool ok = false;
  int rows = 0;
};

void OpenFavourites(benchmark::State& state, bool changed, const char* label) {
  FavouritesBench bench;
  if (!bench.ok) {
    state.SkipWithError("the skin's menu items or the store did not load");
    return;
  }
  bench.Open();  // the first open makes what later ones reuse (fonts, styles)
  double total = 0;
  int opens = 0;
  for (auto _ : state) {
    // A change of the store marks the menu's source stale, as the store's own event does.
    if (changed) bench.Fire(u"BookmarkManagerV3.Update");
    const auto start = std::chrono::steady_clock::now();
    bench.Open();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++opens;
  }
  g_millis[label] = opens ? total / opens : 0;
  state.counters["bookmarks"] = kBookmarks;
  state.counters["rows_shown"] = bench.rows;
}

void BM_OpenFavouritesAfterABookmarkChange(benchmark::State& state) { OpenFavourites(state, true, "changed"); }
BENCHMARK(BM_OpenFavouritesAfterABookmarkChange)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenFavouritesAgain(benchmark::State& state) { OpenFavourites(state, false, "again"); }
BENCHMARK(BM_OpenFavouritesAgain)->UseRealTime()->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter&) {
          if (!g_millis.count("changed") || !g_millis.count("again")) return;
          std::printf("お気に入り over %d bookmarks: %.2f ms per open after a change, %.2f ms for a repeat open\n",
                      kBookmarks, g_millis["changed"], g_millis["again"]);
        },
});

}  // namespace
