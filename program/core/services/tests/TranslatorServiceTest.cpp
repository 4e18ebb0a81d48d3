/*
 * Tests the translator service and its language tables against a loaded core. Texts are put into a
 * table by their Japanese source, a language is made current, and translations are then read
 * through the service, which strips decorations such as an accelerator in brackets or a trailing
 * colon and puts them back around the result. The service and the tests work on the same table
 * objects, so a text set through a table pointer shows up in later translations. Other tests cover
 * the choice of language, the lifetime of raw results, table options and loading tables from
 * msgpack files.
 */
#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CoreTestSupport.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

class TranslatorServiceTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so the tests use translator_ without checking it.
  void SetUp() override {
    ASSERT_TRUE(core_.Ready());
    translator_ = core_.Service<YzITranslatorService>("TranslatorService");
    ASSERT_TRUE(translator_);
  }
  // The result of LoadLanguage is ignored on purpose: it is S_FALSE when the table is already
  // loaded, and GetLanguage then returns that same table.
  ComPtr<YzILanguageTable> Table(const char16_t* language) {
    translator_->LoadLanguage(language);
    ComPtr<YzILanguageTable> table;
    translator_->GetLanguage(language, table.Put());
    return table;
  }
  std::u16string Current() {
    StringPtr language;
    translator_->GetCurrentLanguage(language.Put());
    return TextOf(language.Get());
  }
  std::u16string Translate(const std::u16string& text, HRESULT* hr = nullptr) {
    StringPtr result;
    HRESULT r = translator_->Translate(text.c_str(), result.Put());
    if (hr) *hr = r;
    return TextOf(result.Get());
  }
  // Declared before translator_, so the interface pointer is released while the core is still
  // loaded.
  LoadedCore core_;
  ComPtr<YzITranslatorService> translator_;
};

TEST_F(TranslatorServiceTest, DecorationsAndAcceleratorsAreRebuiltAroundTheTranslation) {
  auto english = Table(u"1033");
  ASSERT_TRUE(english);
  english->SetText(u"名前", u"Name");
  english->SetText(u"ファイル", u"File");
  english->SetText(u"次", u"Next");
  english->SetText(u"は:", u"Colon kept");
  english->SetText(u"はい", u"%yes only");
  english->SetText(u"閉じる", u"Close");
  english->SetText(u"一行\n二行", u"Line one\nLine two");
  english->SetText(u"空", u"");
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1033"), S_OK);

  // For the first row the colon and the bracket are taken off, the rest is found as Name, the mark
  // goes before its N and the colon returns: &Name:. A key that matches as a whole wins over
  // stripping, as in the fourth row. The bracket stays, with a capital letter, when the
  // translation lacks the letter or begins with a percent sign. Line breaks are looked up as \n
  // and given back as \r\n. An empty translation counts as none, and then the source comes back
  // unchanged with S_FALSE.
  const struct {
    std::u16string source;
    std::u16string result;
    HRESULT hr;
  } cases[] = {
      {u"名前(&N):", u"&Name:", S_OK},
      {u"ファイル(&F)...", u"&File...", S_OK},
      {u"次>>", u"Next >", S_OK},
      {u"は:", u"Colon kept", S_OK},
      {u"はい(&Y)", u"%yes only(&Y)", S_OK},
      {u"閉じる(&q)", u"Close(&Q)", S_OK},
      {u"一行\r\n二行:", u"Line one\r\nLine two:", S_OK},
      {u"空", u"空", S_FALSE},
      {u"未知(&U):", u"未知(&U):", S_FALSE},
      {u"", u"", S_FALSE},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from the cache
    for (const auto& c : cases) {
      HRESULT hr = E_FAIL;
      EXPECT_EQ(Translate(c.source, &hr), c.result) << tw::Utf16ToUtf8(c.source);
      EXPECT_EQ(hr, c.hr) << tw::Utf16ToUtf8(c.source);
    }
  }

  // Japanese menus keep the accelerator in brackets after the text.
  auto japanese = Table(u"1041");
  japanese->SetText(u"名前", u"なまえ");
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1041"), S_OK);
  // The same source was answered and cached as &Name: in English, so the switch must not let that
  // answer through.
  EXPECT_EQ(Translate(u"名前(&N):"), u"なまえ(&N):");

  StringPtr out;
  EXPECT_EQ(translator_->Translate(nullptr, out.Put()), E_INVALIDARG);
  EXPECT_EQ(translator_->Translate(u"x", nullptr), E_POINTER);
  EXPECT_EQ(english->TranslateParts(u"名前", nullptr, u"", out.Put()), E_INVALIDARG);
  // The letter is matched without regard to case and the mark goes before its first match: a in
  // Name gives N&ame, then the suffix is added.
  ASSERT_EQ(english->TranslateParts(u"名前", u"a", u":", out.Put()), S_OK);
  EXPECT_EQ(TextOf(out.Get()), u"N&ame:");
}

