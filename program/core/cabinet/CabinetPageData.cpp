/*
 * Builds the JSON texts the cabinet page displays from plain views of tabs, sites and archives.
 * Thumbnails, favicons and home page settings come in through PageDataSources, so nothing here
 * asks a service directly. Texts from outside pass through PageText before they enter a JSON
 * string, and tab and section ids lose their braces first. The results are complete JSON values,
 * except for the private flags, which the caller puts between brackets. A caller that places a
 * result in a script literal must escape it once more.
 */
#include "CabinetPageData.h"

#include <algorithm>
#include <cstdlib>

#include "core_library/StringEncoding.h"
#include "core_library/UrlHelpers.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

// Expects a value that is already escaped and adds only the quotes, so a raw text containing a
// quote would end the member early.
std::u16string Quoted(const std::u16string& key, const std::u16string& escaped) {
  return u"\"" + key + u"\":\"" + escaped + u"\"";
}

std::u16string Number(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// A base-10 number of a section's property; the fallback for text that is no number.
int NumberOr(const std::u16string& text, int fallback) {
  if (text.empty()) return fallback;
  const std::string narrow = tw::Utf16ToUtf8(text);
  char* end = nullptr;
  const long value = std::strtol(narrow.c_str(), &end, 10);
  // When no digits were read, end still points at the start and the fallback applies. Trailing
  // text is ignored: "12px" gives 12, while "px" gives the fallback.
  return end == narrow.c_str() ? fallback : int(value);
}

// Decides which entry stands for what a new tab opens. Blank tabs match only "about:blank". With
// site updates enabled, a setting other than the home page matches only "SiteUpdates", and only if
// the setting names it. Otherwise the home page's host is compared, so "newtab_siteupdates" with
// updates disabled falls back to the home page.
bool IsHomePageEntry(const std::u16string& host, const PageDataSources& sources) {
  if (sources.newTab == u"newtab_blank") return host == u"about:blank";
  if (sources.newTab != u"newtab_homepage" && sources.siteUpdates)
    return sources.newTab == u"newtab_siteupdates" && host == u"SiteUpdates";
  const std::u16string home = SiteHostOf(sources.homePage);
  // The test for an empty host keeps an unset home page from matching an entry that has no host.
  return !home.empty() && home == host;
}

std::u16string FaviconOf(const PageDataSources& sources, const std::u16string& url) {
  return sources.favicon ? sources.favicon(url) : std::u16string();
}

std::u16string ThumbnailOf(const PageDataSources& sources, const std::u16string& url, bool large) {
  return sources.thumbnail ? sources.thumbnail(url, large) : std::u16string();
}

}  // namespace

std::u16string PageText(const std::u16string& text) {
  std::u16string escaped = EscapeScriptString(text);
  for (std::size_t at = escaped.find(u'\0'); at != std::u16string::npos; at = escaped.find(u'\0', at))
    escaped.replace(at, 1, u"\\u0000");
  return escaped;
}

// "{12-AB}" becomes "12-AB". Tab objects, site lists and sections all use this form, so the page
// can match a tab's id across them.
std::u16string WithoutBraces(const std::u16string& id) {
  std::u16string text = id;
  std::erase_if(text, [](char16_t c) { return c == u'{' || c == u'}'; });
  return text;
}

// The thumbnail must arrive escaped because the depth depends on the caller: once for a list that
// is escaped again as a whole, twice for an object put straight into a script call.
std::u16string TabObjectJson(const std::u16string& id, const std::u16string& escapedThumbnail, bool pinned) {
  return u"{\"id\":\"" + PageText(WithoutBraces(id)) + u"\", \"thumbnail\":\"" + escapedThumbnail + u"\", \"pin\":" +
         (pinned ? u"true" : u"false") + u"}";
}

std::u16string BuildGroupTabsJson(const TabModelView& tabs, const PageDataSources& sources) {
  std::u16string json = u"[";
  if (const GroupView* group = tabs.Current())
    for (const TabView& tab : group->tabs) {
      // A length above 1 means something follows the opening bracket, so the first tab gets no
      // comma. Without a current group the result is "[]".
      if (json.size() > 1) json += u", ";
      json += TabObjectJson(tab.id, PageText(ThumbnailOf(sources, tab.url, true)), tab.pinned);
    }
  return json + u"]";
}

std::u16string BuildSiteListJson(const std::vector<SiteEntry>& entries, const PageDataSources& sources) {
  std::u16string json = u"[";
  for (const SiteEntry& entry : entries) {
    if (json.size() > 1) json += u",";
    // The first tab's address supplies the favicon; a site without tabs asks with an empty
    // address.
    const std::u16string first = entry.tabs.empty() ? std::u16string() : entry.tabs.front().url;
    json += u"{" + Quoted(u"id", PageText(entry.host.empty() ? u"unknown" : entry.host)) + u"," +
            Quoted(u"name", PageText(entry.name)) + u"," + Quoted(u"favicon", PageText(FaviconOf(sources, first))) + u",";
    // The member is written only for a matching entry, as the text "true" and not as a boolean.
    if (IsHomePageEntry(entry.host, sources)) json += u"\"homepage\":\"true\",";
    json += u"\"tab_ids\":[";
    for (std::size_t i = 0; i < entry.tabs.size(); ++i)
      json += (i ? u",\"" : u"\"") + PageText(WithoutBraces(entry.tabs[i].tabId)) + u"\"";
    json += u"]}";
  }
  return json + u"]";
}

