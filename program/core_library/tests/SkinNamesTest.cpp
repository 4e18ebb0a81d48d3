#include "core_library/SkinNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/utf16.h"

namespace {

// DirectoryService with the two settings files of a test's folder.
class SettingsFolders final : public tw::UncountedComObject<YzIDirectoryService, YzIService> {
 public:
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override {
    auto found = paths.find(key);
    if (found == paths.end()) return E_INVALIDARG;
    *path = YziString::FromChars(found->second.c_str());
    return S_OK;
  }
  STDMETHODIMP SetPath(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemovePath(LPCWSTR) override { return E_NOTIMPL; }
  std::map<std::u16string, std::u16string> paths;
};

class SkinNames : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = dir_.path() + "/prefs.ini";
    user_ = dir_.path() + "/user.ini";
    folders_.paths = {{u"file.prefs.ini", tw::Utf8ToUtf16(prefs_)}, {u"file.user.ini", tw::Utf8ToUtf16(user_)}};
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&folders_));
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  tw::testing::ScopedTempDir dir_;
  std::string prefs_;
  std::string user_;
  SettingsFolders folders_;
  TestServiceCore core_;
};

TEST_F(SkinNames, StyleComesFromThePreferencesWithDefaultAsFallBack) {
  EXPECT_EQ(ReadSkinStyleName(), u"default");  // no file
  Write(prefs_, "[General]\nLanguage=english\n");
  EXPECT_EQ(ReadSkinStyleName(), u"default");
  Write(prefs_, "[General]\nStyle=dark\n");
  EXPECT_EQ(ReadSkinStyleName(), u"dark");
}

TEST_F(SkinNames, LanguageFromTheUserSettingsThenThePreferencesThenTheSystem) {
  tw::testing::ScopedSystemSettings system;
  system->userLangId = 0x0411;
  system.Apply();
  EXPECT_EQ(ReadLanguageName(), u"japanese");  // neither file: "(auto)"
  Write(prefs_, "[General]\nLanguage=korean\n");
  EXPECT_EQ(ReadLanguageName(), u"korean");
  Write(user_, "[General]\nLanguage=\n");
  EXPECT_EQ(ReadLanguageName(), u"korean");  // an empty user value does not count
  Write(user_, "[General]\nLanguage=french\n");
  EXPECT_EQ(ReadLanguageName(), u"french");

  Write(user_, "");
  Write(prefs_, "[General]\nLanguage=(AUTO)\n");
  const struct {
    LANGID user;
    LANGID system;
    const char16_t* folder;
  } cases[] = {
      {0x0411, 0x0409, u"japanese"},
      {0x0404, 0x0409, u"simplified_chinese"},  // Chinese (Taiwan) too
      {0x0804, 0x0409, u"simplified_chinese"},
      {0x0409, 0x0411, u"english"},
      {0x0407, 0x0411, u"english"},
      {0x0400, 0x0411, u"japanese"},  // no user language: the system's
      {0, 0x0804, u"simplified_chinese"},
  };
  for (const auto& c : cases) {
    system->userLangId = c.user;
    system->systemLangId = c.system;
    system.Apply();
    EXPECT_EQ(ReadLanguageName(), c.folder) << std::hex << c.user;
  }
}

TEST_F(SkinNames, WithoutDirectoryServiceTheDefaultsStand) {
  core_.Remove("DirectoryService");
  tw::testing::ScopedSystemSettings system;
  system->userLangId = 0x0409;
  system.Apply();
  EXPECT_EQ(ReadSkinStyleName(), u"default");
  EXPECT_EQ(ReadLanguageName(), u"english");
}

}  // namespace
