#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "core_library/BrowserPropertyTable.h"
#include "core_library/StaticPatterns.h"
#include "platform/utf16.h"

namespace {

bool Finds(const boost::u32regex& pattern, const std::u16string& text) {
  return boost::u32regex_search(text.begin(), text.end(), pattern);
}
bool FindsStandard(const std::regex& pattern, const std::u16string& text) {
  return std::regex_search(tw::Utf16ToUtf8(text), pattern);
}

TEST(StaticPatterns, AccountChecksGiveTheSameAnswerInBothSyntaxes) {
  const struct {
    const boost::u32regex& pattern;
    const std::regex& standard;
    std::u16string text;
    bool found;
  } cases[] = {
      {MailAddressPattern(), StandardMailAddressPattern(), u"user@example.com", true},
      {MailAddressPattern(), StandardMailAddressPattern(), u"user@", false},
      {MailAddressPattern(), StandardMailAddressPattern(), u"@example.com", false},
      {MailAddressPattern(), StandardMailAddressPattern(), u"a b@c", true},
      {NonPrintableAsciiPattern(), StandardNonPrintableAsciiPattern(), u"pass!~word", false},
      {NonPrintableAsciiPattern(), StandardNonPrintableAsciiPattern(), u"pass word", true},
      {NonPrintableAsciiPattern(), StandardNonPrintableAsciiPattern(), u"pass\u3042", true},
      {UserNameStartPattern(), StandardUserNameStartPattern(), u"a_user", true},
      {UserNameStartPattern(), StandardUserNameStartPattern(), u"_user", false},
      {UserNameForbiddenPattern(), StandardUserNameForbiddenPattern(), u"User_01", false},
      {UserNameForbiddenPattern(), StandardUserNameForbiddenPattern(), u"user-01", true},
      {NonAsciiPattern(), StandardNonAsciiPattern(), u"user~", false},
      {NonAsciiPattern(), StandardNonAsciiPattern(), u"\uFF41", true},
      {NonAsciiPattern(), StandardNonAsciiPattern(), u"x\x7F", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Finds(c.pattern, c.text), c.found) << tw::Utf16ToUtf8(c.text);
    EXPECT_EQ(FindsStandard(c.standard, c.text), c.found) << tw::Utf16ToUtf8(c.text);
  }
}

TEST(StaticPatterns, ScriptEscapeMatchesUpToU0019Only) {
  for (const char16_t c : {u'"', u'\'', u'\\', u'\x01', u'\t', u'\x19'}) EXPECT_TRUE(Finds(ScriptEscapePattern(), {c}));
  for (const char16_t c : {u'\x1A', u'\x1B', u'\x1F', u'a', u'/'}) EXPECT_FALSE(Finds(ScriptEscapePattern(), {c}));
}

TEST(StaticPatterns, NumberAndPlaceholderPatternsCaptureTheirParts) {
  const std::u16string rect = u"x=1,-2,3.5,4;";
  boost::match_results<std::u16string::const_iterator> match;
  ASSERT_TRUE(boost::u32regex_search(rect.begin(), rect.end(), match, RectTextPattern()));
  EXPECT_EQ(std::u16string(match[2].first, match[2].second), u"-2");
  EXPECT_EQ(std::u16string(match[3].first, match[3].second), u"3.5");
  EXPECT_FALSE(Finds(RectTextPattern(), u"1,2,3"));
  EXPECT_TRUE(Finds(PointTextPattern(), u"(10,20)"));

  const std::u16string text = u"{$name} {$URI:page-id_2} {$lower:x} {$}";
  std::vector<std::pair<std::u16string, std::u16string>> found;
  for (boost::u32regex_iterator<std::u16string::const_iterator> it(text.begin(), text.end(), EventPlaceholderPattern()),
       end;
       it != end; ++it) {
    found.emplace_back(std::u16string((*it)[1].first, (*it)[1].second), std::u16string((*it)[2].first, (*it)[2].second));
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::u16string, std::u16string>>{{u"", u"name"}, {u"URI", u"page-id_2"}}));
}

// A browser that records what the table asks of it.
struct FakeBrowser {
  std::map<std::u16string, std::u16string> stored;
  std::u16string navigated;
  std::pair<LONG, LONG> scroll{-1, -1};

