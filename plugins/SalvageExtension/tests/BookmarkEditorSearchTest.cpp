// What the editor's search box finds: terms split at spaces and full-width spaces outside
// quotes, a quoted part kept whole, every term within one field, letter case aside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BookmarkEditorSearch.h"

namespace {

ComPtr<IBookmark> Bookmark(const std::u16string& title, const std::u16string& url, const std::u16string& comment) {
  ComPtr<IBookmarkItem> item = TBookmarkItemFactory::CreateItem(bdtBookmark, u"{10000000-0000-0000-0000-000000000001}", nullptr);
  item->Set_Name(title);
  item->Set_Comment(comment);
  ComPtr<IBookmark> bookmark = item->AsBookmark();
  bookmark->Set_URL(url);
  return bookmark;
}

TEST(BookmarkEditorSearchTest, TermsSplitAtSpacesOutsideQuotes) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> terms;
  };
  const Case cases[] = {
      {u"  alpha   beta ", {u"alpha", u"beta"}},
      {u"alpha\u3000beta", {u"alpha", u"beta"}},
      {u"\"alpha beta\" gamma", {u"alpha beta", u"gamma"}},
      {u"\"alpha\u3000beta\"", {u"alpha\u3000beta"}},
      {u"\"\"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchTerms(c.text), c.terms);
}

TEST(BookmarkEditorSearchTest, EveryTermMustBeInOneFieldWhateverTheLetterCase) {
  const ComPtr<IBookmark> news = Bookmark(u"Morning News Daily", u"http://paper.example/today", u"read at breakfast");
  struct Case {
    const char16_t* text;
    bool found;
  };
  const Case cases[] = {
      {u"daily morning", true},
      {u"MORNING", true},
      {u"paper today", true},
      {u"breakfast read", true},
      {u"morning paper", false},  // the title holds one, the address the other
      {u"\"news daily\"", true},
      {u"\"daily news\"", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CreateFindBookmarkFunc(c.text)(news.Get()), c.found);
  EXPECT_FALSE(CreateFindBookmarkFunc(u"news")(nullptr));
  EXPECT_TRUE(IsSearchAll(u" * "));
  EXPECT_FALSE(IsSearchAll(u"**"));
}

}  // namespace
