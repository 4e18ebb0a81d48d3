#include "SiteUpdatesPageData.h"

#include <initializer_list>
#include <utility>

#include "core_library/StringEncoding.h"

namespace site_updates {
namespace {

using Member = std::pair<const char16_t*, std::u16string>;

// Members as "key":"value" with escaped values; ribbon's value is written as it is.
std::u16string ObjectText(std::initializer_list<Member> members) {
  std::u16string text = u"{";
  for (const Member& member : members) {
    if (text.size() > 1) text += u',';
    const std::u16string_view key = member.first;
    text += u'"';
    text += key;
    text += u"\":\"";
    text += key == u"ribbon" ? member.second : EscapeScriptString(member.second);
    text += u'"';
  }
  return text + u"}";
}

bool IsCandidate(const EntryRecord& e) { return e.analyzed && !e.read && !e.foundImagePath.empty(); }

struct PageText {
  const char16_t* key;
  const char16_t* text;
  int line;
};

constexpr PageText kPageTexts[] = {
    {u"MSG_TITLE", u"Site Updates", 703},
    {u"MSG_TITLE_DESC", u"よく見るサイトの最新情報を表示します", 704},
    {u"MSG_RECCOMENDED", u"よく見るサイトを追加しました", 705},
    {u"MSG_SOCIAL_FACEBOOK", u"Facebookの友達が<br />話題にしたページも表示", 706},
    {u"MSG_SOCIAL_TWITTER", u"Twitterの友達が<br />話題にしたページも表示", 707},
    {u"MSG_SOCIAL_DESC", u"友達が話題にしたページをここに並べられます。Tarnwick は信頼できる人を次第に覚えて、優先して表示します。", 708},
    {u"MSG_SHOW_NOW", u"今すぐ表示", 709},
    {u"MSG_SKIP", u"スキップ", 710},
    {u"MSG_GUIDANCE_TITLE", u"あなたにぴったりの最新記事をお届けします", 712},
    {u"MSG_GUIDANCE_TEXT1", u"よく見るサイトの最新記事。", 713},
    {u"MSG_GUIDANCE_TEXT2", u"あなたがよく見るサイトの最新記事をお届けします。Tarnwick を使うほど、思わす開きたくなる記事が次々と見つかるようになります。", 714},
    {u"MSG_GUIDANCE_TEXT3", u"友達が共有したページ。", 715},
    {u"MSG_GUIDANCE_TEXT4", u"Twitter や Facebook で友達が話題にしたページも表示できます。Tarnwick は信頼できる人を次第に理解して、優先して表示します。", 716},
    {u"MSG_GUIDANCE_TEXT5", u"表示するサイトは Tarnwick がローカルで判断するめ、プライバシーの心配はありません。", 717},
    {u"MSG_GUIDANCE_TEXT6", u"最初はあらかじめ登録されたサイトが出ます。使ううちに、ふだんのブラウズが反映されるようになります。", 718},
};

}  // namespace

std::u16string BuildFeedEntryObject(SiteUpdatesModel& model, const std::u16string& rssUrl,
                                    const PageDataSources& sources) {
  const auto site = FindSiteByRssUrl(model.sites, rssUrl);
  if (site == model.sites.end() || model.blackList.Contains(site->siteUrl)) return {};
  for (EntryRecord& e : site->items) {
    if (!IsCandidate(e)) continue;
    if (!sources.fileExists || !sources.fileExists(e.foundImagePath)) {
      e.read = true;  // its picture has gone: it is never shown again
      continue;
    }
    return ObjectText({{u"url", site->siteUrl},
                       {u"id", e.url},
                       {u"title", site->siteTitle},
                       {u"ribbon", site->ribbon > 0 ? u"true" : u"false"},
                       {u"type", e.type},
                       {u"color", e.imageClr},
                       {u"text", e.title},
                       {u"image", e.foundImagePath},
                       {u"icon", sources.iconOf ? sources.iconOf(e.url) : std::u16string()}});
  }
  return {};
}

std::u16string BuildSocialEntryObject(const SiteUpdatesModel& model, const std::u16string& userId,
                                      const PageDataSources& sources) {
  for (const EntryRecord& e : GetUserEntries(model, userId)) {
    if (!IsCandidate(e) || !sources.fileExists || !sources.fileExists(e.foundImagePath)) continue;
    return ObjectText({{u"url", e.url},
                       {u"id", e.url},
                       {u"title", e.userName},
                       {u"type", e.type},
                       {u"color", e.imageClr},
                       {u"text", e.title},
                       {u"image", e.foundImagePath},
                       {u"icon", e.icon},
                       {u"subtitle", e.subUserName},
                       {u"subicon", e.subIcon}});
  }
  return {};
}

void AppendPageEntries(SiteUpdatesModel& model, const std::vector<PageItem>& items, std::u16string& buffer,
                       bool& first, const PageDataSources& sources) {
  for (const PageItem& item : items) {
    const std::u16string text =
        item.social ? BuildSocialEntryObject(model, item.key, sources) : BuildFeedEntryObject(model, item.key, sources);
    if (text.empty()) continue;
    if (!first) buffer += u',';
    first = false;
    buffer += text;
  }
}

std::u16string SocialState(const SocialRecord& record, bool authorized) {
  if (authorized) return u"on";
  return record.skip ? u"skip" : u"off";
}

std::u16string BuildPageData(SiteUpdatesModel& model, const std::vector<PageItem>& items, const SocialStates& states,
                             const PageDataSources& sources) {
  std::u16string text = u"{\"entries\":[";
  bool first = true;
  AppendPageEntries(model, items, text, first, sources);
  text += u"],\"twitter\":\"" + EscapeScriptString(states.twitter) + u"\",\"facebook\":\"" +
          EscapeScriptString(states.facebook) + u"\",\"guidance\":\"true\",\"i18n\":{";
  for (const PageText& entry : kPageTexts) {
    if (entry.line != kPageTexts[0].line) text += u',';
    const std::u16string translated = sources.translate ? sources.translate(entry.text, entry.line) : entry.text;
    text += u"\"" + std::u16string(entry.key) + u"\":\"" + EscapeScriptString(translated) + u"\"";
  }
  return text + u"}}";
}

}  // namespace site_updates
