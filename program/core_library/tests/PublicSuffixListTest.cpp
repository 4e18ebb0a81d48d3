#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_library/PublicSuffixList.h"
#include "platform/utf16.h"

namespace {

std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// A small list in the list's own syntax, covering plain, wildcard and exception rules.
const PublicSuffixList& FixtureList() {
  static const PublicSuffixList list({u"jp", u"co.jp", u"*.kawasaki.jp", u"!city.kawasaki.jp", u"kawasaki.jp",
                                      u"com", u"*.bd", u"*.ck", u"!www.ck", u"!solo", u"", u"a.*.zz", u"b.c.zz"});
  return list;
}

TEST(PublicSuffixMatch, MatchesWholeLabelsFromTheRight) {
  const struct {
    const char16_t* rule;
    const char16_t* host;
    const char16_t* suffix;
    const char16_t* leading;
  } cases[] = {
      {u"co.jp", u"shop.example.co.jp", u".co.jp", u"shop.example"},
      {u"co.jp", u"co.jp", u"co.jp", u""},
      {u"*.kawasaki.jp", u"foo.bar.kawasaki.jp", u".bar.kawasaki.jp", u"foo"},
      {u"!city.kawasaki.jp", u"www.city.kawasaki.jp", u".kawasaki.jp", u"www.city"},
      {u"!city.kawasaki.jp", u"city.kawasaki.jp", u".kawasaki.jp", u"city"},
      {u"co.jp", u"xo.jp", u"", u""},
      {u"co.jp", u"abxco.jp", u"", u""},
      {u"co.jp", u"jp", u"", u""},
      {u"co.jp", u"CO.JP", u"", u""},
      {u"co.jp", u"", u"", u""},
      {u"", u"co.jp", u"", u""},
      // An exception without a label left for its suffix cannot match anything.
      {u"!jp", u"jp", u"", u""},
      {u"!", u"jp", u"", u""},
  };
  for (const auto& c : cases) {
    const HostParts parts = MatchPublicSuffixRules(c.host, c.rule);
    const bool matched = *c.suffix != 0;
    EXPECT_EQ(parts.rule, matched ? c.rule : u"") << Narrow(c.rule) << " on " << Narrow(c.host);
    EXPECT_EQ(parts.suffix, c.suffix) << Narrow(c.rule) << " on " << Narrow(c.host);
    EXPECT_EQ(parts.leading, c.leading) << Narrow(c.rule) << " on " << Narrow(c.host);
  }
}

TEST(PublicSuffixList, SplitsByTheBestRuleOfTheDomain) {
  const struct {
    const char16_t* host;
    const char16_t* rule;
    const char16_t* suffix;
    const char16_t* leading;
    bool registrable;
  } cases[] = {
      {u"example.jp", u"jp", u".jp", u"example", true},
      {u"shop.example.co.jp", u"co.jp", u".co.jp", u"shop.example", true},
      {u"co.jp", u"co.jp", u"co.jp", u"", false},
      {u"jp", u"", u"", u"", false},
      {u"xo.jp", u"jp", u".jp", u"xo", true},
      {u"foo.bar.kawasaki.jp", u"*.kawasaki.jp", u".bar.kawasaki.jp", u"foo", true},
      {u"bar.kawasaki.jp", u"*.kawasaki.jp", u"bar.kawasaki.jp", u"", false},
      // The exception wins over the wildcard, also where the host is the exception itself.
      {u"city.kawasaki.jp", u"!city.kawasaki.jp", u".kawasaki.jp", u"city", true},
      {u"www.city.kawasaki.jp", u"!city.kawasaki.jp", u".kawasaki.jp", u"www.city", true},
      {u"foo.bd", u"*.bd", u"foo.bd", u"", false},
      {u"a.foo.bd", u"*.bd", u".foo.bd", u"a", true},
      {u"bd", u"", u"", u"", false},
      {u"www.ck", u"!www.ck", u".ck", u"www", true},
      {u"other.ck", u"*.ck", u"other.ck", u"", false},
      {u"localhost", u"", u"", u"", false},
      {u"example.invalid", u"", u"", u"", false},
      {u"EXAMPLE.COM", u"", u"", u"", false},
      // A fully qualified name answers as without its dot, which stays on the suffix.
      {u"example.com.", u"com", u".com.", u"example", true},
      {u"com.", u"", u"", u"", false},
      // A leading dot or an empty label is not a host name.
      {u".com", u"", u"", u"", false},
      {u".example.com", u"", u"", u"", false},
      {u"a..example.com", u"", u"", u"", false},
      {u"example.com..", u"", u"", u"", false},
      {u".", u"", u"", u"", false},
      {u"x.solo", u"", u"", u"", false},
      // A wildcard in the middle of a rule matches one label there too.
      {u"q.a.b.zz", u"a.*.zz", u".a.b.zz", u"q", true},
      {u"q.b.c.zz", u"b.c.zz", u".b.c.zz", u"q", true},
  };
  for (const auto& c : cases) {
    const HostParts parts = FixtureList().SplitHost(c.host);
    EXPECT_EQ(Narrow(parts.rule), Narrow(c.rule)) << Narrow(c.host);
    EXPECT_EQ(Narrow(parts.suffix), Narrow(c.suffix)) << Narrow(c.host);
    EXPECT_EQ(Narrow(parts.leading), Narrow(c.leading)) << Narrow(c.host);
    EXPECT_EQ(FixtureList().Lookup(c.host), c.registrable) << Narrow(c.host);
  }
}

// The rules are in Unicode; hosts often come in their ASCII form.
TEST(PublicSuffixList, AsciiFormLabelsMatchUnicodeRulesAndAnswerAsGiven) {
  static const PublicSuffixList list({u"\u0440\u0444", u"\u043e\u0440\u0433.\u0440\u0444", u"com"});
  const struct {
    const char16_t* host;
    const char16_t* rule;
    const char16_t* suffix;
    const char16_t* leading;
  } cases[] = {
      {u"example.xn--p1ai", u"\u0440\u0444", u".xn--p1ai", u"example"},
      {u"www.xn--e1afmkfd.xn--p1ai", u"\u0440\u0444", u".xn--p1ai", u"www.xn--e1afmkfd"},
      {u"a.xn--c1avg.xn--p1ai", u"\u043e\u0440\u0433.\u0440\u0444", u".xn--c1avg.xn--p1ai", u"a"},
      // Mixed forms of one name, and the Unicode form itself.
      {u"a.\u043e\u0440\u0433.xn--p1ai", u"\u043e\u0440\u0433.\u0440\u0444", u".\u043e\u0440\u0433.xn--p1ai", u"a"},
      {u"a.\u0440\u0444", u"\u0440\u0444", u".\u0440\u0444", u"a"},
      {u"example.xn--p1ai.", u"\u0440\u0444", u".xn--p1ai.", u"example"},
      {u"xn--p1ai", u"", u"", u""},
      // A label that only looks encoded matches nothing.
      {u"example.xn--", u"", u"", u""},
      {u"example.xn--zzzzzzzzzz-", u"", u"", u""},
  };
  for (const auto& c : cases) {
    const HostParts parts = list.SplitHost(c.host);
    EXPECT_EQ(Narrow(parts.rule), Narrow(c.rule)) << Narrow(c.host);
    EXPECT_EQ(Narrow(parts.suffix), Narrow(c.suffix)) << Narrow(c.host);
    EXPECT_EQ(Narrow(parts.leading), Narrow(c.leading)) << Narrow(c.host);
  }
  // The compiled list knows the Cyrillic top-level domain by its Unicode rule.
  EXPECT_TRUE(PublicSuffixLookup(u"example.xn--p1ai"));
  EXPECT_FALSE(PublicSuffixLookup(u"xn--p1ai"));
}

TEST(PublicSuffixList, LoadsTheRulesOfOneDomainInListOrder) {
  std::vector<std::u16string> rules;
  FixtureList().LoadRulesForHost(u"www.example.jp", rules);
  EXPECT_EQ(rules, (std::vector<std::u16string>{u"jp", u"co.jp", u"*.kawasaki.jp", u"!city.kawasaki.jp", u"kawasaki.jp"}));
  rules.clear();
  FixtureList().LoadRulesForHost(u"jp", rules);
  FixtureList().LoadRulesForTld(u"JP", rules);
  FixtureList().LoadRulesForTld(u"", rules);
  EXPECT_TRUE(rules.empty());
  FixtureList().LoadRulesForTld(u"ck", rules);
  EXPECT_EQ(rules, (std::vector<std::u16string>{u"*.ck", u"!www.ck"}));
}

// The plain definition: every rule of the host's domain tried in the list's order.
HostParts SplitByTryingEveryRule(const std::u16string& host) {
  std::vector<std::u16string> rules;
  LoadPublicSuffixRulesForHost(host, rules);
  HostParts best;
  for (const auto& rule : rules) {
    HostParts parts = MatchPublicSuffixRules(host, rule);
    if (parts.rule.empty()) continue;
    if (best.rule.empty() || rule.front() == u'!' ||
        std::count(rule.begin(), rule.end(), u'.') > std::count(best.rule.begin(), best.rule.end(), u'.')) {
      best = parts;
    }
  }
  return best;
}

TEST(PublicSuffixList, CompiledListAgreesWithTryingEveryRule) {
  std::vector<std::u16string> hosts;
  for (const char16_t* tld : {u"jp", u"ck", u"uk", u"ar", u"com", u"br"}) {
    std::vector<std::u16string> rules;
    LoadPublicSuffixRulesForTld(tld, rules);
    ASSERT_FALSE(rules.empty()) << Narrow(tld);
    // Every rule of the small domains; a sample of the large ones keeps the plain way quick.
    const std::size_t step = rules.size() > 200 ? 13 : 1;
    for (std::size_t i = 0; i < rules.size(); i += step) {
      std::u16string rule = rules[i];
      if (rule.front() == u'!') rule.erase(0, 1);
      if (rule.front() == u'*') rule.replace(0, 1, u"any");
      hosts.push_back(rule);
      hosts.push_back(u"shop." + rule);
      hosts.push_back(u"a.b." + rule);
    }
  }
  for (const auto& host : hosts) {
    const HostParts fast = SplitHostByPublicSuffix(host);
    const HostParts plain = SplitByTryingEveryRule(host);
    ASSERT_EQ(Narrow(fast.rule), Narrow(plain.rule)) << Narrow(host);
    ASSERT_EQ(fast.suffix, plain.suffix) << Narrow(host);
    ASSERT_EQ(fast.leading, plain.leading) << Narrow(host);
  }
}

TEST(PublicSuffixList, CompiledListHoldsTheIcannSectionOnly) {
  const struct {
    const char16_t* host;
    bool registrable;
  } cases[] = {
      {u"example.jp", true},          {u"shop.example.co.jp", true}, {u"foo.bar.kawasaki.jp", true},
      {u"jp", false},                 {u"co.jp", false},             {u"bar.kawasaki.jp", false},
      {u"xo.jp", true},               {u"abxco.jp", true},           {u"city.kawasaki.jp", true},
      {u"www.city.kawasaki.jp", true}, {u"localhost", false},        {u"example.invalid", false},
      {u"EXAMPLE.COM", false},        {u"example.com", true},        {u"shop.\u65b0\u52a0\u5761", true},
      // Names that companies hand out below their own domains are no public suffixes here.
      {u"github.io", true},           {u"user.github.io", true},     {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PublicSuffixLookup(c.host), c.registrable) << Narrow(c.host);
  EXPECT_EQ(SplitHostByPublicSuffix(u"user.github.io").suffix, u".io");
  EXPECT_FALSE(PublicSuffixLookup(nullptr));

  std::vector<std::u16string> rules;
  LoadPublicSuffixRulesForTld(u"ac", rules);
  EXPECT_EQ(rules, (std::vector<std::u16string>{u"ac", u"com.ac", u"edu.ac", u"gov.ac", u"net.ac", u"mil.ac", u"org.ac"}));
  rules.clear();
  LoadPublicSuffixRulesForTld(u"bd", rules);
  EXPECT_EQ(rules, std::vector<std::u16string>{u"*.bd"});
}

}  // namespace
