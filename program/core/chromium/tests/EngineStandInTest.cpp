// The engine stand-in as the core starts it: its place, its command line, the protocol it
// speaks back and its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "LoopbackHttpServer.h"
#include "XmlService.h"
#include "core_library/testing/FakeMainWindow.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;
using core_library::testing::FakeMainWindow;
using core_library::testing::FakeWidgetService;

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
    if (engine_ && engine_->ProcessHost().Process() && engine_->ProcessHost().Process()->processId) {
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
    ASSERT_TRUE(engine_->ProcessHost().Process());
    ASSERT_NE(engine_->ProcessHost().Process()->processId, 0u);
  }
  bool IsAlive() {
    ComPtr<YzIStringDictionary> arguments = YziStringDictionary::Create();
    arguments->SetValue(u"event", u"IsAliveEngine");
    return engine_->Run(arguments.Get(), nullptr) == S_OK;
  }
  // The stand-in's exit code stays with the launch's closed handles; its log tells it.
  bool WaitForEnd() {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, engine_->ProcessHost().Process()->processId);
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

  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));
  // The window it reported belongs to the launched process and is kept; another one is not.
  EXPECT_TRUE(DispatchUntil([&] { return engine_->ProcessHost().Process()->PeekEngineWindow(Token(1, false)) != nullptr; }));
  tw::testing::TestWindow ownWindow;
  EXPECT_FALSE(engine_->ProcessHost().AcceptEngineWindow(Token(1, false), ownWindow.hwnd()));

  engine_->Commands().OpenUrl(browser_.Get(), u"https://example.com/page");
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
  // browser's own first page may follow the scripted messages, and the stand-in goes on with the
  // core's commands while its messages wait for their answers; only the answers' order counts.
  const auto replies = [&] {
    std::vector<std::string> kept;
    for (const std::string& line : Lines(log_))
      if (line.rfind("reply ", 0) == 0) kept.push_back(line);
    return kept;
  };
  ASSERT_TRUE(DispatchUntil([&] { return replies().size() >= 10; }));
  std::vector<std::string> lines = replies();
  lines.resize(10);
  EXPECT_EQ(lines, (std::vector<std::string>{
                             "reply ChromiumInfo C3",
                             "reply TabCreated C3",  // the engine's own first tab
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
  engine_->Commands().Find(browser_.Get(), u"x", true);
  EXPECT_TRUE(engine_->Commands().HasPending(browser_.Get()));
}

TEST_F(EngineStandInTest, ASilentEngineLeavesTheBrowserWaiting) {
  StartWith("--standin-silent");
  EXPECT_TRUE(IsAlive());
  // It connects but never names the tab, so nothing binds and the commands keep waiting.
  EXPECT_FALSE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0; }, std::chrono::milliseconds(500)));
  engine_->Commands().Find(browser_.Get(), u"x", true);
  EXPECT_TRUE(engine_->Commands().HasPending(browser_.Get()));
  // Deaf to "ClientFinalize" too: it is ended here.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, engine_->ProcessHost().Process()->processId);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_FALSE(IsAlive());
}

TEST_F(EngineStandInTest, APageDownMovesThePageByThePageAreaLessWhatStaysInView) {
  ComPtr<XmlService> xml = XmlService::Create();
  auto window = ComPtr<FakeMainWindow>(FakeMainWindow::Make());
  ASSERT_EQ(xml->CreateDocument(u"<window><area id=\"BrowserAreaWidget\"/></window>", window->tree.Put()), S_OK);
  ComPtr<YzIXmlElement> area;
  ASSERT_EQ(window->tree->FindElementById(u"BrowserAreaWidget", area.Put()), S_OK);
  area->SetRectByName(u"rect", 0, 60, 800, 460);
  FakeWidgetService widgets;
  widgets.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWidget*>(window.Get()));
  core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets));
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));
  auto offset = [&] {
    UnknownPtr value;
    INT y = -1;
    if (SUCCEEDED(browser_->GetProperty(u"scroll-pos-y", value.Put())) && value) value.As<YzIVariant>()->GetInt32(&y, -1);
    return y;
  };
  auto params = YziStringDictionary::Create();
  params->SetValue(u"direction", u"down");
  for (int expected : {385, 770}) {
    browser_->ExecuteCommand(u"scroll", params.Get(), nullptr);
    EXPECT_TRUE(DispatchUntil([&] { return offset() == expected; })) << offset();
  }
  params->SetValue(u"direction", u"up");
  browser_->ExecuteCommand(u"scroll", params.Get(), nullptr);
  EXPECT_TRUE(DispatchUntil([&] { return offset() == 385; })) << offset();
  core_.Remove("WidgetService");
}

