// The option pages that grow with the definitions: a category page of 500 items built from
// scratch (preparation, rendering, expansion, writing) and a search over 2 000 options with its
// page. Each against the least the same page asks for: expanding the same templates with a
// dictionary made ready beforehand.
#include <ctemplate/template.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "XmlService.h"
#include "core_library/TextTranslation.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCategoryItems = 500;
constexpr int kSearchOptions = 2000;

std::string Structure() {
  std::string xml = "<option><header><item id=\"header-client\" name=\"Client\"/></header><block id=\"b\" name=\"Block\">";
  xml += "<category id=\"big\" name=\"Big\"><group id=\"g0\" name=\"Group\">";
  for (int i = 0; i < kCategoryItems; ++i) {
    if (i % 25 == 0 && i) xml += "</group><group id=\"g" + std::to_string(i) + "\" name=\"Group\">";
    xml += "<option id=\"Big-" + std::to_string(i) + "\" type=\"" + (i % 3 ? "checkbox" : "enum") +
           "\" name=\"Setting number " + std::to_string(i) + "\">";
    if (i % 3 == 0) xml += "<item subid=\"a\" value=\"a\" name=\"First\"/><item subid=\"b\" value=\"b\" name=\"Second\"/>";
    xml += "</option>";
  }
  xml += "</group></category>";
  for (int c = 0; c < kSearchOptions / 100; ++c) {
    xml += "<category id=\"c" + std::to_string(c) + "\" name=\"Category " + std::to_string(c) + "\">";
    for (int g = 0; g < 10; ++g) {
      xml += "<group id=\"c" + std::to_string(c) + "-" + std::to_string(g) + "\" name=\"Group\">";
      for (int o = 0; o < 10; ++o)
        xml += "<option id=\"o" + std::to_string(c) + "-" + std::to_string(g) + "-" + std::to_string(o) +
               "\" type=\"checkbox\" name=\"Option " + std::to_string(o) + (o == 7 ? " with a font" : "") +
               "\" searchterms=\"term;other\"/>";
      xml += "</group>";
    }
    xml += "</category>";
  }
  return xml + "</block><footer><item id=\"footer-ok\" name=\"OK\"/></footer></option>";
}

struct World {
  fs::path folder = fs::path(tw::PlatformRoot()) / "option-bench";
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  std::unique_ptr<OptionValueStore> store;

  World() {
    const fs::path options = folder / "option";
    fs::create_directories(options);
    fs::copy(OPTION_RESOURCES_DIR, options, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(options))
      if (entry.path().filename().string().rfind("items_", 0) == 0) fs::remove(entry.path());
    std::ofstream(options / "structure.xml") << Structure();
    directories.paths[u"client.option"] = tw::Utf8ToUtf16(options.string() + "/");
    directories.paths[u"user.option"] = tw::Utf8ToUtf16((folder / "pages").string() + "/");
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("XmlService", ComPtr<YzIXmlService>(XmlService::Create().Get()).Detach());
    ForgetKeptServicesForTesting();
    ForgetOptionManifestForTesting();
    store = std::make_unique<OptionValueStore>();
  }
};

std::unique_ptr<World> world;

void CategoryPageOf500Items(benchmark::State& state) {
  for (auto _ : state) {
    OptionLoader loader(world->store.get());
    const HRESULT hr = loader.BuildPage(OptionPageKind::Category, u"big");
    if (FAILED(hr)) state.SkipWithError("the page did not build");
    fs::remove(tw::Utf16ToUtf8(loader.GetPagePath()));
  }
}
BENCHMARK(CategoryPageOf500Items)->Unit(benchmark::kMillisecond);

void SearchOver2000Options(benchmark::State& state) {
  OptionLoader loader(world->store.get());
  loader.LoadDefinitions();
  for (auto _ : state) {
    if (FAILED(loader.BuildPage(OptionPageKind::Search, u"font"))) state.SkipWithError("the search did not build");
  }
}
BENCHMARK(SearchOver2000Options)->Unit(benchmark::kMillisecond);

// The same category page's templates expanded with a dictionary of its 500 items, made once.
void ExpandReadyCategoryDictionaryFloor(benchmark::State& state) {
  ctemplate::TemplateDictionary page("category_root");
  const std::string folder = tw::Utf16ToUtf8(GetOptionDirectory());
  for (int g = 0; g < kCategoryItems / 25; ++g) {
    ctemplate::TemplateDictionary* group = page.AddSectionDictionary("CATEGORY_GROUPS");
    group->SetValue("GROUP_ID", "g" + std::to_string(g));
    for (int i = 0; i < 25; ++i) {
      ctemplate::TemplateDictionary* item = group->AddIncludeDictionary("OPTION_TEMPLATE");
      item->SetFilename(folder + (i % 3 ? "templates/checkbox.tpl" : "templates/radio.tpl"));
      item->SetValue("OPTION_ID", "Big-" + std::to_string(g * 25 + i));
      item->SetValue("OPTION_TEXT", "Setting number");
    }
  }
  for (auto _ : state) {
    std::string out;
    ctemplate::mutable_default_template_cache()->ExpandWithData(folder + "templates/category.tpl",
                                                                ctemplate::DO_NOT_STRIP, &page, nullptr, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(ExpandReadyCategoryDictionaryFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          world = std::make_unique<World>();
          OptionLoader loader(world->store.get());
          return SUCCEEDED(loader.BuildPage(OptionPageKind::Category, u"big"));
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nA category page of %d items, to expanding its templates with a ready dictionary:\n",
                      kCategoryItems);
          tw::bench::PrintTimeRatio(times, "Category page", "CategoryPageOf500Items", "ExpandReadyCategoryDictionaryFloor");
          std::printf("A search over %d options with its page, to the same expansion:\n", kSearchOptions);
          tw::bench::PrintTimeRatio(times, "Search", "SearchOver2000Options", "ExpandReadyCategoryDictionaryFloor");
        },
    .tearDown =
        [] {
          std::error_code ignored;
          if (world) fs::remove_all(world->folder, ignored);
          world.reset();
        },
});

}  // namespace