std::u16string BuildArchiveListJson(const std::vector<ArchiveEntry>& entries, CabinetCollections& store,
                                    const PageDataSources& sources) {
  std::u16string json = u"[";
  for (const ArchiveEntry& entry : entries) {
    // Skipping empty entries also keeps the front() below valid.
    if (entry.items.empty()) continue;
    if (json.size() > 1) json += u",";
    // Indexing can add a record for a host that has none, so the store is taken by non-const
    // reference.
    const HostInfo& info = store.hostInfo[entry.host];
    const ArchiveItem* page = &entry.items.front();
    if (!info.representativeUrl.empty()) {
      const auto it = std::find_if(entry.items.begin(), entry.items.end(),
                                   [&](const ArchiveItem& item) { return item.url == info.representativeUrl; });
      // The representative page is used only if it is among the entry's items. With items A and B,
      // a representative B picks B, while an address not in the list leaves A, the first.
      if (it != entry.items.end()) page = &*it;
    }
    json += u"{" + Quoted(u"id", PageText(entry.host)) + u"," + Quoted(u"name", PageText(entry.name)) + u"," +
            Quoted(u"favicon", PageText(FaviconOf(sources, page->url))) + u"," +
            Quoted(u"thumbnail", PageText(ThumbnailOf(sources, page->url, false))) + u"}";
  }
  return json + u"]";
}

std::u16string BuildSectionsJson(const TabModelView& tabs, const PageDataSources& sources) {
  std::u16string json = u"[";
  const GroupView* group = tabs.Current();
  if (!group) return u"[]";
  for (const SectionView& section : group->sections) {
    if (json.size() > 1) json += u",";
    std::u16string name = section.title, favicon, tabsJson = u"[";
    for (const TabView& tab : section.tabs) {
      const std::u16string tabFavicon = FaviconOf(sources, tab.url);
      if (tabsJson.size() > 1) tabsJson += u",";
      tabsJson += u"{" + Quoted(u"id", PageText(WithoutBraces(tab.id))) + u"," + Quoted(u"name", PageText(tab.title)) +
                  u"," + Quoted(u"thumbnail", PageText(ThumbnailOf(sources, tab.url, false))) + u"," +
                  Quoted(u"favicon", PageText(tabFavicon)) + u"}";
      // An untitled section takes the first non-empty title among its tabs, and its favicon is
      // found the same way. Each is chosen on its own, so they may come from different tabs.
      if (name.empty()) name = tab.title;
      if (favicon.empty()) favicon = tabFavicon;
    }
    json += u"{" + Quoted(u"id", PageText(WithoutBraces(section.id))) + u"," + Quoted(u"name", PageText(name)) + u"," +
            Quoted(u"searchWord", PageText(section.searchWord)) + u"," + Quoted(u"favicon", PageText(favicon)) +
            u",\"color\":" + Number(NumberOr(section.color, -1)) + u",\"x\":" + Number(NumberOr(section.x, 0)) +
            u",\"y\":" + Number(NumberOr(section.y, 0)) + u",\"tabs\":" + tabsJson + u"]}";
  }
  return json + u"]";
}

std::u16string BuildPrivateFlagsList(const TabModelView& tabs) {
  std::u16string list;
  for (const GroupView& group : tabs.groups) {
    if (!list.empty()) list += u",";
    list += group.isPrivate ? u"true" : u"false";
  }
  // Flags follow the order of the groups in the view, so a public group followed by a private one
  // gives "false,true"; no groups give an empty text.
  return list;
}

// Each Japanese text is both what the translator is asked for and what is shown when no translator
// is given, so editing one also changes the lookup.
std::u16string BuildI18nJson(const std::function<std::u16string(const std::u16string&)>& translate) {
  static constexpr std::pair<const char16_t*, const char16_t*> kTexts[] = {
      {u"done-button", u"戻る"},
      {u"bookmarks-button", u"ブックマーク"},
      {u"archives-button", u"閉じたお気にタブ"},
      {u"openedsites-label", u"その他の開いているタブ"},
      {u"close-all-button", u"その他のタブを閉じる"},
      {u"topsites-label", u"お気にタブ"},
      {u"topsites-label-sub", u": よく見るタブがサイトごとに並んで、ひと目で見つかります"},
      {u"archive-label", u"閉じたお気にタブ"},
      {u"archive-label-sub", u": お気にタブを閉じていたら、ここから見つけられます"},
      {u"topsite-guide-line1", u"よく見るタブは開いておくだけで<br/>ここに並んで、ひと目で見つけられます"},
      {u"topsite-guide-line2", u"タブをここにドラッグしても追加できます"},
      {u"more-button", u"もっと表示"},
      {u"show-bar-label", u"お気にタブをバーにも表示"},
      {u"startup-cabinet-label", u"起動時にこの画面を開く"},
  };
  std::u16string json = u"{";
  for (const auto& [key, text] : kTexts) {
    if (json.size() > 1) json += u",";
    json += Quoted(key, PageText(translate ? translate(text) : std::u16string(text)));
  }
  return json + u"}";
}

}  // namespace cabinet
