// The Trident module's table and its settings reader over a table of settings, the test's
// registry and a recording stand-in for the process's IE components.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TridentModule.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/net/wininet.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The name of the value below each feature key: Internet Explorer's feature controls are set per
// executable, one value named after it.
constexpr char16_t kExecutable[] = u"tarnwick.exe";
constexpr char16_t kFeatureRoot[] = u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl";

// Keeps an absent key apart from an empty value, and the module needs the difference: an absent
// proxy server reads as a placeholder, while an empty one is left out of the proxy list. The map
// is public so that tests can replace all settings at once and see what was written.
class TableStore final : public IeSettingsStore {
 public:
  std::optional<std::u16string> Read(const std::u16string& key) override {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void Write(const std::u16string& key, const std::u16string& value) override { values[key] = value; }
  std::map<std::u16string, std::u16string> values;
};

// urlmon's switches as they were set, feature number to the last value.
std::map<int, BOOL> g_switches;
// Stands in for urlmon's function through a plain function pointer, which can carry no object.
// That is why the record is a global, emptied in SetUp so that no test sees the switches of
// another.
HRESULT RecordSwitch(int feature, DWORD, BOOL enable) {
  g_switches[feature] = enable;
  return S_OK;
}

// Answers the module's questions from fields a test can change and records what the module does to
// the process. Nothing here touches the real session, so tests can compare exact calls and their
// number.
class RecordingProcess final : public IeProcess {
 public:
  int InstalledIeVersion() override { return ieVersion; }
  std::u16string ExecutableName() override { return kExecutable; }
  // Ends in a bracket on purpose: the module puts the host's token inside it, giving "...Linux
  // x86_64; Tarnwick/6)".
  std::u16string PlatformUserAgent() override { return u"Mozilla/5.0 (compatible; MSIE 10.0; Linux x86_64)"; }
  std::u16string HostUserAgentToken() override { return u"Tarnwick/6"; }
  // An unknown id gives nullopt and not an empty text, so the module can fall back to the typed
  // user agent.
  std::optional<std::u16string> UserAgentById(const std::u16string& id) override {
    auto found = userAgents.find(id);
    if (found == userAgents.end()) return std::nullopt;
    return found->second;
  }
  void SetSessionUserAgent(const std::string& userAgent) override { sessionUserAgent = userAgent; }
  // Appends instead of overwriting, so a test can also prove that the session's proxy was set
  // exactly once or not at all.
  void SetSessionProxy(DWORD accessType, const std::string& proxy, const std::string& bypass) override {
    sessionProxies.push_back({accessType, proxy, bypass});
  }
  // An option missing from the map reads as 0 and is added by the lookup, so it does not come back
  // as nullopt.
  std::optional<DWORD> QueryConnectionOption(DWORD option) override { return connections[option]; }
  void SetConnectionOption(DWORD option, DWORD value) override { connections[option] = value; }
  // Without urlmon the record goes back as constructed, with no function filled in, and the module
  // then has to skip its switches.
  UrlmonRecord LoadUrlmon() override {
    UrlmonRecord record;
    if (withUrlmon) record.setFeatureEnabled = &RecordSwitch;
    return record;
  }
  void FreeUrlmon(const UrlmonRecord&) override {}
  void ShowRestartNotice() override { ++restartNotices; }
  void TellContentPermissions(DWORD flags) override { toldPermissions.push_back(flags); }
  void TellBlockPopup(bool block) override { toldPopups.push_back(block); }

  struct SessionProxy {
    DWORD accessType;
    std::string proxy;
    std::string bypass;
  };
  int ieVersion = 10;
  bool withUrlmon = true;
  std::map<std::u16string, std::u16string> userAgents;
  std::string sessionUserAgent;
  std::vector<SessionProxy> sessionProxies;
  // Both limits start below the 6 connections the module aims for, so raising them is visible.
  // Tests that need a limit above it set their own.
  std::map<DWORD, DWORD> connections{{INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, 4},
                                     {INTERNET_OPTION_MAX_CONNS_PER_SERVER, 2}};
  int restartNotices = 0;
  std::vector<DWORD> toldPermissions;
  std::vector<bool> toldPopups;
};

// The executable's value under a feature's key; nothing when the key or the value is missing.
std::optional<DWORD> FeatureValue(const char16_t* feature) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kFeatureRoot) + u"\\" + feature;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  // The size goes in as the room in value and comes back as the bytes read, so it has to be set
  // before the query.
  DWORD type = 0, value = 0, size = sizeof(value);
  const bool found =
      RegQueryValueExW(key, kExecutable, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
  // Closed before the result is looked at, so both ways out leave no handle open.
  RegCloseKey(key);
  if (!found) return std::nullopt;
  return value;
}

