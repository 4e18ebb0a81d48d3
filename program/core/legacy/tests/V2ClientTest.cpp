#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "EventService.h"
#include "LegacyModules.h"
#include "FakeToolBar.h"
#include "NullActionManager.h"
#include "LegacyTestSupport.h"
#include "host/LegacyModuleFactories.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YyxMemory.h"
#include "host/V2Client.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using legacy_testing::FakeToolBar;
using legacy_testing::LegacyServicesTest;

ComPtr<V2Client> MakeHost() {
  UnknownPtr made = UnknownPtr::Adopt(CreateV2Client());
  ComPtr<YzIV2Client> host = made.As<YzIV2Client>();
  return ComPtr<V2Client>(static_cast<V2Client*>(host.Get()));
}

TEST(V2ClientTest, AnswersItsThreeInterfacesAndNothingElse) {
  ComPtr<V2Client> host = MakeHost();
  ASSERT_TRUE(host);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, host->QueryInterface(__uuidof(YIPlugin), &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_TRUE(host.As<YzIV2PluginLoader>());
  EXPECT_TRUE(host.As<YzIPlugin>());
  EXPECT_EQ(E_POINTER, host->IsInitialized(nullptr));
  StringPtr guid, version;
  EXPECT_EQ(S_OK, host->GetGUID(guid.Put()));
  EXPECT_EQ(u"{3BD2A1EA-2244-4833-8006-790D162930D5}", GetStdStringFromInterface(guid.Get(), u""));
  EXPECT_EQ(S_OK, host->GetVersion(version.Put()));
  EXPECT_EQ(u"3.0.0", GetStdStringFromInterface(version.Get(), u""));
}

// The table as Core composes it, gated by the host it made.
class LegacyModuleTableTest : public LegacyServicesTest {
 protected:
  LegacyModuleTableTest() {
    LegacyModuleTable table;
    std::string host = MakeContract("v2client");
    table.rows = {{"eventmanager.yx", &CreateEventManagerModule},
                  {"iniprofile.yx", &CreateIniProfileModule},
                  {host, &CreateV2Client}};
    table.hostInitialised = [](IUnknown* made) {
      auto client = UnknownPtr(made).As<YzIV2Client>();
      bool initialised = false;
      return client && SUCCEEDED(client->IsInitialized(&initialised)) && initialised;
    };
    SetLegacyModuleTable(std::move(table));
  }
  ~LegacyModuleTableTest() override { SetLegacyModuleTable({}); }
};

TEST_F(LegacyModuleTableTest, OnlyTheExactHostContractBeforeTheHostThenModulesOnceItIsInitialised) {
  UnknownPtr out;
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("iniprofile.yx", nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("iniprofile.yx", nullptr, out.Put()));
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule(MakeContract("v2client").c_str(), nullptr, out.Put()));
  ASSERT_EQ(S_OK, GetBuiltInLegacyModule(MakeContract("V2Client").c_str(), nullptr, out.Put()));
  auto host = out.As<YzIV2Client>();
  ASSERT_TRUE(host);
  // Not initialised yet: every name is refused, the host's own too.
  UnknownPtr module;
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("iniprofile.yx", nullptr, module.Put()));
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule(MakeContract("V2Client").c_str(), nullptr, module.Put()));
  ASSERT_EQ(S_FALSE, host->Initialize(0, nullptr));
  ASSERT_EQ(S_OK, GetBuiltInLegacyModule("IniProfile.yx", nullptr, module.Put()));
  EXPECT_TRUE(module.As<YIPlugin>());
  ASSERT_EQ(S_OK, GetBuiltInLegacyModule("iniprofile.yx", nullptr, module.Put()));
  EXPECT_EQ(E_NOTIMPL, GetBuiltInLegacyModule("smartupdater.yx", nullptr, module.Put()));
  EXPECT_EQ(u"0", properties_.defaults[u"app.status.inittypen"]);
  EXPECT_EQ(S_FALSE, host->Terminate());
  // A host that is gone is forgotten: the table asks for the exact contract again.
  module.Reset();
  host.Reset();
  out.Reset();
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("iniprofile.yx", nullptr, module.Put()));
}

