// The engine stand-in as the core starts it: its place, its command line, the protocol it
// speaks back and its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "LoopbackHttpServer.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class EngineStandInTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    directories_.paths[u"client.plugins"] = tw::Utf8ToUtf16(CHROMIUM_BIN_DIR) + u"plugins/";
    log_ = folder_.path() + "/replies";
  }
  void TearDown() override {
    // The stand-in ends with its channel's "ClientFinalize", or with this process.
    if (engine_ && engine_->Process() && engine_->Process()->processId) {
      events_.Fire(u"Client.Closing", {{u"timing", u"before"}});
      WaitForEnd();
    }
    EngineTest::TearDown();
  }
  void StartWith(const std::string& extraSwitches) {
    // The engine's window reports travel as posted events.
    events_.holdPosted = false;
    properties_.values[u"client.WebKit-AddStartupParams"] = tw::Utf8ToUtf16("--standin-log=" + log_ + " " + extraSwitches);
    MakeEngine();
    browser_ = NewBrowser();
    ASSERT_TRUE(engine_->Process());
    ASSERT_NE(engine_->Process()->processId, 0u);
  }
  bool IsAlive() {
    ComPtr<YzIStringDictionary> arguments = YziStringDictionary::Create();
    arguments->SetValue(u"event", u"IsAliveEngine");
    return engine_->Run(arguments.Get(), nullptr) == S_OK;
  }
  // The stand-in's exit code stays with the launch's closed handles; its log tells it.
  bool WaitForEnd() {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, engine_->Process()->processId);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }
  // Runs the dispatch until the condition holds.
  bool DispatchUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = tw::testing::kWaitBound) {
    return tw::testing::WaitUntil(
        [&] {
          tasks_.RunQueued();
          return condition();
        },
        bound);
  }

  std::string log_;
  ComPtr<ChromiumBrowser> browser_;
};

TEST_F(EngineStandInTest, TheCoreStartsItAndItAnswersNewTabAndOpenUrl) {
  properties_.values[u"client.WebKit-UserAgent"] = u"Agent \"quoted\" --injected";
  const std::string argvFile = folder_.path() + "/argv";
  StartWith("--standin-argv-file=" + argvFile);
  EXPECT_EQ(tw::Utf16ToUtf8(directories_.paths[u"client.plugins"]) + "ChromiumEngine/chrome.exe", ENGINE_STANDIN_PATH);
  EXPECT_TRUE(IsAlive());

  ASSERT_TRUE(DispatchUntil([&] { return engine_->GetTabIdOf(browser_.Get()) != 0 && browser_->loadedOnce; }));
  // The window it reported belongs to the launched process and is kept; another one is not.
  EXPECT_TRUE(DispatchUntil([&] { return engine_->Process()->PeekEngineWindow(Token(1, false)) != nullptr; }));
  tw::testing::TestWindow ownWindow;
  EXPECT_FALSE(engine_->AcceptEngineWindow(Token(1, false), ownWindow.hwnd()));

  engine_->OpenUrl(browser_.Get(), u"https://example.com/page");
  EXPECT_TRUE(DispatchUntil([&] { return browser_->GetText(u"title") == u"https://example.com/page"; }));
  EXPECT_EQ(browser_->GetText(u"uri"), u"https://example.com/page");

  const std::vector<std::string> argv = Lines(argvFile);
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--user-agent=Agent \"quoted\" --injected"), argv.end());
  EXPECT_EQ(std::find(argv.begin(), argv.end(), "--injected"), argv.end());
  EXPECT_EQ(argv.back(), "about:blank");

  events_.Fire(u"Client.Closing", {{u"timing", u"before"}});
  EXPECT_TRUE(WaitForEnd());
  EXPECT_FALSE(IsAlive());
  EXPECT_EQ(Lines(log_).back(), "exit 0");
  events_.Fire(u"Client.Finalize", {});
}

TEST_F(EngineStandInTest, MalformedMessagesAreRefusedAndScriptedOnesPlayInOrder) {
  const std::string script = folder_.path() + "/script";
  std::ofstream(script) << "TitleChanged [7, \"Hello\"]\n"
                           "# a comment\n"
                           "NewTabAck {\"tab\": 1}\n"
                           "RequestWebsiteSettingsPopupPos [1]\n";
  StartWith("--standin-malformed --standin-script=" + script);
  // The popup position is computed on the UI thread, which runs the dispatch here. The
  // browser's own first page may follow the scripted messages; only their order counts.
  ASSERT_TRUE(DispatchUntil([&] { return Lines(log_).size() >= 9; }));
  std::vector<std::string> lines = Lines(log_);
  lines.resize(9);
  EXPECT_EQ(lines, (std::vector<std::string>{
                             "reply ChromiumInfo C3",
                             "reply TitleChanged C2",
                             "reply TabCreated C2",
                             "reply TitleChanged C2",
                             "reply NewTabAck C2",
                             "reply RequestContextMenuResource 95A0A0A0A0A0",
                             "reply TitleChanged C3",
                             "reply NewTabAck C2",
                             // x -27, y -16, kind 3: the page area of no main window
                             "reply RequestWebsiteSettingsPopupPos 93E5F003",
                         }));
}