// Tells a missing key from a key without the executable's value, which FeatureValue reports alike.
// The test of the clean-up needs this, since keys the module made must go and not just be emptied.
bool FeatureKeyExists(const char16_t* feature) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kFeatureRoot) + u"\\" + feature;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Puts a value in place as if it had been there before the module ran. It returns void because
// ASSERT_EQ leaves the function with a plain return; a failure ends this helper but not the test
// calling it.
void WriteFeature(const char16_t* feature, DWORD value) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kFeatureRoot) + u"\\" + feature;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExW(key, kExecutable, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// Frees a text the module allocated for the caller. A null pointer reads as "<null>", so it cannot
// pass for an empty text.
std::u16string TakeText(WCHAR* text) {
  if (!text) return u"<null>";
  std::u16string copy(text);
  YyxFree(text);
  return copy;
}

// Each test gets its own registry, settings table and process. The modules work on the fixture's
// store_ and process_, and being locals of the tests they are gone before those members are
// destroyed.
class TridentModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_switches.clear();
    // The reader opens the Main key and makes what lies below it.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Main", 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
  }

  // The factory hands over one reference, which Adopt takes without adding another; As then asks
  // for the settings interface. The module is made but has read no settings yet: that is
  // InitializePlugin's work, done by Started.
  ComPtr<YIBrowserEngineSettings> Make() {
    UnknownPtr made = UnknownPtr::Adopt(CreateIeBrowserModuleOver(store_, process_));
    return made.As<YIBrowserEngineSettings>();
  }
  // Settings are read when the module starts, so a test fills store_ and process_ before this
  // call. A change to the table afterwards needs a new module to show.
  ComPtr<YIBrowserEngineSettings> Started() {
    auto module = Make();
    if (module) module->InitializePlugin();
    return module;
  }
  // Reaches what the interface does not offer, such as Settings(). The cast is unchecked and holds
  // because the pointers here come from Make, which makes a TridentModule.
  static TridentModule* Module(YIBrowserEngineSettings* settings) { return static_cast<TridentModule*>(settings); }

  // Declared first, so it is set up before the other members and destroyed after them.
  tw::testing::ScopedPlatformRoot root_;
  core_library::testing::FakeEventService events_;
  core_library::testing::FakePropertyService properties_;
  // The module looks services up as it is made: the test's core answers (with no services unless
  // a test adds them), instead of the real one being loaded into the test.
  TestServiceCore core_;
  TableStore store_;
  RecordingProcess process_;
};

