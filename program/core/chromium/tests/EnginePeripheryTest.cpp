// The engine host's periphery over a real channel with the engine's end in the test: its death
// and restart, engine-created tabs and hold-and-go, the page images, the settings pushed to the
// engine, the page requests answered on the UI thread, and the extension icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "BrowserSupport.h"
#include "EngineTabModelFakes.h"
#include "EngineTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "core_library/testing/NullPlugins.h"
#include "engine_protocol/EngineCommands.h"
#include "platform/kernel.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/ScriptedFileDialogs.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

// The engine host under test is the real one; peer_ plays the engine process at the other end of
// the channel, and everything the host asks of the core goes to fakes. Most tests deliver a
// message as the engine would, run tasks_ as the UI thread, then read what the fakes recorded or
// what peer_ received.
class EnginePeripheryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The fakes are registered before MakeEngine, so the host finds them from its first lookup on.
    // The registries get plain pointers to fixture members, which is why TearDown must take each
    // one out again.
    plugins_.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    plugins_.Add("PageDataManager", static_cast<YzIPageDataManager*>(&pages_));
    core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&images_));
    MakeEngine();
    // The fake controller needs the engine itself, which exists only after MakeEngine.
    tabs_.controller.engine = engine_.Get();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to wait for
    // commands at a peer that never connected. Token(1, false) is the ordinary channel of frame 1;
    // tests that need the private one open and connect it themselves.
    ASSERT_TRUE(peer_.Connect(Token(1, false)));
  }
  void TearDown() override {
    // Browsers are taken from their tabs while the engine still stands, then the tabs go, and only
    // then does the base tear down what the browsers were built on.
    for (auto& tab : tabs_.tabs) tab->SetBrowser(nullptr);
    tabs_.tabs.clear();
    // The active tab is a reference of its own beside the list, so clearing the list alone would
    // leave that tab alive.
    tabs_.active.Reset();
    EngineTest::TearDown();
    // These fakes go before the base's registries do.
    core_.Remove("GraphicResourceService");
    plugins_.Remove("TabManager");
    plugins_.Remove("PageDataManager");
  }
  // A tab whose browser is bound to the engine tab and has loaded its first page.
  ComPtr<FakeTab> TabOnEngineTab(uint32_t tabId) {
    // Tabs get their ids in the order they are added, "tab-1" first, and many tests name those ids
    // outright. Adding another tab earlier in a test therefore shifts the ids it expects.
    ComPtr<FakeTab> tab = tabs_.Add();
    ComPtr<ChromiumBrowser> browser = NewBrowser();
    BindAndLoad(browser.Get(), tabId);
    // The local reference to the browser ends with this method; from here on the tab holds the
    // browser, and tests reach it through tab->Browser(). Setting the tab's browser to null is how
    // they let it go.
    tab->SetBrowser(browser.Get());
    return tab;
  }
  // Counts posted events as well as those fired at once, over the whole test so far. A test that
  // cares about one step takes the count before it and compares with that count plus one, or
  // clears the list first.
  std::size_t Count(const std::u16string& event) const {
    return std::count_if(events_.fired.begin(), events_.fired.end(), [&](const auto& f) { return f.id == event; });
  }
  // Searches from the newest event back and gives null when there was none. The pointer reaches
  // into events_.fired, so read it before further events are fired or the list is cleared.
  const FakeEventService::Fired* Last(const std::u16string& event) const {
    for (auto it = events_.fired.rbegin(); it != events_.fired.rend(); ++it) {
      if (it->id == event) return &*it;
    }
    return nullptr;
  }
  // Sends from another thread while this one, the UI thread, runs the dispatch until the reply.
  std::optional<std::string> SendWhileDispatching(const std::string& name, const std::string& bytes) {
    // Atomic because the sender sets it while this thread polls it. The reply needs no lock: it is
    // written before the flag is set and read here only after the join.
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
    std::thread sender([&] {
      reply = peer_.Send(name, bytes);
      done = true;
    });
    // The host answers such a request from a task on the UI thread, and tasks run only when
    // RunQueued is called. Sending from this thread directly would block the very thread that has
    // to produce the answer.
    tw::testing::WaitUntil([&] {
      tasks_.RunQueued();
      return done.load();
    });
    sender.join();
    // Takes up whatever was queued between the last pass of the loop and the arrival of the reply,
    // so the caller sees the finished state.
    tasks_.RunQueued();
    return reply;
  }

  FakeTabManager tabs_;
  FakePageDataManager pages_;
  FakeGraphicResourceService images_;
};

// --- death and restart ---

TEST_F(EnginePeripheryTest, DeathQueuesOneRestartThatSuspendsEveryTabAndGivesOnlyTheActiveOneABrowser) {
  // The tabs become tab-1, tab-2 and tab-3 on engine tabs 11, 12 and 13, with the middle one
  // active. Having a neighbour on both sides shows that the restart picks the active tab and not
  // simply the first or last.
  TabOnEngineTab(11);
  tabs_.active = TabOnEngineTab(12);
  TabOnEngineTab(13);
  const auto oldChannel = engine_->ProcessHost().GetChannel(1, false);

  // The ipc library calls back at every connection check after the death.
  for (int i = 0; i < 3; ++i) engine_->OnIpcDead();
  // The queue is read before it is run: three reports of the same death must have left one restart
  // task, or the tabs would be suspended and the events fired several times.
  const auto queued = tasks_.QueuedNames();
  EXPECT_EQ(std::count(queued.begin(), queued.end(), u"YzChromiumEngine::OnIpcDeadImpl"), 1);
  tasks_.RunQueued();

  // Suspension goes from the last tab to the first.
  EXPECT_EQ(tabs_.controller.suspended, (std::vector<std::u16string>{u"tab-3", u"tab-2", u"tab-1"}));
  for (const auto& tab : tabs_.tabs) EXPECT_EQ(tab->Text(u"status-delay-loading"), u"waiting");
  // Only the active tab is given a browser again at once. The others stay suspended with "waiting"
  // as their delayed-loading state, so index 1 has a browser while 0 and 2 have none.
  EXPECT_EQ(tabs_.controller.ensured, (std::vector<std::u16string>{u"tab-2"}));
  EXPECT_TRUE(tabs_.tabs[1]->Browser());
  EXPECT_FALSE(tabs_.tabs[0]->Browser());
  EXPECT_FALSE(tabs_.tabs[2]->Browser());
  ASSERT_EQ(Count(u"YzChromiumEngine.Dead"), 1u);
  ASSERT_EQ(Count(u"YzChromiumEngine.Restart"), 1u);
  auto dead = std::find_if(events_.fired.begin(), events_.fired.end(), [](const auto& f) { return f.id == u"YzChromiumEngine.Dead"; });
  auto restart = std::find_if(events_.fired.begin(), events_.fired.end(), [](const auto& f) { return f.id == u"YzChromiumEngine.Restart"; });
  // Both are positions in the list of fired events, so the smaller one happened earlier: listeners
  // hear of the death before they hear of the restart.
  EXPECT_LT(dead, restart);
  // A started engine reports a first tab of its own that must not become a core tab, so the
  // restart has to set this mark again. Without it the new engine's start-up tab would appear
  // beside the user's tabs.
  EXPECT_TRUE(engine_->CreatedTabs().IgnoresNextEngineTab());
  // The mark that held back the second and third report is cleared once the restart has run. If it
  // stayed set, a later death of the new engine would go unanswered, which the end of this test
  // checks.
  EXPECT_FALSE(engine_->RestartPosted());

  // A new channel under the same token, where the active tab's new browser waits for its tab.
  const auto newChannel = engine_->ProcessHost().GetChannel(1, false);
  ASSERT_TRUE(newChannel);
  EXPECT_NE(newChannel, oldChannel);
  EXPECT_TRUE(newChannel->Opened());
  // The lookup goes from the browser to its channel, so the browser must have been made on the new
  // channel and not on the one that died with the old engine.
  EXPECT_EQ(engine_->ProcessHost().GetChannelOf(tabs_.tabs[1]->Browser()), newChannel);

  // The next death is the new engine's and queues a restart again.
  engine_->OnIpcDead();
  EXPECT_TRUE(engine_->RestartPosted());
  tasks_.RunQueued();
  EXPECT_EQ(Count(u"YzChromiumEngine.Restart"), 2u);
}

// --- engine-created tabs and hold-and-go ---

TabCreatedPayload Created(uint32_t tabId, const std::u16string& url, uint32_t opener, const std::string& token) {
  // Builds the engine's report of a new tab. An opener of 0 stands for a tab that no other tab
  // opened, and the token says which frame the tab belongs to.
  TabCreatedPayload created;
  created.tab_id = tabId;
  created.url = url;
  created.opener_tab_id = opener;
  created.ipc_token = token;
  return created;
}