TEST_F(EngineStandInTest, ThumbnailsComeThroughTheNamedPixelBlocks) {
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));
  engine_->Commands().OpenUrl(browser_.Get(), u"https://example.com/page");
  ASSERT_TRUE(DispatchUntil([&] { return browser_->Images().Thumbnail().bits != nullptr; }));
  const DibImage& thumbnail = browser_->Images().Thumbnail();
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
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return !engine_->CreatedTabs().IgnoresNextEngineTab(); }));
  const DWORD first = engine_->ProcessHost().Process()->processId;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
  // Every connection check after the death calls back; one recovery runs.
  ASSERT_TRUE(DispatchUntil([&] {
    for (int i = 0; i < 3; ++i) engine_->ProcessHost().GetChannel(1, false)->IsConnected();
    return CountFired(events_, u"YzChromiumEngine.Restart") != 0;
  }));
  for (int i = 0; i < 3; ++i) engine_->ProcessHost().GetChannel(1, false)->IsConnected();
  tasks_.RunQueued();
  EXPECT_EQ(CountFired(events_, u"YzChromiumEngine.Dead"), 1u);
  EXPECT_EQ(CountFired(events_, u"YzChromiumEngine.Restart"), 1u);
  ASSERT_TRUE(engine_->ProcessHost().Process());
  EXPECT_NE(engine_->ProcessHost().Process()->processId, first);
  EXPECT_TRUE(IsAlive());
  // The new engine's own blank tab is passed over.
  EXPECT_TRUE(DispatchUntil([&] { return !engine_->CreatedTabs().IgnoresNextEngineTab(); }));
}

TEST_F(EngineStandInTest, AnEngineThatStoppedAnsweringIsEndedBeforeTheNewOneStarts) {
  StartWith("--standin-silent");
  const DWORD first = engine_->ProcessHost().Process()->processId;
  ASSERT_FALSE(HasEnded(first));
  // The death a time-out reports: the process still runs.
  engine_->OnIpcDead();
  tasks_.RunQueued();
  EXPECT_TRUE(HasEnded(first));
  ASSERT_TRUE(engine_->ProcessHost().Process());
  const DWORD second = engine_->ProcessHost().Process()->processId;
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
  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));
  auto navigate = [&](const std::u16string& address) {
    return browser_->SetProperty(u"navigating-uri", static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(address)).Get()));
  };
  auto count = [&](const std::u16string& id, const std::u16string& sub) {
    return std::count_if(events_.fired.begin(), events_.fired.end(),
                         [&](const auto& f) { return f.id == id && f.Get(u"event") == sub; });
  };

  ASSERT_TRUE(DispatchUntil([&] { return engine_->ProcessHost().Process()->PeekEngineWindow(Token(1, false)) != nullptr; }));
  const bool foundFrameOne = std::any_of(events_.fired.begin(), events_.fired.end(), [](const auto& f) {
    return f.id == u"ChromiumEngine.FoundChromiumHwnd" && f.Get(u"frame-no") == u"1";
  });

  // A bare host name is sent as an http address.
  const auto completedBefore = count(u"Browser.Changed", u"OnLoadCompletedMainFrame");
  EXPECT_EQ(navigate(u"example.org"), S_OK);
  EXPECT_EQ(browser_->GetText(u"navigating-uri"), u"http://example.org");
  ASSERT_TRUE(DispatchUntil([&] { return browser_->GetText(u"uri") == u"http://example.org"; }));
  // Its load ends before the next one's events are counted: on a busy machine its completion
  // came only after they were cleared, and counted as the next page's.
  ASSERT_TRUE(DispatchUntil([&] { return count(u"Browser.Changed", u"OnLoadCompletedMainFrame") > completedBefore; }));

  events_.fired.clear();
  const std::string port = std::to_string(server.port());
  const std::u16string first = tw::Utf8ToUtf16("http://127.0.0.1:" + port + "/page/First");
  EXPECT_EQ(navigate(tw::Utf8ToUtf16("127.0.0.1:" + port + "/page/First")), S_OK);
  ASSERT_TRUE(DispatchUntil([&] {
    return browser_->GetText(u"title") == u"First" && count(u"Browser.Changed", u"OnTopLevelDocumentComplete") > 0 &&
           count(u"Browser.Changed", u"OnLoadCompletedMainFrame") > 0;
  }));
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
  EXPECT_NE(engine_->ProcessHost().Process()->PeekEngineWindow(Token(1, false)), nullptr);
}