class PreTranslateTest : public LegacyServicesTest {
 protected:
  MSG Message(UINT kind, WPARAM wParam = 0) {
    MSG message{};
    message.message = kind;
    message.wParam = wParam;
    return message;
  }
  PreTranslateTest() {
    for (int i = 0; i < 3; ++i) bars_[i].window = windows_[i];
  }
  tw::testing::TestWindow windows_[3];
  FakeToolBar bars_[3];  // outlive the host, which holds them
  ComPtr<V2Client> host_ = MakeHost();
};

TEST_F(PreTranslateTest, FrequentMessagesNeverReachThePlugins) {
  host_->AddToolBarForTesting(&bars_[0], false);
  for (UINT kind : {UINT(WM_PAINT), UINT(WM_TIMER), UINT(WM_MOUSEMOVE), UINT(WM_SETCURSOR), UINT(0x8002)})
    EXPECT_FALSE(host_->PreTranslateMessage(Message(kind)));
  EXPECT_TRUE(bars_[0].offered.empty());
  EXPECT_FALSE(host_->PreTranslateMessage(Message(WM_KEYDOWN, 'A')));
  EXPECT_EQ(std::vector<UINT>{WM_KEYDOWN}, bars_[0].offered);
}

TEST_F(PreTranslateTest, TabMovesFocusRoundTheToolBars) {
  for (auto& bar : bars_) host_->AddToolBarForTesting(&bar, false);
  struct {
    int focusedBar;
    bool shift;
    int expected;
  } const rows[] = {{1, false, 2}, {1, true, 0}, {2, false, 0}};
  for (const auto& row : rows) {
    for (auto& bar : bars_) bar.focused = 0;
    SetFocus(windows_[row.focusedBar]);
    tw::InjectKey(VK_SHIFT, row.shift);
    EXPECT_TRUE(host_->PreTranslateMessage(Message(WM_KEYDOWN, VK_TAB)));
    EXPECT_EQ(1, bars_[row.expected].focused) << row.focusedBar << (row.shift ? " with Shift" : "");
  }
  // Ctrl+Tab belongs to the tabs.
  tw::InjectKey(VK_SHIFT, false);
  tw::InjectKey(VK_CONTROL, true);
  EXPECT_FALSE(host_->PreTranslateMessage(Message(WM_KEYDOWN, VK_TAB)));
  tw::InjectKey(VK_CONTROL, false);
}

TEST_F(PreTranslateTest, OneEmbeddedToolBarLeavesTheRingToTheToolBars) {
  host_->AddToolBarForTesting(&bars_[0], true);
  host_->AddToolBarForTesting(&bars_[1], false);
  host_->AddToolBarForTesting(&bars_[2], false);
  SetFocus(windows_[1]);
  EXPECT_TRUE(host_->PreTranslateMessage(Message(WM_KEYDOWN, VK_TAB)));
  EXPECT_EQ(1, bars_[2].focused);
}

// The main window's owner as the start-up client hands it over: the window's handle object.
ComPtr<YziHandle> MainWindowHandle(HWND window) { return YziHandle::Create(window, 0, false, window); }

// The engine plug-in: alive for as many asks as the test says.
class FakeEngine final : public tw::OwnedComObject<YzIRunnablePlugin> {
 public:
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown**) override {
    StringPtr event;
    if (arguments) arguments->GetValue(u"event", event.Put());
    if (GetStdStringFromInterface(event.Get(), u"") != u"IsAliveEngine") return E_NOTIMPL;
    ++asks;
    return alive < 0 || asks <= alive ? S_OK : S_FALSE;
  }
  std::atomic<int> asks{0};
  int alive = 0;  // -1: never ends
};

// PluginService with the plug-ins a test hands it.
class FakePluginService final : public tw::UncountedComObject<YzIPluginService, legacy_testing::FakeServicePart> {
 public:
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = plugins.find(contract);
    if (it == plugins.end()) return E_FAIL;
    *out = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP ReleasePlugin(LPCSTR contract) override {
    released.push_back(contract);
    return S_OK;
  }
  STDMETHODIMP ReleaseAllPlugins() override { return S_OK; }
  std::map<std::string, IUnknown*> plugins;
  std::vector<std::string> released;
};