TEST_F(EnginePeripheryTest, TheFirstEngineTabIsIgnoredAndLaterOnesBecomeCoreTabsBoundToTheirEngineTab) {
  // The first report after the start is swallowed. The tests below begin with the same delivery
  // for that reason: without it their own first tab would be the ignored one.
  DeliverPayload("TabCreated", Created(5, u"about:blank", 0, "Tw-Startup-1-general"));
  EXPECT_TRUE(tabs_.controller.created.empty());

  DeliverPayload("TabCreated", Created(6, u"https://example.com/new", 0, "Tw-Startup-1-general"));
  ASSERT_EQ(tabs_.controller.created.size(), 1u);
  // The reference reaches into the controller's record of created tabs and is used up before the
  // next tab is delivered.
  const auto& opened = tabs_.controller.created[0];
  // A tab of its own, which takes the address below; nothing is opened into the active tab.
  EXPECT_TRUE(tabs_.controller.opened.empty());
  // With no key held, no ActivateNewWindow setting and no opener, the new tab is linked to the
  // opening page, stays in the current group and does not come to the front.
  EXPECT_EQ(opened.options.at(u"link-open"), u"true");
  EXPECT_EQ(opened.options.at(u"new-group"), u"false");
  EXPECT_EQ(opened.options.at(u"active"), u"false");
  ASSERT_EQ(tabs_.tabs.size(), 1u);
  FakeTab* tab = tabs_.tabs[0].Get();
  EXPECT_EQ(tab->Text(u"uri"), u"https://example.com/new");
  EXPECT_EQ(tab->Text(u"init-browser-guid"), u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  // The address is stored on the tab for display while the browser is told not to load it: the
  // engine tab already exists and is loading that page itself. Navigating again would load it
  // twice.
  EXPECT_EQ(tab->Text(u"create-browser-without-navigate"), u"true");
  // The browser took the engine tab: no NewTab went for it.
  ASSERT_TRUE(tab->Browser());
  // The browser is bound to engine tab 6, the one reported, so later messages with that id find
  // this browser.
  EXPECT_EQ(engine_->Browsers().TabIdOf(tab->Browser()), 6u);
  EXPECT_EQ(tab->Browser()->GetText(u"uri"), u"https://example.com/new");
  const auto* fired = Last(u"ChromiumEngine.TabCreatedFromChromium");
  ASSERT_TRUE(fired);
  // Frame number 1 is read out of the token "Tw-Startup-1-general"; the token with a 2 further
  // down takes the other path.
  EXPECT_EQ(fired->Get(u"frame-no"), u"1");
  EXPECT_EQ(fired->Get(u"tab-id"), u"tab-1");
  EXPECT_EQ(Last(u"TabController.ChangeTabOrder.ActiveBack")->Get(u"tab-id"), u"tab-1");

  // Another frame's tab comes from the tab manager, without options or reordering.
  const std::size_t reorders = Count(u"TabController.ChangeTabOrder.ActiveBack");
  DeliverPayload("TabCreated", Created(7, u"https://example.com/2", 0, "Tw-Startup-2-general"));
  // For frame 2 the host asks the tab manager for a new tab instead of the controller. The
  // controller's list therefore stays at one entry, and no reordering event is added to those
  // counted before.
  EXPECT_EQ(tabs_.newTabs, 1);
  EXPECT_EQ(tabs_.controller.created.size(), 1u);
  EXPECT_EQ(Count(u"TabController.ChangeTabOrder.ActiveBack"), reorders);
}

TEST_F(EnginePeripheryTest, CtrlAndAltDecideActivationAndGroup) {
  // Uses up the report that is ignored after a start, so that each case below yields a tab.
  DeliverPayload("TabCreated", Created(5, u"about:blank", 0, "Tw-Startup-1-general"));
  // One row gives the setting and the key held, then the two options expected. Ctrl turns the
  // setting round: "true" becomes not active, "false" becomes active. Alt asks for a group of its
  // own and, with the setting "true", leaves the tab in the background.
  struct Case {
    const char16_t* setting;
    UINT key;
    const char16_t* active;
    const char16_t* newGroup;
  } cases[] = {
      {u"true", 0, u"true", u"false"},
      {u"true", VK_CONTROL, u"false", u"false"},
      {u"false", VK_CONTROL, u"true", u"false"},
      {u"true", VK_MENU, u"false", u"true"},
  };
  // A plain tab in front, so that an activated new tab has something to take the front from; the
  // last check of this test depends on it.
  tabs_.active = tabs_.Add();
  uint32_t tabId = 20;
  for (const Case& c : cases) {
    properties_.values[u"client.ClientSetting-ActivateNewWindow"] = c.setting;
    // The key must be down while the report is handled, because the handler reads the key state at
    // that moment. It is released right after the delivery and before the checks, so a failing
    // assertion cannot leave it held for later tests.
    if (c.key) tw::InjectKey(c.key, true);
    // The id is raised before use, so the cases run on engine tabs 21 to 24 and the number printed
    // with a failure tells which row it was.
    DeliverPayload("TabCreated", Created(++tabId, u"https://example.com/", 0, "Tw-Startup-1-general"));
    if (c.key) tw::InjectKey(c.key, false);
    ASSERT_FALSE(tabs_.controller.created.empty());
    EXPECT_EQ(tabs_.controller.created.back().options.at(u"active"), c.active) << tabId;
    EXPECT_EQ(tabs_.controller.created.back().options.at(u"new-group"), c.newGroup) << tabId;
  }
  // Beside an ordinary active tab an activated one is made active in the core.
  EXPECT_EQ(tabs_.activated.size(), 2u);
}

TEST_F(EnginePeripheryTest, SettingsOpenedFromAPrivateGroupLandInTheFirstOrdinaryGroup) {
  // The private group comes first in the list and is also the current one, so neither "the first
  // group" nor "the current group" would give the expected answer.
  FakeTabGroup privateOne(u"group-private"), ordinary(u"group-ordinary");
  privateOne.properties[u"private"] = u"true";
  tabs_.groups = {&privateOne, &ordinary};
  tabs_.current = &privateOne;
  DeliverPayload("TabCreated", Created(5, u"about:blank", 0, "Tw-Startup-1-general"));
  DeliverPayload("TabCreated", Created(6, u"chrome://settings/cookies", 0, "Tw-Startup-1-general"));
  DeliverPayload("TabCreated", Created(7, u"https://example.com/", 0, "Tw-Startup-1-general"));
  ASSERT_EQ(tabs_.controller.created.size(), 2u);
  // The settings page is sent to the ordinary group by its id. The plain web address that follows
  // gets an empty group id, which names no group, even though the current group is the same
  // private one.
  EXPECT_EQ(tabs_.controller.created[0].options.at(u"group-id"), u"group-ordinary");
  EXPECT_EQ(tabs_.controller.created[1].options.at(u"group-id"), u"");
  // The fake manager holds plain pointers to the two groups on this test's stack, so they are
  // taken out before the groups go.
  tabs_.groups.clear();
  tabs_.current = nullptr;
}

TEST_F(EnginePeripheryTest, ATabWithAnOpenerGetsTheOpenersSecurityAndNoAnnouncement) {
  DeliverPayload("TabCreated", Created(5, u"about:blank", 0, "Tw-Startup-1-general"));
  ComPtr<FakeTab> opener = TabOnEngineTab(11);
  // Page data is kept under the pair of tab id and key. The opener gets a security id here so that
  // the copy made for the child can be told from an empty default.
  pages_.values[{opener->Id(), u"client.Security"}] = u"{security-id}";
  const std::size_t announced = Count(u"ChromiumEngine.TabCreatedFromChromium");
  DeliverPayload("TabCreated", Created(12, u"https://example.com/child", 11, "Tw-Startup-1-general"));
  ASSERT_EQ(tabs_.controller.created.size(), 1u);
  // The opener is reported as engine tab 11 and must be turned into the core's tab id. Both the
  // opener and the parent of the new tab are that same core tab.
  EXPECT_EQ(tabs_.controller.created[0].options.at(u"opener-id"), opener->Id());
  EXPECT_EQ(tabs_.controller.created[0].options.at(u"parent-id"), opener->Id());
  const std::u16string child = tabs_.tabs.back()->Id();
  // The child's own entry holds the opener's id, so the page opens under the same restrictions as
  // the page that opened it.
  EXPECT_EQ((pages_.values[{child, u"client.Security"}]), u"{security-id}");
  // Compared with the count taken before the delivery: a tab with an opener raises no
  // TabCreatedFromChromium event, unlike the tabs without one in the first test of this group.
  EXPECT_EQ(Count(u"ChromiumEngine.TabCreatedFromChromium"), announced);
  EXPECT_EQ(engine_->Browsers().TabIdOf(tabs_.tabs.back()->Browser()), 12u);
}

TEST_F(EnginePeripheryTest, HoldAndGoOpensTheAddressInTheBackgroundOnTheUiThread) {
  tabs_.active = TabOnEngineTab(11);
  HoldAndGoPayload hold;
  // A negative mouse position is possible on a screen left of or above the main one, so -5 has to
  // come through with its sign.
  hold.uri = u"https://example.com/held";
  hold.mouse_x = 10;
  hold.mouse_y = -5;
  // The reply comes from the listener thread, which only queues the work. That is why the tab
  // model must still be untouched right after it and changes only once RunQueued has run.
  const auto reply = peer_.SendPayload("HoldAndGo", hold);
  ASSERT_TRUE(reply);
  // Nothing of the tab model is touched on the listener thread.
  EXPECT_TRUE(tabs_.controller.opened.empty());
  tasks_.RunQueued();
  const auto* start = Last(u"HoldAndGo.Start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->Get(u"origin"), u"chromium-engine");
  EXPECT_EQ(start->Get(u"mouse-x"), u"10");
  EXPECT_EQ(start->Get(u"mouse-y"), u"-5");
  ASSERT_EQ(tabs_.controller.opened.size(), 1u);
  EXPECT_EQ(tabs_.controller.opened[0].uri, u"https://example.com/held");
  // The tab opens in the background and names the active tab as the one it came from, so the page
  // being read stays in front.
  EXPECT_EQ(tabs_.controller.opened[0].options.at(u"activate"), u"false");
  EXPECT_EQ(tabs_.controller.opened[0].options.at(u"from-tab-guid"), tabs_.active->Id());
}

// --- page images ---

// A block of the engine's kind: `bytes` bytes, each pixel word `pixel`.
class PixelBlock {
 public:
  // The name is the message's name followed by the engine's tab id, such as "ThumbnailCreated7";
  // the host finds the block by that name alone. The section is backed by the paging file, not by
  // a file on disk.
  PixelBlock(const std::u16string& name, std::size_t bytes, uint32_t pixel) {
    handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes), name.c_str());
    auto* view = static_cast<uint32_t*>(MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, bytes));
    // The size is in bytes and a pixel has four, so a 4 x 3 image of 48 bytes takes 12 words.
    std::fill(view, view + bytes / 4, pixel);
    // Ending the view keeps the contents, since the handle still holds the section.
    UnmapViewOfFile(view);
  }
  // With the last handle closed the name is free again. The block must therefore live until the
  // message has been handled, and a test that wants another size under the same name has to end
  // the first block before making the next.
  ~PixelBlock() { CloseHandle(handle_); }

 private:
  HANDLE handle_ = nullptr;
};

// Gives sizes that agree with each other: 4 x 3 makes a row of 16 bytes and a block of 48. Tests
// for refused sizes start from this and spoil a single field, so that one rule at a time is tried.
TabImagePayload Image(uint32_t tabId, int32_t width, int32_t height) {
  TabImagePayload image;
  image.tab_id = tabId;
  image.width = width;
  image.height = height;
  image.row_bytes = width * 4;
  image.byte_size = width * 4 * height;
  return image;
}

TEST_F(EnginePeripheryTest, AThumbnailIsCopiedFromItsBlockAndAnnouncedForItsTab) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // Made before the message is delivered and kept to the end of the test, as the host looks the
  // block up while it handles the message.
  PixelBlock block(u"ThumbnailCreated7", 4 * 3 * 4, 0xFF112233u);
  DeliverPayload("ThumbnailCreated", Image(7, 4, 3));
  const DibImage& thumbnail = tab->Browser()->Images().Thumbnail();
  ASSERT_TRUE(thumbnail.bits);
  EXPECT_EQ(thumbnail.width, 4);
  EXPECT_EQ(thumbnail.height, 3);
  // Index 11 is the last of the 12 pixels, so the whole block was copied and not just the first
  // row.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(thumbnail.bits)[11], 0xFF112233u);
  EXPECT_EQ(Last(u"ChromiumEngine.ThumbnailCreated")->Get(u"tab-id"), tab->Id());
}

TEST_F(EnginePeripheryTest, RefusedImageSizesCopyAndAllocateNothingButStillAnnounce) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // Both blocks exist and are big enough for the small cases. Nothing copied then means that the
  // sizes were refused, not that a block was missing.
  PixelBlock block(u"ThumbnailCreated7", 64 * 64 * 4, 0xFFFFFFFFu);
  PixelBlock snapshotBlock(u"SnapshotImageCreated7", 64 * 64 * 4, 0xFFFFFFFFu);
  struct Case {
    const char* what;
    TabImagePayload sizes;
  };
  // A side must be at least 1 and at most 16384. The cases step just outside: 0 and -1 below,
  // 16385 above, once for the width and once for the height.
  std::vector<Case> cases = {{"width 0", Image(7, 0, 8)}, {"height -1", Image(7, 8, -1)},
                             {"width 16385", Image(7, 16385, 1)}, {"height 16385", Image(7, 1, 16385)}};
  // Eight pixels need rows of 32 bytes; 36 is refused although the image itself would fit.
  TabImagePayload rows = Image(7, 8, 8);
  rows.row_bytes = 36;
  cases.push_back({"row length not width x 4", rows});
  // 8 x 8 pixels need 256 bytes, and 260 are claimed. The block size must match the rows exactly
  // and not merely be large enough.
  TabImagePayload size = Image(7, 8, 8);
  size.byte_size = 8 * 4 * 8 + 4;
  cases.push_back({"block size not rows x height", size});
  // Both sides are still allowed here, and the true size would be 16384 x 16384 x 4 = 1073741824
  // bytes. The claimed 0x7FFFFFFF differs from that, so the image is refused before memory of that
  // order is asked for.
  TabImagePayload huge = Image(7, 16384, 16384);
  huge.row_bytes = 16384 * 4;
  huge.byte_size = 0x7FFFFFFF;
  cases.push_back({"block size of a huge image", huge});
  for (const Case& c : cases) {
    // Announcements add up over the cases, so each case is measured against the counts taken just
    // before it.
    const std::size_t thumbnails = Count(u"ChromiumEngine.ThumbnailCreated");
    const std::size_t snapshots = Count(u"ChromiumEngine.SnapshotImageCreated");
    DeliverPayload("ThumbnailCreated", c.sizes);
    DeliverPayload("SnapshotImageCreated", c.sizes);
    EXPECT_FALSE(tab->Browser()->Images().Thumbnail().bits) << c.what;
    EXPECT_FALSE(engine_->PageImages().SnapshotImage()) << c.what;
    EXPECT_EQ(tab->Text(u"snapshot-image"), u"<none>") << c.what;
    // Listeners are told even though there is no picture; they must be ready to find none. One
    // announcement for each message, refused or not.
    EXPECT_EQ(Count(u"ChromiumEngine.ThumbnailCreated"), thumbnails + 1) << c.what;
    EXPECT_EQ(Count(u"ChromiumEngine.SnapshotImageCreated"), snapshots + 1) << c.what;
  }
}

TEST_F(EnginePeripheryTest, AMissingBlockIsNeverMadeAndCopiesNothing) {
  ComPtr<FakeTab> tab = TabOnEngineTab(9);
  // The sizes are in order but no block of that name exists. The host still makes the 2 x 2 image,
  // and its pixels stay zero because nothing was copied into it.
  DeliverPayload("ThumbnailCreated", Image(9, 2, 2));
  ASSERT_TRUE(tab->Browser()->Images().Thumbnail().bits);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(tab->Browser()->Images().Thumbnail().bits)[0], 0u);
  // OpenFileMappingW opens an existing section and never makes one, so null shows that the host
  // did not create the block while looking for it.
  HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, u"ThumbnailCreated9");
  EXPECT_EQ(block, nullptr);
  if (block) CloseHandle(block);
}

TEST_F(EnginePeripheryTest, SnapshotsOfOneSizeShareTheImageAndBecomeTheTabsSnapshot) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  {
    // The block ends with this scope. The pixels read below must therefore be the host's own copy,
    // and the name is free for the next block.
    PixelBlock block(u"SnapshotImageCreated7", 5 * 5 * 4, 0xFF0000FFu);
    DeliverPayload("SnapshotImageCreated", Image(7, 5, 5));
  }
  DibImage* first = engine_->PageImages().SnapshotImage();
  ASSERT_TRUE(first);
  // The last of the 25 pixels, read after the block has gone.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(first->bits)[24], 0xFF0000FFu);
  ASSERT_EQ(tab->Text(u"snapshot-image"), u"<interface>");
  UnknownPtr held;
  // The tab's property wraps an interface. It is unwrapped here to the handle object, whose value
  // is a bitmap that GDI can describe.
  ASSERT_EQ(tab->properties[u"snapshot-image"]->GetInterface(held.Put()), S_OK);
  auto handle = held.As<YzIHandle>();
  ASSERT_TRUE(handle);
  HANDLE bitmap = nullptr;
  handle->GetValue(&bitmap);
  BITMAP info{};
  // GetObjectW fails for anything that is not a live GDI object, so this proves the handle before
  // its width is read.
  ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(Last(u"ChromiumEngine.SnapshotImageCreated")->Get(u"tab-id"), tab->Id());
  {
    PixelBlock block(u"SnapshotImageCreated7", 5 * 5 * 4, 0xFF00FF00u);
    DeliverPayload("SnapshotImageCreated", Image(7, 5, 5));
  }
  // The same image object is filled again for an equal size. Whoever kept the earlier picture sees
  // the new pixels in it, as the next check does through the old pointer.
  EXPECT_EQ(engine_->PageImages().SnapshotImage(), first);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(first->bits)[0], 0xFF00FF00u);
  {
    PixelBlock block(u"SnapshotImageCreated7", 6 * 5 * 4, 0xFFFF0000u);
    DeliverPayload("SnapshotImageCreated", Image(7, 6, 5));
  }
  ASSERT_TRUE(engine_->PageImages().SnapshotImage());
  // A width of 6 does not fit the 5 x 5 image, so one of the new size takes its place. The old
  // pointer is not read after this point.
  EXPECT_EQ(engine_->PageImages().SnapshotImage()->width, 6);
}

TEST_F(EnginePeripheryTest, SaveAsImageAsksForTheCaptureFromTheUiThread) {
  TabOnEngineTab(7);
  TabIdPayload save;
  save.tab_id = 7;
  // The reply arrives before any capture is asked for. The request back to the engine leaves from
  // a UI-thread task, so the tasks must be run before waiting for it.
  ASSERT_TRUE(peer_.SendPayload("SaveAsImage", save));
  tasks_.RunQueued();
  ASSERT_TRUE(peer_.WaitFor("TakeCaptureFull"));
  EXPECT_EQ(peer_.Last<TabCommand>("TakeCaptureFull").tab_id, 7u);
}

