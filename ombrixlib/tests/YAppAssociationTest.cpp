#include "ombrixlib/YAppAssociation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/registry.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/ShellExecuteLog.h"

namespace {

// The default-programs registry of the system as the stand-in objects keep it.
struct Associations {
  std::map<std::u16string, std::u16string> defaults;  // query -> application
  std::set<std::u16string> refused;                   // queries that cannot be set
  std::vector<std::u16string> pagesShown;             // applications of the association page
};

// Answers from the fixture's record, which it refers to but does not own. A new object is made for
// each activation, so what one call sets is seen by the next only because the record lies outside
// the object. The association type and level are ignored: the query text alone is the key.
class RegistrationStandIn final : public tw::ComObject<RegistrationStandIn, IApplicationAssociationRegistration> {
 public:
  explicit RegistrationStandIn(Associations& state) : state_(state) {}
  HRESULT STDMETHODCALLTYPE QueryCurrentDefault(LPCWSTR query, ASSOCIATIONTYPE, ASSOCIATIONLEVEL,
                                                LPWSTR* association) override {
    auto it = state_.defaults.find(query);
    if (it == state_.defaults.end()) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    // The interface hands the text over to the caller, who frees it with CoTaskMemFree, so it must
    // be a copy made by the shell's allocator and not a pointer into the map.
    return SHStrDupW(it->second.c_str(), association);
  }
  HRESULT STDMETHODCALLTYPE QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE, ASSOCIATIONLEVEL, LPCWSTR app,
                                              BOOL* isDefault) override {
    auto it = state_.defaults.find(query);
    *isDefault = it != state_.defaults.end() && it->second == app;
    // A query without an entry is a plain "no", not an error, unlike in QueryCurrentDefault.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryAppIsDefaultAll(ASSOCIATIONLEVEL, LPCWSTR, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR app, LPCWSTR query, ASSOCIATIONTYPE) override {
    // Refused before the map is touched, so a test can tell from the missing entry that the row
    // was not set.
    if (state_.refused.count(query)) return E_ACCESSDENIED;
    state_.defaults[query] = app;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAppAsDefaultAll(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ClearUserAssociations() override {
    state_.defaults.clear();
    return S_OK;
  }

 private:
  Associations& state_;
};

// Notes the application instead of opening a page, so a test can check that the user would have
// been shown it, and for which program.
class RegistrationUiStandIn final : public tw::ComObject<RegistrationUiStandIn, IApplicationAssociationRegistrationUI> {
 public:
  explicit RegistrationUiStandIn(Associations& state) : state_(state) {}
  HRESULT STDMETHODCALLTYPE LaunchAdvancedAssociationUI(LPCWSTR app) override {
    state_.pagesShown.push_back(app);
    return S_OK;
  }

 private:
  Associations& state_;
};

// The rows that must all name the browser before it counts as the default: five file extensions
// and three protocols.
const char16_t* const kQueries[] = {u".htm", u".html", u".mht", u".mhtml", u".url", u"ftp", u"http", u"https"};

// Reads the unnamed value of a key. A missing key and a missing value give different texts, which
// lets a test tell a removed key from one that was emptied, where the answer is "".
std::u16string ReadDefault(HKEY root, const std::u16string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  char16_t buffer[600] = {};
  // The size is counted in bytes, not characters. The zeroed buffer ends a shorter text even if it
  // was stored without a terminator.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
}

void WriteDefault(HKEY root, const std::u16string& subKey, const std::u16string& text) {
  HKEY key = nullptr;
  // Opens the key if it exists and makes it with its parents otherwise. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: "Other.exe" has 9 characters and is stored
  // as (9 + 1) * 2 = 20 bytes.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  RegCloseKey(key);
}

class DefaultProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    cookies_.push_back(tw::RegisterComClass(CLSID_ApplicationAssociationRegistration,
                                            [this](IUnknown*, REFIID iid, void** object) {
                                              return RegistrationStandIn::Make(state_)->QueryInterface(iid, object);
                                            }));
    cookies_.push_back(tw::RegisterComClass(CLSID_ApplicationAssociationRegistrationUI,
                                            [this](IUnknown*, REFIID iid, void** object) {
                                              return RegistrationUiStandIn::Make(state_)->QueryInterface(iid, object);
                                            }));
  }
  void TearDown() override {
    // Revoked while the fixture and COM are still alive. A registration left behind would lead
    // later tests to a destroyed record.
    for (DWORD cookie : cookies_) tw::RevokeComClass(cookie);
    CoUninitialize();
  }

