// The engine object over real channels, with the engine's end of each in the test process:
// new tabs, the pending list, held messages, replies and the shut-down.
#include <gtest/gtest.h>

#include <optional>

#include "EngineTestSupport.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "engine_protocol/EngineCommands.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

// The reply is `expected` and then only the zero bytes that fill its section.
bool IsReply(const std::optional<std::string>& reply, const std::string& expected) {
  // The length is checked first, so a reply cut short never passes as a match.
  if (!reply || reply->size() < expected.size() || reply->compare(0, expected.size(), expected) != 0) return false;
  // The padding cannot be told from the reply's own zero bytes, so "\xC3" followed by zeros passes
  // and "\xC3\x01" does not.
  return reply->find_first_not_of('\0', expected.size()) == std::string::npos;
}

// Keeps the general channel of frame 1 connected for each test, with peer_ recording what the
// engine object sends and DeliverPayload playing the messages that come back.
class EngineLinkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeEngine();
    ASSERT_TRUE(peer_.Connect(Token(1, false)));
  }
  // A new browser bound to the engine tab `tabId`.
  ComPtr<ChromiumBrowser> BoundBrowser(uint32_t tabId) {
    ComPtr<ChromiumBrowser> browser = NewBrowser();
    EXPECT_TRUE(peer_.WaitFor("NewTab", NewTabCount() + 0));
    NewTabAckPayload ack;
    ack.tab_id = tabId;
    // The key sent out in "NewTab" comes back as the request id; it is the only link between the
    // new engine tab and its browser.
    ack.request_id = browser->Key();
    DeliverPayload("NewTabAck", ack);
    return browser;
  }
  std::size_t NewTabCount() {
    std::size_t count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& name : peer_.Names()) count += name == "NewTab";
    return count;
  }
};

TEST_F(EngineLinkTest, NewTabGoesFirstAndOpenUrlWaitsForTheAckAndTheFirstLoad) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  ASSERT_TRUE(peer_.WaitFor("NewTab"));
  const auto newTab = peer_.Last<NewTabCommand>("NewTab");
  EXPECT_EQ(newTab.request_id, browser->Key());
  EXPECT_EQ(newTab.ipc_token, "Tw-Startup-1-general");
  EXPECT_FALSE(newTab.is_private);
  EXPECT_EQ(newTab.owner_window, 0u);

  engine_->Commands().OpenUrl(browser.Get(), u"https://example.com/");
  engine_->Commands().SetZoomFactor(browser.Get(), 110);
  engine_->Commands().SetZoomFactor(browser.Get(), 120);
  // Nothing is merged while the tab is unknown: the address and both zoom factors are all waiting.
  EXPECT_EQ(engine_->Commands().Pending().size(), 3u);

  NewTabAckPayload ack;
  ack.tab_id = 11;
  ack.request_id = browser->Key();
  DeliverPayload("NewTabAck", ack);
  EXPECT_EQ(engine_->Browsers().TabIdOf(browser.Get()), 11u);
  // Only the newest zoom leaves; the address waits for the tab's first page.
  ASSERT_TRUE(peer_.WaitFor("SetZoomFactor"));
  EXPECT_EQ(peer_.Last<TabIntCommand>("SetZoomFactor").value, 120);
  EXPECT_EQ(peer_.Last<TabIntCommand>("SetZoomFactor").tab_id, 11u);
  ASSERT_EQ(engine_->Commands().Pending().size(), 1u);
  EXPECT_EQ(engine_->Commands().Pending().front().name, "OpenURL");

  // The first finished load of tab 11 releases the address that the ack alone did not.
  TabIdPayload loaded;
  loaded.tab_id = 11;
  DeliverPayload("LoadCompletedMainFrame", loaded);
  ASSERT_TRUE(peer_.WaitFor("OpenURL"));
  EXPECT_EQ(peer_.Last<TabTextCommand>("OpenURL").text, "https://example.com/");
  EXPECT_EQ(peer_.Last<TabTextCommand>("OpenURL").tab_id, 11u);
  EXPECT_TRUE(engine_->Commands().Pending().empty());
  const std::vector<std::string> order = peer_.Names();
  // A count of one proves that the older factor, 110, was never sent, not merely overtaken by 120.
  EXPECT_EQ(std::count(order.begin(), order.end(), "SetZoomFactor"), 1);
  EXPECT_EQ(order.front(), "NewTab");
  EXPECT_EQ(order.back(), "OpenURL");
}