TEST_F(EnginePeripheryTest, ACaptureTooLargeSaysSoAndAnotherRefusedOneShowsNothing) {
  TabOnEngineTab(7);
  // Stands in for message boxes, which would otherwise stop the test, and keeps a list of what
  // would have been shown.
  tw::testing::ScriptedBoxes boxes;
  // A height of 16385 is one over the limit, and this refusal is the one the user is told about.
  // The bad row length and the negative width below are refused in silence, so the count of boxes
  // stays at one.
  DeliverPayload("TakeCaptureFull", Image(7, 800, 16385));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find(u"ページが大きすぎるため"), std::u16string::npos);
  TabImagePayload rows = Image(7, 8, 8);
  rows.row_bytes = 4;
  DeliverPayload("TakeCaptureFull", rows);
  DeliverPayload("TakeCaptureFull", Image(7, -1, 8));
  EXPECT_EQ(boxes.shown().size(), 1u);
  const auto names = peer_.Names();
  // No refused capture may reach the engine's downloads as though a file had been saved.
  EXPECT_EQ(std::find(names.begin(), names.end(), "AddDummyDownload"), names.end());
}

TEST_F(EnginePeripheryTest, FeedsHeadlineClicksAndScriptResultsAreAnnouncedForTheirBrowser) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  const std::u16string browserId = tab->Browser()->GetText(u"browser-id");
  RSSFeedFoundPayload feeds;
  feeds.tab_id = 7;
  feeds.feeds = {{u"https://example.com/a.rss", u"A"}, {u"https://example.com/b.rss", u"B"}};
  // The list itself stays with the browser and the event carries just the browser's id, so a
  // listener has to look the feeds up by that id.
  DeliverPayload("RSSFeedFound", feeds);
  EXPECT_EQ(tab->Browser()->Feeds(), feeds.feeds);
  EXPECT_EQ(Last(u"ChromiumEngine.OnFeedFound")->Get(u"browser-id"), browserId);
  // An empty list is news too: it clears the feeds of the page before and is announced like any
  // other, which makes two events.
  feeds.feeds.clear();
  DeliverPayload("RSSFeedFound", feeds);
  EXPECT_TRUE(tab->Browser()->Feeds().empty());
  EXPECT_EQ(Count(u"ChromiumEngine.OnFeedFound"), 2u);

  SendHeadlineParamsPayload headline;
  headline.tab_id = 7;
  headline.uri = u"https://example.com/";
  headline.link_uri = u"https://example.com/news";
  DeliverPayload("SendHeadlineParams", headline);
  headline.tab_id = 99;  // no browser: nothing
  DeliverPayload("SendHeadlineParams", headline);
  // Two messages were delivered, and the one for engine tab 99 found no browser, so a single click
  // is announced.
  ASSERT_EQ(Count(u"Headline.LinkClick"), 1u);
  EXPECT_EQ(Last(u"Headline.LinkClick")->Get(u"link-uri"), u"https://example.com/news");

  ExecuteJavascriptAsyncResultPayload result;
  result.tab_id = 7;
  result.script_id = u"__search_forms";
  result.result = u"[]";
  DeliverPayload("ExecuteJavascriptAsyncResult", result);
  const auto* fired = Last(u"Browser.ExecuteJavascript");
  ASSERT_TRUE(fired);
  // The browser's script event is shared, and "event" tells a result from its other uses. The
  // script id lets the caller find its own answer.
  EXPECT_EQ(fired->Get(u"event"), u"Result");
  EXPECT_EQ(fired->Get(u"script-id"), u"__search_forms");
  EXPECT_EQ(fired->Get(u"browser-id"), browserId);
}

// Reads at most the given number of bytes and cuts the result to what really came. A missing or
// shorter file gives a shorter string, so the comparison fails cleanly instead of matching
// padding.
std::string FileStart(const std::u16string& path, std::size_t bytes) {
  std::ifstream in(tw::Utf16ToUtf8(path), std::ios::binary);
  std::string start(bytes, '\0');
  in.read(start.data(), std::streamsize(bytes));
  return start.substr(0, std::size_t(in.gcount()));
}

TEST_F(EnginePeripheryTest, ACaptureIsSavedAsThePictureTheChosenNameAsksFor) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // The title holds two characters that a file name cannot carry. Each becomes a hyphen: "Home:
  // News/Today" is offered as "Home- News-Today.png".
  tab->Browser()->SetText(u"title", u"Home: News/Today");
  tw::testing::ScriptedFileDialogs dialogs;
  const std::u16string folder = tw::Utf8ToUtf16(folder_.path()) + u"/";
  // The dialogs are answered in this order, one for each capture below: a PNG name, a JPEG name,
  // then a cancel. The extension in capitals checks that the picture format is chosen without
  // regard to case.
  dialogs.Choose(folder + u"page.PNG");
  dialogs.Choose(folder + u"page.jpeg");
  dialogs.Cancel();
  PixelBlock block(u"TakeCaptureFull7", 6 * 4 * 4, 0xFF336699u);
  for (int i = 0; i < 2; ++i) DeliverPayload("TakeCaptureFull", Image(7, 6, 4));
  // 100 letters, of which the suggested name keeps 80 before the extension is added.
  tab->Browser()->SetText(u"title", std::u16string(100, u'a'));
  DeliverPayload("TakeCaptureFull", Image(7, 6, 4));

  const auto shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].save);
  EXPECT_EQ(shown[0].initialName, u"Home- News-Today.png");
  EXPECT_EQ(shown[0].defaultExtension, u"png");
  EXPECT_EQ(shown[0].flags, 0x2004u);
  EXPECT_EQ(shown[2].initialName, std::u16string(80, u'a') + u".png");
  EXPECT_EQ(shown[0].filter, (std::vector<std::pair<std::u16string, std::u16string>>{
                                 {u"PNG (*.png)", u"*.png"}, {u"JPEG(*.jpg;*.jpeg)", u"*.jpg"}}));
  // The file's first bytes show the real format, whatever its name says: the PNG signature here
  // and the JPEG start marker below.
  EXPECT_EQ(FileStart(folder + u"page.PNG", 4), "\x89PNG");
  EXPECT_EQ(FileStart(folder + u"page.jpeg", 3), "\xFF\xD8\xFF");
  DibImage saved;
  // The PNG is the one read back because it keeps pixels exactly; JPEG may alter a colour
  // slightly.
  ASSERT_EQ(saved.LoadFileDirect((folder + u"page.PNG").c_str()), S_OK);
  EXPECT_EQ(saved.width, 6);
  EXPECT_EQ(saved.height, 4);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(saved.bits)[0], 0xFF336699u);
  // Each confirmed save is handed to the engine's downloads; the cancelled one is not.
  ASSERT_TRUE(peer_.WaitFor("AddDummyDownload", 2));
  std::vector<std::string> downloads;
  for (const auto& command : peer_.Commands()) {
    if (command.name != "AddDummyDownload") continue;
    TabTextCommand read;
    // Commands arrive as packed bytes and are read into the type that belongs to the command's
    // name.
    Read(command.bytes.data(), command.bytes.size(), read);
    EXPECT_EQ(read.tab_id, 7u);
    downloads.push_back(read.text);
  }
  // Paths leave for the engine as UTF-8, exactly as chosen and in the order of the saves. A third
  // entry would mean that the cancelled dialog was taken for a save.
  EXPECT_EQ(downloads, (std::vector<std::string>{folder_.path() + "/page.PNG", folder_.path() + "/page.jpeg"}));
}

// --- settings pushed to the engine ---

TEST_F(EnginePeripheryTest, SettingsArePushedToEveryChannelAfterStartUpAndAtChange) {
  // The private channel of the same frame is a second channel to the engine, with a peer of its
  // own. It must be opened on the host's side before the peer connects.
  engine_->ProcessHost().OpenChannel(1, true);
  EnginePeer privatePeer;
  ASSERT_TRUE(privatePeer.Connect(Token(1, true)));
  // The start-up push goes out on this event and not at connection, so the loop waits for the
  // commands on both channels only after firing it.
  events_.Fire(u"Client.Initialized", {});
  for (EnginePeer* peer : {&peer_, &privatePeer}) {
    ASSERT_TRUE(peer->WaitFor("SetSecuritySettings"));
    const auto settings = peer->Last<SecuritySettingsCommand>("SetSecuritySettings");
    // Tab id 0 marks these as the general settings, not those of one tab.
    EXPECT_EQ(settings.tab_id, 0u);
    EXPECT_FALSE(settings.allow_images || settings.allow_javascript || settings.allow_plugins)
        << "a profile without the Default preset allows nothing";
    EXPECT_FALSE(settings.disable_headline_script || settings.headline_script_only);
    ASSERT_TRUE(peer->WaitFor("StatusBarInfo"));
    EXPECT_TRUE(peer->Last<FlagCommand>("StatusBarInfo").flag);
  }
  properties_.values[u"client.QuickSecurity-Default-JavaScript"] = u"true";
  // Set beside a proper "true" in the same change, so that the two ways of reading can be compared
  // within one command.
  properties_.values[u"client.QuickSecurity-Default-PlugIn"] = u"1";
  events_.Fire(u"Option.Changed", {});
  // The second command on this channel is the one after the change; waiting for the first would be
  // met by the start-up push.
  ASSERT_TRUE(peer_.WaitFor("SetSecuritySettings", 2));
  const auto changed = peer_.Last<SecuritySettingsCommand>("SetSecuritySettings");
  EXPECT_FALSE(changed.allow_images);
  EXPECT_TRUE(changed.allow_javascript);
  EXPECT_FALSE(changed.allow_plugins);  // only "true" counts

  events_.Fire(u"XmlWidget.ImeStatusChanged", {});
  // Checked on the private channel, to show that this event reaches it as well as the ordinary
  // one.
  ASSERT_TRUE(privatePeer.WaitFor("ChangeImeStatus"));
  EXPECT_FALSE(privatePeer.Last<FlagCommand>("ChangeImeStatus").flag);
  // This peer belongs to the test and not to the fixture, so the test closes it.
  privatePeer.Close();
}

TEST_F(EnginePeripheryTest, BrowsingDataIsRemovedOnRequestAndFirstAtClosing) {
  // A request whose flags are all off asks for nothing to be removed. That no command left for it
  // shows in the total of two at the end: one for the form data and one at closing.
  events_.Fire(u"ChromiumEngine.RemoveBrowsingData", {{u"cookie", u"false"}});
  events_.Fire(u"ChromiumEngine.RemoveBrowsingData", {{u"formdata", u"true"}});
  ASSERT_TRUE(peer_.WaitFor("RemoveBrowsingData"));
  const auto requested = peer_.Last<BrowsingDataCommand>("RemoveBrowsingData");
  EXPECT_TRUE(requested.formdata);
  EXPECT_FALSE(requested.cookie || requested.cache || requested.downloads || requested.history || requested.passwords ||
               requested.closed_page);

  // Each kind of data has its own setting. The recently-history setting stands for the closed
  // pages, so at closing closed_page is set while history stays off.
  properties_.values[u"client.PersonalInfoSetting-IEBrowserCookie"] = u"true";
  properties_.values[u"client.PersonalInfoSetting-RecentlyHistory"] = u"true";
  NewBrowser();  // the engine process record, so that the closing finalizes the channels
  events_.Fire(u"Client.Closing", {{u"timing", u"before"}});
  ASSERT_TRUE(peer_.WaitFor("ClientFinalize"));
  const auto names = peer_.Names();
  auto removal = std::find(names.rbegin(), names.rend(), "RemoveBrowsingData");
  auto finalize = std::find(names.rbegin(), names.rend(), "ClientFinalize");
  // Both searches run from the end of the list, so the greater position is the earlier command.
  // The data must be removed first, because after ClientFinalize the engine is on its way out.
  EXPECT_GT(removal, finalize);  // the removal came first
  const auto closing = peer_.Last<BrowsingDataCommand>("RemoveBrowsingData");
  EXPECT_TRUE(closing.cookie && closing.closed_page);
  EXPECT_FALSE(closing.cache || closing.history || closing.formdata);
  EXPECT_EQ(std::count(names.begin(), names.end(), "RemoveBrowsingData"), 2);
}

TEST_F(EnginePeripheryTest, AFirstRunImportStartsTheEngine) {
  events_.Fire(u"Importer.LaterExecute", {});
  // Neither a missing parameter nor "1" counts as a first run; the word "true" is needed, just as
  // with the settings. Until then no engine process record exists.
  events_.Fire(u"Importer.LaterExecute", {{u"first-run-import", u"1"}});
  EXPECT_FALSE(engine_->ProcessHost().Process());
  events_.Fire(u"Importer.LaterExecute", {{u"first-run-import", u"true"}});
  EXPECT_TRUE(engine_->ProcessHost().Process());
}

// --- page requests answered on the UI thread ---