TEST_F(TridentModuleTest, AnswersItsEngineTableAndRefusesOtherInterfaces) {
  // Made but not started: the identity and the interface table must answer before
  // InitializePlugin.
  auto module = Make();
  ASSERT_TRUE(module);
  // All these ids must lead to one and the same address, so the engine table and the plug-in table
  // are one object to a caller who compares pointers.
  for (const IID& id : {__uuidof(YIPlugin), __uuidof(YIBrowserFactory), __uuidof(YIBrowserEngineSettings),
                        tw::GuidFromText("D56B4748-4B32-4D5E-9BB8-699A3418149B"), __uuidof(IUnknown)}) {
    UnknownPtr same;
    ASSERT_EQ(S_OK, module->QueryInterface(id, same.PutVoid()));
    EXPECT_EQ(static_cast<void*>(same.Get()), static_cast<void*>(module.Get()));
  }
  // The window manager asks every plug-in for its window sink; the personal-data and hook
  // interfaces come with the browser threads.
  for (const IID& id : {__uuidof(YIWindowEventSink), tw::GuidFromText("029B99C5-9ADE-4D1A-A015-DB6823619E91"),
                        tw::GuidFromText("A56152F1-5574-4E92-8A43-86A8ECCC0C28"), __uuidof(YIBrowser)}) {
    // Starts as a non-null value so that the check proves a refusal also clears the pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, module->QueryInterface(id, &other));
    EXPECT_EQ(nullptr, other);
  }
  ComPtr<YITridentConstant> constant = module.As<YITridentConstant>();
  ASSERT_TRUE(constant);
  EXPECT_EQ(0, constant->GetValue());

  WCHAR* text = nullptr;
  module->GetPluginGuid(&text);
  EXPECT_EQ(u"{510F1629-2EC0-4ab3-8A5B-0904F1C1D632}", TakeText(text));
  module->GetName(&text);
  EXPECT_EQ(u"Trident", TakeText(text));
  module->GetEngineGuid(&text);
  EXPECT_EQ(u"{7522A327-26B5-4034-B065-B941EC37B171}", TakeText(text));
  EXPECT_EQ(100, module->GetPluginVersion());
  EXPECT_TRUE(module->Reserved11());
  EXPECT_EQ(0, module->Reserved14());
  EXPECT_TRUE(module->IsAvailable());
  EXPECT_TRUE(module->EngineReserved25());
  EXPECT_TRUE(module->EngineReserved28());
  EXPECT_TRUE(module->HasBlockScriptError());
  EXPECT_TRUE(module->HasBlockAllDialog());
  EXPECT_TRUE(module->AllowNextPopup());
  EXPECT_FALSE(module->IsDownloadDialogOpen());
  IID pageId{};
  module->GetObjectIid(&pageId);
  EXPECT_EQ(tw::GuidFromText("2C957879-92AF-408E-9950-E15A01811ABA"), pageId);
  // Unlike QueryInterface, a refused CreateInstance leaves the caller's pointer as it was, and the
  // preset 1 shows it.
  void* page = reinterpret_cast<void*>(1);
  EXPECT_FALSE(module->CreateInstance(__uuidof(YIBrowserFactory), &page));
  EXPECT_EQ(reinterpret_cast<void*>(1), page);
}

