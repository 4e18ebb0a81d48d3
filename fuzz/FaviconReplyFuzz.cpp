// A favicon server's reply body: FaviconManagerV3::StoreDownloadedIcon over the bytes a site
// answered with, in a favicon folder of its own for each input. What the store keeps must be an
// image the browser can show, found again by its address; what it refuses leaves no file behind
// and no address that names one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FaviconManagerV3.h"
#include "FuzzSupport.h"
#include "PostedMessages.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "core_library/DibImage.h"

namespace {

using tab_testing::TabModel;

constexpr char16_t kFavicon[] = u"https://icons.example/favicon.ico";

// The files the store makes of its own, whatever the reply: its table and the default icon.
bool IsStoresOwn(const std::filesystem::path& name) {
  return name == "favicon3.json" || name == "default.ico";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static TabModel* model = new TabModel;  // kept for the whole run, as the services of a process are

  fuzz::ScratchFolder folder;
  model->directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(folder.Path());
  ComPtr<history::FaviconManagerV3> store = history::FaviconManagerV3::Make();
  fuzz::Check(store && !store->folder().empty(), "the store made no favicon folder");

  auto body = YziMemory::Create(ULONG(size), data);
  const HRESULT stored = store->StoreDownloadedIcon(kFavicon, body.Get());
  fuzz::Check(stored == S_OK || stored == E_FAIL || (!body && stored == E_INVALIDARG),
              "an unexpected answer to storing a reply");
  StringPtr path;
  const HRESULT found = store->GetFaviconPath(kFavicon, path.Put());
  if (stored == S_OK) {
    fuzz::Check(found == S_OK, "a kept icon is not found by its address");
    DibImage image;
    fuzz::Check(SUCCEEDED(image.LoadFileDirect(tab::TextOf(path.Get()).c_str())), "a kept icon does not decode");
    fuzz::Check(image.width > 0 && image.height > 0, "a kept icon has no size");
  } else {
    fuzz::Check(found != S_OK, "a refused reply is found by its address");
    for (const auto& entry : std::filesystem::directory_iterator(folder.PathOf("favicon")))
      fuzz::Check(IsStoresOwn(entry.path().filename()), "a refused reply left a file behind");
  }
  store.Reset();
  fuzz::RunPosted();
  return 0;
}