TEST_F(EnginePeripheryTest, ThePrivateInterfaceAnswersOnlyAllowedPages) {
  // The host asks the directory service for this file and compares the page's address with it, so
  // the path is set before any page calls.
  directories_.paths[u"file.siteupdats.html"] = u"/profile/site/updates.html";
  events_.AddEventListener(
      u"BrowserExternalAPI.ombrixPrivateAPI",
      ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
        // Two results are offered to show that the page gets the first one and the second is
        // dropped.
        event->AddResult(u"first");
        event->AddResult(u"second");
        return S_OK;
      })).Get(),
      false);
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // The local page matches whatever its case. The web address must begin with "https" and the
  // exact host in lower case: plain http, capitals, or a longer host that merely starts with the
  // allowed one get the empty answer.
  struct Case {
    const char16_t* page;
    const char* reply;
  } cases[] = {
      {u"file:///profile/SITE/Updates.html", "first"},
      {u"https://www.ombrix.example/account", "first"},
      {u"http://www.ombrix.example/account", ""},
      {u"HTTPS://WWW.OMBRIX.EXAMPLE/account", ""},
      {u"https://www.ombrix.example.evil.test/", ""},
      {u"https://example.com/", ""},
  };
  for (const Case& c : cases) {
    // The host judges by the address it holds for the browser of that tab; the message itself
    // carries no address.
    tab->Browser()->SetText(u"uri", c.page);
    NativeOmbrixPrivateAPIPayload call;
    call.tab_id = 7;
    // Eight arguments are sent: the function name and then seven values. The event takes the name
    // and the first five, p1 to p5, which is "a" to "e"; "f" and "g" are left out.
    call.arguments = {u"fn", u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
    const std::size_t before = Count(u"BrowserExternalAPI.ombrixPrivateAPI");
    // The answer is made on the UI thread, so this thread has to dispatch while another one waits
    // for the reply.
    const auto reply = SendWhileDispatching("NativeOmbrixPrivateAPI", PackEnginePayload(call));
    ASSERT_TRUE(reply);
    // Only the start of the reply is compared, as far as the packed expected text reaches.
    EXPECT_EQ(reply->substr(0, PackTextReply(tw::Utf8ToUtf16(c.reply)).size()), PackTextReply(tw::Utf8ToUtf16(c.reply)))
        << tw::Utf16ToUtf8(c.page);
    // For a refused page the event is not fired at all, so no listener runs for a page that may
    // not ask.
    EXPECT_EQ(Count(u"BrowserExternalAPI.ombrixPrivateAPI"), before + (*c.reply ? 1 : 0)) << tw::Utf16ToUtf8(c.page);
  }
  const auto* fired = Last(u"BrowserExternalAPI.ombrixPrivateAPI");
  ASSERT_TRUE(fired);
  EXPECT_EQ(fired->Get(u"funcname"), u"fn");
  EXPECT_EQ(fired->Get(u"p5"), u"e");
  EXPECT_EQ(fired->parameters.count(u"p6"), 0u);
  EXPECT_EQ(fired->Get(u"uri"), u"https://www.ombrix.example/account");  // the last page answered
}

TEST_F(EnginePeripheryTest, ABlockedUiThreadGivesTheEmptyAnswerAndTheInitialPopupPosition) {
  directories_.paths[u"file.siteupdats.html"] = u"/profile/site/updates.html";
  // The page is an allowed one, so the empty answer at the end comes from the waiting and not from
  // a refusal.
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  tab->Browser()->SetText(u"uri", u"file:///profile/site/updates.html");
  NativeOmbrixPrivateAPIPayload call;
  call.tab_id = 7;
  call.arguments = {u"fn"};
  // Both wait at once, each on its own thread; this thread does not dispatch meanwhile.
  std::optional<std::string> apiReply, popupReply;
  std::thread api([&] { apiReply = peer_.SendPayload("NativeOmbrixPrivateAPI", call); });
  // The second request goes over the private channel, so it has a connection of its own and need
  // not wait behind the first.
  EnginePeer second;
  engine_->ProcessHost().OpenChannel(1, true);
  ASSERT_TRUE(second.Connect(Token(1, true)));
  std::thread popup([&] { popupReply = second.SendPayload("RequestWebsiteSettingsPopupPos", RequestWebsiteSettingsPopupPosPayload{}); });
  // Both threads are joined before any task is run. The replies can therefore come only from the
  // host giving up its wait for the UI thread.
  api.join();
  popup.join();
  ASSERT_TRUE(apiReply);
  EXPECT_EQ(apiReply->substr(0, PackTextReply(u"").size()), PackTextReply(u""));
  ASSERT_TRUE(popupReply);
  // The position given when nobody could be asked.
  EXPECT_EQ(popupReply->substr(0, 4), PackReply(WebsiteSettingsPopupPosReply{0, 0, 1}));
  // The abandoned work does nothing when the UI thread comes to it.
  tasks_.RunQueued();
  // The tasks were still queued when the replies left. Running them now must not fire the event,
  // since the caller has its answer and nobody would read the result.
  EXPECT_EQ(Count(u"BrowserExternalAPI.ombrixPrivateAPI"), 0u);
  second.Close();
}

TEST_F(EnginePeripheryTest, DidNavigateAnnouncesUserNavigationAndReloadOnly) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // The type is the number the engine sends. 0 and 7 are announced as the user's navigation, 8 as
  // a reload, and 1 stands for those that are not announced, marked by a null event.
  struct Case {
    int32_t type;
    const char16_t* event;
  } cases[] = {{0, u"UserNavigate"}, {7, u"UserNavigate"}, {8, u"Reload"}, {1, nullptr}};
  for (const Case& c : cases) {
    // Set anew for each case, so that the clearing of the mark by an announced navigation can be
    // seen.
    tab->Browser()->SetText(u"mainframe-loaded", u"true");
    const std::size_t before = Count(u"Browser.Changed");
    DidNavigatePayload navigated;
    navigated.tab_id = 7;
    navigated.navigation_type = c.type;
    ASSERT_TRUE(peer_.SendPayload("DidNavigate", navigated));
    tasks_.RunQueued();
    if (!c.event) {
      EXPECT_EQ(Count(u"Browser.Changed"), before);
      // An unannounced type leaves the mark alone: the page still counts as loaded.
      EXPECT_EQ(tab->Browser()->GetText(u"mainframe-loaded"), u"true");
      continue;
    }
    ASSERT_EQ(Count(u"Browser.Changed"), before + 1) << c.type;
    EXPECT_EQ(Last(u"Browser.Changed")->Get(u"event"), c.event);
    // The event is posted, not fired at once, although the work has already moved to the UI
    // thread.
    EXPECT_TRUE(Last(u"Browser.Changed")->posted);
    EXPECT_EQ(tab->Browser()->GetText(u"mainframe-loaded"), u"");
  }
}

TEST_F(EnginePeripheryTest, NoticesArePostedAndTheSelectionsLinksOpenOnTheUiThread) {
  FakeActionManager actions;
  plugins_.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
  TabIdPayload selected;
  selected.tab_id = 7;
  ASSERT_TRUE(peer_.SendPayload("SelectedLinks", selected));
  // An action may not run on the listener thread; it waits for the dispatch below.
  EXPECT_TRUE(actions.executed.empty());
  tasks_.RunQueued();
  EXPECT_EQ(actions.executed, (std::vector<std::u16string>{u"OpenSelectedLinks"}));
  // The action manager lives on this test's stack, so it must leave the registry before the test
  // ends.
  plugins_.Remove("ActionManager");

  StatusMessagePayload status;
  status.text = u"Loading...";
  ASSERT_TRUE(peer_.SendPayload("StatusMessage", status));
  OpenInPopupPayload popup;
  popup.uri = u"https://example.com/popup";
  ASSERT_TRUE(peer_.SendPayload("OpenInPopup", popup));
  ImeStatusChangedPayload ime;
  ime.status = true;
  ASSERT_TRUE(peer_.SendPayload("ImeStatusChanged", ime));
  // No task is run before these checks: the three notices are posted straight from the listener
  // thread, which posting allows, while the action above had to wait for the UI thread.
  ASSERT_TRUE(Last(u"StatusTextBarWidget.SetText"));
  EXPECT_EQ(Last(u"StatusTextBarWidget.SetText")->Get(u"text"), u"Loading...");
  EXPECT_TRUE(Last(u"StatusTextBarWidget.SetText")->posted);
  EXPECT_EQ(Last(u"PopupFrame.Create")->Get(u"uri"), u"https://example.com/popup");
  EXPECT_EQ(Last(u"ChromiumEngine.ImeStatusChanged")->Get(u"status"), u"true");
}

TEST_F(EnginePeripheryTest, TheAboutActionOpensTheTaskManagerOnlyWithCtrlAndShift) {
  ComPtr<FakeTab> tab = TabOnEngineTab(7);
  // The action names no tab, so the task manager opens for the active one. Without this step there
  // would be no tab id to send.
  engine_->Commands().SetActiveTab(tab->Browser());
  tw::InjectKey(VK_CONTROL, true);
  tw::InjectKey(VK_SHIFT, true);
  // Fired first with both keys down, then with Ctrl alone. The key state is read when the event
  // comes, so the order of these lines is what the test is about.
  events_.Fire(u"Client.Action.About", {});
  tw::InjectKey(VK_SHIFT, false);
  events_.Fire(u"Client.Action.About", {});
  tw::InjectKey(VK_CONTROL, false);
  // Commands leave in order: once this one came, any second task manager would have too.
  engine_->Commands().SendSimpleCommand(tab->Browser(), "Reload");
  ASSERT_TRUE(peer_.WaitFor("Reload"));
  const auto names = peer_.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "OpenTaskManager"), 1);
  EXPECT_EQ(peer_.Last<TabCommand>("OpenTaskManager").tab_id, 7u);
}

// --- extension icons ---

std::unique_ptr<DibImage> Decoded(const std::string& png) {
  // The result of the decoding is not passed on. Callers look at the image's bits before they read
  // a pixel or a size.
  auto image = std::make_unique<DibImage>();
  image->LoadMemory(png.data(), png.size());
  return image;
}

uint32_t PixelAt(const DibImage& image, int x, int y) {
  // Steps from row to row by the image's stride, then by whole pixels within the row. The position
  // is not checked, so x and y must lie inside the image.
  return reinterpret_cast<const uint32_t*>(image.bits + std::size_t(y) * image.stride)[x];
}

TEST_F(EnginePeripheryTest, TheExtensionListIsKeptEvenForATabWithoutBrowser) {
  GetExtensionsAckPayload ack;
  // No browser is bound to engine tab 99. The list belongs to the engine as a whole, so it is kept
  // even when the tab that asked has gone.
  ack.tab_id = 99;
  ack.extensions.resize(2);
  ack.extensions[0].id = "abc";
  DeliverPayload("GetExtensionsAck", ack);
  ASSERT_EQ(engine_->ExtensionHost().List().size(), 2u);
  EXPECT_EQ(engine_->ExtensionHost().List()[0].id, "abc");
}

TEST_F(EnginePeripheryTest, AMissingIconGetsAPlaceholderWhileTheEngineIsAskedAgain) {
  events_.Fire(u"GraphicResourceService.GetDynamicImage",
               {{u"event", u"GraphicResourceService.GetDynamicImage"}, {u"timing", u"after"}, {u"id", u"chromium://abc"}});
  events_.Fire(u"GraphicResourceService.GetDynamicImage",
               {{u"event", u"GraphicResourceService.GetDynamicImage"}, {u"timing", u"before"}, {u"id", u"skin://abc"}});
  EXPECT_TRUE(images_.cached.empty());
  events_.Fire(u"GraphicResourceService.GetDynamicImage",
               {{u"event", u"GraphicResourceService.GetDynamicImage"}, {u"timing", u"before"}, {u"id", u"chromium://abc"}});
  ASSERT_TRUE(peer_.WaitFor("ClearExtensionIconCache"));
  EXPECT_EQ(peer_.Last<PathCommand>("ClearExtensionIconCache").path, "abc");
  // The placeholder is stored under the very address that was asked for, so the image service
  // finds something to show while the real icon is still on its way.
  ASSERT_EQ(images_.cached.count(u"chromium://abc"), 1u);
  EXPECT_EQ(images_.cached[u"chromium://abc"].second, 86400000u);
  auto placeholder = Decoded(images_.cached[u"chromium://abc"].first);
  ASSERT_TRUE(placeholder->bits);
  EXPECT_EQ(placeholder->width, 25);
  EXPECT_EQ(placeholder->height, 25);
  // The pixel in the middle of the 25 x 25 square is fully transparent, so the placeholder holds
  // the room without drawing anything.
  EXPECT_EQ(PixelAt(*placeholder, 12, 12), 0u);
}

TEST_F(EnginePeripheryTest, AnIconIsDrawnIntoTheSquareAndTheBarIsLaidOutASecondLater) {
  ExtensionIconUpdatedPayload empty;
  empty.extension_id = "abc";
  // An update without sizes or pixels must not put an empty picture over an icon that is already
  // there.
  DeliverPayload("ExtensionIconUpdated", empty);
  EXPECT_TRUE(images_.cached.empty());

  ExtensionIconUpdatedPayload icon;
  icon.extension_id = "abc";
  icon.width = 19;
  icon.height = 19;
  // Opaque white in every byte, so that the drawn area can be told from the transparent rim by its
  // alpha alone.
  icon.pixels.assign(19 * 19 * 4, '\xFF');
  ASSERT_TRUE(peer_.SendPayload("ExtensionIconUpdated", icon));
  tasks_.RunQueued();  // the message; the relayout is queued behind it
  ASSERT_EQ(images_.cached.count(u"chromium://abc"), 1u);
  auto square = Decoded(images_.cached[u"chromium://abc"].first);
  ASSERT_TRUE(square->bits);
  EXPECT_EQ(square->width, 25);
  // Drawn into the square at (3, 3) of side 19.
  EXPECT_EQ(PixelAt(*square, 2, 2), 0u);
  EXPECT_EQ(PixelAt(*square, 3, 3) >> 24, 0xFFu);
  EXPECT_EQ(PixelAt(*square, 21, 21) >> 24, 0xFFu);
  EXPECT_EQ(PixelAt(*square, 22, 22), 0u);
  const auto queued = tasks_.QueuedNames();
  // The relayout is a task of its own, queued by the handling of the message. The queue is read
  // here between the two runs to show it waiting there.
  EXPECT_NE(std::find(queued.begin(), queued.end(), u"YzChromiumEngine.UpdateLayout"), queued.end());
  tasks_.RunQueued();
  const auto* update = Last(u"XmlWidget.UpdateNow");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->Get(u"target-id"), u"ChromiumExtensionBarWidget");
  // The layout request names the one widget and window concerned, so the rest of the window is not
  // laid out again.
  EXPECT_EQ(update->Get(u"window-id"), u"MainWindow");
}