class V2ClientRunTest : public LegacyServicesTest {
 protected:
  V2ClientRunTest() {
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.plugins[MakeContract("ChromiumEngine")] = &engine_;
    auto events = EventService::Create();
    core_.Add("EventService", events->AsService());
    events.Detach();
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
      quitAsks_ = engine_.asks.load();
      ++quits_;
      return S_OK;
    }));
    ServiceByName<YzIEventService>("EventService")->AddEventListener(u"YzV2Client.Quit", listener.Get(), false);
  }
  // Run with the main window given, as after a start without plug-ins.
  void StartWith(HWND window) {
    ComPtr<YziHandle> owner = MainWindowHandle(window);
    host_ = MakeHost();
    // Without "plugins.ini" nothing loads and the start fails, but the main window is taken.
    host_->Initialize(0, owner.Get());
  }
  ~V2ClientRunTest() override {
    if (host_) host_->Terminate();
    host_.Reset();
    core_.Remove("PluginService");  // the fixture's own, gone before the base's core
  }

  tw::testing::ScriptedBoxes boxes_;
  FakePluginService plugins_;
  FakeEngine engine_;
  ComPtr<V2Client> host_;
  int quits_ = 0;
  int quitAsks_ = -1;
};

TEST_F(V2ClientRunTest, EndsWhenTheMainWindowIsGoneAfterTheQuitEventAndOneAskWithNoEngine) {
  tw::testing::TestWindow window;
  StartWith(window);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(S_OK, host_->Run());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(1, quits_);
  EXPECT_EQ(0, quitAsks_);  // the quit event comes before the engine is asked
  EXPECT_EQ(1, engine_.asks.load());
}

// The start-up client may hand the main window over as a handle object.
TEST_F(V2ClientRunTest, OwnerAsAHandleObjectGivesTheMainWindow) {
  tw::testing::TestWindow window;
  ComPtr<YziHandle> handle = ComPtr<YziHandle>::Adopt(YziHandle::CreateWindow(window));
  host_ = MakeHost();
  host_->Initialize(0, static_cast<YzIHandle*>(handle.Get()));
  EXPECT_EQ(HWND(window), host_->MainWindow());
}

TEST_F(V2ClientRunTest, QuitMessageEndsTheLoopWithoutTheQuitStage) {
  tw::testing::TestWindow window;
  StartWith(window);
  PostQuitMessage(0);
  EXPECT_EQ(S_OK, host_->Run());
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(0, quits_);
  EXPECT_EQ(0, engine_.asks.load());
}

TEST_F(V2ClientRunTest, AnEngineThatNeverEndsIsWaitedForTenSeconds) {
  tw::testing::VirtualClock clock;
  tw::testing::TestWindow window;
  StartWith(window);
  engine_.alive = -1;
  // The loop sleeps after each of its eleven asks; each sleep is met by a second's move.
  std::atomic<int> moves{0};
  std::thread ticker([&] {
    for (int sleep = 0; sleep < 11 && clock.WaitForSleepers(1); ++sleep) {
      clock.Advance(1000);
      ++moves;
    }
  });
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(S_OK, host_->Run());
  ticker.join();
  EXPECT_EQ(11, moves.load());
  // Asked at 0, 1000, ... 10000 ms; the pass at 11000 ms ends the wait.
  EXPECT_EQ(11, engine_.asks.load());
}

