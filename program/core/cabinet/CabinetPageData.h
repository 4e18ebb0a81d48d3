// The JSON texts the cabinet page is given about tabs, sections, sites and archived sites,
// written with the exact keys and separators the page reads. Each value is escaped for the JSON
// text, and the finished text once more when it becomes a single-quoted script argument, so
// that a title or path reaches the page's JSON.parse as it was. Tab and section ids reach the
// page without braces. No state; UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CabinetSiteLists.h"

namespace cabinet {

// Text fit for a JSON string inside a single-quoted script string: quotes, backslashes, every
// control character (U+0000 too), line and paragraph separators and "/" escaped.
std::u16string PageText(const std::u16string& text);
// The id without any "{" or "}".
std::u16string WithoutBraces(const std::u16string& id);

// What the builders look up outside the lists.
struct PageDataSources {
  // The page picture of an address, or the blank picture (large or small).
  std::function<std::u16string(const std::u16string& url, bool large)> thumbnail;
  // The favicon file of a page; empty for none.
  std::function<std::u16string(const std::u16string& url)> favicon;
  // Which site is the new tab's page: "client.ClientSetting-NewTab", whether the site-updates
  // page is enabled, and the home page.
  std::u16string newTab;
  bool siteUpdates = false;
  std::u16string homePage;
};

// One tab: {"id":"..", "thumbnail":"..", "pin":true}. `thumbnail` is the JSON layer's escaped
// text; the tab object itself is not escaped again for the script.
std::u16string TabObjectJson(const std::u16string& id, const std::u16string& escapedThumbnail, bool pinned);
// The tabs of the current group, joined by ", ".
std::u16string BuildGroupTabsJson(const TabModelView& tabs, const PageDataSources& sources);
std::u16string BuildSiteListJson(const std::vector<SiteEntry>& entries, const PageDataSources& sources);
// Looks each entry's host up in the user's site information, adding an empty one where none is.
std::u16string BuildArchiveListJson(const std::vector<ArchiveEntry>& entries, CabinetCollections& store,
                                    const PageDataSources& sources);
std::u16string BuildSectionsJson(const TabModelView& tabs, const PageDataSources& sources);
// "true" or "false" for each group in order, joined by ",".
std::u16string BuildPrivateFlagsList(const TabModelView& tabs);

// The texts of the page's buttons and labels, in the page's order of keys.
std::u16string BuildI18nJson(const std::function<std::u16string(const std::u16string&)>& translate);

}  // namespace cabinet