TEST_F(EnginePeripheryTest, AnIconLargerThanAnIconCanBeIsRefused) {
  // The longest side allowed is 256. The first two rows exceed it by one, each in one direction;
  // the last has sides that a page image may have but an icon may not.
  const struct {
    int width, height;
  } sizes[] = {{257, 19}, {19, 257}, {16384, 16384}};
  for (const auto& size : sizes) {
    ExtensionIconUpdatedPayload icon;
    icon.extension_id = "big";
    icon.width = size.width;
    icon.height = size.height;
    // Far fewer bytes than any of these sizes would need, for example 257 x 19 x 4 = 19532. The
    // refusal has to come before any pixel is read.
    icon.pixels.assign(64, 0xFF);
    DeliverPayload("ExtensionIconUpdated", icon);
    EXPECT_EQ(images_.cached.count(u"chromium://big"), 0u) << size.width << "x" << size.height;
    // The same sizes are given to the storing function directly, to see that it reports a refusal
    // and not merely that nothing was cached.
    EXPECT_EQ(StoreExtensionIcon("big", size.width, size.height, icon.pixels, 25, true), ExtensionIconStore::kRefused);
  }
  const auto queued = tasks_.QueuedNames();
  // A refused icon changes nothing on the bar, so no relayout may be queued for it.
  EXPECT_EQ(std::find(queued.begin(), queued.end(), u"YzChromiumEngine.UpdateLayout"), queued.end());
  // The largest icon there is still goes in.
  EXPECT_EQ(StoreExtensionIcon("big", 256, 256, Bytes(256 * 256 * 4, 0xFF), 25, true),
            ExtensionIconStore::kStored);
}


// --- window matching and focus ---

std::u16string Hex(HWND window) {
  // Eight hexadecimal digits and the end mark fit easily. Cutting the handle to 32 bits loses
  // nothing, as Windows keeps window handles within that range even in 64-bit programs.
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
  return tw::Utf8ToUtf16(text);
}

TEST_F(EnginePeripheryTest, WindowHandleTextsReadAsThirtyTwoBitHexadecimal) {
  // Up to eight digits in either case are read. Empty text, a ninth digit, a "0x" prefix or any
  // other character gives no window at all; a partly read number could name some other window.
  const struct {
    const char16_t* text;
    UINT_PTR value;
  } cases[] = {{u"1a2b3c", 0x1a2b3c}, {u"FFFFFFFF", 0xFFFFFFFF}, {u"", 0},
               {u"123456789", 0},      {u"0x12", 0},                {u"12g", 0}};
  for (const auto& row : cases) {
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(ReadWindowHandleText(row.text)), row.value) << tw::Utf16ToUtf8(row.text);
  }
}

TEST_F(EnginePeripheryTest, TheFirstReportOfATokenEntersItsWindowAndFrameOneGetsTheFocusInThreeSteps) {
  ComPtr<FakeTab> tab = TabOnEngineTab(31);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  // The test process stands in for the launched engine, whose windows alone are taken.
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow first, second, other;
  tasks_.RunQueued();
  // Clears what the set-up fired, so that the counts below belong to the window reports alone.
  events_.fired.clear();
  // At start-up the keyboard is with the main window, whose handle this fixture has none of.
  SetFocus(nullptr);

  const std::u16string token = Token(1, false);
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(first.hwnd())}, {u"ipc_token", token}});
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(second.hwnd())}, {u"ipc_token", token}});
  // The first window reported for a token is kept. The second report neither replaces it nor is
  // announced again.
  EXPECT_EQ(engine_->ProcessHost().Process()->PeekEngineWindow(token), first.hwnd());
  ASSERT_EQ(Count(u"ChromiumEngine.FoundChromiumHwnd"), 1u);
  EXPECT_EQ(Last(u"ChromiumEngine.FoundChromiumHwnd")->Get(u"frame-no"), u"1");
  EXPECT_EQ(Last(u"ChromiumEngine.FoundChromiumHwnd")->Get(u"hwnd"), Hex(first.hwnd()));
  // The queue holds exactly these three, so the second window started no steps of its own.
  EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"ChromiumProc.WidgetWinFound.After1",
                                                               u"ChromiumProc.WidgetWinFound.After2",
                                                               u"ChromiumProc.WidgetWinFound.After3"}));

  // Frame 2 is entered and announced, but neither fitted nor focused.
  const std::u16string token2 = Token(2, false);
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(other.hwnd())}, {u"ipc_token", token2}});
  EXPECT_EQ(engine_->ProcessHost().Process()->PeekEngineWindow(token2), other.hwnd());
  EXPECT_EQ(Last(u"ChromiumEngine.FoundChromiumHwnd")->Get(u"frame-no"), u"2");
  // The number is unchanged after frame 2's report: the steps belong to frame 1.
  EXPECT_EQ(tasks_.QueuedNames().size(), 3u);

  // Steps 2 and 3 each hand the engine "Focus"; the last also the status bar.
  tasks_.RunQueued();
  // Two "Focus" commands from three steps, so the first step sends none. The status bar command
  // comes from the last step, and the tests below use it as a sign that all the steps are over.
  EXPECT_TRUE(peer_.WaitFor("Focus", 2));
  EXPECT_TRUE(peer_.WaitFor("StatusBarInfo"));

  // Nine digits name no window: the report is dropped.
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", u"123456789"}, {u"ipc_token", Token(3, false)}});
  EXPECT_EQ(engine_->ProcessHost().Process()->PeekEngineWindow(Token(3, false)), nullptr);
  // The record no longer points at the test's own process when the teardown comes to it.
  engine_->ProcessHost().Process()->processId = 0;
}

// The user clicked into the page before the steps came: the keyboard never leaves it for the
// main window, where a key typed in that moment would be lost.
TEST_F(EnginePeripheryTest, APageThatHoldsTheKeyboardKeepsItThroughTheFocusSteps) {
  ComPtr<FakeTab> tab = TabOnEngineTab(33);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow engineWindow;
  tasks_.RunQueued();
  // The keyboard is put into the engine's window before its report arrives, as after an early
  // click into the page.
  SetFocus(engineWindow.hwnd());
  // Drops the messages from the set-up, so a later WM_KILLFOCUS can come only from the steps.
  engineWindow.ClearMessages();

  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(engineWindow.hwnd())}, {u"ipc_token", Token(1, false)}});
  tasks_.RunQueued();
  EXPECT_TRUE(peer_.WaitFor("StatusBarInfo"));
  // Looking at the final focus alone would miss a short trip to the main window and back. The
  // count of lost-focus messages catches it.
  EXPECT_EQ(engineWindow.Count(WM_KILLFOCUS), 0u);
  EXPECT_EQ(GetFocus(), engineWindow.hwnd());
  engine_->ProcessHost().Process()->processId = 0;
}

// The user clicked into the address field (a window of ours) before the steps came: it keeps
// the keyboard, which the steps would otherwise hand to the page under the typing.
TEST_F(EnginePeripheryTest, AWindowOfOursGivenTheKeyboardMeanwhileKeepsItThroughTheFocusSteps) {
  ComPtr<FakeTab> tab = TabOnEngineTab(34);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow engineWindow, field;
  tasks_.RunQueued();
  // This window belongs to the test's process but is not the one reported, so to the host it is
  // one of the program's own.
  SetFocus(field.hwnd());

  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(engineWindow.hwnd())}, {u"ipc_token", Token(1, false)}});
  tasks_.RunQueued();
  EXPECT_TRUE(peer_.WaitFor("StatusBarInfo"));
  // Commands leave in order. Once the last step's status bar has arrived, a "Focus" sent by any
  // step would be in this list already.
  const auto sent = peer_.Names();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Focus"), 0);
  EXPECT_EQ(GetFocus(), field.hwnd());
  engine_->ProcessHost().Process()->processId = 0;
}

// The user's click into another program's view is carried out while a step activates the page
// (the activation waits on the engine's process, and this thread serves what comes meanwhile):
// the view keeps the keyboard that the step's focus would take back.
TEST_F(EnginePeripheryTest, TheKeyboardTakenElsewhereWhileAStepActivatesThePageStaysThere) {
  ComPtr<FakeTab> tab = TabOnEngineTab(35);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow view;
  // The window's procedure below refers to these flags and to the view, so they are declared
  // before it and outlive it.
  bool armed = false, clicked = false;
  tw::testing::TestWindow engineWindow([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Gives the keyboard away from inside the handling of WM_SETFOCUS, which is the moment the
    // step is still busy activating the page. The second flag makes it happen once, so the two
    // windows cannot pass the focus back and forth.
    if (message == WM_SETFOCUS && armed && !clicked) {
      clicked = true;
      SetFocus(view.hwnd());
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  tasks_.RunQueued();
  SetFocus(nullptr);

  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(engineWindow.hwnd())}, {u"ipc_token", Token(1, false)}});
  // Armed only after the report, so that no earlier focus change sets off the click.
  armed = true;
  tasks_.RunQueued();
  EXPECT_TRUE(peer_.WaitFor("StatusBarInfo"));
  // Without this check the test would pass even if no step had tried to activate the page.
  EXPECT_TRUE(clicked);
  const auto sent = peer_.Names();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Focus"), 0);
  // The step has to look at the focus again after the activation. What it knew before is out of
  // date by then.
  EXPECT_EQ(GetFocus(), view.hwnd());
  engine_->ProcessHost().Process()->processId = 0;
}

// The popup-menu plug-in with one menu open.
class OneMenuOpen final : public tw::UncountedComObject<YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  // Says yes for whatever menu is asked about, so the test does not depend on which ids the host
  // tries. The remaining methods are not needed for that and refuse.
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool* open) override {
    *open = true;
    return S_OK;
  }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuSource(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveMenuSource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSource(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
};

TEST_F(EnginePeripheryTest, AMenuOpenedBeforeTheFocusIsHandedOverKeepsTheKeyboard) {
  ComPtr<FakeTab> tab = TabOnEngineTab(32);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow engineWindow, menuOwner;
  // The menu's owner has the keyboard before the steps begin; it stands for the window from which
  // the menu was opened.
  SetFocus(menuOwner.hwnd());
  tasks_.RunQueued();
  OneMenuOpen menus;
  // Registered after the set-up's tasks have run and before the window is reported, so the menu is
  // open for the focus steps and for nothing earlier.
  plugins_.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(&menus));

  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(engineWindow.hwnd())}, {u"ipc_token", Token(1, false)}});
  tasks_.RunQueued();
  // The last step's status bar comes behind any focus the steps would have handed the engine.
  EXPECT_TRUE(peer_.WaitFor("StatusBarInfo"));
  const auto sent = peer_.Names();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Focus"), 0);
  EXPECT_EQ(GetFocus(), menuOwner.hwnd());
  // The registry holds a plain pointer to the object on this stack, so it is removed before the
  // test ends.
  plugins_.Remove("XmlWidgetPopup");
  engine_->ProcessHost().Process()->processId = 0;
}

// The page of a tab shown by the other engine: it answers only its engine id.
class TridentPage final : public tw::UncountedComObject<YzIBrowser> {
 public:
  // The string is handed to the caller, who releases it.
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromChars(u"{trident-page}");
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    // Any other property is refused, so a host that tried to treat this page as one of its own
    // would get errors instead of plausible values.
    if (std::u16string_view(name) != u"engine-id") return E_INVALIDARG;
    *value = static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(std::u16string(u"{7522A327-26B5-4034-B065-B941EC37B171}"))).Detach());
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_INVALIDARG; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return S_FALSE; }
};

TEST_F(EnginePeripheryTest, TheEnginesTabSwitchBringsItsTabForwardUnlessTheOtherEnginesTabIsInFront) {
  ComPtr<FakeTab> switched = TabOnEngineTab(36);
  TridentPage trident;
  ComPtr<FakeTab> front = tabs_.Add();
  // The front tab is shown by a browser that is not a ChromiumBrowser; its engine id is the way to
  // find that out.
  front->SetBrowser(&trident);
  tabs_.active = front;
  ActiveTabChangedPayload changed;
  changed.tab_id = 36;
  DeliverPayload("ActiveTabChanged", changed);
  // The engine switched among its own tabs while something else was in front. Following it would
  // pull the user away from the page being read.
  EXPECT_TRUE(tabs_.activated.empty());
  EXPECT_EQ(tabs_.active.Get(), front.Get());

  // With a tab of the same frame in front the core follows the engine.
  tabs_.active = TabOnEngineTab(37);
  DeliverPayload("ActiveTabChanged", changed);
  // The same message as before now has an effect, as the tab in front belongs to this engine. The
  // switched tab is activated by its core id.
  EXPECT_EQ(tabs_.activated, std::vector<std::u16string>{switched->Id()});
  // The page object lives on this stack while the tab lives until TearDown, so the tab must let go
  // of it here.
  front->SetBrowser(nullptr);
}

