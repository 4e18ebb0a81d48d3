/*
 * Sets up a made-up Windows through ScopedSystemSettings and checks what YMisc reports about it:
 * version comparisons, the Internet Explorer version, the operating system's long name, language
 * and locale ids, and the theme kind. A test changes fields of the settings object and then calls
 * Apply, and the YMisc calls after that are expected to see the new values. Some answers are
 * cached by YMisc, so the order of writes and reads within a test matters. The tests that involve
 * a client also bracket their calls with YyxInit and YyxTerminate.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeClient.h"
#include "ombrixlib/YIClientSettingReader.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxInit.h"
#include "platform/registry.h"
#include "platform/testing/ScopedSystemSettings.h"

namespace {

std::u16string Text(const YString& text) { return text.c_str(); }

// Platform 2 is the NT family and 1 is Windows 9x. The three fields are set together and take
// effect through the one Apply at the end, so no half-changed version is applied.
void SetVersion(tw::testing::ScopedSystemSettings& settings, DWORD major, DWORD minor, DWORD platform = 2) {
  settings->majorVersion = major;
  settings->minorVersion = minor;
  settings->platformId = platform;
  settings.Apply();
}

TEST(YMiscVersionTest, VersionTestsCompareStrictlyOnTheNtPlatformOnly) {
  tw::testing::ScopedSystemSettings settings;
  SetVersion(settings, 6, 1);
  EXPECT_FALSE(YMisc::IsWinVerUpper(6, 1));
  EXPECT_TRUE(YMisc::IsWinVerEqual(6, 1));
  EXPECT_TRUE(YMisc::IsWinVerUpper(6, 0));
  EXPECT_TRUE(YMisc::IsWinVerUpper(5, 2));
  SetVersion(settings, 6, 2);
  EXPECT_TRUE(YMisc::IsWinVerUpper(6, 1));
  SetVersion(settings, 6, 0);
  EXPECT_TRUE(YMisc::IsWinVerLower(6, 1));
  EXPECT_FALSE(YMisc::IsWinVerLower(6, 0));
  SetVersion(settings, 5, 1);
  EXPECT_TRUE(YMisc::MiscIsHigherWindowsXP());
  SetVersion(settings, 5, 0);
  EXPECT_FALSE(YMisc::MiscIsHigherWindowsXP());
  // Platform 1 makes the version tests answer false even where the numbers alone would say true:
  // 4.10 equals 4.10, lies above 3.0 and lies below 5.0.
  SetVersion(settings, 4, 10, 1);
  EXPECT_TRUE(YMisc::IsWin9X());
  EXPECT_FALSE(YMisc::IsWinNT());
  EXPECT_FALSE(YMisc::IsWinVerEqual(4, 10));
  EXPECT_FALSE(YMisc::IsWinVerUpper(3, 0));
  EXPECT_FALSE(YMisc::IsWinVerLower(5, 0));
}

// Writes under HKEY_LOCAL_MACHINE and creates the key if it is missing. A failed ASSERT_EQ returns
// from this helper alone; the calling test runs on, with the failure recorded.
void SetIeVersion(const char16_t* name, const char16_t* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string value = text;
  // The registry takes the size in bytes including the terminator, so a text of 15 characters is
  // stored as (15 + 1) * 2 = 32 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 DWORD((value.size() + 1) * 2));
  RegCloseKey(key);
}

TEST(YMiscVersionTest, InternetExplorerVersionIsParsedFromTheRegistryAndCached) {
  // Starting from 7 shows that the call really writes both outputs: with no version found they
  // must come back as 0 and not keep what the caller had.
  unsigned major = 7, minor = 7;
  // No key: the pair stays 0.0 and the call still succeeds.
  EXPECT_TRUE(YMisc::GetIEVer(major, minor, false));
  EXPECT_EQ(major, 0u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(Text(YMisc::GetIEVerString()), u"");

  SetIeVersion(u"Version", u"9.11.9600.18124");
  SetIeVersion(u"svcVersion", u"11.0.9600.17416");
  EXPECT_TRUE(YMisc::GetIEVer(major, minor, true));
  EXPECT_EQ(major, 11u);  // the service version wins after Windows 5
  EXPECT_EQ(minor, 0u);
  EXPECT_TRUE(YMisc::IsIEVerEqual(11, 0));
  // The major number decides before the minor one: 11.0 is above 10.9 although 0 is less than 9,
  // and with equal majors 11.0 is below 11.1.
  EXPECT_TRUE(YMisc::IsIEVerUpper(10, 9));
  EXPECT_TRUE(YMisc::IsIEVerLower(11, 1));

  // The text is cached: later registry changes are not seen, even on refresh.
  SetIeVersion(u"svcVersion", u"8.0.7601.17514");
  YMisc::GetIEVer(major, minor, true);
  EXPECT_EQ(major, 11u);
  EXPECT_EQ(Text(YMisc::GetIEVerString()), u"11.0.9600.17416");
}

TEST(YMiscVersionTest, OlderWindowsReadsOnlyTheVersionValue) {
  tw::testing::ScopedSystemSettings settings;
  // On 5.1 the service version must be ignored although it is present and higher, so the expected
  // pair comes from 8.0.6001.18702 and is 8 and 0.
  SetVersion(settings, 5, 1);
  SetIeVersion(u"Version", u"8.0.6001.18702");
  SetIeVersion(u"svcVersion", u"11.0.9600.17416");
  unsigned major = 0, minor = 0;
  YMisc::GetIEVer(major, minor, false);
  EXPECT_EQ(major, 8u);
  EXPECT_EQ(minor, 0u);
}

TEST(YMiscSystemTest, LongNamesOfTheOperatingSystem) {
  tw::testing::ScopedSystemSettings settings;
  settings->majorVersion = 6;
  settings->minorVersion = 2;
  settings->buildNumber = 9200;
  settings->servicePack.clear();
  settings.Apply();
  // For 6.2 no product name, edition or service pack is expected, only the build. The space that
  // separates it from the name stays in front.
  EXPECT_EQ(Text(YMisc::GetOSLongName()), u" (build 9200)");

  settings->minorVersion = 1;
  settings->buildNumber = 7601;
  settings->servicePack = u"Service Pack 1";
  // The edition is the product type that GetProductInfo answers; a code without a name gives none.
  settings->productEdition = PRODUCT_PROFESSIONAL;
  settings.Apply();
  EXPECT_EQ(Text(YMisc::GetOSLongName()), u"Windows 7 Professional Edition, 64-bit Service Pack 1 (build 7601)");
  // With edition 0 the edition text drops out but its surroundings stay, which leaves a space
  // before the comma.
  settings->productEdition = 0;
  settings.Apply();
  EXPECT_EQ(Text(YMisc::GetOSLongName()), u"Windows 7 , 64-bit Service Pack 1 (build 7601)");

  settings->majorVersion = 4;
  settings->minorVersion = 10;
  settings->platformId = 1;
  // On Windows 9x the build number also carries the version in its high word: 0x040A is 4 and 10,
  // and the low word 0x08AE is 2222, giving 4.10.2222. The blanks around the A of the service pack
  // are kept, hence two spaces before it.
  settings->buildNumber = 0x040A08AE;
  settings->servicePack = u" A ";
  settings.Apply();
  EXPECT_EQ(Text(YMisc::GetOSLongName()), u"Windows 98 SE (4.10.2222)  A ");
}

TEST(YMiscLanguageTest, LanguageFolderFollowsTheUserLanguage) {
  tw::testing::ScopedSystemSettings settings;
  // The id handed out belongs to the folder, not to the user: 0x0412 has no folder of its own
  // here, so it yields english with 1033 and not its own 1042.
  struct Case {
    LANGID user;
    const char16_t* folder;
    unsigned short id;
  } cases[] = {{0x0411, u"japanese", 1041}, {0x0804, u"simplified_chinese", 2052}, {0x0412, u"english", 1033},
               {0x0409, u"english", 1033}};
  for (const Case& c : cases) {
    settings->userLangId = c.user;
    settings.Apply();
    unsigned short id = 0;
    EXPECT_EQ(Text(YMisc::GetUserLangFolder(&id)), c.folder);
    EXPECT_EQ(id, c.id);
    // A caller that needs just the folder may pass null for the id.
    EXPECT_EQ(Text(YMisc::GetUserLangFolder(nullptr)), c.folder);
  }
}

TEST(YMiscLanguageTest, DefaultLanguageFallsBackThroughUiUserAndSystemIds) {
  tw::testing::ScopedSystemSettings settings;
  // The low ten bits of a language id are the primary language. They are 0 in both 0x0400 and
  // 0x0800, so these three ids name no language and the search goes on to the system's 0x0412.
  settings->userUiLanguage = 0x0400;
  settings->systemUiLanguage = 0x0800;
  settings->userLangId = 0x0400;
  settings->systemLangId = 0x0412;
  settings.Apply();
  EXPECT_EQ(YMisc::GetDefaultLangID(), 0x0412);
  // 0x0C04 splits into primary language 0x04 in the low ten bits and sublanguage 0x0C04 >> 10 = 3.
  // It is found before the system id, which is still 0x0412.
  settings->userLangId = 0x0C04;  // Chinese, Hong Kong
  settings.Apply();
  EXPECT_EQ(YMisc::GetDefaultLangID(), 0x0C04);
  EXPECT_EQ(YMisc::GetDefaultPrimaryLangID(), 0x04);
  EXPECT_EQ(YMisc::GetDefaultSubLangID(), 0x03);
  // A user interface language that names a real language comes first, ahead of the user id 0x0C04
  // that is still set.
  settings->userUiLanguage = 0x0409;
  settings.Apply();
  EXPECT_EQ(YMisc::GetDefaultLangID(), 0x0409);
}

TEST(YMiscLanguageTest, SystemLocaleNamesAndIds) {
  tw::testing::ScopedSystemSettings settings;
  settings->systemLcid = 0x00010409;  // English (United States) with sort id 1
  settings.Apply();
  EXPECT_EQ(Text(YMisc::GetLocaleString()), u"en-US");
  EXPECT_EQ(YMisc::GetOSLocaleLangID(), 0x0409);
  EXPECT_EQ(YMisc::GetDefaultSortID(), 1);
  // The language id is cached once read.
  settings->systemLcid = 0x0411;
  settings.Apply();
  EXPECT_EQ(YMisc::GetOSLocaleLangID(), 0x0409);
  // Unlike the cached id, the locale name is read anew and follows the change.
  EXPECT_EQ(Text(YMisc::GetLocaleString()), u"ja-JP");
}

// A client setting reader in which the language is the one answer that matters; the other
// interface methods return fixed values so that the class can be instantiated.
class LanguageReader : public ombrixlib_test::FakeUnknown<YIClientSettingReader> {
 public:
  explicit LanguageReader(unsigned short id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  bool STDMETHODCALLTYPE GetSetting(int) override { return false; }
  bool STDMETHODCALLTYPE ReservedFlag(int) override { return false; }
  // The id is given for setting 12 alone. Asking for another setting gets 0, which the caller
  // takes as no language set.
  unsigned short STDMETHODCALLTYPE GetLanguageId(int setting) override { return setting == 12 ? id_ : 0; }
  int STDMETHODCALLTYPE ReservedNumber(int) override { return 0; }
  void STDMETHODCALLTYPE GetString(int, WCHAR** text) override { *text = nullptr; }

 private:
  unsigned short id_;
};

TEST(YMiscLanguageTest, ClientLanguageWinsOverTheSystemsWhenSet) {
  tw::testing::ScopedSystemSettings settings;
  settings->userUiLanguage = 0x0411;
  settings.Apply();
  ombrixlib_test::FakeClient client;
  YyxInit(&client, nullptr);
  // 0x0411 is reduced to its low ten bits, 0x11 = 17. The client's own id below is returned whole,
  // as 0x0409 and not as 9.
  EXPECT_EQ(YMisc::GetLangID(), 17);  // no reader: the primary language of the system's
  auto* reader = new LanguageReader(0x0409);
  client.SetModule(__uuidof(YIClientSettingReader), reader);
  EXPECT_EQ(YMisc::GetLangID(), 0x0409);
  // The two references left are the one from creation, held by the test, and the client's. A third
  // would mean that GetLangID kept the reader.
  EXPECT_EQ(reader->refs(), 2u);  // fetched per use and released again
  reader->Release();
  auto* unset = new LanguageReader(0);
  client.SetModule(__uuidof(YIClientSettingReader), unset);
  unset->Release();
  EXPECT_EQ(YMisc::GetLangID(), 17);
  YyxTerminate();
}

TEST(YMiscSystemTest, ThemeKindWithoutVisualStyles) {
  tw::testing::ScopedSystemSettings settings;
  ombrixlib_test::FakeClient client;
  YyxInit(&client, nullptr);
  EXPECT_EQ(YMisc::GetVistaThemeKind(), 3u);  // the desktop window stands in for the main window
  SetVersion(settings, 5, 1);
  // The client is the same as before, so the change from 3 to 0 comes from the version 5.1 alone.
  EXPECT_EQ(YMisc::GetVistaThemeKind(), 0u);
  YyxTerminate();
}

TEST(YMiscSystemTest, ClientNumbersAndSystemMessages) {
  EXPECT_EQ(YMisc::GetClientMajorNumber(), 3u);
  EXPECT_EQ(YMisc::GetClientMinorNumber(), 0u);
  EXPECT_EQ(YMisc::GetClientReleaseNumber(), 0u);
  EXPECT_EQ(YMisc::GetClientBuildNumber(), 3000211u);
  EXPECT_EQ(YMisc::GetClientKind(), 2u);
  EXPECT_FALSE(YMisc::GetFormatMessage(ERROR_FILE_NOT_FOUND, 0).IsEmpty());
  // A code without a system message gives an empty text, so callers can test the result with
  // IsEmpty.
  EXPECT_TRUE(YMisc::GetFormatMessage(0x7FFFFFF0, 0).IsEmpty());
}

}  // namespace
