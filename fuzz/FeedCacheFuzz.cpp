// The feed store's cache file, "rss\\rss.json", as any text: whatever it loads must be saved as a
// file that loads back to the same records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FeedStore.h"
#include "FuzzSupport.h"
#include "platform/utf16.h"

namespace {

// Every record as one text, in address order, for comparing two stores.
std::u16string Summary(const site_updates::FeedStore& store) {
  std::u16string out;
  for (const std::u16string& address : store.Addresses()) {
    const auto record = store.RecordOf(address);
    out += address + u'\1' + record->data + u'\1' + site_updates::FormatHttpDate(record->lastCheck) + u'\1' +
           site_updates::FormatHttpDate(record->lastModified) + u'\2';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& scratch = fuzz::Workspace::Instance().Scratch();
  fuzz::WriteFile(scratch + "/rss.json", fuzz::Bytes(data, size));
  site_updates::FeedStore loaded;
  loaded.LoadCache(tw::Utf8ToUtf16(scratch + "/rss.json"));
  const std::u16string saved = tw::Utf8ToUtf16(scratch + "/rss/rss.json");
  fuzz::Check(SUCCEEDED(loaded.SaveCache(saved)), "the loaded records were not saved");
  site_updates::FeedStore again;
  again.LoadCache(saved);
  fuzz::Check(Summary(loaded) == Summary(again), "the saved cache reads back otherwise");
  return 0;
}
