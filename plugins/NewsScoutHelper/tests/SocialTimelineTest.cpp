// Both services' timeline replies turned into entries: whose posts and which posts become
// entries, re-posts' members, dates, and replies that are not timelines.
#include <gtest/gtest.h>

#include "helper/SiteUpdatesUtils.h"
#include "helper/SocialTasks.h"
#include "platform/utf16.h"

namespace {

// Hand-built JSON replies go through ParseTwitterTimeline and FacebookFeedToEntries, and the tests
// check the entries these append to an array the caller creates. Tweet builds one post, and the
// first timeline test joins several into a reply. Member reads one value of an entry, giving
// "<absent>" for a missing name, while Names joins the member names in their order, so values and
// the exact set of members are checked apart. A fresh array per case keeps the counts starting at
// zero.
std::u16string Member(IJSONArray* entries, int index, const std::u16string& name) {
  ComPtr<IJSONObject> entry = entries->GetItem(index)->QueryObject();
  ComPtr<IJSONValue> value;
  return entry && entry->TryGetValue(name, value) ? value->ValueText() : u"<absent>";
}

std::u16string Names(IJSONArray* entries, int index) {
  ComPtr<IJSONObject> entry = entries->GetItem(index)->QueryObject();
  std::u16string names;
  for (int i = 0; i < entry->Count(); ++i) names += (i ? u"," : u"") + entry->NameAt(i);
  return names;
}

// Everything follows from the ids, so a value found in an entry tells which post it came from: id
// 5 and user 77 give text "t5" and name "N77". An empty link leaves "urls" an empty array. The
// extra text goes in after "entities" and has to begin with its own comma.
std::u16string Tweet(const std::u16string& id, const std::u16string& user, const std::u16string& link,
                     const std::u16string& extra = u"") {
  return u"{\"id_str\":\"" + id + u"\",\"text\":\"t" + id + u"\",\"created_at\":\"Wed Aug 27 13:08:45 +0000 2008\"," +
         u"\"user\":{\"id_str\":\"" + user + u"\",\"name\":\"N" + user + u"\",\"profile_image_url\":\"https://i/" + user +
         u"\"},\"entities\":{\"urls\":[" + (link.empty() ? u"" : u"{\"expanded_url\":\"" + link + u"\"}") + u"]}" + extra +
         u"}";
}

TEST(ServiceOneTimeline, OnlyOtherUsersLinkPostsBecomeEntriesWithRepostMembers) {
  // Posts 5 and 2 survive, in reply order. Post 4 belongs to user 4211, the part of the token
  // before the dash; post 3 has no link; the object with id 1 has no user; and the bare 7 is not
  // an object.
  const std::u16string reply =
      u"[" + Tweet(u"5", u"77", u"https://a/1") + u"," + Tweet(u"4", u"4211", u"https://a/own") + u"," +
      Tweet(u"3", u"77", u"") + u"," + Tweet(u"2", u"88", u"https://a/rt", u",\"retweeted_status\":{\"user\":{\"id_str\":\"99\",\"name\":\"Orig\",\"profile_image_url\":\"https://i/99\"}}") +
      u",{\"id_str\":\"1\",\"entities\":{\"urls\":[{\"expanded_url\":\"https://a/nouser\"}]}},7]";
  ComPtr<IJSONArray> entries = TJSONArrayFactory::CreateValue();
  std::u16string message;
  ASSERT_TRUE(ParseTwitterTimeline(reply, u"4211-rest", entries.Get(), message));
  ASSERT_EQ(entries->Count(), 2);
  EXPECT_EQ(Names(entries.Get(), 0),
            u"tweet_id,userid,username,url,text,date,parsed_date_gmt,parsed_date_local,iconimageurl,retweeted");
  EXPECT_EQ(Member(entries.Get(), 0, u"url"), u"https://a/1");
  EXPECT_EQ(Member(entries.Get(), 0, u"date"), u"Wed Aug 27 13:08:45 +0000 2008");
  // The core reads entry dates only with "/" and ":".
  EXPECT_EQ(Member(entries.Get(), 0, u"parsed_date_gmt"), u"2008/08/27 13:08:45");
  // The expected value adds the machine's own offset, so the test holds in any time zone. Dates
  // count in days, hence the division: 9 hours are 0.375.
  EXPECT_EQ(Member(entries.Get(), 0, u"parsed_date_local"),
            FormatFeedDateTime(ParseHttpDateTime(u"Wed Aug 27 13:08:45 +0000 2008") + GetLocalUtcOffsetHours() / 24.0));
  EXPECT_EQ(Member(entries.Get(), 0, u"retweeted"), u"false");
  // The entry keeps the user who re-posted, 88, as its user; the original author, 99, goes into
  // the retweeted_ members.
  EXPECT_EQ(Member(entries.Get(), 1, u"userid"), u"88");
  EXPECT_EQ(Member(entries.Get(), 1, u"username"), u"N88");
  EXPECT_EQ(Member(entries.Get(), 1, u"retweeted"), u"true");
  EXPECT_EQ(Member(entries.Get(), 1, u"retweeted_username"), u"Orig");
  EXPECT_EQ(Member(entries.Get(), 1, u"retweeted_userid"), u"99");
  EXPECT_EQ(Member(entries.Get(), 1, u"retweeted_iconimageurl"), u"https://i/99");
}

TEST(ServiceOneTimeline, RepliesThatAreNoTimelineAndTokensWithoutUserFail) {
  // The return value and the message are checked apart. Broken JSON fills the message, while valid
  // JSON that is no array fails without one. The token needs a user id before a dash, so "4211x"
  // and "-x" both fail even with a good reply.
  struct Case {
    std::u16string reply, token;
    bool parsed;
    bool message;
  } cases[] = {
      {u"[]", u"4211-x", true, false},
      {u"{\"errors\":[]}", u"4211-x", false, false},
      {u"[{", u"4211-x", false, true},
      {u"[]", u"4211x", false, false},
      {u"[]", u"-x", false, false},
  };
  for (const Case& c : cases) {
    ComPtr<IJSONArray> entries = TJSONArrayFactory::CreateValue();
    std::u16string message;
    EXPECT_EQ(ParseTwitterTimeline(c.reply, c.token, entries.Get(), message), c.parsed) << tw::Utf16ToUtf8(c.reply);
    EXPECT_EQ(!message.empty(), c.message) << tw::Utf16ToUtf8(c.reply);
  }
}

TEST(ServiceTwoFeed, LinkPostsOnlyWithTheSenderWhenThereIsOne) {
  // The type decides, not the presence of a link: the photo has one and is still dropped, which
  // leaves the first and the last item.
  const std::u16string reply =
      u"{\"data\":[{\"type\":\"link\",\"link\":\"https://a/1\",\"message\":\"m\",\"from\":{\"name\":\"F\",\"id\":\"51\"},"
      u"\"created_time\":\"2014-01-05T10:00:00+0000\"},{\"type\":\"status\",\"message\":\"s\"},"
      u"{\"type\":\"photo\",\"link\":\"https://a/p\"},{\"type\":\"link\",\"link\":\"https://a/2\"}]}";
  ComPtr<IJSONArray> entries = TJSONArrayFactory::CreateValue();
  ASSERT_TRUE(FacebookFeedToEntries(reply, u"graph.test", entries.Get()));
  ASSERT_EQ(entries->Count(), 2);
  EXPECT_EQ(Names(entries.Get(), 0), u"url,text,username,userid,iconimageurl,date,parsed_date_gmt,parsed_date_local");
  // Host and sender id make up this address, which is why the second entry, having no sender, has
  // no picture either.
  EXPECT_EQ(Member(entries.Get(), 0, u"iconimageurl"), u"https://graph.test/51/picture?width=100&height=100");
  EXPECT_EQ(Member(entries.Get(), 0, u"parsed_date_gmt"), u"2014/01/05 10:00:00");
  // Without "from" the sender members are left out; without a date the zero date shows.
  EXPECT_EQ(Names(entries.Get(), 1), u"url,text,date,parsed_date_gmt,parsed_date_local");
  EXPECT_EQ(Member(entries.Get(), 1, u"parsed_date_gmt"), u"1899/12/30 00:00:00");
  for (const std::u16string bad : {u"", u"{}", u"[1]", u"{\"data\":{}}", u"{\"data\""}) {
    ComPtr<IJSONArray> none = TJSONArrayFactory::CreateValue();
    EXPECT_FALSE(FacebookFeedToEntries(bad, u"graph.test", none.Get())) << tw::Utf16ToUtf8(bad);
  }
  ComPtr<IJSONArray> empty = TJSONArrayFactory::CreateValue();
  // A feed without link posts is a success with no entries, so a caller can tell it from a reply
  // that is no feed.
  EXPECT_TRUE(FacebookFeedToEntries(u"{\"data\":[{\"type\":\"status\"}]}", u"g", empty.Get()));
  EXPECT_EQ(empty->Count(), 0);
}

}  // namespace
