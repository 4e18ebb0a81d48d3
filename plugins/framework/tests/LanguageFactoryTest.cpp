// The modules' language tables as the factory hands them out: override files before the
// module's resources, the fall-back to 1033, and the supported-language list.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/LanguageFactory.h"
#include "framework/ModuleResources.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/utf16.h"

namespace {

// The backslashes are doubled, so the table holds a backslash and a letter, not a line break.
// Turning them into breaks is the work of the table class under test.
const TModuleResource kEnglish(u"FWTEST_LANG_1033", "\xEF\xBB\xBF[StringTable]\r\nTitle=Open\\rnow\r\nBody=a\\nb\r\n");
// The name is in lower case and the other in upper case, yet both are found under the prefix
// "fwtest". Body is left out on purpose to show what an incomplete table gives.
const TModuleResource kJapanese(u"fwtest_lang_1041", "\xEF\xBB\xBF[stringtable]\r\nTitle=\xE9\x96\x8B\xE3\x81\x8F\r\n");

class Strings : public TLacaleStrBase {
 public:
  Strings() {
    DeclareText(u"Title");
    DeclareText(u"Body");
  }
  int afterLoads = 0;

 protected:
  void AfterLoad() override { ++afterLoads; }
};

// The table class of a plug-in: line breaks and the translator.
class TranslatedStrings : public Strings {
 protected:
  std::u16string GetText(TKeyValueSection& table, const std::u16string& name, IExternalTranslator* translator) override {
    return GetTranslatedText(table, name, translator);
  }
};

TLangInfoList ListOf(const std::u16string& text) {
  TLangInfoList list;
  list.LoadFromText(text);
  return list;
}

std::u16string g_folder;
// Passed to the factory as a template argument. The folder is read from g_folder when asked for,
// so a test must set that before it requests a language.
struct Listed {
  static std::u16string GetResourcePrefix() { return u"fwtest"; }
  static std::u16string GetLangFileDir() { return g_folder; }
  static const TLangInfoList& GetLangInfoList() {
    static const TLangInfoList list = ListOf(u"1033=en-us,English,English\n1041=ja,Japanese,x\n2052=zh-cn,Chinese,y");
    return list;
  }
};
// Replaces one static function and inherits the rest. Nothing is virtual here: the choice is made
// by the type given to the factory.
struct NoFolder : Listed {
  static std::u16string GetLangFileDir() { return {}; }
};
struct Missing : Listed {
  static std::u16string GetResourcePrefix() { return u"nothing"; }
};

using ListedFactory = TLangFactory<Strings, Listed>;
using NoFolderFactory = TLangFactory<Strings, NoFolder>;
using MissingFactory = TLangFactory<Strings, Missing>;

TEST(LanguageFactory, TheUsersLanguageAndUnlistedOnesAndTheFallBackTo1033) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedSystemSettings settings;
  settings->userUiLanguage = 1041;
  settings.Apply();
  tw::testing::ScopedTempDir folder;
  g_folder = tw::Utf8ToUtf16(folder.path());
  std::ofstream(folder.path() + "/2052.ini", std::ios::binary) << "[StringTable]\nTitle=from the file\n";

  // Language 0 means the user's own, set to 1041 above. Asking for 1041 by number below returns
  // the very same object, so a table is kept once per language.
  Strings* user = ListedFactory::GetLang(0, nullptr);
  EXPECT_EQ(user->LangId(), 1041);
  EXPECT_EQ(user->Text(u"Title"), u"\u958b\u304f");
  // A text the Japanese table lacks stays empty; it is not filled in from 1033.
  EXPECT_EQ(user->Text(u"Body"), u"");
  EXPECT_EQ(ListedFactory::GetLang(1041, nullptr), user);

