/*
 * Exercises two groups of helpers: those that compare and store one property of a link file, and
 * those that walk a window tree to translate texts and hand out fonts. The property tests write
 * files into a temporary folder and confirm a stored value through the platform's own link reader.
 * The window tests build a tree of four windows whose shared procedure notes fonts in one static
 * map, so that map has to be emptied between calls that are judged separately.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_library/FileProperties.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzITranslatorService.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

// The task-bar shortcuts are links: their "System.AppUserModel.ID" is found by name, read as
// display text and rewritten through the property system's modules.
TEST(FileProperties, ALinksApplicationIdIsComparedAndRewritten) {
  tw::testing::ScopedTempDir folder;
  // With this variable set, the path in viaVariable names the same file as link. The helpers get
  // it unexpanded, so they have to expand it themselves.
  SetEnvironmentVariableW(u"TW_PROPERTY_DIR", tw::Utf8ToUtf16(folder.path()).c_str());
  const std::u16string link = tw::Utf8ToUtf16(folder.path() + "/pinned.lnk");
  const char16_t* const viaVariable = u"%TW_PROPERTY_DIR%/pinned.lnk";
  tw::ShellLinkData data;
  data.target = u"/opt/tarnwick/tarnwick";
  ASSERT_EQ(S_OK, tw::WriteShellLink(link.c_str(), data));

  PROPERTYKEY key{};
  ASSERT_EQ(S_OK, PSGetPropertyKeyFromNameDynamic(u"System.AppUserModel.ID", &key));
  EXPECT_TRUE(key == PKEY_AppUserModel_ID);
  // A link without an id shows the empty text.
  EXPECT_EQ(S_FALSE, FilePropertyEquals(viaVariable, key, u"Tarnwick.Browser"));
  // S_OK means equal and S_FALSE different. Both are success codes, so a caller has to compare
  // with S_OK; SUCCEEDED would accept either answer.
  EXPECT_EQ(S_OK, FilePropertyEquals(viaVariable, key, u""));

  // Written through the path with the variable and read back through the plain one, so both must
  // reach the same file.
  ASSERT_EQ(S_OK, SetFilePropertyString(viaVariable, key, u"Tarnwick.Browser"));
  EXPECT_EQ(S_OK, FilePropertyEquals(link.c_str(), key, u"Tarnwick.Browser"));
  // Differs from the stored id only in the case of T and B, which is enough to count as a
  // different text.
  EXPECT_EQ(S_FALSE, FilePropertyEquals(link.c_str(), key, u"tarnwick.browser"));
  tw::ShellLinkData read;
  ASSERT_EQ(S_OK, tw::ReadShellLink(link.c_str(), read));
  EXPECT_EQ(read.appUserModelId, u"Tarnwick.Browser");
  // The target set at the start has to survive the write of the property.
  EXPECT_EQ(read.target, u"/opt/tarnwick/tarnwick");

  IPropertyStore* store = nullptr;
  ASSERT_EQ(S_OK, OpenFilePropertyStore(viaVariable, GPS_DEFAULT, &store));
  // OpenFilePropertyStore hands out a reference through a raw pointer, and the caller has to
  // release it.
  store->Release();
}

// Each failure is passed on as it is, never read as a different text.
TEST(FileProperties, FailuresOfThePropertySystemArePassedOn) {
  PROPERTYKEY found{};
  // Cleared so that the check below sees only what this lookup leaves. kFunctionAbsentError would
  // mean a stub had answered for a function that could not be bound, not that the name was looked
  // up and rejected.
  SetLastError(0);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, PSGetPropertyKeyFromNameDynamic(u"System.NoSuchProperty", &found));
  EXPECT_NE(tw::kFunctionAbsentError, GetLastError());

  tw::testing::ScopedTempDir folder;
  const std::u16string missing = tw::Utf8ToUtf16(folder.path() + "/gone.lnk");
  const std::u16string page = tw::Utf8ToUtf16(folder.path() + "/page.url");
  // This file does exist, so its error comes from its kind and not from a missing path.
  ASSERT_EQ(S_OK, tw::WriteInternetShortcut(page.c_str(), u"https://example.org/"));
  const PROPERTYKEY key = PKEY_AppUserModel_ID;
  struct Case {
    // A reference, so the strings must outlive the array of cases.
    const std::u16string& path;
    HRESULT result;
  } cases[] = {
      {missing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {page, E_NOINTERFACE},  // only links carry properties here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, FilePropertyEquals(c.path.c_str(), key, u"Tarnwick.Browser")) << tw::Utf16ToUtf8(c.path);
    // The write is held to the same code as the comparison: storing into a missing link is an
    // error and does not create one.
    EXPECT_EQ(c.result, SetFilePropertyString(c.path.c_str(), key, u"Tarnwick.Browser")) << tw::Utf16ToUtf8(c.path);
  }

  IPropertyStore* store = nullptr;
  EXPECT_EQ(E_INVALIDARG, OpenFilePropertyStore(nullptr, GPS_DEFAULT, &store));
  // The test creates no link.lnk, so E_INVALIDARG instead of a file error shows that the arguments
  // are checked before the file is looked for.
  EXPECT_EQ(E_INVALIDARG, OpenFilePropertyStore(u"link.lnk", GPS_DEFAULT, nullptr));
  EXPECT_EQ(E_INVALIDARG, FilePropertyEquals(u"link.lnk", key, nullptr));
  EXPECT_EQ(E_INVALIDARG, SetFilePropertyString(nullptr, key, u"x"));
}

// Windows whose procedure records the font each one is given.
std::map<HWND, WPARAM>& FontsSet() {
  // A window procedure is a plain function with no fixture at hand, so the record is static and
  // outlives each test; SetUp empties it.
  static std::map<HWND, WPARAM> fonts;
  return fonts;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeps the last font of each window, so the size of the map counts windows reached, not
  // messages sent.
  if (message == WM_SETFONT) FontsSet()[window] = wParam;
  return DefWindowProcW(window, message, wParam, lParam);
}

// A dialog-like tree: top, with child one (holding grandchild) and child two.
class WindowTextsTest : public ::testing::Test {
 protected:
  // Parents come before their children because each handle is passed on as a parent. The
  // grandchild repeats the top window's text, so a translated text there shows that the walk goes
  // deeper than one level.
  void SetUp() override {
    FontsSet().clear();
    top_ = Make(u"名前", WS_OVERLAPPEDWINDOW, nullptr);
    one_ = Make(u"未知", WS_CHILD, top_);
    grandchild_ = Make(u"名前", WS_CHILD, one_);
    two_ = Make(u"", WS_CHILD, top_);
  }
  // Destroying the top window destroys its descendants too, so one call ends the whole tree.
  void TearDown() override { DestroyWindow(top_); }

  HWND Make(LPCWSTR text, DWORD style, HWND parent) {
    // Each TestWindow has its own allocation, so it stays where it is when the vector grows.
    windows_.push_back(std::make_unique<tw::testing::TestWindow>(
        &RecordingProc,
        tw::testing::TestWindowOptions{.style = style, .width = 10, .height = 10, .parent = parent, .text = text}));
    return *windows_.back();
  }
  static std::u16string Text(HWND window) {
    // Zeroed, so a failed read gives the empty text. Texts longer than 63 characters would be cut.
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
  }
  void UseEnglish() {
    auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
    ASSERT_TRUE(translator);
    translator->LoadLanguage(u"1033");
    ComPtr<YzILanguageTable> english;
    translator->GetLanguage(u"1033", english.Put());
    ASSERT_TRUE(english);
    // Only this pair is added, before the language becomes current, so 未知 stays without a
    // translation.
    english->SetText(u"名前", u"Name");
    ASSERT_EQ(S_OK, translator->SetCurrentLanguage(u"1033"));
  }

  tw::testing::ScriptedBoxes boxes_;  // the lookup says once that Core is not beside the program
  HWND top_ = nullptr, one_ = nullptr, grandchild_ = nullptr, two_ = nullptr;
  std::vector<std::unique_ptr<tw::testing::TestWindow>> windows_;  // owns the tree
};

TEST_F(WindowTextsTest, TextsOfTheWholeTreeAreTranslatedAndFontsLeftAloneWithoutTheFlag) {
  UseEnglish();
  TranslateWindowTexts(nullptr, top_, false);
  EXPECT_EQ(u"Name", Text(top_));
  EXPECT_EQ(u"未知", Text(one_));  // no translation: unchanged
  EXPECT_EQ(u"Name", Text(grandchild_));
  EXPECT_EQ(u"", Text(two_));
  EXPECT_TRUE(FontsSet().empty());
  TranslateWindowTexts(nullptr, nullptr, true);  // nothing to do, nothing breaks
}

TEST_F(WindowTextsTest, WithTheFlagEveryDescendantGetsTheGivenFontOrOneKeptForTheProcess) {
  TranslateWindowTexts(nullptr, top_, true);
  ASSERT_EQ(3u, FontsSet().size());
  // Asked with count because the index operator would insert an entry for top_. Texts are
  // translated on the top window as well, but fonts go only below it.
  EXPECT_EQ(0u, FontsSet().count(top_));
  const WPARAM fallback = FontsSet()[one_];
  EXPECT_NE(0u, fallback);
  EXPECT_EQ(fallback, FontsSet()[grandchild_]);
  EXPECT_EQ(fallback, FontsSet()[two_]);
  // Without this the next check could pass on the entry left by the first call; now a call that
  // sent nothing would read as 0.
  FontsSet().clear();
  TranslateWindowTexts(nullptr, top_, true);
  EXPECT_EQ(fallback, FontsSet()[two_]);  // the same font again, never one per call

  HFONT given = reinterpret_cast<HFONT>(fallback);
  FontsSet().clear();
  // Starting from one_ leaves grandchild_ as the sole descendant, hence a single entry.
  TranslateWindowTexts(given, one_, true);
  EXPECT_EQ(1u, FontsSet().size());
  EXPECT_EQ(fallback, FontsSet()[grandchild_]);
}

TEST_F(WindowTextsTest, GraphicsServicesMessageFontGoesToEveryDescendant) {
  SetGraphicsServiceFontOnChildren(top_);
  ASSERT_EQ(3u, FontsSet().size());
  EXPECT_EQ(0u, FontsSet().count(top_));
  EXPECT_NE(0u, FontsSet()[grandchild_]);
  EXPECT_EQ(FontsSet()[one_], FontsSet()[two_]);
}

}  // namespace
