/*
 * Runs the translation, address, placeholder and window helpers against the real Core services
 * instead of mocks. The fixture looks up the directory and translator services by name and loads
 * the English table; tests then fill that table, point directory entries at a temporary folder
 * holding small ini files, and compare what the helpers return. Services outlive a single call, so
 * a test sets the language, path or property it depends on before it calls the helper.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

std::u16string Folder(const fs::path& path) { return tw::Utf8ToUtf16(path.string()) + u"/"; }

// The build's Core, found by the lookup helpers as a module finds it, with an English table.
class TextHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directories_ = ServiceByName<YzIDirectoryService>("DirectoryService");
    translator_ = ServiceByName<YzITranslatorService>("TranslatorService");
    // A fatal failure in SetUp keeps the test body from running, so tests may use these pointers
    // without checking them.
    ASSERT_TRUE(directories_ && translator_);
    // The table is loaded before it is fetched; english_ is then the table the tests add their
    // entries to.
    translator_->LoadLanguage(u"1033");
    translator_->GetLanguage(u"1033", english_.Put());
    ASSERT_TRUE(english_);
    folder_ = temp_.path();
  }
  tw::testing::ScriptedBoxes boxes_;  // the lookup says once that Core is not beside the program
  tw::testing::ScopedTempDir temp_;
  fs::path folder_;
  ComPtr<YzIDirectoryService> directories_;
  ComPtr<YzITranslatorService> translator_;
  ComPtr<YzILanguageTable> english_;
};

TEST_F(TextHelpersTest, UiTextsComeFromTheTranslatorAndLegacyTextsFromTheDefaultTable) {
  english_->SetText(u"名前", u"Name");
  english_->SetText(u"一行\n二行", u"Line one\nLine two");
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1033"), S_OK);
  // The accelerator and the colon are not part of the key: "名前(&N):" is looked up as "名前", gives
  // "Name", and gets its mark and colon back as "&Name:".
  EXPECT_EQ(std::u16string(TranslateText(u"名前(&N):", __FILE__, __LINE__)), u"&Name:");
  // A text without an entry comes back unchanged.
  EXPECT_EQ(std::u16string(TranslateText(u"未知", __FILE__, __LINE__)), u"未知");

  std::ofstream(folder_ / "1041.ini", std::ios::binary)
      << "[Legacy.Main]\r\nwrapped=  \"一行\\n二行\"  \r\nplain=未訳\\nです\r\nempty=\r\n";
  directories_->SetPath(u"rc.langs.default.lang", Folder(folder_).c_str());
  // The value loses its outer spaces and quotes, and its written \n becomes a line feed, which
  // makes it equal to the two-line key above. The translation is returned with CR LF line ends.
  EXPECT_EQ(std::u16string(TranslateLegacyText(u"Legacy", u"Main", u"wrapped", u"default").GetString()),
            u"Line one\r\nLine two");
  EXPECT_EQ(std::u16string(TranslateLegacyText(u"Legacy", u"Main", u"plain", u"default").GetString()), u"未訳\r\nです");
  // An empty value counts as absent, like the missing section below, so both give the caller's
  // default.
  EXPECT_EQ(std::u16string(TranslateLegacyText(u"Legacy", u"Main", u"empty", u"default").GetString()), u"default");
  EXPECT_EQ(std::u16string(TranslateLegacyText(u"Legacy", u"Other", u"plain", u"default").GetString()), u"default");
}

TEST_F(TextHelpersTest, UrlsComeFromTheProfilesUrlsIni) {
  std::ofstream(folder_ / "urls.ini", std::ios::binary) << "[StringTable]\r\nhome=\"http://example.com/home\"\r\n";
  directories_->SetPath(u"user.setting.base", Folder(folder_).c_str());
  EXPECT_EQ(std::u16string(GetUrlFromUrlsIni(u"home").GetString()), u"http://example.com/home");
  EXPECT_TRUE(GetUrlFromUrlsIni(u"missing").IsEmpty());
  // The same key was found a moment ago, so an empty result now shows that the folder is looked up
  // again on each call.
  directories_->RemovePath(u"user.setting.base");
  EXPECT_TRUE(GetUrlFromUrlsIni(u"home").IsEmpty());
}

TEST_F(TextHelpersTest, RelocateAddressesCarrySixDigitsAndTheCurrentLanguage) {
  ASSERT_EQ(translator_->SetCurrentLanguage(u"1033"), S_OK);
  const std::u16string base = tw::Utf8ToUtf16("https://www." TARNWICK_CONTRACT_DOMAIN "/relocate.php?id=");
  // Short numbers are padded with zeros on the left, so 5108 becomes 005108. Longer ones keep
  // their last six digits, so 1234567 becomes 234567.
  EXPECT_EQ(std::u16string(MakeRelocateUrl(u"5108").GetString()), base + u"005108&lang=1033");
  EXPECT_EQ(std::u16string(MakeRelocateUrl(u"1234567").GetString()), base + u"234567&lang=1033");
}

TEST_F(TextHelpersTest, ProductPlaceholdersAreReplacedFromTheProcessValues) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  properties->SetValue(u"app.product.name", u"Tarnwick Test");
  properties->SetValue(u"app.locale.displayname", u"Tarnwick (Test)");
  properties->SetValue(u"app.product.version", u"9.8.7");
  // The company name is absent: with the service there, it reads as empty.
  EXPECT_EQ(std::u16string(ExpandAppPlaceholders(u"{app}/{appdisp}/{app} {version}{company} {APP}").GetString()),
            u"Tarnwick Test/Tarnwick (Test)/Tarnwick Test 9.8.7 {APP}");
  const CStringW guid = CreateGuidString();
  // 32 hex digits, four hyphens and two braces make 38 characters.
  EXPECT_EQ(guid.GetLength(), 38);
  EXPECT_EQ(guid[0], u'{');
  EXPECT_NE(std::u16string(guid.GetString()), std::u16string(CreateGuidString().GetString()));
}

using core_library::testing::FakeWindow;

TEST_F(TextHelpersTest, WidgetWindowsAreFoundByNameThroughWidgetService) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Both fakes carry the same real window but report different handle kinds. Only the window kind
  // may be returned as an HWND, so "Odd" gives null although its handle value is valid.
  FakeWindow main(window, kYzHandleWindow), odd(window, kYzHandleDc);
  ASSERT_EQ(widgets->Register(u"MainWindow", &main), S_OK);
  ASSERT_EQ(widgets->Register(u"Odd", &odd), S_OK);
  // A registered object that is no window at all must also give null.
  ComPtr<YziStringArray> notAWindow = YziStringArray::Create();
  ASSERT_EQ(widgets->Register(u"NoWindow", notAWindow.Get()), S_OK);

  EXPECT_EQ(GetWidgetHwnd(u"MainWindow"), window);
  EXPECT_EQ(GetWidgetHwnd(u"Odd"), nullptr);
  EXPECT_EQ(GetWidgetHwnd(u"NoWindow"), nullptr);
  EXPECT_EQ(GetWidgetHwnd(u"Missing"), nullptr);
  EXPECT_EQ(GetWidgetHwnd(nullptr), nullptr);
  EXPECT_EQ(GetHwndFromWindow(&odd), nullptr);
  EXPECT_EQ(GetHwndFromWindow(nullptr), nullptr);

  // The window-order plug-in places the window; hiding keeps the stacking as it is.
  ShowWindowInZOrder(window, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(window));
  // Zero is SW_HIDE.
  ShowWindowInZOrder(window, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(IsPopupMenuOpen());

  // Clipboard text without an owner of its own belongs to the main window.
  ASSERT_TRUE(SetClipboardText(nullptr, u"text"));
  EXPECT_EQ(GetClipboardOwner(), window);
  // Setting empty text still takes clipboard ownership for the main window.
  ASSERT_TRUE(SetClipboardText(nullptr, u""));
  EXPECT_EQ(GetClipboardOwner(), window);
  // The fakes live on the stack and were registered by address, so they are taken out before the
  // function returns.
  widgets->Unregister(u"MainWindow");
  widgets->Unregister(u"Odd");
  DestroyWindow(window);
}

}  // namespace