// Pins the default of each truth value with an empty table and no compatibility values in the
// registry. A new setting needs a row here, and a changed default changes what users without a
// stored choice get.
TEST_F(TridentModuleTest, EmptySettingsReadAsTheirDefaults) {
  auto module = Started();
  ASSERT_TRUE(module);
  const IEBrowserSettings& s = Module(module.Get())->Settings();
  // Each row pairs the key's name with a pointer to its field, so a single loop checks them all
  // and a failure prints the key.
  struct {
    const char* key;
    bool IEBrowserSettings::*field;
    bool expected;
  } const rows[] = {
      {"InheritSecurity", &IEBrowserSettings::InheritSecurity, true},
      {"RegisterBrowserTarget", &IEBrowserSettings::RegisterBrowserTarget, true},
      {"EnableIDN", &IEBrowserSettings::EnableIDN, false},  // IE 10 is installed
      {"BlockPopup", &IEBrowserSettings::BlockPopup, true},
      {"BlockScriptError", &IEBrowserSettings::BlockScriptError, true},
      {"BlockAllDialog", &IEBrowserSettings::BlockAllDialog, false},
      {"FlatScrollBar", &IEBrowserSettings::FlatScrollBar, true},
      {"UseInformationBar", &IEBrowserSettings::UseInformationBar, true},
      {"UseInformationBarActiveX", &IEBrowserSettings::UseInformationBarActiveX, true},
      {"UseInformationBarFileDownload", &IEBrowserSettings::UseInformationBarFileDownload, true},
      {"UseLocalmachineLockdown", &IEBrowserSettings::UseLocalmachineLockdown, true},
      {"EnableCustomMenu", &IEBrowserSettings::EnableCustomMenu, true},
      {"EnableDragImages", &IEBrowserSettings::EnableDragImages, false},
      {"ShowDisabledMenuItems", &IEBrowserSettings::ShowDisabledMenuItems, true},
      {"PlayNavigateSound", &IEBrowserSettings::PlayNavigateSound, false},
      {"UseMultiThread", &IEBrowserSettings::UseMultiThread, true},
      {"LowPriorityOnInactiveWindow", &IEBrowserSettings::LowPriorityOnInactiveWindow, false},
      {"DisplayCompatibilityMode", &IEBrowserSettings::DisplayCompatibilityMode, false},
      {"AdjustMaxConnectionsToIE8", &IEBrowserSettings::AdjustMaxConnectionsToIE8, true},
      {"IncludesMSCompatibilityView", &IEBrowserSettings::IncludesMSCompatibilityView, false},
      {"FixUserAgentIE7Compat", &IEBrowserSettings::FixUserAgentIE7Compat, true},
      {"EnableSwitchingIE7CompatibilityMode", &IEBrowserSettings::EnableSwitchingIE7CompatibilityMode, true},
      {"DisplayIntranetSitesCompatibilityMode", &IEBrowserSettings::DisplayIntranetSitesCompatibilityMode, false},
      {"UseGpuRendering", &IEBrowserSettings::UseGpuRendering, true},
      {"EnableScriptPasteUrlaction", &IEBrowserSettings::EnableScriptPasteUrlaction, true},
  };
  for (const auto& row : rows) EXPECT_EQ(row.expected, s.*row.field) << row.key;
  EXPECT_EQ(0, s.ProxyType);
  EXPECT_TRUE(Module(module.Get())->MultiThreadInEffect());
  // 0x7F has the seven low bits set: permissions without a stored key count as granted.
  EXPECT_EQ(0x7Fu, module->GetContentPermissions());
  // Only "true" and "false" are truth values; anything else keeps the default.
  store_.values = {{u"BlockPopup", u"false"}, {u"FlatScrollBar", u"0"}, {u"UseMultiThread", u"false"}};
  auto second = Started();
  EXPECT_FALSE(Module(second.Get())->Settings().BlockPopup);
  EXPECT_TRUE(Module(second.Get())->Settings().FlatScrollBar);
  EXPECT_FALSE(Module(second.Get())->MultiThreadInEffect());
}