TEST_F(EngineStandInTest, ADeadEngineIsNoLongerAlive) {
  StartWith("--standin-die-after=1");
  EXPECT_TRUE(WaitForEnd());
  EXPECT_FALSE(IsAlive());
  EXPECT_EQ(Lines(log_).back(), "exit 9");
  // The browser's commands wait, the engine never having named its tab.
  engine_->Find(browser_.Get(), u"x", true);
  EXPECT_TRUE(engine_->HasPendingCommands(browser_.Get()));
}

TEST_F(EngineStandInTest, ASilentEngineLeavesTheBrowserWaiting) {
  StartWith("--standin-silent");
  EXPECT_TRUE(IsAlive());
  // It connects but never names the tab, so nothing binds and the commands keep waiting.
  EXPECT_FALSE(DispatchUntil([&] { return engine_->GetTabIdOf(browser_.Get()) != 0; }, std::chrono::milliseconds(500)));
  engine_->Find(browser_.Get(), u"x", true);
  EXPECT_TRUE(engine_->HasPendingCommands(browser_.Get()));
  // Deaf to "ClientFinalize" too: it is ended here.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, engine_->Process()->processId);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_FALSE(IsAlive());
}

TEST_F(EngineStandInTest, ThumbnailsComeThroughTheNamedPixelBlocks) {
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return engine_->GetTabIdOf(browser_.Get()) != 0 && browser_->loadedOnce; }));
  engine_->OpenUrl(browser_.Get(), u"https://example.com/page");
  ASSERT_TRUE(DispatchUntil([&] { return browser_->thumbnail.bits != nullptr; }));
  const DibImage& thumbnail = browser_->thumbnail;
  EXPECT_GT(thumbnail.width, 0);
  const auto* pixels = reinterpret_cast<const uint32_t*>(thumbnail.bits);
  const std::size_t count = std::size_t(thumbnail.width) * std::size_t(thumbnail.height);
  EXPECT_NE(pixels[0], 0u);
  EXPECT_EQ(pixels[count - 1], pixels[0]);  // one colour for the page
}