// In a Windows language id the low ten bits hold the primary language: 3079 and 1031 both give 7,
// and 2057, 4105 and 1033 give 9. A language without a table of its own goes to its family's
// table, and to 1033 when there is none.
TEST_F(TranslatorServiceTest, LanguagesAreForwardedToTheirFamilyOrToEnglish) {
  EXPECT_EQ(Current(), u"1041");
  Table(u"1031")->SetText(u"名前", u"Name (de)");
  ASSERT_EQ(translator_->SetCurrentLanguage(u"3079"), S_OK);  // German (Austria)
  EXPECT_EQ(Current(), u"1031");
  EXPECT_EQ(Translate(u"名前"), u"Name (de)");

  // No English table yet: an unknown language makes an empty one current, so the German texts
  // no longer show under the English id.
  ASSERT_EQ(translator_->SetCurrentLanguage(u"2057"), S_OK);
  EXPECT_EQ(Current(), u"1033");
  HRESULT hr = S_OK;
  EXPECT_EQ(Translate(u"名前", &hr), u"名前");
  EXPECT_EQ(hr, S_FALSE);
  ComPtr<YzILanguageTable> english;
  // Uses GetLanguage without a load, as the switch above has to have created the table already.
  ASSERT_EQ(translator_->GetLanguage(u"1033", english.Put()), S_OK);
  english->SetText(u"名前", u"Name");

  // The test loads no table for 4100, 5124, 1049 or 9999, so they all end at English.
  const struct {
    const char16_t* asked;
    const char16_t* current;
  } cases[] = {
      {u"1031", u"1031"}, {u"4100", u"1033"}, {u"5124", u"1033"}, {u"1049", u"1033"},
      {u"9999", u"1033"}, {u"3079", u"1031"}, {u"1041", u"1041"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(translator_->SetCurrentLanguage(c.asked), S_OK);
    EXPECT_EQ(Current(), c.current) << tw::Utf16ToUtf8(c.asked);
  }
  ASSERT_EQ(translator_->SetCurrentLanguage(u"4105"), S_OK);  // English (Canada)
  EXPECT_EQ(Translate(u"名前"), u"Name");
  EXPECT_EQ(translator_->SetCurrentLanguage(nullptr), E_INVALIDARG);
}

// TranslateRaw hands out pointers the caller does not free. They have to stay readable after a
// language switch and after another call for the same source, so again must not overwrite the text
// behind raw. A miss also yields a pointer, to the source text.
TEST_F(TranslatorServiceTest, RawResultsStayReadableAfterALanguageSwitch) {
  Table(u"1033")->SetText(u"名前", u"Name");
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1033"), S_OK);
  LPCWSTR raw = nullptr;
  ASSERT_EQ(translator_->TranslateRaw(u"名前(&N)", &raw), S_OK);
  EXPECT_EQ(std::u16string(raw), u"&Name");
  LPCWSTR missing = nullptr;
  ASSERT_EQ(translator_->TranslateRaw(u"未知", &missing), S_FALSE);
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1041"), S_OK);
  LPCWSTR again = nullptr;
  ASSERT_EQ(translator_->TranslateRaw(u"名前(&N)", &again), S_FALSE);
  EXPECT_EQ(std::u16string(again), u"名前(&N)");
  EXPECT_EQ(std::u16string(raw), u"&Name");
  EXPECT_EQ(std::u16string(missing), u"未知");
}

TEST_F(TranslatorServiceTest, TablesCarryTheirLanguageOptions) {
  const struct {
    const char16_t* language;
    bool inlineAccelerator;
    bool base;
  } cases[] = {{u"1041", false, true}, {u"1049", false, false}, {u"2052", false, false}, {u"1033", true, false}};
  for (const auto& c : cases) {
    auto table = Table(c.language);
    ASSERT_TRUE(table);
    UnknownPtr value;
    ASSERT_EQ(table->GetOption(u"inline_accelerator", value.Put()), S_OK);
    // Starts as the opposite of the expected value, so a GetBool that writes nothing fails the
    // check.
    bool flag = !c.inlineAccelerator;
    value.As<YzIVariant>()->GetBool(&flag, false);
    EXPECT_EQ(flag, c.inlineAccelerator) << tw::Utf16ToUtf8(c.language);
    EXPECT_EQ(table->GetOption(u"base_Language", value.Put()), c.base ? S_OK : E_INVALIDARG);
    ASSERT_EQ(table->GetOption(u"locale", value.Put()), S_OK);
    LPCWSTR locale = nullptr;
    value.As<YzIVariant>()->GetString(&locale);
    EXPECT_EQ(std::u16string(locale), c.language);
  }
  // Loading a table a second time is reported as S_FALSE and not as an error.
  EXPECT_EQ(translator_->LoadLanguage(u"1033"), S_FALSE);
  ComPtr<YzILanguageTable> none;
  // 2052 is loaded by now, so this shows that an id followed by other characters is refused and
  // not cut to its digits.
  EXPECT_EQ(translator_->GetLanguage(u"2052x", none.Put()), E_INVALIDARG);
  // Unloading the current language reports Japanese; the table in use stays until a switch.
  Table(u"1033")->SetText(u"名前", u"Name");
  translator_->SetCurrentLanguage(u"1033");
  ASSERT_EQ(translator_->UnloadLanguage(u"1033"), S_OK);
  EXPECT_EQ(Current(), u"1041");
  EXPECT_EQ(Translate(u"名前"), u"Name");
  EXPECT_EQ(translator_->UnloadLanguage(u"1033"), E_INVALIDARG);
}

// Binary mode matters on Windows, where text mode would expand each \n byte in the packed data.
// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

template <class T>
std::string Packed(const T& value) {
  std::stringstream buffer;
  msgpack::pack(buffer, value);
  return buffer.str();
}

TEST_F(TranslatorServiceTest, TheLanguageFileOfTheTranslateFolderReplacesATablesTexts) {
  tw::testing::ScopedTempDir temp;
  fs::path folder = temp.path();
  auto directories = core_.Service<YzIDirectoryService>("DirectoryService");
  // The path is stored with its final slash, because the file name is later appended to it
  // directly.
  directories->SetPath(u"client.translate", (tw::Utf8ToUtf16(folder.string()) + u"/").c_str());
  std::map<std::string, std::string> texts = {{"名前", "Name"}, {"ファイル", "File"}};
  WriteBytes(folder / "base.mp", Packed(texts));

  StringPtr path;
  ASSERT_EQ(directories->GetPath(u"client.translate", path.Put()), S_OK);
  const std::u16string file = TextOf(path.Get()) + u"base.mp";
  auto english = Table(u"1033");
  // Not in the file, so it has to be gone after Load: a load replaces the texts and does not merge
  // them.
  english->SetText(u"古い", u"Old");
  ASSERT_EQ(english->Load(file.c_str()), S_OK);
  translator_->SetCurrentLanguage(u"1033");
  EXPECT_EQ(Translate(u"ファイル(&F)"), u"&File");
  EXPECT_EQ(Translate(u"古い"), u"古い");

  // Files that cannot be used leave the texts as they were.
  WriteBytes(folder / "empty.mp", "");
  // The top level must be a map, and its values must be strings; the next file breaks the second
  // rule.
  WriteBytes(folder / "array.mp", Packed(std::vector<std::string>{"a"}));
  WriteBytes(folder / "number.mp", Packed(std::map<std::string, int>{{"a", 1}}));
  // The string conversion ends at the zero byte, so the file holds only 0xde, a msgpack map header
  // whose count is missing.
  WriteBytes(folder / "broken.mp", "\xde\x00");
  // Counts far beyond what the file holds must not be taken as a size to reserve.
  WriteBytes(folder / "huge_map.mp", std::string("\xdf\xff\xff\xff\xff", 5));
  // A map with one entry whose value claims to be an array of 4294967295 elements. The literal is
  // split so that the letter a is not read as part of the hex escape before it.
  WriteBytes(folder / "huge_array.mp", std::string("\x81\xa1" "a" "\xdd\xff\xff\xff\xff", 8));
  for (const char* bad : {"missing.mp", "empty.mp", "array.mp", "number.mp", "broken.mp", "huge_map.mp", "huge_array.mp"}) {
    EXPECT_EQ(english->Load(tw::Utf8ToUtf16((folder / bad).string()).c_str()), E_FAIL) << bad;
  }
  StringPtr out;
  // The text loaded earlier is still found after all the failed loads; empty strings are valid
  // parts, unlike null.
  EXPECT_EQ(english->TranslateParts(u"名前", u"", u"", out.Put()), S_OK);
  EXPECT_EQ(english->Load(nullptr), E_INVALIDARG);
}

}  // namespace