// Values in Internet Explorer's own emulation key serve as defaults for three settings: a stored
// setting comes first, then the registry, then the built-in default.
TEST_F(TridentModuleTest, CompatibilityDefaultsComeFromTheEmulationKey) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\BrowserEmulation",
                                           0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  const DWORD on = 1, off = 0;
  RegSetValueExW(key, u"MSCompatibilityMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegSetValueExW(key, u"AllSitesCompatibilityMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  RegSetValueExW(key, u"IntranetCompatibilityMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegCloseKey(key);
  // Stored against the registry, where the same mode is 1, so the check shows which of the two
  // wins.
  store_.values[u"DisplayIntranetSitesCompatibilityMode"] = u"false";
  auto module = Started();
  const IEBrowserSettings& s = Module(module.Get())->Settings();
  EXPECT_TRUE(s.IncludesMSCompatibilityView);
  EXPECT_FALSE(s.DisplayCompatibilityMode);
  EXPECT_FALSE(s.DisplayIntranetSitesCompatibilityMode);  // the setting wins over the registry
}

// The order of choice is a known id, then the typed text, then the browser's default with the
// host's token. An empty text and the entry "<Internet Explorer>" both mean the default, and an id
// that is not known is passed over instead of clearing the typed text.
TEST_F(TridentModuleTest, SessionUserAgentFollowsTheTextTheIdAndTheBrowserDefault) {
  process_.userAgents[u"{known}"] = u"Chosen/1.0";
  struct {
    const char16_t* userAgent;
    const char16_t* id;
    const char* expected;
  } const rows[] = {
      {u"", u"", "Mozilla/5.0 (compatible; MSIE 10.0; Linux x86_64; Tarnwick/6)"},
      {u"<Internet Explorer>", u"", "Mozilla/5.0 (compatible; MSIE 10.0; Linux x86_64; Tarnwick/6)"},
      {u"Typed/2.0", u"", "Typed/2.0"},
      {u"Typed/2.0", u"{known}", "Chosen/1.0"},
      {u"Typed/2.0", u"{unknown}", "Typed/2.0"},
  };
  for (const auto& row : rows) {
    // Replaces the whole table, so nothing of the row before remains. The id is stored even when
    // empty, which counts as no id.
    store_.values = {{u"UserAgent", row.userAgent}, {u"UserAgentId", row.id}};
    auto module = Started();
    EXPECT_EQ(row.expected, process_.sessionUserAgent) << row.expected;
    // The session takes the user agent as narrow text and the module keeps it in UTF-16; both must
    // name the same one.
    EXPECT_EQ(tw::Utf8ToUtf16(row.expected), Module(module.Get())->UserAgentInEffect());
  }
}

// With one server for all, the list is a bare "host:port". With Proxy_ApplyAll false, each server
// that is not empty becomes "scheme=host:port;", in the order http, https, ftp, gopher, socks. A
// missing port reads as 8080, and a missing Proxy_ApplyAll counts as true. ProxyType 2 is
// WinINet's access type 3, a named proxy, and ProxyType 1 is a direct connection.
TEST_F(TridentModuleTest, ProxyListsNameEachServerAndTheBypassList) {
  struct {
    const char* name;
    std::map<std::u16string, std::u16string> keys;
    DWORD accessType;
    const char* proxy;
    const char* bypass;
  } const rows[] = {
      {"one server for all",
       {{u"ProxyType", u"2"}, {u"Protocol0_Server", u"proxy.test"}, {u"Protocol0_Port", u"3128"}},
       3, "proxy.test:3128", ""},
      {"http and ftp only",
       {{u"ProxyType", u"2"}, {u"Proxy_ApplyAll", u"false"}, {u"Protocol0_Server", u"web.test"},
        {u"Protocol1_Server", u""}, {u"Protocol2_Server", u"files.test"}, {u"Protocol2_Port", u"21"},
        {u"Protocol3_Server", u""}, {u"Protocol4_Server", u""}},
       3, "http=web.test:8080;ftp=files.test:21;", ""},
      {"local addresses bypassed",
       {{u"ProxyType", u"2"}, {u"Protocol0_Server", u"p.test"}, {u"Proxy_DisableLocal", u"true"},
        {u"Proxy_Exception", u"*.intra"}},
       3, "p.test:8080", "*.intra;<local>"},
      {"direct connection", {{u"ProxyType", u"1"}}, 1, "", ""},
  };
  for (const auto& row : rows) {
    store_.values = row.keys;
    // The process object is shared by all rows, so the record is emptied to count this row's calls
    // alone.
    process_.sessionProxies.clear();
    auto module = Started();
    ASSERT_EQ(1u, process_.sessionProxies.size()) << row.name;
    EXPECT_EQ(row.accessType, process_.sessionProxies[0].accessType) << row.name;
    EXPECT_EQ(row.proxy, process_.sessionProxies[0].proxy) << row.name;
    EXPECT_EQ(row.bypass, process_.sessionProxies[0].bypass) << row.name;
  }
  // Servers never typed read as the placeholder, as the option page shows them.
  store_.values = {{u"ProxyType", u"2"}, {u"Proxy_ApplyAll", u"false"}};
  auto module = Started();
  EXPECT_EQ("http=<error>:8080;https=<error>:8080;ftp=<error>:8080;gopher=<error>:8080;socks=<error>:8080;",
            process_.sessionProxies.back().proxy);
}

// ProxyType 0 means the system's proxy. At start the session is simply left alone. Going back to
// it while running cannot be done in place, so the user is told to restart; changing to a direct
// connection needs no notice, and the count stays at 1.
TEST_F(TridentModuleTest, SystemProxyWhileRunningAsksForARestartButNotAtStart) {
  store_.values = {{u"ProxyType", u"0"}};
  auto module = Started();
  EXPECT_EQ(0, process_.restartNotices);
  EXPECT_TRUE(process_.sessionProxies.empty());
  EXPECT_TRUE(module->SetProxy(0, nullptr));
  EXPECT_EQ(1, process_.restartNotices);
  EXPECT_TRUE(module->SetProxy(1, nullptr));
  EXPECT_EQ(1, process_.restartNotices);
}

// Changes made to the proxy table while running are not stored until FinalizePlugin. Ending
// without that call would lose them.
TEST_F(TridentModuleTest, ProxyIsWrittenBackAtFinalizeAndAMissingObjectAsTheSystemProxy) {
  store_.values = {{u"ProxyType", u"2"}, {u"Protocol0_Server", u"proxy.test"}};
  auto module = Started();
  int type = -1;
  IUnknown* proxy = nullptr;
  module->GetProxy(&type, &proxy);
  ASSERT_EQ(2, type);
  ASSERT_TRUE(proxy);
  // GetProxy hands over a reference, and Adopt takes it without adding one. The cast from IUnknown
  // relies on the object being the module's proxy table.
  ComPtr<YIProxySettings> table = ComPtr<YIProxySettings>::Adopt(static_cast<YIProxySettings*>(proxy));
  // Goes to the module's own table and not to a copy: these changes are stored later without a
  // call to SetProxy. Index 1 is the https server.
  table->SetServer(1, u"secure.test", 443);
  table->SetApplyAll(false);
  // Emptied so that whatever is found below was written by FinalizePlugin and not left over from
  // the start.
  store_.values.clear();
  EXPECT_TRUE(module->FinalizePlugin());
  EXPECT_EQ(u"2", store_.values[u"ProxyType"]);
  EXPECT_EQ(u"false", store_.values[u"Proxy_ApplyAll"]);
  EXPECT_EQ(u"proxy.test", store_.values[u"Protocol0_Server"]);
  EXPECT_EQ(u"secure.test", store_.values[u"Protocol1_Server"]);
  EXPECT_EQ(u"443", store_.values[u"Protocol1_Port"]);

  auto second = Started();
  // Type 2 asks for a named proxy, but there is no table to take it from, so the choice falls back
  // to type 0.
  EXPECT_TRUE(second->SetProxy(2, nullptr));
  store_.values.clear();
  second->FinalizePlugin();
  // The whole map is compared: nothing but the type may be stored, with no server keys beside it.
  EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"ProxyType", u"0"}}), store_.values);
}

