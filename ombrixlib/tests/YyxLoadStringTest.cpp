#include "ombrixlib/YyxLoadString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FakeClient.h"
#include "IniTestSupport.h"
#include "LanguageStrings.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

std::u16string Text(const YString& s) { return std::u16string(s.c_str(), s.GetLength()); }

class YyxLoadStringTest : public ::testing::Test {
 protected:
  void SetUp() override { YyxInit(&client_, nullptr); }
  void TearDown() override { YyxTerminate(); }

  FakeClient client_;
  tw::testing::ScriptedBoxes boxes_;  // the build's Core.yx is not beside the test program
};

TEST_F(YyxLoadStringTest, CachedTextIsAnsweredFromPropertyService) {
  PropertyServicePtr properties =
      PropertyServicePtr::FromHolder(GetServiceHolder(MakeContract("PropertyService").c_str()));
  ASSERT_TRUE(properties);
  properties->SetValue2(u"string.SearchBar.ini.Title", u"Search");
  properties->SetValue2(u"string.SearchBar.ini.Blank", u"");
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Title")), u"Search");
  EXPECT_EQ(Text(YyxLoadStringEx(u"SearchBar.ini", u"Title", 7)), u"Search");
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Blank")), u"");
  WCHAR* copy = YLIB_YyxLoadString(u"SearchBar.ini", u"Title");
  EXPECT_EQ(std::u16string(copy), u"Search");
  YLIB_YyxFreeString(copy);
}

TEST_F(YyxLoadStringTest, TextThatCannotBeFoundSaysSo) {
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Nothing")), u"StringTable not found");
  // Not cached: the lookup is tried again.
  PropertyServicePtr properties =
      PropertyServicePtr::FromHolder(GetServiceHolder(MakeContract("PropertyService").c_str()));
  StringPtr cached;
  EXPECT_EQ(properties->GetValue(u"string.SearchBar.ini.Nothing", cached.Put()), E_INVALIDARG);
}

TEST_F(YyxLoadStringTest, MasterTableIsReadOnceThroughTheSharedSetting) {
  tw::testing::ScopedTempDir folder;
  std::u16string table = ombrixlib::LanguageTablePath(Wide(folder.path()));
  EXPECT_EQ(table, Wide(folder.path()) + u"/1041.ini");
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Title"), std::nullopt);
  WriteBytes(tw::Utf16ToUtf8(table),
             "[SearchBar.ini.StringTable]\nTitle=\"first\\nsecond\"\nPlain=one\n[SearchBar.ini]\nOther=x\n");
  auto title = ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, u"first\\nsecond");
  EXPECT_EQ(ombrixlib::ExpandLineBreaks(*title), u"first\r\nsecond");
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Other"), std::nullopt);
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Missing"), std::nullopt);
  WriteBytes(tw::Utf16ToUtf8(table), "[SearchBar.ini.StringTable]\nPlain=changed\n");
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Plain"), u"one");
  EXPECT_EQ(ombrixlib::ExpandLineBreaks(u"\\n\\\\n\\"), u"\r\n\\\r\n\\");
}

}  // namespace