// "plugins.ini" as the host reads it, with copies of one fake plug-in module under the names
// the file gives.
class PluginsIniTest : public V2ClientRunTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path root(root_.path());
    const fs::path plugins = root / "plugins";
    for (const char* file : {"toolbar/bar1.yx", "toolbar/bar3.yx", "toolbar/main.yx", "browser/engine.yx",
                             "browser/engine2.yx", "dock/dock1.yx"}) {
      fs::create_directories((plugins / file).parent_path());
      fs::copy_file(FAKE_LEGACY_PLUGIN, plugins / file);
    }
    directories_.paths[u"client.plugins"] = tw::Utf8ToUtf16(plugins.string()) + u"/";
    directories_.paths[u"file.plugins.ini"] = tw::Utf8ToUtf16((root / "missing.ini").string());
    directories_.paths[u"user.setting.base"] = tw::Utf8ToUtf16(root.string()) + u"/";
    directories_.paths[u"file.user.ini"] = tw::Utf8ToUtf16((root / "user.ini").string());
    std::ofstream((root / "plugins.ini").string()) << "[Browser]\nBrowser1=engine.yx\nBrowser2=engine2.yx\n"
                                                      "[ToolBar]\nToolBar1=bar1.yx\nToolBar3=bar3.yx\n"
                                                      "[EmbeddedToolBar]\nEmbeddedToolBar1=Main:main.yx\n"
                                                      "EmbeddedToolBar2=nocolon.yx\nEmbeddedToolBar3=Other:bar3.yx\n"
                                                      "[Extension]\nExtension1=-Error-\nExtension2=bar3.yx\n";
    profile_ = UnknownPtr::Adopt(CreateIniProfileModule());
    plugins_.plugins["IniProfile.yx"] = profile_.Get();
  }
  UnknownPtr profile_;
};

TEST_F(PluginsIniTest, NumberingStopsAtTheFirstGapAndUnloadReleasesFromExtensionsBackToSystem) {
  tw::testing::TestWindow window;
  ComPtr<YziHandle> owner = MainWindowHandle(window);
  host_ = MakeHost();
  ASSERT_EQ(S_OK, host_->Initialize(0, owner.Get()));
  // OmbrixLib was started with the legacy client, which answers for the host.
  ASSERT_NE(nullptr, YyxGetClient());
  EXPECT_EQ(HWND(window), YyxGetClient()->GetMainWindow());
  EXPECT_EQ(4, YyxGetClient()->GetPluginCount());
  // engine.yx, engine2.yx, main.yx and bar1.yx; not bar3.yx (after a gap, after a value without
  // a colon, after "-Error-").
  EXPECT_EQ(4, host_->GetPluginCount());
  for (const char16_t* name : {u"engine.yx", u"engine2.yx", u"main.yx", u"bar1.yx"}) {
    YIPlugin* plugin = host_->FindPlugin(name);
    EXPECT_NE(nullptr, plugin) << tw::Utf16ToUtf8(name);
    if (plugin) plugin->Release();
  }
  EXPECT_EQ(nullptr, host_->FindPlugin(u"bar3.yx"));
  BrowserPluginView* browsers = host_->BrowserPlugins();
  ASSERT_NE(nullptr, browsers);
  EXPECT_EQ(2, browsers->CountPlugins(true));
  EXPECT_EQ(u"engine2.yx", browsers->GetPluginGuid(1));
  EXPECT_EQ(u"{11111111-2222-3333-4444-555555555555}", browsers->GetEngineGuid(1, true));
  EXPECT_EQ(0u, browsers->IndexOfNth(2));
  EXPECT_THROW(browsers->GetPluginGuid(2), std::out_of_range);

  ASSERT_EQ(S_OK, host_->Terminate());
  host_.Reset();
  ASSERT_GE(plugins_.released.size(), 5u);
  const std::vector<std::string> first(plugins_.released.begin(), plugins_.released.begin() + 5);
  EXPECT_EQ((std::vector<std::string>{"bar1.yx", "main.yx", "engine2.yx", "engine.yx", "ThreadManager.yx"}), first);
  EXPECT_EQ("IniProfile.yx", plugins_.released.back());
}

// Terminate closes the settings file first (which puts back a file that went while the host ran),
// then finalises the plug-ins in the order they were loaded and unloads the last loaded first.
TEST_F(PluginsIniTest, TerminateClosesTheProfileThenFinalisesInLoadOrderThenUnloadsLastLoadedFirst) {
  namespace fs = std::filesystem;
  const fs::path root(root_.path());
  const fs::path log = root / "plugins.log", settings = root / "user.ini";
  std::ofstream(settings) << "[ClientSetting]\r\nHomePage=\"about:blank\"\r\n";
  ::setenv("FAKE_LEGACY_PLUGIN_LOG", log.c_str(), 1);
  ::setenv("FAKE_LEGACY_PLUGIN_WATCH", settings.c_str(), 1);
  tw::testing::TestWindow window;
  ComPtr<YziHandle> owner = MainWindowHandle(window);
  host_ = MakeHost();
  ASSERT_EQ(S_OK, host_->Initialize(0, owner.Get()));
  fs::remove(settings);
  ASSERT_EQ(S_OK, host_->Terminate());
  host_.Reset();
  ::unsetenv("FAKE_LEGACY_PLUGIN_LOG");
  ::unsetenv("FAKE_LEGACY_PLUGIN_WATCH");
  std::ifstream file(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      "finalize(watched file there) engine.yx", "finalize(watched file there) engine2.yx",
      "finalize(watched file there) main.yx",   "finalize(watched file there) bar1.yx",
      "unload bar1.yx",                         "unload main.yx",
      "unload engine2.yx",                      "unload engine.yx"};
  EXPECT_EQ(lines, expected);
}