// Without desktop composition the engine anchors an extension's popup near the page area's top
// right corner; with no main window that area is all zero.
TEST_F(EngineLinkTest, AnExtensionActionIsAnchoredBesideThePageAreasTopRightWithoutComposition) {
  ComPtr<ChromiumBrowser> browser = BoundBrowser(21);
  engine_->Commands().ExecuteExtensionAction(browser.Get(), "abcdefghijklmnop", "DoAction", 3);
  ASSERT_TRUE(peer_.WaitFor("ExecuteExtensionAction"));
  const auto command = peer_.Last<ExtensionActionCommand>("ExecuteExtensionAction");
  EXPECT_EQ(command.tab_id, 21u);
  EXPECT_EQ(command.action, "DoAction");
  EXPECT_EQ(command.extension_id, "abcdefghijklmnop");
  EXPECT_EQ(command.command_id, 3);
  // With the area all zero, the anchor is the bare offset from its top right corner: 42 to the
  // left and 24 up.
  EXPECT_EQ(command.anchor_x, -42);
  EXPECT_EQ(command.anchor_y, -24);
}

TEST_F(EngineLinkTest, MessagesThatOvertakeTheAckRunRightAfterIt) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  ASSERT_TRUE(peer_.WaitFor("NewTab"));
  browser->OnPageAlreadyLoaded();  // so that the titles are not taken for the blank start page
  TitleChangedPayload title;
  title.tab_id = 21;
  title.title = u"Early";
  // No browser is bound to tab 21 yet, so the router holds the message instead of dropping it, and
  // the title stays empty.
  DeliverPayload("TitleChanged", title);
  EXPECT_EQ(engine_->Router().HeldCount(), 1u);
  EXPECT_EQ(browser->GetText(u"title"), u"");

  NewTabAckPayload ack;
  ack.tab_id = 21;
  ack.request_id = browser->Key();
  // The ack first binds tab 21 and then runs the held message, which is why the title is there as
  // soon as it has been delivered.
  DeliverPayload("NewTabAck", ack);
  EXPECT_EQ(browser->GetText(u"title"), u"Early");
  EXPECT_EQ(engine_->Router().HeldCount(), 0u);
}

TEST_F(EngineLinkTest, AnAckForNoWaitingBrowserClosesTheEngineTab) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  ASSERT_TRUE(peer_.WaitFor("NewTab"));
  // The key is read before the close, because the late ack has to carry the id of the original
  // request.
  const uint32_t key = browser->Key();
  engine_->Commands().CloseTab(browser.Get());  // before the engine answered: the CloseTab waits
  ASSERT_EQ(engine_->Commands().Pending().size(), 1u);
  NewTabAckPayload ack;
  ack.tab_id = 31;
  ack.request_id = key;
  DeliverPayload("NewTabAck", ack);
  // The browser no longer waits for a tab, so the ack's own tab id, 31, is the one closed; without
  // this the engine would keep a tab that nobody owns.
  ASSERT_TRUE(peer_.WaitFor("CloseTab"));
  EXPECT_EQ(peer_.Last<TabCommand>("CloseTab").tab_id, 31u);
  EXPECT_EQ(engine_->Browsers().TabIdOf(browser.Get()), 0u);
}