  HRESULT GetWindowHandleText(std::u16string& text) {
    text = u"1234";
    return S_OK;
  }
  HRESULT GetStoredProperty(const std::u16string& name, std::u16string& text) {
    const auto it = stored.find(name);
    if (it == stored.end()) return E_INVALIDARG;
    text = it->second;
    return S_OK;
  }
  HRESULT SetStoredProperty(const std::u16string& name, const std::u16string& text) {
    stored[name] = text;
    return S_OK;
  }
  HRESULT GetUri(std::u16string& text) { return GetStoredProperty(u"uri", text); }
  HRESULT Navigate(const std::u16string& uri) {
    navigated = uri;
    return S_OK;
  }
  HRESULT SetScrollOffset(LONG first, LONG second) {
    scroll = {first, second};
    return S_OK;
  }
};

HRESULT Get(FakeBrowser& browser, const char16_t* name, std::u16string& value) {
  const auto* entry = FindBrowserProperty<FakeBrowser>(name);
  return entry ? entry->getter(browser, name, value) : E_INVALIDARG;
}
HRESULT Set(FakeBrowser& browser, const char16_t* name, const std::u16string& value) {
  const auto* entry = FindBrowserProperty<FakeBrowser>(name);
  return entry ? entry->setter(browser, name, value) : E_INVALIDARG;
}

TEST(BrowserPropertyTable, HoldsEachNameOnceInItsOrder) {
  const auto& table = BrowserPropertyTable<FakeBrowser>;
  std::set<std::u16string> names;
  for (const auto& entry : table) names.insert(entry.name);
  EXPECT_EQ(names.size(), table.size());
  EXPECT_EQ(std::u16string(table.front().name), u"window-handle");
  EXPECT_EQ(std::u16string(table[8].name), u"Back");
  EXPECT_EQ(std::u16string(table.back().name), u"mainframe-loaded");
  EXPECT_EQ(FindBrowserProperty<FakeBrowser>(u"Title"), nullptr);
}

TEST(BrowserPropertyTable, ReadsAndWritesReachTheBrowserOrAreNotImplemented) {
  FakeBrowser browser;
  std::u16string value;
  EXPECT_EQ(Get(browser, u"Back", value), S_OK);
  EXPECT_EQ(value, u"true");
  EXPECT_EQ(Get(browser, u"Forward", value), S_OK);
  EXPECT_EQ(value, u"true");
  EXPECT_EQ(Get(browser, u"window-handle", value), S_OK);
  EXPECT_EQ(value, u"1234");

  EXPECT_EQ(Get(browser, u"title", value), E_INVALIDARG);
  EXPECT_EQ(Set(browser, u"title", u"Page"), S_OK);
  EXPECT_EQ(Get(browser, u"title", value), S_OK);
  EXPECT_EQ(value, u"Page");
  EXPECT_EQ(Set(browser, u"description", u"d"), E_NOTIMPL);
  EXPECT_EQ(Get(browser, u"scroll-width", value), E_NOTIMPL);
  EXPECT_EQ(Get(browser, u"blocking-uri", value), E_NOTIMPL);

  EXPECT_EQ(Set(browser, u"navigating-uri", u"https://example.com/"), S_OK);
  EXPECT_EQ(browser.navigated, u"https://example.com/");
  EXPECT_EQ(browser.stored.count(u"navigating-uri"), 0u);
}

TEST(BrowserPropertyTable, ScrollPositionsFillOneValueEach) {
  const struct {
    const char16_t* name;
    const char16_t* text;
    std::pair<LONG, LONG> scroll;
  } cases[] = {
      {u"scroll-pos-x", u"120", {0, 120}},
      {u"scroll-pos-y", u"80", {80, 0}},
      {u"scroll-pos-y", u"-5", {-5, 0}},
      {u"scroll-pos-x", u"abc", {0, 0}},
      {u"scroll-pos-x", u"99999999999", {0, 0}},
  };
  for (const auto& c : cases) {
    FakeBrowser browser;
    EXPECT_EQ(Set(browser, c.name, c.text), S_OK);
    EXPECT_EQ(browser.scroll, c.scroll) << tw::Utf16ToUtf8(c.name) << " " << tw::Utf16ToUtf8(c.text);
  }
}

}  // namespace