bool HasEnded(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

std::size_t CountFired(const FakeEventService& events, const std::u16string& id) {
  return std::count_if(events.fired.begin(), events.fired.end(), [&](const auto& f) { return f.id == id; });
}

TEST_F(EngineStandInTest, AKilledEngineIsRestartedOnceAndItsFirstOwnTabIgnored) {
  // Each start announces its command line's blank tab, as the engine does.
  const std::string script = folder_.path() + "/script";
  std::ofstream(script) << "TabCreated [1, \"about:blank\", 0, \"Tw-Startup-1-general\"]\n";
  StartWith("--standin-script=" + script);
  ASSERT_TRUE(DispatchUntil([&] { return !engine_->IgnoresNextEngineTab(); }));
  const DWORD first = engine_->Process()->processId;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
  // Every connection check after the death calls back; one recovery runs.
  ASSERT_TRUE(DispatchUntil([&] {
    for (int i = 0; i < 3; ++i) engine_->GetChannel(1, false)->IsConnected();
    return CountFired(events_, u"YzChromiumEngine.Restart") != 0;
  }));
  for (int i = 0; i < 3; ++i) engine_->GetChannel(1, false)->IsConnected();
  tasks_.RunQueued();
  EXPECT_EQ(CountFired(events_, u"YzChromiumEngine.Dead"), 1u);
  EXPECT_EQ(CountFired(events_, u"YzChromiumEngine.Restart"), 1u);
  ASSERT_TRUE(engine_->Process());
  EXPECT_NE(engine_->Process()->processId, first);
  EXPECT_TRUE(IsAlive());
  // The new engine's own blank tab is passed over.
  EXPECT_TRUE(DispatchUntil([&] { return !engine_->IgnoresNextEngineTab(); }));
}

TEST_F(EngineStandInTest, AnEngineThatStoppedAnsweringIsEndedBeforeTheNewOneStarts) {
  StartWith("--standin-silent");
  const DWORD first = engine_->Process()->processId;
  ASSERT_FALSE(HasEnded(first));
  // The death a time-out reports: the process still runs.
  engine_->OnIpcDead();
  tasks_.RunQueued();
  EXPECT_TRUE(HasEnded(first));
  ASSERT_TRUE(engine_->Process());
  const DWORD second = engine_->Process()->processId;
  EXPECT_NE(second, first);
  EXPECT_EQ(CountFired(events_, u"YzChromiumEngine.Restart"), 1u);
  // Deaf to "ClientFinalize" as well: it is ended here.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, second);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
}


TEST_F(EngineStandInTest, ALoopbackPageLoadsAndItsAddressTitleHistoryAndWindowReachTheCore) {
  tw::standins::LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return engine_->GetTabIdOf(browser_.Get()) != 0 && browser_->loadedOnce; }));
  auto navigate = [&](const std::u16string& address) {
    return browser_->SetProperty(u"navigating-uri", static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(address)).Get()));
  };
  auto count = [&](const std::u16string& id, const std::u16string& sub) {
    return std::count_if(events_.fired.begin(), events_.fired.end(),
                         [&](const auto& f) { return f.id == id && f.Get(u"event") == sub; });
  };

  ASSERT_TRUE(DispatchUntil([&] { return engine_->Process()->PeekEngineWindow(Token(1, false)) != nullptr; }));
  const bool foundFrameOne = std::any_of(events_.fired.begin(), events_.fired.end(), [](const auto& f) {
    return f.id == u"ChromiumEngine.FoundChromiumHwnd" && f.Get(u"frame-no") == u"1";
  });

  // A bare host name is sent as an http address.
  EXPECT_EQ(navigate(u"example.org"), S_OK);
  EXPECT_EQ(browser_->GetText(u"navigating-uri"), u"http://example.org");
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"uri") == u"http://example.org"; }));

  events_.fired.clear();
  const std::string port = std::to_string(server.port());
  const std::u16string first = tw::Utf8ToUtf16("http://127.0.0.1:" + port + "/page/First");
  EXPECT_EQ(navigate(tw::Utf8ToUtf16("127.0.0.1:" + port + "/page/First")), S_OK);
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"title") == u"First" && count(u"Browser.Changed", u"OnTopLevelDocumentComplete") > 0; }));
  EXPECT_EQ(browser_->GetText(u"uri"), first);
  const FakeEventService::Fired* setUri = nullptr;
  const FakeEventService::Fired* setTitle = nullptr;
  std::ptrdiff_t browseComplete = -1, documentComplete = -1;
  for (std::size_t i = 0; i < events_.fired.size(); ++i) {
    const auto& f = events_.fired[i];
    if (f.id != u"Browser.Changed") continue;
    if (f.Get(u"event") == u"SetURI" && f.Get(u"uri") == first) setUri = &f;
    if (f.Get(u"event") == u"SetTitle" && f.Get(u"title") == u"First") setTitle = &f;
    if (f.Get(u"event") == u"OnBrowseComplete" && browseComplete < 0) browseComplete = i;
    if (f.Get(u"event") == u"OnTopLevelDocumentComplete" && documentComplete < 0) documentComplete = i;
  }
  ASSERT_TRUE(setUri && setTitle);
  EXPECT_FALSE(setUri->posted);
  EXPECT_EQ(setUri->Get(u"frame-no"), u"1");
  EXPECT_EQ(setTitle->Get(u"frame-no"), u"1");
  EXPECT_EQ(count(u"Browser.Changed", u"OnLoadCompletedMainFrame"), 1);
  EXPECT_LT(browseComplete, documentComplete);
  EXPECT_TRUE(std::any_of(events_.fired.begin(), events_.fired.end(),
                          [](const auto& f) { return f.id == u"NavigationHistory.Changed" && f.posted; }));

  // Back and forward walk the engine's history.
  const std::u16string second = tw::Utf8ToUtf16("http://127.0.0.1:" + port + "/page/Second");
  navigate(second);
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"title") == u"Second"; }));
  EXPECT_EQ(browser_->ExecuteCommand(u"Back", nullptr, nullptr), S_OK);
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"uri") == first; }));
  EXPECT_EQ(browser_->ExecuteCommand(u"Forward", nullptr, nullptr), S_OK);
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"uri") == second; }));

  // The stand-in's frame window has no owner yet, so placing it in the page host cannot be
  // shown here; the window found is matched to frame 1 and announced.
  EXPECT_TRUE(foundFrameOne);
  EXPECT_NE(engine_->Process()->PeekEngineWindow(Token(1, false)), nullptr);
}

}  // namespace
}  // namespace engine_testing