TEST_F(EngineLinkTest, RepliesAreOneByteAndRefusalsNeverEchoTheRequest) {
  TitleChangedPayload good;
  good.tab_id = 1;
  good.title = u"x";
  EXPECT_TRUE(IsReply(peer_.SendPayload("TitleChanged", good), "\xC3"));
  struct Case {
    const char* name;
    std::string bytes;
    std::string reply;
  };
  const std::string refused = "\xC2";
  // Texts containing a zero byte are built with an explicit length, since a plain literal would
  // end at the first zero. The literal before "DidStopLoading" is split because a hex escape would
  // otherwise swallow the D as another digit. The last three names are requests for data, which
  // are answered with a reply of their own shape instead of the refusal byte.
  const std::vector<Case> cases = {
      {"TitleChanged", std::string(64, '\0'), refused},
      {"TitleChanged", "\x81\x01\x02", refused},
      {"TitleChanged", "\x92\xFF\xA1x", refused},
      {"TitleChanged", "\x92\x01\xDB\xFF\xFF\xFF\xFFxyz", refused},
      {"TabCreated", std::string("\x94\x01\xDD\xFF\xFF\xFF\xFF", 7), refused},
      {"NewTabAck", "\x05", refused},
      {"Notify", std::string("\x91\x91\x92\xAE" "DidStopLoading\xC4\x01\x05", 21), refused},
      {"RequestContextMenuResource", std::string("\x00", 1), "\x95\xA0\xA0\xA0\xA0\xA0"},
      {"RequestWebsiteSettingsPopupPos", "\x80", std::string("\x93\x00\x00\x01", 4)},
      {"NativeOmbrixPrivateAPI", "\x90\x90", std::string("\xA0", 1)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsReply(peer_.Send(c.name, c.bytes), c.reply)) << c.name;
  }
  // Nothing malformed reached the queue; the good title waits for a browser that does not exist.
  tasks_.RunQueued();
  EXPECT_EQ(engine_->Router().HeldCount(), 0u);
}

TEST_F(EngineLinkTest, ARestoredTabSendsItsWholeHistoryInOrder) {
  // The back list starts with the entry nearest the current page, so b0 is the one just before "c"
  // and b2 the oldest.
  ComPtr<YzIDictionary> options = MakeOptions({
      {u"__back-history", HistoryValue({{u"b0", u"B0"}, {u"b1", u"B1"}, {u"b2", u"B2"}})},
      {u"__forward-history", HistoryValue({{u"f0", u"F0"}, {u"f1", u"F1"}})},
      {u"uri", TextValue(u"c")},
      {u"security-id", TextValue(u"17")},
      {u"init-user-agent-id", TextValue(u"phone")},
  });
  FakeUserAgents agents;
  agents.agents[u"phone"] = u"Phone/1 \u00e9";
  plugins_.Add("UserAgentManager", static_cast<YzIUserAgentManager*>(&agents));
  ComPtr<ChromiumBrowser> browser = NewBrowser(options.Get());
  // The manager goes away as soon as the browser is made, so the name "phone" must have been
  // turned into its text by then. It also keeps the registry from pointing at the local object
  // after the test.
  plugins_.Remove("UserAgentManager");
  ASSERT_TRUE(peer_.WaitFor("AddRestoredTab"));
  const auto restore = peer_.Last<RestoredTabCommand>("AddRestoredTab");
  // The engine wants one list from oldest to newest: the back entries reversed, the current page,
  // then the forward entries as they are. The current page has no title of its own and uses its
  // address.
  const std::vector<HistoryEntry> expected = {{"b2", "B2"}, {"b1", "B1"}, {"b0", "B0"}, {"c", "c"}, {"f0", "F0"}, {"f1", "F1"}};
  EXPECT_EQ(restore.history, expected);
  // The current page's index equals the number of back entries, here three.
  EXPECT_EQ(restore.current_index, 3);
  EXPECT_EQ(restore.request_id, browser->Key());
  // 17: script (0x01) and pictures (0x10) allowed.
  EXPECT_TRUE(restore.allow_images);
  EXPECT_TRUE(restore.allow_javascript);
  EXPECT_FALSE(restore.allow_plugins);
  EXPECT_EQ(restore.user_agent, "Phone/1 \u00e9");  // UTF-8, unlike "SetUserAgent"
  EXPECT_EQ(browser->GetText(u"uri"), u"c");
  EXPECT_EQ(browser->Phase(), LoadPhase::kRestored);

  // A new-tab address, in any case, asks for a new tab even with history.
  ComPtr<YzIDictionary> newTab = MakeOptions({{u"__back-history", HistoryValue({{u"b", u"B"}})},
                                              {u"uri", TextValue(u"CHROME://NEWTAB/")}});
  NewBrowser(newTab.Get());
  // The restored tab above sent "AddRestoredTab" only, so the first "NewTab" seen here belongs to
  // this second browser.
  ASSERT_TRUE(peer_.WaitFor("NewTab"));
}

