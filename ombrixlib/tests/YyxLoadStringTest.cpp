/*
 * Looks up texts by section and key and checks where the answer comes from. PropertyService is
 * asked first, under "string." plus section and key; failing that, the text is read from 1041.ini
 * in the folder DirectoryService names, its line breaks are expanded and it is translated into the
 * current language. A text found in the table is then remembered, while a failed lookup gives a
 * fixed message and is not. The services outlive YyxTerminate, so a test needs keys that no other
 * test has cached.
 */
#include "ombrixlib/YyxLoadString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FakeClient.h"
#include "IniTestSupport.h"
#include "runtime/LanguageStrings.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

std::u16string Text(const YString& s) { return std::u16string(s.c_str(), s.GetLength()); }

// A null pointer, a failed call and a null buffer all come back as an empty text.
std::u16string Buffer(YzIString* value) {
  LPCWSTR buffer = nullptr;
  if (!value || FAILED(value->GetBuffer(&buffer)) || !buffer) return std::u16string();
  return buffer;
}

// Points DirectoryService's master-table folder at a folder of the test's own and puts the
// previous folder back afterwards: the core lives as long as the test program.
class ScopedLanguageFolder {
 public:
  // The old folder is read before the new one is set. It is copied into a string of this object
  // because the holder it arrives in ends with the constructor.
  explicit ScopedLanguageFolder(const std::u16string& folder)
      : directory_(ServiceByName<YzIDirectoryService>("DirectoryService")) {
    StringPtr previous;
    hadPrevious_ = SUCCEEDED(directory_->GetPath(kKey, previous.Put())) && previous;
    previous_ = Buffer(previous.Get());
    directory_->SetPath(kKey, folder.c_str());
  }
  // A key that was not set before is removed again rather than set to an empty path, so later
  // lookups see the same state as before.
  ~ScopedLanguageFolder() {
    if (hadPrevious_) {
      directory_->SetPath(kKey, previous_.c_str());
    } else {
      directory_->RemovePath(kKey);
    }
  }

 private:
  static constexpr const char16_t* kKey = u"rc.langs.default.lang";
  ComPtr<YzIDirectoryService> directory_;
  bool hadPrevious_ = false;
  std::u16string previous_;
};

class YyxLoadStringTest : public ::testing::Test {
 protected:
  // The client is a member of the fixture, so it is still alive when TearDown terminates the
  // library.
  void SetUp() override { YyxInit(&client_, nullptr); }
  void TearDown() override { YyxTerminate(); }

  FakeClient client_;
  tw::testing::ScriptedBoxes boxes_;  // the build's Core.yx is not beside the test program
};

TEST_F(YyxLoadStringTest, CachedTextIsAnsweredFromPropertyService) {
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  ASSERT_TRUE(properties);
  // Puts the texts where a finished lookup would leave them, so no table is needed.
  properties->SetValue2(u"string.SearchBar.ini.Title", u"Search");
  properties->SetValue2(u"string.SearchBar.ini.Blank", u"");
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Title")), u"Search");
  EXPECT_EQ(Text(YyxLoadStringEx(u"SearchBar.ini", u"Title", 7)), u"Search");
  // A cached empty text counts as found; it does not turn into the message for a missing one.
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Blank")), u"");
  // This variant hands out a buffer that the caller has to give back with YLIB_YyxFreeString.
  WCHAR* copy = YLIB_YyxLoadString(u"SearchBar.ini", u"Title");
  EXPECT_EQ(std::u16string(copy), u"Search");
  YLIB_YyxFreeString(copy);
}

TEST_F(YyxLoadStringTest, TextThatCannotBeFoundSaysSo) {
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"Nothing")), u"StringTable not found");
  // Not cached: the lookup is tried again.
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr cached;
  // GetValue reports an absent name as E_INVALIDARG, whereas GetValue2 answers E_FAIL further
  // down.
  EXPECT_EQ(properties->GetValue(u"string.SearchBar.ini.Nothing", cached.Put()), E_INVALIDARG);
}

TEST_F(YyxLoadStringTest, MasterTableIsReadOnceThroughTheSharedSetting) {
  tw::testing::ScopedTempDir folder;
  std::u16string table = ombrixlib::LanguageTablePath(Wide(folder.path()));
  EXPECT_EQ(table, Wide(folder.path()) + u"/1041.ini");
  // The file does not exist yet. This miss must not stick, since the same path is read with
  // success once the file is written.
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Title"), std::nullopt);
  WriteBytes(tw::Utf16ToUtf8(table),
             "[SearchBar.ini.StringTable]\nTitle=\"first\\nsecond\"\nPlain=one\n[SearchBar.ini]\nOther=x\n");
  auto title = ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Title");
  ASSERT_TRUE(title);
  // Reading strips the outer quotes but leaves the backslash and the n as two characters;
  // ExpandLineBreaks turns them into a line break later.
  EXPECT_EQ(*title, u"first\\nsecond");
  EXPECT_EQ(ombrixlib::ExpandLineBreaks(*title), u"first\r\nsecond");
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Other"), std::nullopt);
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Missing"), std::nullopt);
  WriteBytes(tw::Utf16ToUtf8(table), "[SearchBar.ini.StringTable]\nPlain=changed\n");
  // The file now says "changed", but the table was already read and is not read again.
  EXPECT_EQ(ombrixlib::ReadLanguageTable(table, u"SearchBar.ini", u"Plain"), u"one");
  // The input is \n, then a backslash, then \n, then a backslash. Each \n becomes CR LF and the
  // other two backslashes stay, so a doubled backslash is no escape for one.
  EXPECT_EQ(ombrixlib::ExpandLineBreaks(u"\\n\\\\n\\"), u"\r\n\\\r\n\\");
}