// The feature values belong to the run. A value that was there before is put back, here 11000
// after 10000 during the run, and keys the module had to make are removed whole.
TEST_F(TridentModuleTest, FeatureControlsAreWrittenForTheRunAndPutBackWhenTheModuleGoes) {
  WriteFeature(u"FEATURE_BROWSER_EMULATION", 11000);
  // The second round starts from the registry the first one left, so it also shows that the first
  // clean-up was complete.
  for (const bool finalized : {true, false}) {
    {
      auto module = Started();
      EXPECT_EQ(10000u, FeatureValue(u"FEATURE_BROWSER_EMULATION"));
      EXPECT_EQ(0u, FeatureValue(u"FEATURE_INTERNET_SHELL_FOLDERS"));
      EXPECT_EQ(1u, FeatureValue(u"FEATURE_SCRIPTURL_MITIGATION"));
      // The limit found in the session is 4, below 6, so 6 is written.
      EXPECT_EQ(6u, FeatureValue(u"FEATURE_MAXCONNECTIONSPER1_0SERVER"));
      EXPECT_EQ(1u, FeatureValue(u"FEATURE_GPU_RENDERING"));
      EXPECT_EQ(0u, FeatureValue(u"FEATURE_IVIEWOBJECTDRAW_DMLT9_WITH_GDI"));
      // The module is released at the end of this block in both rounds, so with finalized true the
      // clean-up runs through FinalizePlugin and the release must not undo it.
      if (finalized) module->FinalizePlugin();
    }
    // A module released without FinalizePlugin puts them back all the same.
    EXPECT_EQ(11000u, FeatureValue(u"FEATURE_BROWSER_EMULATION")) << finalized;
    for (const char16_t* made : {u"FEATURE_INTERNET_SHELL_FOLDERS", u"FEATURE_SCRIPTURL_MITIGATION",
                                 u"FEATURE_MAXCONNECTIONSPER1_0SERVER", u"FEATURE_GPU_RENDERING"}) {
      EXPECT_FALSE(FeatureKeyExists(made)) << tw::Utf16ToUtf8(made) << " " << finalized;
    }
  }
}

