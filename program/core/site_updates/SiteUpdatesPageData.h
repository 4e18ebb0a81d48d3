// The site-updates page's data reply: one JSON object with the tiles of the current
// composition (each feed site's or social user's first article whose picture is still on disk),
// the state of each social service's sign-in, the guidance flag and the page's texts in the
// user's language. Texts are escaped so that nothing a feed or a translation holds ends a string.
// The caller's thread; the file and icon look-ups are the caller's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SiteUpdatesComposition.h"
#include "SiteUpdatesStore.h"

namespace site_updates {

struct PageDataSources {
  std::function<bool(const std::u16string& path)> fileExists;
  std::function<std::u16string(const std::u16string& url)> iconOf;  // the favicon's file, or empty
  std::function<std::u16string(const char16_t* text, int line)> translate;
};

// The tile of a feed site: its first unread analysed article whose picture exists. Articles whose
// picture has gone are marked read on the way. Empty when the site is gone or black-listed or has
// no such article.
std::u16string BuildFeedEntryObject(SiteUpdatesModel& model, const std::u16string& rssUrl,
                                    const PageDataSources& sources);
// The tile of a social user: the first such post, Twitter's before Facebook's.
std::u16string BuildSocialEntryObject(const SiteUpdatesModel& model, const std::u16string& userId,
                                      const PageDataSources& sources);
// The tiles of the items joined by commas (the first flag is cleared by the first tile).
void AppendPageEntries(SiteUpdatesModel& model, const std::vector<PageItem>& items, std::u16string& buffer,
                       bool& first, const PageDataSources& sources);
// "on", "skip" or "off".
std::u16string SocialState(const SocialRecord& record, bool authorized);
// The page offers the sign-in of each service whose state is "off".
struct SocialStates {
  std::u16string twitter;
  std::u16string facebook;
};
// {"entries":[...],"twitter":"...","facebook":"...","guidance":"true","i18n":{...}} without
// white space.
std::u16string BuildPageData(SiteUpdatesModel& model, const std::vector<PageItem>& items, const SocialStates& states,
                             const PageDataSources& sources);

}  // namespace site_updates