TEST_F(EngineLinkTest, ClosingFinalizesEveryChannelAndFinalizeClosesTheFirst) {
  // The channel has to be open before a peer can connect with its token.
  auto second = engine_->ProcessHost().OpenChannel(2, false);
  EnginePeer secondPeer;
  ASSERT_TRUE(secondPeer.Connect(Token(2, false)));
  NewBrowser();  // starts the engine (no program here: the record stands without a process)
  ASSERT_TRUE(engine_->ProcessHost().Process());
  EXPECT_EQ(events_.Fire(u"Client.Closing", {{u"timing", u"before"}}), S_OK);
  EXPECT_TRUE(peer_.WaitFor("ClientFinalize"));
  EXPECT_TRUE(secondPeer.WaitFor("ClientFinalize"));
  EXPECT_FALSE(engine_->Commands().Enabled());
  // Commands asked for now are dropped.
  ComPtr<ChromiumBrowser> late = NewBrowser();
  // Once closing has begun a command is not even queued; a kept one would wait for a tab that
  // never comes.
  engine_->Commands().SetZoomFactor(late.Get(), 90);
  EXPECT_TRUE(engine_->Commands().Pending().empty());

  EXPECT_EQ(events_.Fire(u"Client.Finalize", {}), S_OK);
  // Closing only announces the end to each peer; the first channel itself is closed by this later
  // event.
  EXPECT_FALSE(engine_->ProcessHost().GetChannel(1, false)->IsConnected());
  secondPeer.Close();
}

TEST_F(EngineLinkTest, ClosingAfterTheClientChangesNothing) {
  NewBrowser();
  // Only the "before" timing shuts the commands off; the same event with "after" leaves them
  // enabled.
  EXPECT_EQ(events_.Fire(u"Client.Closing", {{u"timing", u"after"}}), S_OK);
  EXPECT_TRUE(engine_->Commands().Enabled());
  ComPtr<YzIStringDictionary> none;
  EXPECT_EQ(engine_->OnClientClosing(nullptr), E_INVALIDARG);
}

TEST_F(EngineLinkTest, AMissingEngineProgramIsSilentAndCommandsWait) {
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  ASSERT_TRUE(engine_->ProcessHost().Process());
  // Process id 0 marks a record without a running program; the record itself still counts as a
  // started engine.
  EXPECT_EQ(engine_->ProcessHost().Process()->processId, 0u);
  // The placeholder window is made all the same: shown, empty and far outside every screen.
  const HWND placeholder = engine_->ProcessHost().Process()->placeholderWindow;
  ASSERT_NE(placeholder, nullptr);
  WCHAR className[64] = {};
  GetClassNameW(placeholder, className, 64);
  EXPECT_EQ(std::u16string(className), u"Chrome_WidgetWin_X");
  EXPECT_TRUE(IsWindowVisible(placeholder));
  RECT rect{};
  GetWindowRect(placeholder, &rect);
  EXPECT_EQ(rect.left, -100000);
  EXPECT_EQ(rect.right - rect.left, 0);
  ComPtr<YzIStringDictionary> arguments = YziStringDictionary::Create();
  arguments->SetValue(u"event", u"IsAliveEngine");
  // S_FALSE says that the question was understood and the engine is not running. The lower-case
  // name below is not recognized at all, so event names are compared exactly.
  EXPECT_EQ(engine_->Run(arguments.Get(), nullptr), S_FALSE);
  arguments->SetValue(u"event", u"isaliveengine");
  EXPECT_EQ(engine_->Run(arguments.Get(), nullptr), E_NOTIMPL);
  // With no tab bound and no engine to answer, the command stays in the pending list and causes no
  // error.
  engine_->Commands().Find(browser.Get(), u"word", true);
  EXPECT_TRUE(engine_->Commands().HasPending(browser.Get()));
  // A window of any process but the launched one is never taken as an engine window.
  tw::testing::TestWindow window;
  // The window belongs to the test process, while the record names no process, so the token alone
  // is not enough.
  EXPECT_FALSE(engine_->ProcessHost().AcceptEngineWindow(Token(1, false), window.hwnd()));
}

