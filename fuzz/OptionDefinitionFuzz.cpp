// The option definitions as any text: the input is the manifest, the structure file, two item
// files and the fuzzy table, separated by lines "--" (an empty manifest piece stands for the
// shipped manifest). Whatever they hold, loading, preparing, building the pages and searching
// must end, and a page that builds is written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "XmlService.h"
#include "core_library/TextTranslation.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/kernel/path.h"

namespace {

// Splits at each "\n--\n" and returns exactly five pieces: "a\n--\nb" gives "a", "b" and three
// empty ones. The newline before the dashes belongs to the separator, so an empty first piece
// needs an input that begins with "\n--\n", and an empty middle piece needs two full separators in
// a row.
std::vector<std::string> Pieces(std::string_view input) {
  std::vector<std::string> pieces(1);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t line = input.find("\n--\n", at);
    if (line == std::string_view::npos) {
      pieces.back() += input.substr(at);
      break;
    }
    pieces.back() += input.substr(at, line - at);
    pieces.emplace_back();
    at = line + 4;
  }
  // Pads missing pieces with empty ones and drops those past the fifth, so the caller may index 0
  // to 4 without a test.
  pieces.resize(5);
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchFolder folder;
  const std::vector<std::string> pieces = Pieces(fuzz::Bytes(data, size));
  const std::filesystem::path options = folder.PathOf("option");
  std::filesystem::create_directories(options);
  std::filesystem::copy(OPTION_RESOURCES_DIR "/templates", options / "templates",
                        std::filesystem::copy_options::recursive);
  for (const char* file : {"header.html", "footer.html"})
    std::filesystem::copy(std::string(OPTION_RESOURCES_DIR "/") + file, options / file);
  if (pieces[0].empty()) {
    std::filesystem::copy(OPTION_RESOURCES_DIR "/Option.json", options / "Option.json");
  } else {
    fuzz::WriteFile((options / "Option.json").string(), pieces[0]);
  }
  fuzz::WriteFile((options / "structure.xml").string(), pieces[1]);
  fuzz::WriteFile((options / "items_1.xml").string(), pieces[2]);
  fuzz::WriteFile((options / "items_2.xml").string(), pieces[3]);
  fuzz::WriteFile((options / "fuzzy.json").string(), pieces[4]);

  // The fakes live outside the block below because the core is given plain pointers to them; they
  // must outlive it and the loader.
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  directories.paths[u"client.option"] = tw::Utf8ToUtf16(options.string() + "/");
  directories.paths[u"user.option"] = folder.WidePathOf("pages/");
  {
    TestServiceCore core;
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    // Detach gives up the reference without releasing it, so the service outlives this temporary.
    core.Add("XmlService", ComPtr<YzIXmlService>(XmlService::Create().Get()).Detach());
    // One process runs many inputs, so services and a manifest kept from an earlier one would
    // otherwise answer for this one.
    ForgetKeptServicesForTesting();
    ForgetOptionManifestForTesting();
    OptionValueStore store;
    OptionLoader loader(&store);
    // The order matters: 1033 comes last and stays set for the pages built below.
    for (unsigned short language : {1041, 1033}) {
      loader.SetLanguageId(language);
      std::vector<std::u16string> ids, words;
      loader.SearchGroups(u"a #b", ids, words);
    }
    const char16_t* addresses[] = {u"option://meta/header-client", u"option://category/general",
                                   u"option://search/*",          u"option://search/#header-caption",
                                   u"option://pluginmanager/",    u"option://meta/header-goback"};
    for (const char16_t* address : addresses) {
      // A refused address is a valid outcome; the page path is tested only after a success.
      if (SUCCEEDED(loader.Navigate(address)))
        fuzz::Check(PathFileExistsW(loader.GetPagePath().c_str()), "a page that built was not written");
    }
  }
  // Runs once the loader, store and core are gone, but before the fakes are, so nothing kept
  // points to them afterwards.
  ForgetKeptServicesForTesting();
  ForgetOptionManifestForTesting();
  return 0;
}