  // 1031 is not in the list, so the 1033 table is loaded, and LangId names the language really
  // loaded, not the one requested.
  Strings* unlisted = ListedFactory::GetLang(1031, nullptr);
  EXPECT_EQ(unlisted->LangId(), 1033);
  EXPECT_EQ(unlisted->Text(u"Title"), u"Open\r\nnow");
  EXPECT_EQ(unlisted->Text(u"Body"), u"a\\nb");  // the base leaves backslash-n alone
  EXPECT_TRUE(unlisted->Loaded());
  EXPECT_EQ(unlisted->afterLoads, 1);

  // The override file wins over the resources, here over the fall-back to 1033.
  EXPECT_EQ(ListedFactory::GetLang(2052, nullptr)->Text(u"Title"), u"from the file");
  // Without a language folder no file is looked for; 2052 has no resource, so 1033 loads.
  Strings* english = NoFolderFactory::GetLang(2052, nullptr);
  EXPECT_EQ(english->LangId(), 1033);
  EXPECT_EQ(english->Text(u"Title"), u"Open\r\nnow");

  // The fall-back ends at 1033: with no resource there either, the request throws.
  EXPECT_THROW(MissingFactory::GetLang(1033, nullptr), EResNotFound);
}

// Puts angle brackets around the text, so an expected value shows both that the translator ran and
// how much text it was given.
class Upper final : public tw::UncountedComObject<IExternalTranslator> {
 public:
  STDMETHODIMP_(std::u16string) Translate(const std::u16string& text) override { return u"<" + text + u">"; }
};

TEST(LanguageFactory, PluginTablesBreakLinesAndTranslateWhileLoading) {
  Upper upper;
  TranslatedStrings strings;
  strings.Init(u"fwtest", u"", &upper, 1033);
  // Unlike the base class, GetTranslatedText also turns backslash-n into a line break.
  EXPECT_EQ(strings.Text(u"Body"), u"<a\r\nb>");
  EXPECT_EQ(strings.Text(u"Title"), u"<Open\r\nnow>");  // backslash-r is broken after the translation

  // A later load of a language without a resource keeps the earlier texts.
  TranslatedStrings kept;
  kept.Init(u"fwtest", u"", nullptr, 1041);
  // Init called directly neither throws for the absent resource nor falls back to 1033, as the
  // factory does.
  kept.Init(u"fwtest", u"", nullptr, 2052);
  EXPECT_EQ(kept.Text(u"Title"), u"\u958b\u304f");
}

TEST(LanguageFactory, SupportedLanguageListLinesAndErrors) {
  // A line with nothing before or after the equals sign is skipped without an error, so two of the
  // four lines count. Quotes let a name contain the comma that separates the fields.
  TLangInfoList list = ListOf(u"1033=en-us,English,English\r\n=skipped\r\n2052=\r\n"
                              u"1041=ja,\"Japanese, the language\",\u65e5\u672c\u8a9e\r\n");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.DefaultLangId(), 1033);
  EXPECT_EQ(list.GetLangId(1), 1041);
  EXPECT_EQ(list.GetLangNames(1), u"Japanese, the language");
  EXPECT_EQ(list.GetLocalLangNames(1), u"\u65e5\u672c\u8a9e");
  EXPECT_EQ(list.GetLangCodeFromId(1041), u"ja");
  EXPECT_FALSE(list.HasLangInfo(2052));
  EXPECT_THROW(list.GetLangCodeFromId(2052), std::out_of_range);
  EXPECT_THROW(list.GetLangCode(2), std::out_of_range);

  TLangInfoList broken;
  // Loading stops at the key that is not a number. The line before it stays in the list and the
  // one after it is never reached, hence a count of 1.
  EXPECT_THROW(broken.LoadFromText(u"1033=en-us,English,English\nxx=ja,Japanese,x\n2052=zh,Chinese,y"),
               std::invalid_argument);
  EXPECT_EQ(broken.Count(), 1);
  // All three fields are needed; a line with only two is an error.
  EXPECT_THROW(broken.LoadFromText(u"1041=ja,Japanese"), std::invalid_argument);
  EXPECT_EQ(TLangInfoList().DefaultLangId(), 0);
}

}  // namespace