// A well-formed payload of the command, for the tab.
std::string CommandBytes(const std::string& name, uint32_t tab, const std::string& token) {
  const auto is = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
  };
  if (is({"OpenURL", "SetEncoding", "AddDummyDownload"})) {
    TabTextCommand c;
    c.tab_id = tab;
    c.text = name == "OpenURL" ? "about:blank" : "";
    return Pack(c);
  }
  if (is({"SetZoomFactor", "NavigationGoToOffset"})) {
    TabIntCommand c;
    c.tab_id = tab;
    c.value = name == "SetZoomFactor" ? 100 : 0;
    return Pack(c);
  }
  if (is({"ScrollBy", "SetScrollOffset"})) {
    TabPointCommand c;
    c.tab_id = tab;
    return Pack(c);
  }
  if (is({"Find", "ExecuteJavascript"})) {
    TabTextFlagCommand c;
    c.tab_id = tab;
    c.text = "1";
    return Pack(c);
  }
  if (name == "ExecuteJavascriptAsync") {
    AsyncScriptCommand c;
    c.tab_id = tab;
    c.script_id = "probe";
    c.script = "1";
    return Pack(c);
  }
  if (name == "NewTab" || name == "AddRestoredTab") {
    NewTabCommand c;
    c.request_id = 90;
    c.ipc_token = token;
    if (name == "NewTab") return Pack(c);
    RestoredTabCommand r;
    r.request_id = 91;
    r.history = {{"about:blank", "about:blank"}};
    r.ipc_token = token;
    return Pack(r);
  }
  if (name == "ExecuteExtensionAction") return Pack(ExtensionActionCommand{});
  if (name == "DownloadFromUri") return Pack(DownloadCommand{});
  if (name == "RemoveBrowsingData") return Pack(BrowsingDataCommand{});
  if (is({"InstallUnpackedExtension", "InstallPackedExtension", "ClearExtensionIconCache"})) return Pack(PathCommand{});
  if (is({"StatusBarInfo", "ChangeImeStatus"})) return Pack(FlagCommand{});
  if (name == "SetNavigationLock") {
    NavigationLockCommand c;
    c.tab_id = tab;
    return Pack(c);
  }
  if (name == "SetSecuritySettings") {
    SecuritySettingsCommand c;
    c.tab_id = tab;
    c.allow_images = c.allow_javascript = true;
    return Pack(c);
  }
  if (name == "SetUserAgent") {
    UserAgentCommand c;
    c.tab_id = tab;
    return Pack(c);
  }
  TabCommand c;
  c.tab_id = tab;
  return Pack(c);
}

// Every command the fake engine of these tests answers, the stand-in answers too: none leaves
// the core waiting for the channel's bound.
TEST_F(EngineStandInTest, EveryCommandTheCoreSendsIsAnsweredByTheStandIn) {
  StartWith("");
  ASSERT_TRUE(DispatchUntil([&] { return engine_->Browsers().TabIdOf(browser_.Get()) != 0 && browser_->HasLoadedPage(); }));
  const uint32_t tab = engine_->Browsers().TabIdOf(browser_.Get());
  std::vector<std::string> names;
  for (const char* const* name = kCommandNames; *name; ++name) {
    // The last word is a post, answered by the end; these two end the tab, so they go last.
    if (std::string(*name) != "ClientFinalize" && std::string(*name) != "CloseBrowser" && std::string(*name) != "CloseTab") {
      names.push_back(*name);
    }
  }
  names.push_back("CloseTab");
  names.push_back("CloseBrowser");
  const std::shared_ptr<EngineChannel> channel = engine_->ProcessHost().GetChannel(1, false);
  for (const std::string& name : names) {
    const std::size_t reports = CountFired(events_, u"ChromiumProc.WidgetWinFound");
    EngineReply reply = channel->SendBytes(name.c_str(), CommandBytes(name, tab, tw::Utf16ToUtf8(Token(1, false))));
    std::string bytes;
    ASSERT_TRUE(DispatchUntil([&] { return reply.TryGet(bytes); }, std::chrono::milliseconds(5000))) << name;
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), name == "GetDownloading" ? 0x00 : 0xC3) << name;
    // The window comes again as its own message.
    if (name == "GetHwnd") {
      EXPECT_TRUE(DispatchUntil([&] { return CountFired(events_, u"ChromiumProc.WidgetWinFound") > reports; }));
    }
  }
}

}  // namespace
}  // namespace engine_testing
