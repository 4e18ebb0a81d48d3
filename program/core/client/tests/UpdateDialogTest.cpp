// The update check against the updater's stand-in and the loopback update server: the texts and
// pages written for it, the commands sent to its window, and the ways it can fail to answer.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "HttpNetworkService.h"
#include "LoopbackHttpServer.h"
#include "TranslatorService.h"
#include "MainWindowTestSupport.h"
#include "UpdateDialog.h"
#include "core_library/YzIPlugin.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using namespace client_testing;
namespace fs = std::filesystem;

// A test clock that moves on whenever one of its waits sleeps, for as long as it lives. Made
// before whatever sets a time-out on it: a deadline of the real clock would never come.
class MovingClock {
 public:
  MovingClock()
      : ticker_([this] {
          while (tw::testing::WaitUntil([&] { return !running_ || clock_.Sleepers() >= 1; }) && running_)
            clock_.Advance(100);
        }) {}
  ~MovingClock() {
    running_ = false;
    ticker_.join();
  }
  MovingClock(const MovingClock&) = delete;
  MovingClock& operator=(const MovingClock&) = delete;

 private:
  tw::testing::VirtualClock clock_;
  std::atomic<bool> running_{true};
  std::thread ticker_;
};

// The real clock, since the check and its launcher wait on another process, except where the
// updater never answers: there only the check's own time-outs can end it, and they run on a
// moving test clock.
class UpdateDialogTest : public ::testing::Test {
 protected:
  UpdateDialogTest() {
    for (auto [name, service] : std::initializer_list<std::pair<const char*, YzIService*>>{
             {"TaskService", tasks->AsService()},
             {"EventService", events->AsService()},
             {"WidgetService", widgets->AsService()},
             {"PropertyService", properties->AsService()},
             {"DirectoryService", directories->AsService()},
             {"HttpNetworkService", network->AsService()},
             {"TranslatorService", translator->AsService()}}) {
      service->AddRef();
      core.Add(name, service);
    }
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    // The updater's folder as the installation has it, the platform library where the
    // stand-in looks for it.
    const fs::path tools = fs::path(temp.path()) / "tools";
    folder = tools / "OmbrixUpdate";
    fs::create_directories(folder);
    fs::copy_file(UPDATER_STANDIN_PATH, folder / "OmbrixUpdate.exe");
    fs::create_symlink(PLATFORM_LIBRARY_PATH, fs::path(temp.path()) / fs::path(PLATFORM_LIBRARY_PATH).filename());
    for (const auto& entry : fs::directory_iterator(UPDATER_TEMPLATES_DIR)) fs::copy(entry.path(), folder / entry.path().filename());
    directories->SetPath(u"client.tools", tw::Utf8ToUtf16(tools.string() + "/").c_str());
    properties->SetValue(u"app.product.name", u"Tarnwick");
    properties->SetValue(u"app.product.version", u"6.5.0.0");
    properties->SetValue(u"app.ver.code64", u"259845521408000");
    properties->SetValue(u"app.product.document.server", u"docs.example");
    EXPECT_TRUE(server.Start());
    properties->SetValue(u"app.product.smartupdate.server", tw::Utf8ToUtf16(server.Url("/")).c_str());
    properties->SetValue(u"app.product.smartupdate.path", u"update/");
  }

  ~UpdateDialogTest() override {
    dialog.Reset();
    plugins.ReleaseAllPlugins();
  }

  HRESULT Run(const Texts& parameters) {
    ComPtr<YzIStringDictionary> dictionary = Dictionary(parameters);
    return dialog.As<YzIRunnablePlugin>()->Run(dictionary.Get(), nullptr);
  }
  void SetMode(const char* mode) { std::ofstream(folder / "mode") << mode; }
  std::string Log() const { return FileText(folder / "OmbrixUpdate.log"); }

  core_library::testing::FakePluginService plugins;
  TestServiceCore core;
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<EventService> events = EventService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  ComPtr<DirectoryService> directories = DirectoryService::Create();
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  ComPtr<TranslatorService> translator = TranslatorService::Create();
  tw::testing::ScopedTempDir temp;
  tw::testing::ScriptedBoxes boxes;
  tw::standins::LoopbackHttpServer server;
  fs::path folder;
  UnknownPtr dialog = UnknownPtr::Adopt(CreateUpdateDialog());
};