// BrowserManager as far as the host registers page engines with it.
class EngineRecorder final : public tw::UncountedComObject<YzIBrowserManager> {
 public:
  STDMETHODIMP RegisterEngine(LPCWSTR guid, YzIBrowserEngine* engine) override {
    calls.push_back(u"+" + std::u16string(guid) + (engine ? u"" : u" null"));
    return S_OK;
  }
  STDMETHODIMP UnregisterEngine(LPCWSTR guid) override {
    calls.push_back(u"-" + std::u16string(guid));
    return S_OK;
  }
  STDMETHODIMP GetEngineGuids(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIBrowserEngine**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenBrowser(LPCWSTR, LPCWSTR, IUnknown*, YzIBrowser**) override { return E_NOTIMPL; }
  STDMETHODIMP GetBrowserList(YzIBrowserList**) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterBrowser(LPCWSTR, YzIBrowser*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterBrowser(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FindBrowser(LPCWSTR, YzIBrowser**) override { return E_NOTIMPL; }
  std::vector<std::u16string> calls;
};

ComPtr<YzIStringArray> Names(std::initializer_list<const char16_t*> names) {
  ComPtr<YziStringArray> array = YziStringArray::Create();
  for (const char16_t* name : names) array->Add(name);
  return ComPtr<YzIStringArray>(array.Get());
}

bool IsLoaded(V2Client* host, const char16_t* guid) {
  YIPlugin* plugin = host->FindPlugin(guid);
  if (plugin) plugin->Release();
  return plugin != nullptr;
}

TEST_F(PluginsIniTest, AModuleThatFailsToLoadCostsOnlyItselfAndTheRestOfItsGroupLoads) {
  std::ofstream((std::filesystem::path(root_.path()) / "plugins.ini").string())
      << "[Browser]\nBrowser1=engine.yx\nBrowser2=gone.yx\nBrowser3=engine2.yx\n"
         "[ToolBar]\nToolBar1=missing.yx\nToolBar2=bar1.yx\n";
  tw::testing::TestWindow window;
  host_ = MakeHost();
  ASSERT_EQ(S_OK, host_->Initialize(0, MainWindowHandle(window).Get()));
  for (const char16_t* name : {u"engine.yx", u"engine2.yx", u"bar1.yx"})
    EXPECT_TRUE(IsLoaded(host_.Get(), name)) << tw::Utf16ToUtf8(name);
  EXPECT_EQ(2, host_->BrowserPlugins()->CountPlugins(false));
  EXPECT_EQ(3, host_->GetPluginCount());

  ASSERT_EQ(S_OK, host_->Terminate());
  host_.Reset();
  // Every listed name is released at the end, whether it loaded or not.
  for (const char* name : {"gone.yx", "missing.yx", "engine2.yx", "bar1.yx", "SmartUpdater.yx"})
    EXPECT_EQ(std::count(plugins_.released.begin(), plugins_.released.end(), name), 1) << name;
}

TEST_F(PluginsIniTest, BrowserPluginsBecomeEnginesAndDocksComeAndGoWhileRunning) {
  EngineRecorder engines;
  plugins_.plugins[MakeContract("BrowserManager")] = static_cast<YzIBrowserManager*>(&engines);
  int loadedEvents = 0;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent*) {
    ++loadedEvents;
    return S_OK;
  }));
  ServiceByName<YzIEventService>("EventService")->AddEventListener(u"YzV2Client.LoadV2Plugins", listener.Get(), false);
  properties_.values[u"app.product.name"] = u"Tarnwick";
  tw::testing::TestWindow window{tw::testing::TestWindowOptions{.text = u"before the start"}};
  host_ = MakeHost();
  ASSERT_EQ(S_OK, host_->Initialize(0, MainWindowHandle(window).Get()));
  WCHAR caption[64] = {};
  GetWindowTextW(window, caption, 64);
  EXPECT_EQ(std::u16string(u"Tarnwick"), caption);
  // Both browser plug-ins name one engine: each registration replaces the one before it.
  const std::u16string engine = u"{11111111-2222-3333-4444-555555555555}";
  EXPECT_EQ((std::vector<std::u16string>{u"-" + engine, u"+" + engine, u"-" + engine, u"+" + engine}), engines.calls);