  Associations state_;
  std::vector<DWORD> cookies_;
};

TEST_F(DefaultProgramsTest, WrapperAnswersThroughTheRegistrationObject) {
  EXPECT_TRUE(YAppAssociation::IsIntarfaceEnabled());
  EXPECT_TRUE(YAppAssociation::SetAppAsDefault(u"Tarnwick2", u"http", AT_URLPROTOCOL));
  EXPECT_EQ(std::u16string(YAppAssociation::QueryCurrentDefault(u"http", AT_URLPROTOCOL, AL_EFFECTIVE).c_str()),
            u"Tarnwick2");
  EXPECT_TRUE(YAppAssociation::QueryCurrentDefault(u"ftp", AT_URLPROTOCOL, AL_EFFECTIVE).IsEmpty());
  EXPECT_FALSE(YAppAssociation::QueryAppIsDefaultAll(u"Tarnwick2", AL_EFFECTIVE));
  EXPECT_TRUE(YAppAssociation::LaunchAdvancedAssociationUI(u"Tarnwick2"));
  EXPECT_EQ(state_.pagesShown, std::vector<std::u16string>{u"Tarnwick2"});
}

TEST_F(DefaultProgramsTest, SettingEveryRowMakesTheBrowserTheDefault) {
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(true, 1033));
  for (const char16_t* query : kQueries) EXPECT_EQ(state_.defaults[query], u"Tarnwick2");
  EXPECT_TRUE(state_.pagesShown.empty());
  // No start-menu key: the test passes.
  EXPECT_TRUE(CAssociation::IsDefaultBrowser());

  // One row taken by another browser is enough to fail.
  state_.defaults[u"https"] = u"Other";
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
  state_.defaults[u"https"] = u"Tarnwick2";

  // A start-menu key without a default value fails; one naming the program passes.
  HKEY key = nullptr;
  // The key is made without a value on purpose. Its mere presence brings the start-menu check into
  // play, which was passed over while the key was missing.
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Clients\\StartmenuInternet", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                  nullptr, &key, nullptr);
  RegCloseKey(key);
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
  ASSERT_TRUE(CAssociation::SetStartMenuInternet(true));
  // Written directly, so the check rests on this text and not on what SetStartMenuInternet stored.
  WriteDefault(HKEY_CURRENT_USER, u"Software\\Clients\\StartmenuInternet", u"TARNWICK.EXE");
  EXPECT_TRUE(CAssociation::IsDefaultBrowser());
}

// The rows are set in order and nothing is rolled back: .html keeps the browser although the call
// fails at .mht. The association page is the way out offered to the user after such a failure.
TEST_F(DefaultProgramsTest, RefusedRowFailsAndShowsTheAssociationPage) {
  state_.refused.insert(u".mht");
  EXPECT_FALSE(CAssociation::SetAsDefaultBrowser(true, 1033));
  EXPECT_EQ(state_.defaults[u".html"], u"Tarnwick2");
  EXPECT_EQ(state_.defaults.count(u".mhtml"), 0u);  // stopped at the refused row
  EXPECT_EQ(state_.pagesShown, std::vector<std::u16string>{u"Tarnwick2"});

  // The elevated helper cannot be started here: the full form shows the page as well, and
  // still reports the failure.
  state_.pagesShown.clear();
  EXPECT_FALSE(CAssociation::SetDefaultBrowser(true));
  EXPECT_EQ(state_.pagesShown, std::vector<std::u16string>{u"Tarnwick2"});

  state_.pagesShown.clear();
  // Giving the default back runs through the same rows with the other browser's name. The row .mht
  // is still refused, so .htm is already changed when the call fails, and the page is opened for
  // that browser.
  EXPECT_FALSE(CAssociation::SetAsDefaultBrowser(false, 1033));
  EXPECT_EQ(state_.defaults[u".htm"], u"Internet Explorer");
  EXPECT_EQ(state_.pagesShown, std::vector<std::u16string>{u"Internet Explorer"});
}

TEST(AssociationTest, UntilTheBrowserIsRegisteredNothingIsDefault) {
  CoInitialize(nullptr);
  EXPECT_TRUE(YAppAssociation::IsIntarfaceEnabled());
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
  EXPECT_FALSE(CAssociation::SetAsDefaultBrowser(true, 1033));
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
  CoUninitialize();
}