// The emulation value is the version times 1000 from version 8 on, and 7000 when compatibility
// mode is chosen. The timer and GPU values need version 9, and add-on management version 7. An
// empty optional means that no value may be written, which differs from writing 0.
TEST_F(TridentModuleTest, InstalledVersionChoosesTheFeatureValues) {
  struct {
    int ie;
    std::map<std::u16string, std::u16string> keys;
    std::optional<DWORD> emulation;
    std::optional<DWORD> highFrequencyTimers;
    std::optional<DWORD> gpu;
    std::optional<DWORD> addons;
  } const rows[] = {
      {10, {}, 10000, 1, 1, 1},
      {10, {{u"DisplayCompatibilityMode", u"true"}, {u"UseGpuRendering", u"false"}}, 7000, 1, std::nullopt, 1},
      {9, {}, 9000, 1, 1, 1},
      {8, {}, 8000, std::nullopt, std::nullopt, 1},
      {7, {}, std::nullopt, std::nullopt, std::nullopt, 1},
      {6, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    process_.ieVersion = row.ie;
    store_.values = row.keys;
    // Local to the loop, so each module goes at the end of its row and puts the registry back.
    // Otherwise the row for version 7 would find the emulation value written for version 8.
    auto module = Started();
    EXPECT_EQ(row.emulation, FeatureValue(u"FEATURE_BROWSER_EMULATION")) << row.ie;
    EXPECT_EQ(row.highFrequencyTimers, FeatureValue(u"FEATURE_ALLOW_HIGHFREQ_TIMERS")) << row.ie;
    EXPECT_EQ(row.gpu, FeatureValue(u"FEATURE_GPU_RENDERING")) << row.ie;
    EXPECT_EQ(row.addons, FeatureValue(u"FEATURE_ADDON_MANAGEMENT")) << row.ie;
  }
}

// The version decides where the limits are raised: for 7 in the session's options, for 10 in the
// feature keys of the registry. Each test part checks that the other place stays untouched.
TEST_F(TridentModuleTest, ConnectionLimitsAreRaisedForTheInstalledVersion) {
  process_.ieVersion = 7;
  {
    auto module = Started();
    EXPECT_EQ(12u, process_.connections[INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER]);
    EXPECT_EQ(6u, process_.connections[INTERNET_OPTION_MAX_CONNS_PER_SERVER]);
    EXPECT_EQ(std::nullopt, FeatureValue(u"FEATURE_MAXCONNECTIONSPERSERVER"));
  }
  process_.ieVersion = 10;
  // Set anew because the first module raised both options. The 8 is above the module's 6 and must
  // be kept, while the 2 is raised to 6; a limit is not lowered.
  process_.connections = {{INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, 8}, {INTERNET_OPTION_MAX_CONNS_PER_SERVER, 2}};
  auto module = Started();
  EXPECT_EQ(8u, FeatureValue(u"FEATURE_MAXCONNECTIONSPER1_0SERVER"));
  EXPECT_EQ(6u, FeatureValue(u"FEATURE_MAXCONNECTIONSPERSERVER"));
  // The session's option keeps its 2, since the registry value does the work for this version.
  EXPECT_EQ(2u, process_.connections[INTERNET_OPTION_MAX_CONNS_PER_SERVER]);
}

TEST_F(TridentModuleTest, UrlmonSwitchesFollowTheSettingsAndAreSkippedWithoutUrlmon) {
  store_.values = {{u"PlayNavigateSound", u"true"}, {u"UseInformationBarActiveX", u"false"}};
  auto module = Started();
  // Comparing the whole map also catches a switch set that should have been left alone.
  EXPECT_EQ((std::map<int, BOOL>{{3, TRUE}, {5, TRUE}, {8, TRUE}, {9, TRUE}, {10, FALSE}, {12, TRUE}, {15, TRUE},
                                 {19, TRUE}, {21, FALSE}}),
            g_switches);
  // Takes effect at once: switch 5 is turned off in urlmon and the setting follows, with no
  // restart of the module.
  module->SetBlockPopup(false);
  EXPECT_FALSE(g_switches[5]);
  EXPECT_FALSE(module->GetBlockPopup());
  // The plug-ins that follow the settings hear the start-up value and the change.
  EXPECT_EQ((std::vector<bool>{true, false}), process_.toldPopups);

  g_switches.clear();
  // LoadUrlmon now returns a record without the function. The switches are skipped, but the
  // setting itself must still be kept and read back.
  process_.withUrlmon = false;
  auto without = Started();
  without->SetBlockPopup(true);
  EXPECT_TRUE(g_switches.empty());
  EXPECT_TRUE(without->GetBlockPopup());
}

// Each permission bit has a key of its own, stored as "true" or "false" as soon as the permissions
// change. Bits not in the mask are written as "false" and not left out, because a missing key
// would read as granted at the next start.
TEST_F(TridentModuleTest, ContentPermissionsAreOneKeyPerBit) {
  auto module = Started();
  module->SetContentPermissions(kPermitJavaScript | kPermitLoadPicture | kPermitPlaySound);
  EXPECT_EQ(u"true", store_.values[u"JavaScript"]);
  EXPECT_EQ(u"false", store_.values[u"Java"]);
  EXPECT_EQ(u"false", store_.values[u"DlActiveX"]);
  EXPECT_EQ(u"true", store_.values[u"PlaySound"]);
  EXPECT_EQ(DWORD(kPermitJavaScript | kPermitLoadPicture | kPermitPlaySound), module->GetContentPermissions());
  // A single entry means the plug-ins were told of the change and of nothing at start-up, unlike
  // the popup setting, whose starting value is told too.
  EXPECT_EQ((std::vector<DWORD>{kPermitJavaScript | kPermitLoadPicture | kPermitPlaySound}), process_.toldPermissions);
  // The run-time switches last for this run only.
  module->SetBlockScriptError(false);
  module->SetInheritSecurity(false);
  EXPECT_FALSE(module->GetBlockScriptError());
  EXPECT_FALSE(module->GetInheritSecurity());
  // Asked with count because the map's index operator would add the key it looks for.
  EXPECT_EQ(0u, store_.values.count(u"BlockScriptError"));
}

// The module keeps the IME status reported by the engines' events, but only while the ImeSync
// setting is on. The setting is read at every event, so it can change while the module runs.
TEST_F(TridentModuleTest, TheImeStatusIsRecordedOnlyWhileTheImeFollowsThePages) {
  auto& events = events_;
  auto& properties = properties_;
  // Added before the module is made, since that is when it looks its services up; a service added
  // later would go unnoticed.
  core_.Add("EventService", static_cast<YzIEventService*>(&events));
  core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  auto module = Started();
  ASSERT_TRUE(module);
  TridentModule* trident = Module(module.Get());

  properties.values[u"client.ClientSetting-ImeSync"] = u"false";
  // S_OK shows that the module's listener is there and took the event, although the status is not
  // recorded while the setting is off.
  EXPECT_EQ(S_OK, events.Fire(u"TridentEngine.ImeStatusChanged", {{u"status", u"true"}}));
  EXPECT_FALSE(trident->ImeSyncStatus());

  properties.values[u"client.ClientSetting-ImeSync"] = u"true";
  // The status counts from whichever engine reports it. Each name is first fired with true, so the
  // false after an event without a status is a real change.
  for (const char16_t* name : {u"TridentEngine.ImeStatusChanged", u"ChromiumEngine.ImeStatusChanged",
                               u"XmlWidget.ImeStatusChanged"}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(name));
    events.Fire(name, {{u"status", u"true"}});
    EXPECT_TRUE(trident->ImeSyncStatus());
    events.Fire(name, {});  // no status reads as closed
    EXPECT_FALSE(trident->ImeSyncStatus());
  }
  module->FinalizePlugin();
  // Drops the last reference, so the module is destroyed here while the fake event service still
  // lives. A listener left behind would point at a destroyed module; S_FALSE from the next event
  // shows that none is.
  module.Reset();
  // The module let its listeners go with it.
  EXPECT_EQ(S_FALSE, events.Fire(u"TridentEngine.ImeStatusChanged", {{u"status", u"true"}}));
}

}  // namespace
