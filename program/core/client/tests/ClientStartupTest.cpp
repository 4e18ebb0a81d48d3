// The start-up sequence and the settings files, as the host drives the client.
#include "ClientTestSupport.h"
#include "core_library/YzIDockManager.h"

namespace {

using namespace client_testing;
using ClientStartupTest = ClientStartTest;

// Runs the client through whole lives, from Initialize through Run or a closing message to
// Finalize, and compares the events, status properties and files each leaves behind. Initialize
// takes 0 for a normal start and 1 for an install start, which opens no main window. The tests
// prepare user.ini beforehand where they need one and listen before Initialize, so that the
// start-up events are caught. A test that starts the client again releases its own references and
// calls RestartCore first, while the profile folder stays the same.
TEST_F(ClientStartupTest, ANormalStartFiresTheClientEventsInOrderAndRunEndsWhenTheMainWindowCloses) {
  WriteUserIni("", true);
  Listen({u"Client.Loaded", u"Client.Visible", u"Client.Initialize", u"Client.Initialized", u"Client.PreRun",
          u"Client.Finalize"});
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  // The boxes are counted from here, so one shown while the plug-in was being looked up is not
  // taken for a box of the start.
  const std::size_t before = boxes_.shown().size();
  ASSERT_EQ(client->Initialize(0), S_OK);
  // A fresh profile's first start offers the import of another browser's data, and nothing else.
  std::size_t wizards = 0;
  for (const auto& box : ClientBoxesSince(before)) {
    if (box.caption == u"ブックマークや履歴の読み込み") {
      ++wizards;
      continue;
    }
    ADD_FAILURE() << Narrow(box.caption) << ": " << Narrow(box.text);
  }
  EXPECT_EQ(wizards, 1u);
  const HWND main = MainWindowHandle();
  ASSERT_TRUE(main);
  EXPECT_TRUE(IsWindowVisible(main));
  // The legacy host's message loop runs until the main window is gone.
  ASSERT_TRUE(PostMessageW(main, WM_CLOSE, 0, 0));
  // WM_CLOSE was posted and not sent, so it waits in the queue until this loop fetches it. Sent
  // directly, it would be handled before Run was entered.
  EXPECT_EQ(client->Run(), S_OK);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(client->Finalize(), S_OK);

  const std::vector<std::string> order = {"Client.Loaded", "Client.Visible", "Client.Initialize",
                                          "Client.Initialized", "Client.PreRun", "Client.Finalize"};
  ASSERT_EQ(fired_.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(fired_[i].name, order[i]);
    // Only the place of Client.PreRun in the order is checked, not its parameters.
    if (fired_[i].name == "Client.PreRun") continue;
    EXPECT_EQ(fired_[i].id, "MainWindow") << order[i];
    EXPECT_EQ(fired_[i].windowId, "MainWindow") << order[i];
    // Indexes 0 to 3 are the start-up events, reported after the fact; index 4 is skipped above,
    // and index 5, Client.Finalize, is announced before it happens.
    EXPECT_EQ(fired_[i].timing, i < 4 ? "after" : "before") << order[i];
  }
  // A fresh profile: the first start, expanded from the installed module.
  EXPECT_EQ(Setting(u"app.status.firstboot"), "true");
  EXPECT_EQ(Setting(u"app.status.updated"), "false");
  EXPECT_EQ(Setting(u"app.status.expanded"), "true");
  EXPECT_EQ(Setting(u"app.status.inittype"), "execute");
  // WriteUserIni stored only AgreeVersion64, so the start itself has entered this version.
  EXPECT_EQ(Setting(u"client.General-ClientVersion64"), std::to_string(kRunningVersion));
}

TEST_F(ClientStartupTest, FinalizeRewritesTheUserSettingsKeepingTheFileInitializeWroteAsOld) {
  WriteUserIni("[ClientSetting]\r\nConfirmClose=\"false\"\r\n");
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->Initialize(0), S_OK);
  const fs::path user = setting_ / "user.ini";
  // A snapshot of the file as Initialize left it, compared in full with the .old copy below. Any
  // save between the two would break that comparison.
  const std::string written = Contents(user);
  EXPECT_NE(written.find("FirstBooted=\"true\""), std::string::npos) << written;
  EXPECT_NE(written.find("ConfirmClose=\"false\""), std::string::npos) << written;