TEST_F(YyxLoadStringTest, TableTextIsReadOnceAndThenAnsweredFromPropertyService) {
  tw::testing::ScopedTempDir folder;
  ScopedLanguageFolder languages(Wide(folder.path()));
  const std::filesystem::path table = std::filesystem::path(folder.path()) / "1041.ini";
  WriteBytes(table,
             "[ActionManager.ini.StringTable]\nTwoLines=\"first\\nsecond\"\nPlain=one\n"
             "[ActionManager.ini]\nOutside=x\n");

  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"TwoLines")), u"first\r\nsecond");
  StringPtr cached;
  // The remembered text is the expanded one, with a real line break.
  ASSERT_EQ(ServiceByName<YzIPropertyService>("PropertyService")
                ->GetValue2(u"string.ActionManager.ini.TwoLines", cached.Put()),
            S_OK);
  EXPECT_EQ(Buffer(cached.Get()), u"first\r\nsecond");

  // Only the section's string table counts, and a missing text is not remembered.
  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"Outside")), u"StringTable not found");
  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"Missing")), u"StringTable not found");
  EXPECT_EQ(ServiceByName<YzIPropertyService>("PropertyService")
                ->GetValue2(u"string.ActionManager.ini.Missing", cached.Put()),
            E_FAIL);

  // Loaded before the file changes, so that PropertyService holds "one" from here on.
  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"Plain")), u"one");
  WriteBytes(table, "[ActionManager.ini.StringTable]\nPlain=changed\nMissing=now here\n");
  YyxTerminate();  // a fresh setting manager would read the changed file
  YyxInit(&client_, nullptr);
  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"Plain")), u"one");
  // Plain still comes from PropertyService, but Missing was never remembered, so it is looked up
  // again and found in the new file.
  EXPECT_EQ(Text(YyxLoadString(u"ActionManager.ini", u"Missing")), u"now here");
}

TEST_F(YyxLoadStringTest, TableTextIsTranslatedIntoTheCurrentLanguage) {
  tw::testing::ScopedTempDir folder;
  ScopedLanguageFolder languages(Wide(folder.path()));
  WriteBytes(std::filesystem::path(folder.path()) / "1041.ini", "[SearchDock.ini.StringTable]\nClose=Shimeru\nKeep=Nokosu\n");
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  ASSERT_TRUE(translator);
  StringPtr current;
  ASSERT_EQ(translator->GetCurrentLanguage(current.Put()), S_OK);
  // The current language is shared by the whole process, so it is noted here and put back at the
  // end.
  const std::u16string previous = Buffer(current.Get());
  ASSERT_TRUE(SUCCEEDED(translator->LoadLanguage(u"1036")));
  ComPtr<YzILanguageTable> french;
  ASSERT_EQ(translator->GetLanguage(u"1036", french.Put()), S_OK);
  // Translations are keyed by the master table's words, not by section and key.
  french->SetText(u"Shimeru", u"Fermer");
  ASSERT_EQ(translator->SetCurrentLanguage(u"1036"), S_OK);

  EXPECT_EQ(Text(YyxLoadString(u"SearchDock.ini", u"Close")), u"Fermer");
  // A text the language lacks keeps the master table's words.
  EXPECT_EQ(Text(YyxLoadString(u"SearchDock.ini", u"Keep")), u"Nokosu");

  // The old language is made current first, so that the one being unloaded is no longer in use.
  translator->SetCurrentLanguage(previous.c_str());
  translator->UnloadLanguage(u"1036");
}

TEST_F(YyxLoadStringTest, MissingTableFileSaysSo) {
  tw::testing::ScopedTempDir folder;
  // The folder has no 1041.ini, which ends in the same message as a missing key.
  ScopedLanguageFolder languages(Wide(folder.path()));
  // The table of another language beside it is not the master table.
  WriteBytes(std::filesystem::path(folder.path()) / "1033.ini", "[SearchBar.ini.StringTable]\nOnlyEnglish=x\n");
  EXPECT_EQ(Text(YyxLoadString(u"SearchBar.ini", u"OnlyEnglish")), u"StringTable not found");
}

}  // namespace