TEST_F(EngineLinkTest, OpeningAFrameTwiceGivesTheSameChannel) {
  auto first = engine_->ProcessHost().OpenChannel(3, true);
  auto again = engine_->ProcessHost().OpenChannel(3, true);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(engine_->ProcessHost().GetTokenOfChannel(first), u"Tw-Startup-3-private");
  // Tokens are matched without regard to case, and an unknown one falls back to the general
  // channel of frame 1 instead of giving null.
  EXPECT_EQ(engine_->ProcessHost().GetChannelOfToken(u"tw-startup-3-PRIVATE").get(), first.get());
  EXPECT_EQ(engine_->ProcessHost().GetChannelOfToken(u"unknown").get(), engine_->ProcessHost().GetChannel(1, false).get());
}

TEST_F(EngineLinkTest, DownloadingIsAskedOfTheEngine) {
  ComPtr<YzIVariant> value;
  ASSERT_EQ(engine_->GetValue(u"downloading", value.Put()), S_OK);
  bool downloading = false;
  value->GetBool(&downloading, false);
  EXPECT_TRUE(downloading);
  // The value's name is compared exactly, so a capital letter makes it an invalid argument.
  EXPECT_EQ(engine_->GetValue(u"Downloading", value.Put()), E_INVALIDARG);
}

TEST_F(EngineLinkTest, TheEngineInterfaceRefusesMissingArgumentsAndItsReservedOperation) {
  // Goes from one of the engine's interfaces to another by query, the way outside code reaches it.
  ComPtr<YzIBrowserEngine> asEngine = UnknownPtr(static_cast<YzIPlugin*>(engine_.Get())).As<YzIBrowserEngine>();
  ASSERT_TRUE(asEngine);
  ComPtr<YzIBrowser> browser;
  EXPECT_EQ(asEngine->CreateBrowser(nullptr, nullptr, browser.Put()), E_INVALIDARG);
  EXPECT_EQ(asEngine->CreateBrowser(u"http://", nullptr, nullptr), E_POINTER);
  UnknownPtr output;
  // Even complete arguments are refused, so the result does not depend on what is passed in.
  EXPECT_EQ(asEngine->ReservedOperation(asEngine.Get(), output.Put()), E_INVALIDARG);
  EXPECT_EQ(asEngine->ReservedOperation(nullptr, nullptr), E_INVALIDARG);
  // Neither refusal started the engine.
  EXPECT_EQ(engine_->ProcessHost().Process(), nullptr);
}

TEST_F(EngineLinkTest, AFrameTwoTabGetsTheParkingWindowAsOwner) {
  // The frame number is passed as an integer value, unlike the text options used for restored
  // tabs.
  ComPtr<YzIVariant> two = YziVariant::Create(YziVariant::Value(INT(2)));
  ComPtr<YzIDictionary> options = MakeOptions({{u"frame-no", ComPtr<IUnknown>(two.Get())}});
  ComPtr<ChromiumBrowser> browser = NewBrowser(options.Get());
  ASSERT_TRUE(peer_.WaitFor("NewTab"));
  const auto command = peer_.Last<NewTabCommand>("NewTab");
  // The command arrives at peer_, which is connected to frame 1; the token inside it tells the
  // engine to use frame 2.
  EXPECT_EQ(command.ipc_token, "Tw-Startup-2-general");
  // A tab of frame 1 is sent with owner 0 in this fixture, whereas a tab of frame 2 needs a real
  // window.
  EXPECT_NE(command.owner_window, 0u);
  EXPECT_EQ(engine_->ProcessHost().GetIpcTokenOf(browser.Get()), u"Tw-Startup-2-general");
}