  // A dock loaded while running joins the plug-ins; a name missing from the dock folder fails.
  const int before = host_->GetPluginCount();
  EXPECT_EQ(E_FAIL, host_->LoadV2Plugins(Names({u"dock1.yx", u"missing.yx"}).Get()));
  EXPECT_EQ(before + 1, host_->GetPluginCount());
  EXPECT_TRUE(IsLoaded(host_.Get(), u"dock1.yx"));
  // Without a hidden window to hand them the docks hear nothing, and nothing is announced.
  EXPECT_EQ(0, loadedEvents);
  EXPECT_EQ(E_INVALIDARG, host_->LoadV2Plugins(nullptr));

  // Unequal lists unload nothing; a GUID that is no dock is passed over.
  EXPECT_EQ(E_INVALIDARG, host_->UnloadV2Plugins(nullptr, Names({u"dock1.yx"}).Get()));
  EXPECT_EQ(S_FALSE, host_->UnloadV2Plugins(Names({u"dock1.yx", u"bar1.yx"}).Get(), Names({u"dock1.yx"}).Get()));
  EXPECT_TRUE(IsLoaded(host_.Get(), u"dock1.yx"));
  const std::size_t releasedBefore = plugins_.released.size();
  EXPECT_EQ(S_OK, host_->UnloadV2Plugins(Names({u"bar1.yx", u"dock1.yx"}).Get(), Names({u"bar1.yx", u"dock1.yx"}).Get()));
  EXPECT_FALSE(IsLoaded(host_.Get(), u"dock1.yx"));
  EXPECT_TRUE(IsLoaded(host_.Get(), u"bar1.yx"));
  EXPECT_EQ(before, host_->GetPluginCount());
  // A dock loaded while running is not in the dock list, so PluginService keeps its entry.
  EXPECT_EQ(releasedBefore, plugins_.released.size());
  ServiceByName<YzIEventService>("EventService")->RemoveEventListener(u"YzV2Client.LoadV2Plugins", listener.Get());
  ASSERT_EQ(S_OK, host_->Terminate());
  host_.Reset();
  plugins_.plugins.erase(MakeContract("BrowserManager"));
}

// The old action module as far as the host hands it the loaded plug-ins.
class ActionRecorder final : public legacy_testing::NullActionManager {
 public:
  bool STDMETHODCALLTYPE AddActions(IUnknown* plugin) override {
    ComPtr<YIPlugin> old = UnknownPtr(plugin).As<YIPlugin>();
    WCHAR* guid = nullptr;
    if (old) old->GetPluginGuid(&guid);
    added.push_back(guid ? std::u16string(guid) : u"?");
    if (guid) YyxFree(guid);
    return true;
  }
  std::vector<std::u16string> added;
};

TEST_F(PluginsIniTest, EveryLoadedPluginIsHandedToTheActionModuleInLoadOrder) {
  ActionRecorder actions;
  plugins_.plugins["actionmanager.yx"] = static_cast<YIActionManager*>(&actions);
  tw::testing::TestWindow window;
  host_ = MakeHost();
  ASSERT_EQ(S_OK, host_->Initialize(0, MainWindowHandle(window).Get()));
  EXPECT_EQ((std::vector<std::u16string>{u"engine.yx", u"engine2.yx", u"main.yx", u"bar1.yx"}), actions.added);
  ASSERT_EQ(S_OK, host_->Terminate());
  host_.Reset();
  plugins_.plugins.erase("actionmanager.yx");
}

}  // namespace