  // Changed after the snapshot, so that the new file and the .old copy must differ.
  properties_->SetValue(u"client.ClientSetting-ConfirmClose", u"true");
  ASSERT_EQ(client->Finalize(), S_OK);
  EXPECT_EQ(Contents(fs::path(user.string() + ".old")), written);
  const std::string final = Contents(user);
  EXPECT_NE(final.find("ConfirmClose=\"true\""), std::string::npos) << final;

  // A second start with the same files rebuilds nothing and is no first start.
  client.Reset();
  // The client is released before the core is reset. The directory table is then entered again
  // with the same paths, so the second start finds the files of the first.
  RestartCore();
  ComPtr<YzIClient> second = Client();
  ASSERT_TRUE(second);
  ASSERT_EQ(second->Initialize(0), S_OK);
  EXPECT_EQ(Setting(u"app.status.expanded"), "false");
  EXPECT_EQ(Setting(u"app.status.firstboot"), "false");
  second->Finalize();
}

TEST_F(ClientStartupTest, TheSearchDockJoinsTheDocksAboveThePageOnlyWhenTheUserChoseTheTop) {
  // The third case shows that the value is compared by case: "TRUE" does not count as "true", and
  // the dock stays at the bottom.
  const struct {
    const char* settings;
    INT area;
  } cases[] = {{"", kYzDockBottom},
               {"[SearchDock]\r\nTopDocking=\"true\"\r\n", kYzDockTop},
               {"[SearchDock]\r\nTopDocking=\"TRUE\"\r\n", kYzDockBottom}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // Replaces the whole file, so what the previous round's Finalize saved does not reach this
    // case.
    WriteUserIni(c.settings);
    ComPtr<YzIClient> client = Client();
    ASSERT_TRUE(client);
    ASSERT_EQ(client->Initialize(0), S_OK);
    auto docks = Plugin<YzIDockManager>("DockManager");
    ASSERT_TRUE(docks);
    INT area = -1;
    EXPECT_EQ(docks->GetDockPosition(u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}", &area), S_OK);
    EXPECT_EQ(area, c.area);
    // The dock manager belongs to the running core, so this reference is dropped before the client
    // is finalized and the core reset.
    docks.Reset();
    client->Finalize();
    client.Reset();
    RestartCore();
  }
}

TEST_F(ClientStartupTest, TheEndOfTheWindowsSessionClosesTheMainWindowAndSavesTheUserSettingsAtOnce) {
  WriteUserIni("[ClientSetting]\r\nConfirmClose=\"false\"\r\n");
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->Initialize(0), S_OK);
  const HWND main = MainWindowHandle();
  ASSERT_TRUE(main);
  // Set after the start, so finding "true" in the file proves a save later than the one Initialize
  // made.
  properties_->SetValue(u"client.ClientSetting-ConfirmClose", u"true");
  // Windows may end the process right after the answer: the settings are written before it.
  EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, 0), 1);
  // The window is gone when SendMessageW returns; no message loop has run in between.
  EXPECT_FALSE(IsWindow(main));
  // Read before Finalize, whose own save would otherwise hide a missing one.
  const std::string saved = Contents(setting_ / "user.ini");
  EXPECT_NE(saved.find("ConfirmClose=\"true\""), std::string::npos) << saved;
  client->Finalize();
}

TEST_F(ClientStartupTest, AnInstallStartPreparesTheProfileAndRecordsTheTermsWithoutAWindow) {
  Listen({u"Client.Loaded", u"Client.Visible", u"Client.Initialize", u"Client.Initialized"});
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  // No user.ini was written beforehand, so the AgreeVersion64 found below was recorded by this
  // call.
  ASSERT_EQ(client->Initialize(1), S_OK);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(MainWindowHandle(), nullptr);
  EXPECT_EQ(Setting(u"app.status.inittype"), "install");
  EXPECT_TRUE(fs::exists(profile_ / "prefs.ini"));
  const std::string user = Contents(setting_ / "user.ini");
  EXPECT_NE(user.find("AgreeVersion64=\"" + std::to_string(kRunningVersion) + "\""), std::string::npos) << user;
  // With the file removed, a save by Finalize would show as a new user.ini. After an install start
  // there must be none.
  fs::remove(setting_ / "user.ini");
  client->Finalize();
  EXPECT_FALSE(fs::exists(setting_ / "user.ini"));
}

}  // namespace