TEST_F(EngineLinkTest, AHostWindowHeldBeyondTheEngineNoLongerReachesIt) {
  { ComPtr<ChromiumBrowser> browser = NewBrowser(); }
  // This reference keeps the host window alive after the engine has let go of it.
  ComPtr<YzWindow> host(engine_->ProcessHost().HostWindow());
  ASSERT_TRUE(host && host->Window());
  engine_.Reset();
  // Runs the tasks still queued, so that any reference to the engine held by one of them is gone
  // before the message is sent.
  tasks_.RunQueued();
  // SendMessageW returns only after the window procedure has run. The test has no expectation
  // here: it passes if handling the size change does not touch the destroyed engine.
  SendMessageW(host->Window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
}

// Where a child stands in its parent's client area, and its size.
RECT PlaceInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // GetWindowRect gives screen coordinates; passing the rectangle as two points converts both
  // corners to the parent's client area in one call.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST(EngineWindowFit, TheFrameGoesOutsideAndTheInsetsStayFree) {
  // A popup without a border has a client area of its full size, so the expected edges can use 400
  // and 300 directly.
  tw::testing::TestWindow parent({.style = WS_POPUP | WS_VISIBLE, .width = 400, .height = 300});
  tw::testing::TestWindow engineWindow({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = parent.hwnd()});
  BOOL composition = FALSE;
  const bool composed = SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition;
  // The frame is 5 pixels scaled by the ratio of the two DPI values and rounded: equal values give
  // 5, while 120 against 96 gives 6. With composition there is no frame to hide.
  const int m = composed ? 0 : MulDiv(5, GetScreenDpi(), GetRawScreenDpi());
  // With composition the right edge stops 2 pixels short of the area; without it, it goes out by
  // the frame like the other sides.
  const int extraRight = composed ? -2 : m;
  struct Case {
    std::optional<RECT> area;
    int insetX, insetY;
    RECT expected;  // left, top, right, bottom in the parent's client area
  };
  const RECT area{0, 0, 200, 100};
  // No area means the parent's whole client area. With m = 5 the first case gives -5, -5, 405, 305
  // and the second -3, -2, 203, 102: the frame pushes each edge out and the insets pull it back
  // in. With composition the second case gives 2, 3, 196, 97.
  for (const Case& c : {Case{std::nullopt, 0, 0, {-m, -m, 400 + extraRight, 300 + m}},
                        Case{area, 2, 3, {-m + 2, -m + 3, 200 + extraRight - 2, 100 + m - 3}}}) {
    FitWindowToParentRect(engineWindow.hwnd(), c.area ? &*c.area : nullptr, c.insetX, c.insetY);
    const RECT placed = PlaceInParent(engineWindow.hwnd());
    EXPECT_EQ(placed.left, c.expected.left);
    EXPECT_EQ(placed.top, c.expected.top);
    EXPECT_EQ(placed.right, c.expected.right);
    EXPECT_EQ(placed.bottom, c.expected.bottom);
  }
  // Already of its size: moved back into place, never sized again.
  SetWindowPos(engineWindow.hwnd(), nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Clears what the earlier fitting caused, so that the count below covers only the next call.
  engineWindow.ClearMessages();
  FitWindowToParentRect(engineWindow.hwnd(), &area, 2, 3);
  // A window that already has the right size must get no WM_SIZE, which would make it lay itself
  // out again for nothing.
  EXPECT_EQ(engineWindow.Count(WM_SIZE), 0u);
  EXPECT_EQ(PlaceInParent(engineWindow.hwnd()).left, -m + 2);
}

}  // namespace
}  // namespace engine_testing