TEST_F(UpdateDialogTest, AManualCheckWithoutTheServerShowsTheUpToDatePage) {
  EXPECT_EQ(Run({{u"manual", u"true"}, {u"error", u"true"}}), S_FALSE);
  EXPECT_EQ(Log(), "started /connect\ncommand ?ready\ncommand /update_html /ViewMode_NotFound\n");
  EXPECT_NE(FileText(folder / "OmbrixUpdate.html").find("class=\"not-found\""), std::string::npos);
  const std::string texts = FileText(folder / "OmbrixUpdate.ini");
  EXPECT_EQ(texts.rfind("[UI]\r\n", 0), 0u) << texts;
  // Line breaks stay inside their quoted value.
  EXPECT_NE(texts.find("notice.prompt.connect=\"アップデートファイルを確認中...\\nしばらくお待ちください。\"\r\n"), std::string::npos)
      << texts;
  const bool japanese = texts.find("app.locale=\"1041\"") != std::string::npos;
  EXPECT_NE(texts.find(std::string("app.url.readterms=\"https://docs.example/") + (japanese ? "ja" : "en") +
                       "/tarnwick/windows/eula.html\""),
            std::string::npos)
      << texts;
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(UpdateDialogTest, NewerComponentsFromTheServerAreShownAsTheNotice) {
  EXPECT_EQ(Run({}), S_OK);
  EXPECT_EQ(Log(), "started /connect\ncommand ?ready\ncommand /update_html /ViewMode_Notify\n");
  const std::string page = FileText(folder / "OmbrixUpdate.html");
  EXPECT_NE(page.find("id=\"client\""), std::string::npos) << page;
  EXPECT_EQ(page.find("id=\"plug\""), std::string::npos);
}

TEST_F(UpdateDialogTest, AnAutomaticCheckWithoutAnAnswerStartsNothing) {
  properties->SetValue(u"app.product.smartupdate.path", u"missing/");
  EXPECT_EQ(Run({}), S_FALSE);
  EXPECT_FALSE(fs::exists(folder / "OmbrixUpdate.log"));
  EXPECT_TRUE(fs::exists(folder / "OmbrixUpdate.ini"));
  EXPECT_NE(FileText(folder / "OmbrixUpdate.html").find("class=\"connecting\""), std::string::npos);
}

TEST_F(UpdateDialogTest, AnUpdaterThatNeverAnswersEndsTheCheck) {
  const struct {
    const char* mode;
    std::size_t messages;  // the "could not show" box, except after the updater's own report
    bool silent;           // it never answers: the check's time-outs end it
  } cases[] = {{"exit6", 0, false}, {"no-window", 1, false}, {"never-idle", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    const std::size_t before = boxes.shown().size();
    std::optional<MovingClock> clock;
    if (c.silent) clock.emplace();
    EXPECT_EQ(Run({{u"manual", u"true"}, {u"error", u"true"}}), E_FAIL);
    EXPECT_EQ(boxes.shown().size() - before, c.messages);
  }
}

TEST_F(UpdateDialogTest, ASecondRunWhileOneWaitsIsRefused) {
  SetMode("never-idle");
  MovingClock clock;
  HRESULT nested = S_OK;
  // Posted before the check: the check's wait dispatches it while it waits for the updater.
  auto task = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent*) {
    nested = Run({{u"manual", u"true"}, {u"error", u"true"}});
    return S_OK;
  }));
  events->AddEventListener(u"Test.Nested", task.Get(), false);
  ComPtr<YzIStringDictionary> none = Dictionary({});
  events->FireEvent(u"Test.Nested", u"", none.Get(), false, false, nullptr);
  EXPECT_EQ(Run({{u"manual", u"true"}, {u"error", u"true"}}), E_FAIL);
  EXPECT_EQ(nested, E_ABORT);
  // The check gives up on an updater that never becomes ready without waiting for it to have
  // logged its start: on a busy machine the first line may come after Run has returned.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Log().find('\n') != std::string::npos; }));
  EXPECT_EQ(Log(), "started /connect\n") << "the refused run started nothing";
  events->RemoveEventListener(u"Test.Nested", task.Get());
}

TEST_F(UpdateDialogTest, AMissingUpdaterIsAnIntegrityError) {
  fs::remove(folder / "OmbrixUpdate.exe");
  EXPECT_EQ(Run({{u"manual", u"true"}}), E_ABORT);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find(u"OmbrixUpdate.exe が見つかりませんでした"), std::u16string::npos);
  EXPECT_FALSE(fs::exists(folder / "OmbrixUpdate.ini"));
}

}  // namespace