TEST_F(EnginePeripheryTest, TheNavigationLockReachesTheEngineAndLockedHistoryMovesOpenElsewhere) {
  ComPtr<FakeTab> tab = TabOnEngineTab(35);
  ChromiumBrowser* browser = tab->Browser();
  // Properties travel as variant objects, so texts are wrapped before they are set on the tab or
  // the browser.
  auto text = [](const std::u16string& value) { return YziVariant::Create(YziVariant::Value(value)); };
  tab->properties[u"uri"] = text(u"http://pinned.test/");
  tab->properties[u"status-navi-lock"] = text(u"lock");
  browser->SetText(u"uri", u"http://pinned.test/");
  // Raised before each wait, so the helper always waits for one lock command more than last time
  // and cannot be met by an old one.
  std::size_t locks = 0;
  auto lastLock = [&] {
    EXPECT_TRUE(peer_.WaitFor("SetNavigationLock", ++locks));
    return peer_.Last<NavigationLockCommand>("SetNavigationLock");
  };

  // A loaded page of a tab asked to lock pins the tab's address, which "lock" turns "locked".
  browser->OnMainFrameLoaded();
  NavigationLockCommand sent = lastLock();
  EXPECT_TRUE(sent.locked);
  EXPECT_EQ(sent.lock_uri, "http://pinned.test/");
  EXPECT_EQ(tab->Text(u"lock-uri"), u"http://pinned.test/");
  // "lock" is the wish and "locked" the state reached. The pinned address is kept in a property of
  // its own, apart from the address the tab shows.
  EXPECT_EQ(tab->Text(u"status-navi-lock"), u"locked");

  // A locked tab's history moves open their entry in another tab and leave this one alone.
  browser->History().Replace({{u"http://a.test/", u"A"}, {u"http://b.test/", u"B"}, {u"http://pinned.test/", u"P"}}, 2);
  // The position is relative. From index 2, the pinned page, -1 leads to index 1, which is b.test;
  // "Back" next does the same, because the first move left the index alone.
  EXPECT_EQ(browser->SetProperty(u"__hist-pos", text(u"-1").Get()), S_OK);
  EXPECT_EQ(browser->ExecuteCommand(u"Back", nullptr, nullptr), S_OK);
  // Put at the start of the list, so that "goforward" leads from 0 to 1 and opens b.test once
  // more. The three moves therefore open the same address by three different ways.
  browser->History().Replace(browser->History().Entries(), 0);
  EXPECT_EQ(browser->ExecuteCommand(u"goforward", nullptr, nullptr), S_OK);
  ASSERT_EQ(tabs_.controller.opened.size(), 3u);
  EXPECT_EQ(tabs_.controller.opened[0].uri, u"http://b.test/");
  EXPECT_EQ(tabs_.controller.opened[1].uri, u"http://b.test/");
  EXPECT_EQ(tabs_.controller.opened[2].uri, u"http://b.test/");
  // The index is still the one set by hand: opening the entry elsewhere does not move the locked
  // tab's own history.
  EXPECT_EQ(browser->History().Index(), 0);

  // With the lock setting "lock" the pinned page stays: Back neither moves nor opens.
  properties_.values[u"client.TabDockSetting-TabLockWithNavigationLockEx"] = u"lock";
  browser->History().Replace(browser->History().Entries(), 2);
  // The command still reports success; the lock is seen in the unchanged index and in the missing
  // fourth tab.
  EXPECT_EQ(browser->ExecuteCommand(u"Back", nullptr, nullptr), S_OK);
  EXPECT_EQ(browser->History().Index(), 2);
  EXPECT_EQ(tabs_.controller.opened.size(), 3u);
  // Covers the whole test so far: none of the moves was handed to the engine, neither in the
  // opening case nor in the staying one.
  for (const auto& name : peer_.Names()) {
    EXPECT_NE(name, "GoBack");
    EXPECT_NE(name, "GoForward");
    EXPECT_NE(name, "NavigationGoToOffset");
  }

  // Releasing the lock is handed on; a change of another tab or back to "lock" is not.
  auto changed = [&](const std::u16string& tabId, const std::u16string& value) {
    tab->properties[u"status-navi-lock"] = text(value);
    events_.Fire(u"Tab.Changed", {{u"event", u"SetProperty"}, {u"timing", u"after"}, {u"key", u"status-navi-lock"},
                                  {u"value", value}, {u"tab-id", tabId}});
  };
  // Three changes, of which only the last may be handed on. The first carries the id of another
  // tab and the second sets the wish again; the third empties the state of this very tab.
  changed(u"tab-99", u"");
  changed(tab->Id(), u"lock");
  changed(tab->Id(), u"");
  sent = lastLock();
  EXPECT_FALSE(sent.locked);
  std::size_t total = 0;
  // Each comparison adds one or nothing. Two commands in all, the lock and its release, show that
  // the other two changes sent none.
  for (const auto& name : peer_.Names()) total += name == "SetNavigationLock";
  EXPECT_EQ(total, 2u);
}

TEST_F(EnginePeripheryTest, ActivationPlacesItsFramesWindowInThePageHostAndParksTheOtherFrames) {
  ComPtr<FakeTab> tab = TabOnEngineTab(33);
  tabs_.active = tab;
  ChromiumBrowser* browser = tab->Browser();
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  // The engine starts its frames' windows inside a window of its own.
  tw::testing::TestWindow start;
  tw::testing::TestWindowOptions child;
  child.style = WS_CHILD | WS_VISIBLE;
  // Parent and child style as in the engine at its start, so the host has to move the windows out
  // of a foreign parent.
  child.parent = start.hwnd();
  tw::testing::TestWindow frameOne(child), frameTwo(child);
  // The parking place for frames that are not shown must exist before the activation looks for it.
  hiddenWindows_.CreateHiddenWindow(u"HiddenWindow");
  auto handleOf = [](YzIHandle* handle) {
    // A missing handle object gives a null window, which the assertion below turns into a clear
    // failure.
    HANDLE value = nullptr;
    if (handle) handle->GetValue(&value);
    return static_cast<HWND>(value);
  };
  HandlePtr parkingHandle, hostHandle;
  ASSERT_EQ(hiddenWindows_.GetHiddenWindow(u"HiddenWindow", parkingHandle.Put()), S_OK);
  ASSERT_TRUE(engine_->ProcessHost().HostWindow());
  engine_->ProcessHost().HostWindow()->GetHandle(hostHandle.Put());
  const HWND parking = handleOf(parkingHandle.Get()), host = handleOf(hostHandle.Get());
  ASSERT_TRUE(parking && host);
  tasks_.RunQueued();
  events_.fired.clear();

  // Until its frame's window is known the activation waits in a task of its own.
  auto active = [&](bool value) {
    return browser->SetProperty(u"active", static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(value)).Get()));
  };
  // The activation is accepted even though its window is not known yet, and the work waits in the
  // named task. The two reports that follow supply the windows before that task is run.
  EXPECT_EQ(active(true), S_OK);
  const auto queued = tasks_.QueuedNames();
  EXPECT_NE(std::find(queued.begin(), queued.end(), u"ChromiumBrowser.Activate"), queued.end());
  // Frame 2 is reported first, so being the first window known does not decide which one goes into
  // the host.
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(frameTwo.hwnd())}, {u"ipc_token", Token(2, false)}});
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(frameOne.hwnd())}, {u"ipc_token", Token(1, false)}});
  tasks_.RunQueued();
  EXPECT_EQ(GetParent(frameOne.hwnd()), host);
  // The mask takes out the bit 0x10000000, which is WS_VISIBLE, so the comparison holds whether or
  // not the window is shown at this moment.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(frameOne.hwnd(), GWL_STYLE)) & 0xEFFFFFFFu, 0x46000000u);
  // The other frame's window goes to the hidden parking window, so it cannot cover the active page
  // or stay behind in the engine's own window.
  EXPECT_EQ(GetParent(frameTwo.hwnd()), parking);
  ASSERT_EQ(Count(u"ChromiumBrowser.SwitchParent"), 1u);
  EXPECT_EQ(Last(u"ChromiumBrowser.SwitchParent")->Get(u"browser-id"), browser->GetText(u"browser-id"));

  // A later switch to a window already in the host shows it again only while the host is
  // visible, and announces nothing.
  ShowWindow(frameOne.hwnd(), SW_HIDE);
  auto reactivate = [&] {
    EXPECT_EQ(active(false), S_OK);
    EXPECT_EQ(active(true), S_OK);
    // Reads the window's own visible bit. IsWindowVisible would also ask about the parents and
    // could not tell a hidden host from a hidden page window.
    return (GetWindowLongW(frameOne.hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  EXPECT_FALSE(reactivate());
  // The host's parent is shown as well, since a window counts as visible only if all its parents
  // are. SW_SHOWNA shows them without activating them, so the focus stays where it is.
  ShowWindow(GetParent(host), SW_SHOWNA);
  ShowWindow(host, SW_SHOWNA);
  EXPECT_TRUE(reactivate());
  EXPECT_EQ(GetParent(frameOne.hwnd()), host);
  // Still the one announcement from the first placing: the window did not change its parent again.
  EXPECT_EQ(Count(u"ChromiumBrowser.SwitchParent"), 1u);
  // Both frame windows go back to the parent they started in, so neither the host nor the parking
  // window holds a window of this test any more.
  SetParent(frameOne.hwnd(), start.hwnd());
  SetParent(frameTwo.hwnd(), start.hwnd());
  engine_->ProcessHost().Process()->processId = 0;
}

class FakeDocks final : public tw::UncountedComObject<core_library::testing::NullDockManager> {
 public:
  // Both answers are success codes, so a caller has to compare with S_OK; a test for success alone
  // would take a hidden dock for a shown one. The ids asked are kept to check which dock the host
  // looks at.
  STDMETHODIMP IsDockVisible(LPCWSTR id) override {
    asked.push_back(id);
    return shown ? S_OK : S_FALSE;
  }
  bool shown = true;
  std::vector<std::u16string> asked;
};

TEST_F(EnginePeripheryTest, FocusGoesToTheEngineWindowUnlessTheDockThatKeepsItIsShown) {
  ComPtr<FakeTab> tab = TabOnEngineTab(32);
  ChromiumBrowser* browser = tab->Browser();
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow engineWindow, elsewhere;
  // This queues the focus steps, but no tasks are run in this test. Focus changes seen below come
  // from the two commands alone.
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(engineWindow.hwnd())}, {u"ipc_token", Token(1, false)}});
  FakeDocks docks;
  plugins_.Add("DockManager", static_cast<YzIDockManager*>(&docks));

  SetFocus(elsewhere.hwnd());
  EXPECT_EQ(browser->ExecuteCommand(u"SetFocus", nullptr, nullptr), S_OK);
  // The dock is shown, so the platform's focus stays where it was, although the command itself
  // succeeds.
  EXPECT_EQ(GetFocus(), elsewhere.hwnd());
  EXPECT_EQ(docks.asked, std::vector<std::u16string>{u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}"});
  docks.shown = false;
  // The second spelling of the command, now with the dock hidden. The engine's window takes the
  // keyboard.
  EXPECT_EQ(browser->ExecuteCommand(u"focus", nullptr, nullptr), S_OK);
  EXPECT_EQ(GetFocus(), engineWindow.hwnd());
  // The engine is told either way.
  EXPECT_TRUE(peer_.WaitFor("Focus", 2));
  plugins_.Remove("DockManager");
  engine_->ProcessHost().Process()->processId = 0;
}

TEST_F(EnginePeripheryTest, EngineWindowReportsTravelAsPostedEventsAndTheUserAgentBaseReachesTheUiThread) {
  NewBrowser();
  GetHwndAckPayload ack;
  // Sent as a number and passed on as text: 0x2a becomes "2a", the form in which the window
  // reports are read.
  ack.hwnd = 0x2a;
  ack.ipc_token = "Tw-Startup-1-general";
  DeliverPayload("GetHwndAck", ack);
  ChromiumInfoPayload info;
  info.user_agent = "Agent/7";
  DeliverPayload("ChromiumInfo", info);
  // The user agent is handed to the UI thread by a task, so it can be asked for only after this.
  tasks_.RunQueued();
  ASSERT_EQ(Count(u"ChromiumProc.WidgetWinFound"), 1u);  // the second report named no window
  EXPECT_TRUE(Last(u"ChromiumProc.WidgetWinFound")->posted);
  EXPECT_EQ(Last(u"ChromiumProc.WidgetWinFound")->Get(u"hwnd"), u"2a");
  EXPECT_EQ(Last(u"ChromiumProc.WidgetWinFound")->Get(u"ipc_token"), u"Tw-Startup-1-general");

  auto ask = [&](const char16_t* engineId) {
    ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
    parameters->SetValue(u"engine-id", engineId);
    ComPtr<YzIStringArray> results;
    // Fired at once and not posted, since the answers are collected in the result array while the
    // listeners run.
    events_.FireEventNow(u"BrowserEngine.GetUserAgentBase", parameters.Get(), results.Put());
    std::vector<std::u16string> texts;
    VisitStringArray(results.Get(), [&](const CStringW& text) { texts.push_back(CStringToStdString(text)); });
    return texts;
  };
  // The text comes from the engine's own report. The host answers for its own engine id and adds
  // nothing for another, so several engines can listen to the same question.
  EXPECT_EQ(ask(u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}"), (std::vector<std::u16string>{u"Agent/7"}));
  EXPECT_TRUE(ask(u"{00000000-0000-0000-0000-000000000000}").empty());
}

TEST_F(EnginePeripheryTest, MainWindowActivationIsMirroredToFrameOnesEngineWindow) {
  ComPtr<FakeTab> tab = TabOnEngineTab(35);
  engine_->Commands().SetActiveTab(static_cast<ChromiumBrowser*>(tab->Browser()));
  engine_->ProcessHost().Process()->processId = GetCurrentProcessId();
  tw::testing::TestWindow host, window;
  events_.Fire(u"ChromiumProc.WidgetWinFound", {{u"hwnd", Hex(window.hwnd())}, {u"ipc_token", Token(1, false)}});
  // Empties the message queue first, because activation messages may be posted. It returns their
  // values in order and forgets them, so each call shows what came since the last.
  auto activations = [&] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    std::vector<WPARAM> values;
    for (const auto& m : window.messages(WM_ACTIVATE)) values.push_back(m.wParam);
    window.ClearMessages();
    return values;
  };
  // Thrown away: these come from making the windows and reporting one of them.
  activations();

  // Not yet in the page host: brought forward and activated whatever the main window said.
  EXPECT_EQ(events_.Fire(u"YzXmlWidgetWindow.Active", {{u"WPARAM", u"0"}}), S_OK);
  // The main window said 0, yet the engine's window gets 1, as it still stands on its own.
  EXPECT_EQ(activations(), (std::vector<WPARAM>{1}));
  // Inside it, a deactivation passes on as it is, and an activation only while the main window
  // is the active one.
  SetWindowLongPtrW(window.hwnd(), GWL_STYLE, GetWindowLongPtrW(window.hwnd(), GWL_STYLE) | WS_CHILD);
  // SetParent does not change the style, so WS_CHILD had to be set before; without it the window
  // would not be a true child of the host.
  SetParent(window.hwnd(), host.hwnd());
  SetActiveWindow(host.hwnd());
  activations();  // the platform's own activation messages
  events_.Fire(u"YzXmlWidgetWindow.Active", {{u"WPARAM", u"0"}});
  events_.Fire(u"YzXmlWidgetWindow.Active", {{u"WPARAM", u"1"}});
  // Two events, one message. The 0 passes, while the 1 is held back because the main window is not
  // the active one here.
  EXPECT_EQ(activations(), (std::vector<WPARAM>{0}));
  engine_->ProcessHost().Process()->processId = 0;
}