TEST(AssociationTest, StartMenuClearLeavesAnotherBrowserAlone) {
  EXPECT_FALSE(CAssociation::SetStartMenuInternet(false));  // no key
  WriteDefault(HKEY_CURRENT_USER, u"Software\\Clients\\StartmenuInternet", u"Other.exe");
  // Clearing reports success as soon as the key exists, even when it belongs to another program
  // and is left untouched. Only the browser's own entry is replaced, as the last lines show;
  // without a key the call fails.
  EXPECT_TRUE(CAssociation::SetStartMenuInternet(false));
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Clients\\StartmenuInternet"), u"Other.exe");
  ASSERT_TRUE(CAssociation::SetStartMenuInternet(true));
  EXPECT_TRUE(CAssociation::SetStartMenuInternet(false));
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Clients\\StartmenuInternet"), u"IEXPLORE.EXE");
}

class OlderWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_->majorVersion = 5;
    settings_->minorVersion = 1;
    // The changed version numbers take effect with Apply, so they have to be set first.
    settings_.Apply();
  }
  tw::testing::ScopedSystemSettings settings_;
};

TEST_F(OlderWindowsTest, ClassRegistrationsAreWrittenAndRemovedPerUser) {
  // A machine-wide class for .htm. The browser's entry under the current user takes precedence
  // over it, so IsDefaultBrowser must still succeed below.
  WriteDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.htm", u"OtherFile");
  // 1041 is the Japanese locale and 1033 the English one. The number picks the language of the
  // menu text, while the verb's key name stays Tarnwick2 in both.
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(true, 1041));
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\.html"), u"htmlfile");
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\.url"), u"<no key>");
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\http\\shell"), u"Tarnwick2");
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\http\\shell\\Tarnwick2"),
            u"Tarnwick2 で開く(&O)");
  std::u16string command = ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\https\\shell\\Tarnwick2\\command");
  EXPECT_EQ(command.front(), u'"');
  // The last six characters close the quoted program path and pass the address as a quoted
  // argument, so spaces in either do not split the command.
  EXPECT_EQ(command.substr(command.size() - 6), u"\" \"%1\"");
  std::u16string icon = ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\ftp\\DefaultIcon");
  EXPECT_EQ(icon.substr(icon.size() - 3), u"\",2");
  EXPECT_TRUE(CAssociation::IsDefaultBrowser());
  auto notifications = tw::testing::ShellExecuteLog::ChangeNotifications();
  ASSERT_FALSE(notifications.empty());
  // The shell keeps associations in memory and takes up the new keys after this notice.
  EXPECT_EQ(notifications.back(), SHCNE_ASSOCCHANGED);

  // Setting the default again overwrites the menu text of the earlier language.
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(true, 1033));
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\http\\shell\\Tarnwick2"), u"&Open in Tarnwick2");

  // Clearing removes the user's own keys. The machine-wide .htm class written above shows through
  // again, and it is not the browser's.
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(false, 1033));
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\http"), u"<no key>");
  EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, u"Software\\Classes\\.htm"), u"<no key>");
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
}

TEST_F(OlderWindowsTest, ExtensionOfAnotherClassIsNotTheBrowsers) {
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(true, 1033));
  // One extension is enough to lose the default, although the protocol keys still name the
  // browser.
  WriteDefault(HKEY_CURRENT_USER, u"Software\\Classes\\.mht", u"OtherFile");
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
}

TEST(NineXWindowsTest, ClearingKeepsAnotherDefaultVerbButRemovesOurs) {
  tw::testing::ScopedSystemSettings settings;
  settings->majorVersion = 4;
  settings->minorVersion = 10;
  // Platform 1 is the Windows 9x family, where the keys are looked for directly under the classes
  // root.
  settings->platformId = 1;
  settings.Apply();
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(true, 1033));
  EXPECT_TRUE(CAssociation::IsDefaultBrowser());
  EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, u"htmlfile\\shell"), u"Tarnwick2");
  // Another program has since made "open" the default verb of http. Clearing may then remove only
  // the browser's own verb key and must leave this value, whereas the shell key of htmlfile still
  // names the browser and is emptied.
  WriteDefault(HKEY_CLASSES_ROOT, u"http\\shell", u"open");
  ASSERT_TRUE(CAssociation::SetAsDefaultBrowser(false, 1033));
  EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, u"http\\shell"), u"open");
  EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, u"http\\shell\\Tarnwick2"), u"<no key>");
  EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, u"htmlfile\\shell"), u"");
  EXPECT_FALSE(CAssociation::IsDefaultBrowser());
}

}  // namespace
