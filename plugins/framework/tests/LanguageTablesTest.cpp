// The language-table reader: sections and entries by the format's rules, override files in
// their encodings, and texts passed through the core's translator.
#include <gtest/gtest.h>

#include <fstream>

#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "framework/LanguageTables.h"
#include "platform/kernel/path.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/utf16.h"

namespace {

TEST(LanguageTables, SectionsAndEntriesFollowTheFormatsRules) {
  // The text mixes CRLF, LF and a lone CR, and each has to end a line. If the CR after "Hello
  // world" did not, "NoEquals" would become part of that value.
  TKeyValueSection table;
  table.LoadFromStrings(SplitLines(
      u"Orphan=before any section\r\n"
      u"  [ StringTable ]  \r\n"
      u"; a comment=not an entry\n"
      u"  Title = Hello world  \r"
      u"NoEquals\n"
      u"Empty=\n"
      u"Twice=one\n"
      u"twice=two\n"
      u"Break=a\\nb\n"
      u"[Other]\n"
      u"Title=other"));
  TKeyValueList* strings = table.GetSections(u"stringtable");
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->GetValues(u"TITLE"), u" Hello world  ");  // the value keeps its spaces
  // An entry with nothing after the equals sign is not stored at all, so a lookup cannot tell it
  // from an absent one.
  EXPECT_FALSE(strings->KeyExists(u"Empty"));
  EXPECT_FALSE(strings->KeyExists(u"NoEquals"));
  EXPECT_FALSE(strings->KeyExists(u"; a comment"));
  EXPECT_EQ(strings->GetValues(u"Twice"), u"two");
  EXPECT_EQ(strings->GetValues(u"Break"), u"a\\nb");
  // Title, Twice and Break remain. The second "twice" differs only in case, so it overwrote the
  // first and added no entry.
  EXPECT_EQ(strings->Count(), 3u);
  EXPECT_EQ(table.GetSections(u"Other")->GetValues(u"Title"), u"other");
  // An entry ahead of the first section header belongs nowhere and is dropped.
  EXPECT_EQ(table.GetSections(u"Orphan"), nullptr);

  // The switch takes effect on a table already loaded, for section names and keys alike. A key
  // that no longer matches gives an empty string.
  table.SetCaseSensitive(true);
  EXPECT_EQ(table.GetSections(u"stringtable"), nullptr);
  EXPECT_EQ(table.GetSections(u"StringTable")->GetValues(u"TITLE"), u"");
}

TEST(LanguageTables, OverrideFilesAreReadInTheirEncoding) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir folder;
  // The UTF-16 text passes its length because of its zero bytes: 2 for the mark and 7 characters
  // of 2 bytes make 16.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8.ini", "\xEF\xBB\xBF[StringTable]\r\nName=caf\xC3\xA9\r\n"},
      {"utf16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0N\0=\0\xE9\0", 16)},
  };
  std::ofstream(folder.path() + "/utf8.ini", std::ios::binary) << cases[0].bytes;
  std::ofstream(folder.path() + "/utf16.ini", std::ios::binary) << cases[1].bytes;
  TKeyValueSection utf8, utf16, missing;
  utf8.LoadFromFile(tw::Utf8ToUtf16(folder.path() + "/utf8.ini"));
  EXPECT_EQ(utf8.GetSections(u"StringTable")->GetValues(u"Name"), u"caf\u00e9");
  utf16.LoadFromFile(tw::Utf8ToUtf16(folder.path() + "/utf16.ini"));
  ASSERT_NE(utf16.GetSections(u"S"), nullptr);
  EXPECT_EQ(utf16.GetSections(u"S")->GetValues(u"N"), u"\u00e9");
  // The section is added first to show that loading an absent file neither throws nor clears what
  // the table already holds.
  missing.AddSection(u"Kept");
  missing.LoadFromFile(tw::Utf8ToUtf16(folder.path() + "/none.ini"));
  EXPECT_NE(missing.GetSections(u"Kept"), nullptr);
}

TEST(LanguageTables, TextsPassThroughTheCoresTranslator) {
  core_library::testing::FakeTranslatorService service;
  // "Blank" has an empty translation and "Close" has none. The first must come back empty, the
  // second as the original text.
  service.translations = {{u"Open", u"\u958b\u304f"}, {u"Blank", u""}};
  ComPtr<IExternalTranslator> translator = CreateV3Translator(&service);
  EXPECT_EQ(translator->Translate(u"Open"), u"\u958b\u304f");
  EXPECT_EQ(translator->Translate(u"Blank"), u"");  // a reported translation, empty or not
  EXPECT_EQ(translator->Translate(u"Close"), u"Close");
  EXPECT_EQ(translator->Translate(u""), u"");
  // Without a service the translator still works and returns each text unchanged, so callers need
  // no null check of their own.
  EXPECT_EQ(CreateV3Translator(nullptr)->Translate(u"Open"), u"Open");

  tw::testing::ScopedSystemSettings settings;
  // 0x0804 is 2052, the same number the language tables use for Chinese.
  settings->userUiLanguage = 0x0804;
  settings.Apply();
  EXPECT_EQ(GetUserLangId(), 0x0804);
}

}  // namespace