// --- page security ---

TEST_F(EnginePeripheryTest, PageSecurityComesFromTheTabsIdElseFromTheDefaults) {
  ComPtr<FakeTab> tab = TabOnEngineTab(41);
  auto* browser = static_cast<ChromiumBrowser*>(tab->Browser());
  // Plug-ins are allowed by default, and the id used first does not allow them. That makes the two
  // sources of settings easy to tell apart.
  properties_.values[u"client.QuickSecurity-Default-PlugIn"] = u"true";
  properties_.values[u"client.QuickSecurity-Default-JavaScript"] = u"TRUE";  // only "true" counts
  // Waits for a total number of settings commands, not for the next one, so the caller has to keep
  // count of those already sent.
  auto lastSettings = [&](std::size_t count) {
    EXPECT_TRUE(peer_.WaitFor("SetSecuritySettings", count));
    return peer_.Last<SecuritySettingsCommand>("SetSecuritySettings");
  };
  // The binding's own commands may still be on their way: one after them on the same channel
  // has come once they all have.
  engine_->Commands().SetActiveTab(browser);
  ASSERT_TRUE(peer_.WaitFor("setActivetab"));
  // The starting count: whatever the binding itself sent. Later waits are reckoned from here.
  std::size_t sent = 0;
  for (const auto& name : peer_.Names()) sent += name == "SetSecuritySettings";

  // 17 = script (0x01) and pictures (0x10) allowed.
  pages_.values[{u"tab-1", u"client.Security"}] = u"17";
  browser->ExecuteCommand(u"UpdateSecurity", nullptr, nullptr);
  SecuritySettingsCommand applied = lastSettings(++sent);
  EXPECT_TRUE(applied.allow_images);
  EXPECT_TRUE(applied.allow_javascript);
  // The default would allow plug-ins, so a tab's own id replaces the defaults altogether and is
  // not mixed with them.
  EXPECT_FALSE(applied.allow_plugins);
  // The id that was applied is kept on the browser, where later steps can see what the engine has
  // been told.
  EXPECT_EQ(browser->GetText(u"__security"), u"17");

  // Without an id the tab keeps its last settings on a reload...
  pages_.values.clear();
  browser->ExecuteCommand(u"Refresh", nullptr, nullptr);
  EXPECT_TRUE(peer_.WaitFor("Reload"));
  EXPECT_EQ(browser->GetText(u"__security"), u"17");
  // Takes away one for each settings command received so far. Zero means that the reload sent no
  // further one; the loop after the check builds the count up again for the next wait.
  for (const auto& name : peer_.Names()) sent -= name == "SetSecuritySettings";
  EXPECT_EQ(sent, 0u);
  for (const auto& name : peer_.Names()) sent += name == "SetSecuritySettings";

  // ...until an explicit update finds none and applies the defaults.
  browser->ExecuteCommand(u"UpdateSecurity", nullptr, nullptr);
  applied = lastSettings(++sent);
  // The remembered id is removed and not emptied, so the tab no longer counts as having settings
  // of its own.
  EXPECT_FALSE(browser->HasText(u"__security"));
  EXPECT_FALSE(applied.allow_images);
  EXPECT_FALSE(applied.allow_javascript);
  EXPECT_TRUE(applied.allow_plugins);
  EXPECT_FALSE(applied.disable_headline_script);
}

TEST_F(EnginePeripheryTest, AnAddressLeavesAfterTheSettingsOfAChangedSecurityIdAndAloneOnceTheyMatch) {
  ComPtr<FakeTab> tab = TabOnEngineTab(43);
  auto* browser = static_cast<ChromiumBrowser*>(tab->Browser());
  engine_->Commands().SetActiveTab(browser);
  ASSERT_TRUE(peer_.WaitFor("setActivetab"));
  // Marks the place in the command list from which this test looks, leaving out what the binding
  // sent.
  const std::size_t before = peer_.Names().size();
  // The wait takes the total of OpenURL commands while the list is cut at a position. Other
  // commands are filtered out, so that just the order of the two kinds is compared.
  auto sentSince = [&](std::size_t from, std::size_t openUrls) {
    EXPECT_TRUE(peer_.WaitFor("OpenURL", openUrls));
    const auto all = peer_.Names();
    std::vector<std::string> names;
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i] == "OpenURL" || all[i] == "SetSecuritySettings") names.push_back(all[i]);
    return names;
  };
  // 16: pictures only.
  pages_.values[{u"tab-1", u"client.Security"}] = u"16";
  engine_->Commands().OpenUrl(browser, u"https://example.com/");
  // The engine must know the restrictions before it starts to load, or the first page could run
  // scripts that its id forbids.
  EXPECT_EQ(sentSince(before, 1), (std::vector<std::string>{"SetSecuritySettings", "OpenURL"}));
  const auto picturesOnly = peer_.Last<SecuritySettingsCommand>("SetSecuritySettings");
  EXPECT_TRUE(picturesOnly.allow_images);
  EXPECT_FALSE(picturesOnly.allow_javascript);
  EXPECT_EQ(browser->GetText(u"__security"), u"16");

  const std::size_t second = peer_.Names().size();
  engine_->Commands().OpenUrl(browser, u"https://example.com/next");
  // The id is unchanged and already applied, so the address goes alone. The settings are not sent
  // again for each navigation.
  EXPECT_EQ(sentSince(second, 2), (std::vector<std::string>{"OpenURL"}));
}

// --- extensions ---

TEST_F(EnginePeripheryTest, ExtensionRequestsCloseTogetherEndInOneAndEachBrowserHasItsOwn) {
  tabs_.active = TabOnEngineTab(51);
  ComPtr<FakeTab> other = TabOnEngineTab(52);
  auto* shown = static_cast<ChromiumBrowser*>(tabs_.active->Browser());
  // Runs what the binding left behind, so that the two tasks counted below are the ones from the
  // requests.
  tasks_.RunQueued();
  // Three requests from one browser end in one task. The other browser's request is queued under a
  // name of its own, so neither pushes out the other; that makes two tasks in all.
  for (int i = 0; i < 3; ++i) shown->PageSettings().RequestExtensionInfoGuarded();
  static_cast<ChromiumBrowser*>(other->Browser())->PageSettings().RequestExtensionInfoGuarded();
  const auto queued = tasks_.QueuedNames();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_NE(queued[0], queued[1]);
  EXPECT_EQ(queued[0].rfind(u"ChromiumBrowser.RequestExtensionInfo.", 0), 0u);
  // Only the shown tab's request goes out.
  tasks_.RunQueued();
  ASSERT_TRUE(peer_.WaitFor("GetExtensions"));
  // A later command used as a marker: once it has arrived, an extra GetExtensions would have
  // arrived before it.
  shown->ExecuteCommand(u"SelectAll", nullptr, nullptr);
  ASSERT_TRUE(peer_.WaitFor("SelectAll"));
  const auto names = peer_.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "GetExtensions"), 1);
  EXPECT_EQ(peer_.Last<TabCommand>("GetExtensions").tab_id, 51u);

  // A browser gone before its task runs leaves the task nothing to do.
  other->SetBrowser(nullptr);
  static_cast<ChromiumBrowser*>(tabs_.active->Browser())->PageSettings().RequestExtensionInfoGuarded();
  // The request is queued and the browser goes before the task runs. The task must find that out
  // for itself and do nothing.
  tabs_.active->SetBrowser(nullptr);
  tasks_.RunQueued();
}

TEST_F(EnginePeripheryTest, TheTabsExtensionListBecomesIconsAndItsUiState) {
  ComPtr<FakeTab> tab = TabOnEngineTab(61);
  auto* browser = static_cast<ChromiumBrowser*>(tab->Browser());
  GetExtensionsAckPayload ack;
  ack.tab_id = 61;
  // Three entries for three paths: one icon of exactly the square's size on a visible entry, a
  // smaller icon on an entry not marked visible, and a visible entry without any icon.
  ack.extensions.resize(3);
  ack.extensions[0].id = "exact";
  ack.extensions[0].icon_width = ack.extensions[0].icon_height = 25;
  ack.extensions[0].icon_pixels.assign(25 * 25 * 4, 0xFF);
  ack.extensions[0].visible = true;
  ack.extensions[0].is_browser_action = true;
  ack.extensions[0].name = u"Exact";
  ack.extensions[0].context_items = {{7, u"Seven"}};
  ack.extensions[1].id = "small";
  ack.extensions[1].icon_width = ack.extensions[1].icon_height = 16;
  ack.extensions[1].icon_pixels.assign(16 * 16 * 4, 0xFF);
  ack.extensions[2].id = "plain";
  ack.extensions[2].visible = true;
  events_.fired.clear();
  DeliverPayload("GetExtensionsAck", ack);

  EXPECT_EQ(Count(u"Browser.ExtensionInfo.Update"), 1u);
  ASSERT_EQ(images_.cached.count(u"chromium://exact"), 1u);
  // An entry without pixels gets no cached picture, not even an empty one.
  EXPECT_EQ(images_.cached.count(u"chromium://plain"), 0u);
  auto exact = Decoded(images_.cached[u"chromium://exact"].first);
  // A 25 x 25 icon fills the square to its corner, so there is no rim.
  EXPECT_EQ(PixelAt(*exact, 0, 0) >> 24, 0xFFu);
  // 16 pixels drawn at (4, 4) with side 17.
  auto small = Decoded(images_.cached[u"chromium://small"].first);
  // A 16-pixel icon is drawn with side 17: (25 - 17) / 2 = 4, so it covers 4 to 20, and 3 and 21
  // are still empty.
  EXPECT_EQ(PixelAt(*small, 3, 3), 0u);
  EXPECT_EQ(PixelAt(*small, 4, 4) >> 24, 0xFFu);
  EXPECT_EQ(PixelAt(*small, 20, 20) >> 24, 0xFFu);
  EXPECT_EQ(PixelAt(*small, 21, 21), 0u);

  UnknownPtr state;
  ASSERT_EQ(browser->GetProperty(u"__ui-state", state.Put()), S_OK);
  std::vector<std::map<std::u16string, std::u16string>> entries;
  // The state is an array of dictionaries. It is copied into plain maps so that the entries can be
  // compared by key.
  VisitArray(state.As<YzIArray>().Get(), [&](IUnknown* entry) {
    std::map<std::u16string, std::u16string> texts;
    ForEachStringDictionaryEntry(UnknownPtr(entry).As<YzIStringDictionary>().Get(),
                                 [&](const CStringW& key, const CStringW& value) {
                                   texts[CStringToStdString(key)] = CStringToStdString(value);
                                 });
    entries.push_back(texts);
  });
  // Two of the three: the entry not marked visible is left out, although its icon was cached.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0][u"id"], u"exact");
  EXPECT_EQ(entries[0][u"type"], u"browser-action");
  // The context menu travels as text, with the item's number as the key and its title as the
  // value.
  EXPECT_NE(entries[0][u"context"].find(u"\"7\": \"Seven\""), std::u16string::npos);
  EXPECT_EQ(entries[1][u"type"], u"page-action");
}

// --- commands that need values, and the core's own pages ---

// The global storage as the core keeps it: one dictionary for the whole process.
class StorageService final : public tw::UncountedComObject<YzIGlobalStorageService, core_library::testing::FakeServicePart> {
 public:
  // A raw pointer is handed out, so a reference is added for the caller to release.
  STDMETHODIMP GetStorage(YzIDictionary** storage) override {
    *storage = table.Get();
    table->AddRef();
    return S_OK;
  }
  ComPtr<YzIDictionary> table{YziDictionary::Create()};
};

