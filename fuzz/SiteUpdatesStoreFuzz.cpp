// The site-updates store, "siteupdats.json", as any text: whatever it loads must be saved as a
// text that loads back to the same model, and the page's data reply over that model must be
// JSON whatever the texts hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "SiteUpdatesComposition.h"
#include "SiteUpdatesPageData.h"
#include "SiteUpdatesStore.h"
#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

// Takes the input through a scratch file into a model, then uses that one model twice: for a save
// and reload compared as text, and for the page's composition and data reply. A failed check ends
// the run, so the page steps see only a model that survived the reload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("siteupdats.json"), fuzz::Bytes(data, size));
  site_updates::SiteUpdatesModel loaded;
  // The answer is not looked at: whatever a refused file leaves in the model must still save and
  // read back.
  site_updates::LoadStoreFile(folder.WidePathOf("siteupdats.json"), loaded);
  const std::u16string saved = site_updates::StoreText(loaded);
  site_updates::SiteUpdatesModel again;
  fuzz::Check(site_updates::ReadStoreText(saved, again) == site_updates::StoreFileState::kLoaded,
              "the saved store does not read");
  fuzz::Check(site_updates::StoreText(again) == saved, "the saved store reads back otherwise");

  // Built from the whole model, not from the composed page, so the reply is not held to
  // kMaxPageItems.
  std::vector<site_updates::PageItem> items;
  for (const site_updates::SiteRecord& site : loaded.sites) items.push_back({site.rssUrl, false});
  for (const std::u16string& user : site_updates::GetSocialUsers(loaded, true, true)) items.push_back({user, true});
  // Seeded from the input's length, so a replayed input draws the same numbers.
  site_updates::RandomSource random{std::uint32_t(size)};
  const auto composed = site_updates::ComposePage(loaded, site_updates::GetSocialUsers(loaded, true, true), random);
  fuzz::Check(composed.size() <= site_updates::kMaxPageItems, "the page holds too many items");
  site_updates::PageDataSources sources;
  sources.fileExists = [](const std::u16string& path) { return !path.empty(); };
  sources.iconOf = [](const std::u16string& url) { return url; };
  const std::u16string reply = site_updates::BuildPageData(loaded, items, {u"off", u"off"}, sources);
  WideJsonValue parsed;
  const char16_t* end = ParseWideJson(parsed, reply.data(), reply.data() + reply.size(), nullptr);
  // Text left over after the object would stop the parser short of the reply's end.
  fuzz::Check(end == reply.data() + reply.size() && parsed.IsObject(), "the page's data reply is no JSON object");
  return 0;
}
