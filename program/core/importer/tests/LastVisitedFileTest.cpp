// The history file of the product's versions 3 and 4, in the shape they write and broken.
#include <gtest/gtest.h>

#include <string>

#include "LastVisitedFile.h"
#include "platform/utf16.h"

namespace importer {
namespace {

TEST(LastVisitedFile, ReadsEveryEntryInOrderWithItsNumbersWhereTheyAreWhole) {
  std::vector<HistoryRow> rows;
  ASSERT_EQ(ParseLastVisited(u"\uFEFF[{\"uri\":\"https://a.example/\",\"name\":\"ページ\",\"favicon\":\"https://a.example/i.ico\","
                             u"\"lastvisit\":1700000000,\"count\":3},"
                             u" \"not an entry\","
                             u"{\"uri\":\"https://b.example/\",\"lastvisit\":\"1700000001\",\"count\":\"2\"},"
                             u"{\"uri\":\"https://c.example/\",\"lastvisit\":\"18446744073709551616\",\"count\":1.5},"
                             u"{\"uri\":\"https://d.example/\",\"lastvisit\":-1,\"count\":-4}]",
                             rows),
            S_OK);
  EXPECT_EQ(rows, (std::vector<HistoryRow>{
                      {u"https://a.example/", u"ページ", 3, 1700000000, u"https://a.example/i.ico"},
                      {u"https://b.example/", u"", 2, 1700000001, u""},
                      {u"https://c.example/", u"", 0, 0, u""},  // past 64 bits, and no whole count
                      {u"https://d.example/", u"", -4, 0, u""},
                  }));
}

TEST(LastVisitedFile, FailsWholeOnAFileThatIsNoArray) {
  std::vector<HistoryRow> rows;
  for (const char16_t* text : {u"{\"uri\":\"x\"}", u"[{\"uri\":\"x\"}", u"[] x", u"<html>"}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(text));
    EXPECT_EQ(ParseLastVisited(text, rows), E_FAIL);
    EXPECT_TRUE(rows.empty());
  }
  EXPECT_EQ(ParseLastVisited(u"", rows), S_OK);
  EXPECT_EQ(ReadLastVisitedFile(u"/nonexistent/lastvisited.json", rows), E_FAIL);
}

}  // namespace
}  // namespace importer