TEST_F(EnginePeripheryTest, TheEndOfADownloadPutsItsFileInGlobalStorageAndFiresItsEventOnce) {
  // Outlives the core's entry whatever the test's end: the core lets its services go last.
  static StorageService storage;
  // The storage object is static and would keep its entries if the test ran twice in one process,
  // so it starts with a new table.
  storage.table = YziDictionary::Create();
  core_.Add("GlobalStorageService", static_cast<YzIGlobalStorageService*>(&storage));
  ComPtr<FakeTab> tab = TabOnEngineTab(72);
  auto* browser = static_cast<ChromiumBrowser*>(tab->Browser());
  // With "max-size" at 1 KB the first file, ten bytes long, is under the limit, and the second
  // with 2048 bytes is over it.
  const std::string small = folder_.path() + "/small.bin", large = folder_.path() + "/large.bin";
  std::ofstream(small) << "attachment";
  std::ofstream(large) << std::string(2048, 'x');
  // One full round: the command tells the host what is wanted, then the engine reports the end,
  // twice. The id ties the two together, and each id has its own place in the storage.
  auto download = [&](const char16_t* id, const std::string& path, const char16_t* result = u"complete") {
    ComPtr<YzIDictionary> values = MakeOptions({{u"id", TextValue(id)}, {u"uri", TextValue(u"http://127.0.0.1/a.bin")},
                                                {u"path", TextValue(tw::Utf8ToUtf16(folder_.path()))},
                                                {u"max-size", TextValue(u"1")},  // KB
                                                {u"global-storage-id", TextValue(std::u16string(u"store-") + id)},
                                                {u"event-id", TextValue(u"VaultLink.WebkitDownload")}});
    IUnknown* valueObject = values.Get();
    EXPECT_EQ(browser->ExecuteCommand(u"Download", nullptr, &valueObject), S_OK);
    DownloadFinishedPayload finished;
    finished.tab_id = 72;
    finished.download_id = tw::Utf16ToUtf8(id);
    finished.result = result;
    finished.name = u"a.bin";
    finished.uri = u"http://127.0.0.1/a.bin";
    finished.path = tw::Utf8ToUtf16(path);
    DeliverPayload("DownloadFinished", finished);
    DeliverPayload("DownloadFinished", finished);  // a second report of the same id is no news
  };
  download(u"d-small", small);
  download(u"d-large", large);
  // The engine itself gave up on these two, so there is no file and the path is empty. The call
  // after them claims a complete file that does not exist.
  download(u"d-refused", "", u"too-large");
  download(u"d-broken", "", u"interrupted");
  download(u"d-gone", folder_.path() + "/never-written.bin");
  // No command ever asked for this id, so its end must fire nothing.
  DownloadFinishedPayload stray;
  stray.download_id = "never-asked";
  DeliverPayload("DownloadFinished", stray);
  // Runs queued tasks and window messages until all five ends have been announced.
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    tasks_.RunQueued();
    return events_.Named(u"VaultLink.WebkitDownload").size() >= 5;
  }));
  // One more pass, so that a doubled announcement would show up in the count.
  tasks_.RunQueued();
  const auto fired = events_.Named(u"VaultLink.WebkitDownload");
  // Eleven reports were delivered: five ids twice and the stray one. Each id asked for gives one
  // event.
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_EQ(fired[0].Get(u"id"), u"d-small");
  // A kept file is no failure: the listener reads any word as one.
  EXPECT_EQ(fired[0].Get(u"result"), u"");
  EXPECT_EQ(fired[0].Get(u"name"), u"a.bin");
  EXPECT_EQ(fired[0].Get(u"path"), tw::Utf8ToUtf16(small));
  UnknownPtr stored;
  // Found under the name the command gave, as a memory object holding the file's bytes.
  ASSERT_EQ(storage.table->GetValue(u"store-d-small", stored.Put()), S_OK);
  ComPtr<YzIMemory> memory = stored.As<YzIMemory>();
  ASSERT_TRUE(memory);
  ULONG size = 0;
  LPVOID data = nullptr;
  memory->GetSize(&size);
  memory->GetData(&data);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "attachment");
  // Over "max-size" the file is not taken, and the plug-in still hears of the end.
  UnknownPtr none;
  storage.table->GetValue(u"store-d-large", none.Put());
  EXPECT_FALSE(none);
  EXPECT_EQ(fired[1].Get(u"id"), u"d-large");
  // The host's own refusal uses the same word as the engine's. The engine writes "too-large",
  // which is turned into "too_large" for the listener.
  EXPECT_EQ(fired[1].Get(u"result"), u"too_large");
  // The engine's own ends, and a kept file that is not there, in the listener's words.
  EXPECT_EQ(fired[2].Get(u"result"), u"too_large");
  EXPECT_EQ(fired[3].Get(u"result"), u"interrupted");
  EXPECT_EQ(fired[4].Get(u"result"), u"interrupted");
}

TEST_F(EnginePeripheryTest, DownloadExtensionActionAndThumbnailCommandsReadTheirValues) {
  ComPtr<FakeTab> tab = TabOnEngineTab(71);
  auto* browser = static_cast<ChromiumBrowser*>(tab->Browser());
  ComPtr<YzIDictionary> values = MakeOptions({{u"id", TextValue(u"d1")},
                                              {u"uri", TextValue(u"http://127.0.0.1/f.zip")},
                                              {u"path", TextValue(u"/tmp/f.zip")},
                                              {u"max-size", TextValue(u"4096")},
                                              {u"dialog", ComPtr<IUnknown>(static_cast<YzIVariant*>(
                                                              YziVariant::Create(YziVariant::Value(true)).Get()))}});
  // The dictionary goes in through an in-and-out parameter, which needs an address of its own; the
  // snapshot commands below return their result in the same dictionary.
  IUnknown* valueObject = values.Get();
  EXPECT_EQ(browser->ExecuteCommand(u"Download", nullptr, &valueObject), S_OK);
  ASSERT_TRUE(peer_.WaitFor("DownloadFromUri"));
  const auto download = peer_.Last<DownloadCommand>("DownloadFromUri");
  EXPECT_EQ(download.download_id, "d1");
  EXPECT_EQ(download.uri, "http://127.0.0.1/f.zip");
  // Given as text and sent as a number.
  EXPECT_EQ(download.max_size, 4096);
  EXPECT_TRUE(download.dialog);

  EXPECT_EQ(browser->ExecuteCommand(u"ExecuteExtensionAction", nullptr, nullptr), S_OK);
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"extension-id", u"ext");
  parameters->SetValue(u"from-action", u"true");
  browser->ExecuteCommand(u"ExecuteExtensionAction", parameters.Get(), nullptr);
  ASSERT_TRUE(peer_.WaitFor("ExecuteExtensionAction"));
  const auto action = peer_.Last<ExtensionActionCommand>("ExecuteExtensionAction");
  EXPECT_EQ(action.extension_id, "ext");
  // "from-action" makes this the extension's own action and not an entry of its context menu.
  EXPECT_EQ(action.action, "DoAction");
  EXPECT_EQ(action.command_id, 1);

  // Gives the browser an 8 x 6 thumbnail with rows of 8 x 4 = 32 bytes and no source pixels. The
  // picture's contents do not matter here, just the kind of object that comes back.
  browser->Images().OnThumbnailCreated(8, 6, 32, nullptr);
  ComPtr<YzIDictionary> asked = MakeOptions({{u"width", TextValue(u"8")}, {u"height", TextValue(u"6")}});
  IUnknown* askedObject = asked.Get();
  EXPECT_EQ(browser->ExecuteCommand(u"Snapshot", nullptr, &askedObject), S_OK);
  UnknownPtr result;
  ASSERT_EQ(asked->GetValue(u"result", result.Put()), S_OK);
  // Without "raw" the result is an encoded picture in memory; with it, a handle. The same
  // dictionary is used again, so each command replaces the earlier result.
  EXPECT_TRUE(result.As<YzIMemory>());
  asked->SetValue(u"raw", ComPtr<IUnknown>(static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(true)).Get())).Get());
  browser->ExecuteCommand(u"snapshot", nullptr, &askedObject);
  ASSERT_EQ(asked->GetValue(u"result", result.Put()), S_OK);
  EXPECT_TRUE(result.As<YzIHandle>());
  // Flags sent as texts, as the tab strip sends them, count as well.
  asked->SetValue(u"raw", TextValue(u"false").Get());
  browser->ExecuteCommand(u"snapshot", nullptr, &askedObject);
  ASSERT_EQ(asked->GetValue(u"result", result.Put()), S_OK);
  // The text "false" must read as no. Taking any text for yes would give a handle here.
  EXPECT_TRUE(result.As<YzIMemory>());
  asked->SetValue(u"raw", TextValue(u"true").Get());
  browser->ExecuteCommand(u"snapshot", nullptr, &askedObject);
  ASSERT_EQ(asked->GetValue(u"result", result.Put()), S_OK);
  EXPECT_TRUE(result.As<YzIHandle>());
}

TEST_F(EnginePeripheryTest, TheSiteUpdatesPageIsKnownByItsFileAddress) {
  // A space and a backslash in the path, so that matching the address takes both decoding and a
  // common separator.
  directories_.paths[u"file.siteupdats.html"] = u"/opt/Tw Data/site\\updates.html";
  const struct {
    const char16_t* address;
    bool matches;
  } cases[] = {{u"file:///opt/Tw%20Data/site/updates.html", true},
               {u"FILE:///OPT/tw%20data/SITE/updates.html", true},
               {u"/opt/Tw Data/site\\updates.html", true},           // the address a tab opened on it keeps
               {u"file:////opt/Tw%20Data/site/updates.html", true},  // as sessions of old may hold it
               {u"file:///opt/Tw Data/site/updates.html", false},
               {u"file:///opt/Tw%20Data/site/updates.htm", false},
               {u"file://", false}};
  for (const auto& row : cases) EXPECT_EQ(IsSiteUpdatesPageUrl(row.address), row.matches) << tw::Utf16ToUtf8(row.address);
  // The neighbouring check for another page of the core must not take this address for its own.
  EXPECT_FALSE(IsCabinetPageUrl(u"file:///opt/Tw%20Data/site/updates.html"));
}

// --- favicons ---

// Records what the engine host asks of the favicon store; knows the icons given to it.
class FakeFavicons final : public tw::UncountedComObject<core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP CreateLink(LPCWSTR page, LPCWSTR favicon) override {
    // Page and icon are joined by a space, so that a whole link can be compared as one text.
    links.push_back(std::u16string(page) + u" " + favicon);
    return S_OK;
  }
  STDMETHODIMP GetLink(LPCWSTR page, YzIString** favicon) override {
    auto it = known.find(page);
    // An unknown page is a failure and not an empty text, which is how the host learns that there
    // is no icon to show.
    if (it == known.end()) return E_FAIL;
    *favicon = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP RequestFavicon(LPCWSTR page) override {
    requested.push_back(page);
    return S_OK;
  }
  std::vector<std::u16string> links, requested;
  std::map<std::u16string, std::u16string> known;
};

TEST(FaviconAddressTest, ReferencesResolveAgainstThePageWithoutItsQuery) {
  // The query must not count as part of the path: "icon.png" is looked for beside y.html in /x/.
  const std::u16string page = u"http://pages.test:8080/x/y.html?q=1";
  // A null reference asks for the site's default icon. Port 8080 is kept, while 443 is dropped
  // because it is the default for https. A page that is no address gives an empty result, even for
  // a reference that names its own host.
  const struct {
    const char16_t* page;
    const char16_t* reference;
    const char16_t* icon;
  } cases[] = {{page.c_str(), u"icon.png", u"http://pages.test:8080/x/icon.png"},
               {page.c_str(), u"./icon.png", u"http://pages.test:8080/x/icon.png"},
               {page.c_str(), u"../icon.png", u"http://pages.test:8080/icon.png"},
               {page.c_str(), u"/i.png", u"http://pages.test:8080/i.png"},
               {page.c_str(), u"//other.test/i.png", u"http://other.test/i.png"},
               {page.c_str(), u"https://cdn.test/i.ico", u"https://cdn.test/i.ico"},
               {page.c_str(), nullptr, u"http://pages.test:8080/favicon.ico"},
               {u"https://pages.test:443/a", nullptr, u"https://pages.test/favicon.ico"},
               {u"no address", u"icon.png", u""},
               {u"no address", u"//other.test/i.png", u""}};
  for (const auto& row : cases) {
    EXPECT_EQ(chromium_browser::ResolveFaviconUrl(row.page, row.reference), row.icon)
        << tw::Utf16ToUtf8(row.reference ? row.reference : u"(none)");
  }
  // A reference with just a fragment replaces the old fragment and keeps the file. With an empty
  // base there is nothing to resolve against, so the result is empty.
  EXPECT_EQ(chromium_browser::CombineUrlPath(u"/a/b.html#old", u"#new", u'/'), u"/a/b.html#new");
  EXPECT_EQ(chromium_browser::CombineUrlPath(u"", u"../x", u'/'), u"");
}

TEST_F(EnginePeripheryTest, FaviconReportsLinkTheResolvedIconAndDataIconsUseTheSitesOwn) {
  FakeFavicons favicons;
  plugins_.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(&favicons));
  ComPtr<FakeTab> tab = TabOnEngineTab(61);
  ChromiumBrowser* browser = tab->Browser();
  const std::u16string page = u"http://pages.test:8080/dir/page.html?q";
  // Held by the browser, and the reports below carry only the icon's reference, so this is what
  // they are resolved against.
  browser->SetText(u"uri", page);

  FaviconChangedPayload changed;
  changed.tab_id = 61;
  changed.favicon_uri = u"icon.png";
  DeliverPayload("FaviconChanged", changed);
  // The tab gets the full address: the query is dropped and "icon.png" is placed in /dir/.
  EXPECT_EQ(tab->Text(u"favicon-uri"), u"http://pages.test:8080/dir/icon.png");

  // A data icon in any case is never fetched: the site's icon without port and path stands in.
  changed.favicon_uri = u"DATA:image/png;base64,AA";
  DeliverPayload("FaviconChanged", changed);
  EXPECT_EQ(tab->Text(u"favicon-uri"), u"http://pages.test/favicon.ico");
  // The link is kept under the whole page address with its query, although the query played no
  // part in finding the icon.
  EXPECT_EQ(favicons.links, (std::vector<std::u16string>{page + u" http://pages.test:8080/dir/icon.png",
                                                         page + u" http://pages.test/favicon.ico"}));
  // The store is asked to fetch by page address, once for each report.
  EXPECT_EQ(favicons.requested, (std::vector<std::u16string>{page, page}));

  // A page without an address links nothing.
  browser->SetText(u"uri", u"");
  DeliverPayload("FaviconChanged", changed);
  // Still the two links from before, as there is no page to file this one under.
  EXPECT_EQ(favicons.links.size(), 2u);

  // A new address shows the icon the store knows for it, and none for a page it does not know.
  favicons.known[u"http://known.test/"] = u"http://known.test/k.ico";
  browser->OnUriChanged(u"http://known.test/");
  EXPECT_EQ(tab->Text(u"favicon-uri"), u"http://known.test/k.ico");
  browser->OnUriChanged(u"http://unknown.test/");
  // The icon of the page before must not stay on the tab when the new page has none on record.
  EXPECT_EQ(tab->Text(u"favicon-uri"), u"");
  // The store is a local object, so it leaves the registry before it goes.
  plugins_.Remove("FaviconManagerV3");
}

}  // namespace
}  // namespace engine_testing
