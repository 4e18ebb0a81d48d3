// The account plug-in's windows driven through their controls and pointer input, headless: the
// balloon's modes, button states, clicks, error pages and fade; the share dialog's limit,
// counter and plus button; the memo's count; the account dialog's confirm button; the region
// form's corners; and the order in which service icons are looked for.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "VaultLinkServiceStandIn.h"
#include "account/OmbrixPassImageRes.h"
#include "account/OmbrixPassPlugin.h"
#include "forms/AccountDialogs.h"
#include "forms/BalloonForm.h"
#include "forms/MemoDialogs.h"
#include "forms/PartialTransRgnForm.h"
#include "forms/ShareDialogForm.h"
#include "forms/TransparentCheckBox.h"
#include "framework/ControlToolTip.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedVisualStyle.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// Each test builds a window with null or locally made collaborators, drives it by direct calls or
// by window messages, and reads the outcome from its accessors, its callbacks or its pixels. A
// platform root of its own is set up first in each test, before any window exists. This fixture
// holds one balloon for the tests of its modes, clicks, errors and fading: a test shows it in a
// mode, clicks at the middle of a button and looks at the names the callbacks put in fired. Time
// passes for it only through Elapse, since its timers run on the virtual clock.
struct SharingBalloonTest : ::testing::Test {
  // The balloon takes the icons, the language and the images in its constructor. Members are
  // initialised in the order of their declaration, so these three must stay declared before it.
  SharingBalloonTest()
      : images(nullptr), lang(TVaultExtLangFactory::GetLang(1041, nullptr)), balloon(nullptr, icons, lang, images) {
    balloon.OnShare = [this] { fired.push_back("share"); };
    balloon.OnReadLater = [this] { fired.push_back("later"); };
    balloon.OnSave = [this] { fired.push_back("save"); };
    // The answer is read from canSkip when the balloon asks, so a test can change it after
    // construction.
    balloon.OnCheckCanSkip = [this](TVaultLinkDetailedServiceType) { return canSkip; };
  }
  // Shows the same balloon again without closing it first, so a test that calls this repeatedly
  // also checks that nothing of the former mode stays behind.
  void Show(TBriskBallonFormMode mode, bool statusRead = true, TMobileNotificationStatus phone = mnsEnabled) {
    TBalloonShowArgs args;
    args.Mode = mode;
    args.ClientBox = RECT{0, 0, 1024, 768};
    args.ArrowPoint = POINT{500, 40};
    args.PassGetStatusSuccess = statusRead;
    args.MobileStatus = phone;
    // The balloon gets the address of the fixture's list, not a copy. A test fills errors before
    // the call and afterwards sees there what the panel's OK button took out.
    args.ErrorDataList = &errors;
    // Only the three notice modes hide by themselves; with the action buttons the balloon stays
    // until something closes it.
    args.AutoHide = mode == bfmSuccessNotification || mode == bfmErrorNotification || mode == bfmServicePagePopup;
    if (mode == bfmErrorNotification) args.NotificationErrorInfo = Error(u"could not send");
    if (mode == bfmServicePagePopup) args.ServicePagePopupService = u"x";
    balloon.ShowForm(args);
  }
  // The rectangle is asked for at each call, so the point belongs to the layout of the latest
  // showing. Take it after Show, not before.
  POINT Middle(TBalloonFormButtons button) {
    const RECT r = balloon.ButtonRect(button);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static IVaultLinkErrorInfo Error(const char16_t* message) {
    auto error = std::make_shared<TVaultLinkErrorInfo>();
    error->ErrorMsg = message;
    error->ErrorType = vleOtherError;
    error->DetailedServiceType = sdstPageShare;
    return error;
  }

  // One step of the balloon's timers on the virtual clock: their thread has parked, the clock
  // moves, and what they posted is handled.
  void Elapse(DWORD millis) {
    // Without the first wait the clock could move before the timer thread has begun its sleep, and
    // the step would be lost to it. The second wait lets the thread finish its work and sleep
    // again, so that its messages are in the queue before they are pumped. A failed assertion here
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(millis);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    tw::testing::PumpMessages();
  }

  // The root and the clock come first so that they are in place when the balloon is built and are
  // destroyed after it.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images;
  TVaultExtLangEx* lang;
  std::vector<IVaultLinkErrorInfo> errors;
  TBalloonForm balloon;
  std::vector<std::string> fired;
  bool canSkip = false;
};

TEST_F(SharingBalloonTest, EachModeShowsItsButtonsInTheirStates) {
  struct Row {
    const char* what;
    TBriskBallonFormMode mode;
    bool statusRead;
    TMobileNotificationStatus phone;
    TBalloonButtonState setting, share, phoneState;
  };
  // The causes act separately. An unread status disables sharing and saving but leaves the
  // settings and phone buttons usable, even with a phone that is not registered; an unavailable
  // phone disables the phone button alone. The settings button is hidden before logon but only
  // disabled when the feature is off.
  const Row rows[] = {
      {"not logged on", bfmPassNotLogon, true, mnsEnabled, bbsHidden, bbsDisabled, bbsDisabled},
      {"the feature off", bfmPassWebServiceDisabled, true, mnsEnabled, bbsDisabled, bbsDisabled, bbsDisabled},
      {"logged on", bfmShare, true, mnsEnabled, bbsNormal, bbsNormal, bbsNormal},
      {"the status not read", bfmShare, false, mnsDeviceNotRegtistered, bbsNormal, bbsDisabled, bbsNormal},
      {"no phone", bfmShare, true, mnsUnAvailable, bbsNormal, bbsNormal, bbsDisabled},
      {"a notice", bfmSuccessNotification, true, mnsEnabled, bbsHidden, bbsHidden, bbsHidden},
      {"an error notice", bfmErrorNotification, true, mnsEnabled, bbsHidden, bbsHidden, bbsHidden},
      {"a service's page", bfmServicePagePopup, true, mnsEnabled, bbsHidden, bbsHidden, bbsHidden},
  };
  for (const Row& row : rows) {
    Show(row.mode, row.statusRead, row.phone);
    EXPECT_EQ(balloon.ButtonState(bfbSetting), row.setting) << row.what;
    EXPECT_EQ(balloon.ButtonState(bfbShare), row.share) << row.what;
    EXPECT_EQ(balloon.ButtonState(bfbSendToMobile), row.phoneState) << row.what;
    // Save has no column of its own because it is expected to follow the share button in each row.
    EXPECT_EQ(balloon.ButtonState(bfbSave), row.share) << row.what;
  }
  Show(bfmPassNotLogon);
  EXPECT_NE(balloon.LinkRect(blLogin).right, 0) << "the login link";
  // A disabled button cannot be clicked.
  Show(bfmShare, false);
  // Press and release both fall on the button, so only its disabled state can keep the callback
  // from running.
  balloon.MouseDown(Middle(bfbShare), false);
  balloon.MouseUp(Middle(bfbShare), false);
  EXPECT_TRUE(fired.empty());
}

TEST_F(SharingBalloonTest, AClickActsOnlyWhereItStartedAndARightOrLongClickAsksForTheDialog) {
  Show(bfmShare);
  balloon.MouseDown(Middle(bfbShare), false);
  // The broken click must also leave no pressed button behind, since the next click follows
  // without a new showing.
  balloon.MouseUp(Middle(bfbSave), false);
  EXPECT_TRUE(fired.empty()) << "pressed on one button, released on another";
  EXPECT_TRUE(balloon.Visible());

  canSkip = true;
  // The second argument tells a right click from a left one, and press and release have to agree
  // on it.
  balloon.MouseDown(Middle(bfbReadLater), true);
  balloon.MouseUp(Middle(bfbReadLater), true);
  EXPECT_EQ(fired, std::vector<std::string>{"later"});
  EXPECT_FALSE(balloon.Visible()) << "the button closes the balloon";
  // The flag is read after the balloon has closed, so closing must not reset it. The short left
  // click further down shows that it does not carry over to a later click.
  EXPECT_TRUE(balloon.IsDontSkipAction()) << "a right click";

  Show(bfmShare);
  balloon.MouseDown(Middle(bfbSave), false);
  balloon.MouseUp(Middle(bfbSave), false);
  EXPECT_FALSE(balloon.IsDontSkipAction()) << "a short left click";

  // Held for the long-click time, the click completes without the release.
  Show(bfmShare);
  // The two earlier clicks left their names in the list, which would hide whether this one fires.
  fired.clear();
  balloon.MouseDown(Middle(bfbSave), false);
  // The two steps add up to exactly the long-click time: one millisecond short nothing fires, and
  // on the full time the click is complete. No MouseUp is sent at all.
  Elapse(kBalloonLongClickMillis - 1);
  EXPECT_TRUE(fired.empty()) << "held a moment short of the long click";
  Elapse(1);
  EXPECT_EQ(fired, std::vector<std::string>{"save"});
  EXPECT_TRUE(balloon.IsDontSkipAction());
}

TEST_F(SharingBalloonTest, TheErrorPanelPagesAndShrinksAwayWithItsLastError) {
  // The list is filled before the showing, because the balloon lays out its error panel then.
  errors = {Error(u"one")};
  Show(bfmShare);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelPrev), bbsHidden) << "one error has no paging";
  RECT withPanel{};
  GetWindowRect(balloon.Handle(), &withPanel);
  balloon.MouseDown(Middle(bfbErrorPanelOK), false);
  balloon.MouseUp(Middle(bfbErrorPanelOK), false);
  RECT without{};
  // The new size is read straight after the release, without pumping messages, so the balloon must
  // resize within MouseUp. The expected height is 133 + 16 = 149.
  GetWindowRect(balloon.Handle(), &without);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(without.bottom - without.top, 133 + 16) << "back to the action panel";
  EXPECT_LT(without.bottom - without.top, withPanel.bottom - withPanel.top);
  EXPECT_TRUE(balloon.Visible()) << "the panel's buttons keep the balloon open";

  errors = {Error(u"one"), Error(u"two"), Error(u"three")};
  Show(bfmShare);
  // With several errors both paging buttons are shown, and the one that leads nowhere is disabled.
  // With a single error they are hidden instead.
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelPrev), bbsDisabled);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelNext), bbsNormal);
  // Paging starts at index 0, so two clicks reach index 2, the last of the three errors. There the
  // states of the two buttons are the reverse of those at the start.
  for (int page = 0; page < 2; ++page) {
    balloon.MouseDown(Middle(bfbErrorPanelNext), false);
    balloon.MouseUp(Middle(bfbErrorPanelNext), false);
  }
  EXPECT_EQ(balloon.ErrorIdx(), 2);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelNext), bbsDisabled);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelPrev), bbsNormal);
}

TEST_F(SharingBalloonTest, AnIdleMoveDoesNotPaintAndANoticeFadesOutInThirtyTwoSteps) {
  Show(bfmShare);
  // The count is taken after the showing, so the paints of the showing itself do not matter.
  // Neither of the next two points makes another button hot; the middle of the share button does,
  // and costs exactly one paint.
  const int paints = balloon.Paints();
  balloon.MouseMove(POINT{20, 26});
  balloon.MouseMove(POINT{21, 26});
  EXPECT_EQ(balloon.Paints(), paints);
  balloon.MouseMove(Middle(bfbShare));
  EXPECT_EQ(balloon.Paints(), paints + 1) << "the hot button changed";

  // A notice stays whole for three seconds, then fades; a move over it makes it whole again.
  Show(bfmSuccessNotification);
  // Fifteen steps of 200 make 3000 ms, at which the notice must still be whole. The fade is looked
  // for only at 3000 + 200 + 10 + 10 = 3220 ms, which leaves room for the timer's first step.
  for (int i = 0; i < 15; ++i) Elapse(200);
  EXPECT_EQ(balloon.AlphaValue(), 255) << "three seconds after the showing";
  Elapse(200);
  Elapse(10);
  Elapse(10);
  EXPECT_LT(balloon.AlphaValue(), 255) << "fading after three seconds";
  // The alpha value is back at 255 within the call itself, before any time passes. The 10 ms that
  // follow show that no fade step was still on its way.
  balloon.MouseMove(POINT{20, 26});
  EXPECT_EQ(balloon.AlphaValue(), 255);
  Elapse(10);
  EXPECT_EQ(balloon.AlphaValue(), 255) << "the move stopped the fade";

  // The count starts after the 10 ms above, so the three seconds since the move are already over
  // when elapsed passes 3000.
  int steps = 0, elapsed = 0, firstStepAt = 0;
  // The limit of 5000 ends the loop if the notice never fades. A working fade needs about 3000 ms
  // of waiting and 32 short steps, well below it.
  while (balloon.Visible() && elapsed < 5000) {
    const BYTE before = balloon.AlphaValue();
    Elapse(10);
    elapsed += 10;
    // From 255, thirty-one steps of 8 take off 248 and leave 7. The thirty-second has less than 8
    // left and closes the balloon, so the closing has to count as a step even if the alpha value
    // does not change with it.
    if (balloon.AlphaValue() != before || !balloon.Visible()) {
      if (!steps) firstStepAt = elapsed;
      ++steps;
    }
  }
  EXPECT_GT(firstStepAt, 3000) << "whole for three seconds after the move";
  EXPECT_EQ(steps, 32) << "from whole to gone in steps of 8";
}

TEST_F(SharingBalloonTest, TheActionButtonsHaveTipsForTheShowingOnly) {
  Show(bfmShare);
  ASSERT_TRUE(balloon.ToolTip());
  ASSERT_EQ(balloon.ToolTip()->ToolCount(), 5);
  // FindTool turns a tool's id into its index, negative when there is none. That id 2 is the share
  // button is confirmed by its text and its rectangle.
  const int share = balloon.ToolTip()->FindTool(2);
  ASSERT_GE(share, 0);
  EXPECT_EQ(balloon.ToolTip()->Tool(share).HintText, (*lang)[u"BALLOON_TOOLTIP_SHARE"]);
  const RECT at = balloon.ToolTip()->Tool(share).ItemRect;
  const RECT button = balloon.ButtonRect(bfbShare);
  // RECT has no comparison of its own, so the four edges are compared one by one.
  EXPECT_TRUE(at.left == button.left && at.top == button.top && at.right == button.right && at.bottom == button.bottom)
      << "the tip covers its button";
  // The message is posted and not sent, so the balloon closes only when the queue is pumped.
  PostMessageW(balloon.Handle(), WM_CLOSE, 0, 0);
  tw::testing::PumpMessages();
  EXPECT_FALSE(balloon.ToolTip());
  Show(bfmSuccessNotification);
  // The tool tip object exists again for the notice, but without tools.
  EXPECT_EQ(balloon.ToolTip()->ToolCount(), 0) << "a notice has no buttons to explain";
}

TEST_F(SharingBalloonTest, TheBalloonClosesWhenItsOwnerLosesActivationToAnotherWindow) {
  tw::testing::TestWindow owner;
  tw::testing::TestWindow other(tw::testing::TestWindowOptions{.x = 600, .y = 500});
  // The owner has to be active before the balloon is shown, or there would be no activation for it
  // to lose.
  SetActiveWindow(owner);
  balloon.SetParentHandle(owner);
  Show(bfmShare);
  // What the showing and the owner's activation left in the queue is handled first. If the balloon
  // is still open after that, only the switch to the other window can be what closes it.
  tw::testing::PumpMessages();
  ASSERT_TRUE(balloon.Visible());
  SetActiveWindow(other);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !balloon.Visible(); }));
}

TEST_F(SharingBalloonTest, AClickOnAPageShownByAnotherThreadClosesTheBalloon) {
  // The page's window, on a thread of its own with its own loop.
  std::promise<HWND> made;
  // Written by the page's thread before it fulfils the promise and read here only after the future
  // was waited for, so the value is complete when the quit message needs it.
  DWORD pageThread = 0;
  std::thread page([&] {
    pageThread = GetCurrentThreadId();
    // A window belongs to the thread that creates it and gets its messages through that thread's
    // queue. It must therefore be made inside the thread for the click to pass this thread by.
    tw::testing::TestWindow view(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 0, .y = 400, .width = 200, .height = 200});
    made.set_value(view.hwnd());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  // Blocks until the window exists; the balloon needs its handle to know which page to watch.
  const HWND view = made.get_future().get();
  // The arguments are filled in here because the fixture's Show sets no view window.
  TBalloonShowArgs args;
  args.Mode = bfmShare;
  args.ClientBox = RECT{0, 0, 1024, 768};
  args.ArrowPoint = POINT{500, 40};
  args.ViewWindow = view;
  balloon.ShowForm(args);
  ASSERT_TRUE(balloon.Visible());
  // The view covers x from 0 to 200 and y from 400 to 600, so this point lies inside it and far
  // from the balloon's arrow at (500, 40).
  tw::InjectMouse(WM_LBUTTONDOWN, POINT{100, 500}, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, POINT{100, 500}, 0, 0);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !balloon.Visible(); }));
  EXPECT_NE(LastBalloonOutsideClickTick(), 0u);
  // WM_QUIT makes GetMessageW return 0, which ends the loop and lets the view be destroyed on its
  // own thread. Without it the join would wait forever.
  PostThreadMessageW(pageThread, WM_QUIT, 0, 0);
  page.join();
}

TEST(VaultLinkShareDialog, TheLimitCounterAndShareFollowTheMessageTheServicesAndTheAddress) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TButtonImageManager buttons;
  TOmbrixPassImageRes images(nullptr);
  TVaultLinkServiceDefList defs;
  TVaultLinkServiceDef& x = defs.Add();
  x.ServiceName = u"x";
  x.Active = true;
  x.MaxCharCount = 20;
  // With -1 the service sets no allowance of its own for an address, so the address counts with
  // its full length.
  x.SUrl_Limit = -1;
  TVaultLinkServiceDef& other = defs.Add();
  other.ServiceName = u"needs-text";
  other.Active = true;
  other.TextRequired = true;
  TShareDialogArgs args;
  args.Action = stShare;
  args.DialogType = sdstPageShare;
  args.PageUrl = u"https://e.test/";  // 15 characters
  args.Message = u"hello";
  args.PreferedServices = CreateLockedStringList();
  args.PreferedServices->Add(u"x");
  args.SendServices = CreateLockedStringList();
  args.ServiceDefs = &defs;
  args.BrowserArea = RECT{0, 0, 800, 600};
  TShareDialogForm dialog(nullptr, icons, buttons, nullptr, images, nullptr);
  ASSERT_TRUE(dialog.Prepare(args));
  // The limit is that of the chosen service. The counter shows what is left of it: 20 less the 5
  // characters of the opening message.
  EXPECT_EQ(dialog.MaxCharCount(), 20);
  EXPECT_EQ(dialog.CounterText(), u"15");
  EXPECT_TRUE(IsWindowEnabled(dialog.ShareButton()));
  // BM_SETCHECK changes the box without notifying its parent, so the click notification is sent
  // separately. Without it the dialog would not learn that the address is to go along.
  SendMessageW(dialog.CheckBox(), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(TShareDialogForm::kCheckBoxId, BN_CLICKED), LPARAM(dialog.CheckBox()));
  // Of the 20 characters the address takes 15, which leaves 5. The message of 5 just fits, and the
  // sixth character typed next brings the counter to -1 and disables the share button.
  EXPECT_EQ(dialog.MaxCharCount(), 5) << "the address's length counts when the service gives no allowance";
  SetWindowTextW(dialog.Memo(), u"hello!");
  EXPECT_EQ(dialog.CounterText(), u"-1");
  EXPECT_EQ(dialog.CounterColour(), TShareDialogForm::kCounterRed);
  EXPECT_FALSE(IsWindowEnabled(dialog.ShareButton()));
  // The text holds seven characters with its carriage return and line feed, and the pair counts as
  // one.
  SetWindowTextW(dialog.Memo(), u"hell\r\no");
  EXPECT_EQ(dialog.CurrentCharCount(), 6) << "a line break is one character";
  SetWindowTextW(dialog.Memo(), u"");
  EXPECT_FALSE(dialog.ServiceSelectable(u"needs-text")) << "a service that needs text, without text";
  SetWindowTextW(dialog.Memo(), u"a");
  EXPECT_TRUE(dialog.ServiceSelectable(u"needs-text"));
  // The service was chosen at the start as a preferred one, so this press takes it away. The
  // one-letter message fits the limit, which leaves the missing service as the reason for the
  // disabled button.
  dialog.PressServiceButton(u"x");
  EXPECT_FALSE(IsWindowEnabled(dialog.ShareButton())) << "no service left to send to";

  // The plus button asks before an edited message is given up; unedited it goes at once.
  defs[1].Active = false;
  dialog.UpdateServiceDefs(defs);
  int asked = 0;
  // The comma counts the question and then answers false, so the user keeps the edited message and
  // the dialog stays as it was.
  dialog.OnConfirm = [&](const std::u16string&) { return ++asked, false; };
  dialog.PressPlusButton();
  EXPECT_EQ(asked, 1);
  // This is the message the dialog was opened with, so it counts as unedited although it was typed
  // again. The second press therefore asks nothing.
  SetWindowTextW(dialog.Memo(), u"hello");
  dialog.PressPlusButton();
  EXPECT_EQ(asked, 1);
  // The result comes from the press of the plus button, even though the dialog is collected with
  // IDCANCEL.
  EXPECT_EQ(dialog.Collect(args, IDCANCEL), sdrOpenSettingPage);
}

TEST(VaultLinkShareDialog, AReadLaterDialogIsAsHighAsItsSkipBoxAsks) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TButtonImageManager buttons;
  TOmbrixPassImageRes images(nullptr);
  TVaultLinkServiceDefList defs;
  // Each round builds a dialog of its own, so the height cannot be left over from the other case.
  // The skip box accounts for 155 - 128 = 27 pixels.
  for (const bool skipBox : {true, false}) {
    TShareDialogArgs args;
    args.Action = stRead;
    args.DialogType = sdstPageReadLater;
    args.ShowSkipNextTimeCheck = skipBox;
    args.PreferedServices = CreateLockedStringList();
    args.ServiceDefs = &defs;
    args.BrowserArea = RECT{0, 0, 800, 600};
    TShareDialogForm dialog(nullptr, icons, buttons, nullptr, images, nullptr);
    ASSERT_TRUE(dialog.Prepare(args));
    RECT client{};
    GetClientRect(dialog.Handle(), &client);
    EXPECT_EQ(client.bottom, skipBox ? 155 : 128);
    EXPECT_FALSE(dialog.CounterVisible()) << "no message, no counter";
  }
}

// An image action whose picture is at the test's loopback server, not at hand.
struct ShareImageDialogTest : ::testing::Test {
  ShareImageDialogTest() {
    // The handler is in place before the server starts, so the first request already finds it.
    // Paths other than the picture's get a 404, which the failing test relies on.
    server.SetHandler([](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      if (request.target == "/photo.png")
        return tw::standins::LoopbackHttpServer::MakeResponse(200, tw::standins::VaultLinkServiceStandIn::IconPng(400, 0x00A050),
                                                              "", "image/png");
      return tw::standins::LoopbackHttpServer::MakeResponse(404, "gone");
    });
    server.Start();
    TVaultLinkServiceDef& saver = defs.Add();
    saver.ServiceName = u"saver";
    saver.Active = true;
    args.Action = stSave;
    args.DialogType = sdstImageSave;
    args.PreferedServices = CreateLockedStringList();
    args.PreferedServices->Add(u"saver");
    args.SendServices = CreateLockedStringList();
    args.ServiceDefs = &defs;
    args.BrowserArea = RECT{0, 0, 800, 600};
    args.Title = u"Photos";
  }
  // The port is asked of the running server, so this may be called only after Start, as the
  // constructor ensures.
  std::u16string Address(const char* path) {
    return tw::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(server.port()) + path);
  }
  // The dialog's client area as it is drawn on the screen.
  DWORD PixelAt(HWND dialog, POINT at) {
    RECT client{};
    GetClientRect(dialog, &client);
    TBitmap picture(client.right, client.bottom);
    PrintWindow(dialog, picture.Canvas(), PW_CLIENTONLY);
    // The mask drops the alpha byte, so the result compares directly with a colour written as
    // 0xRRGGBB.
    return picture.ScanLine(at.y)[at.x] & 0xFFFFFF;
  }

  tw::testing::ScopedPlatformRoot root;
  tw::standins::LoopbackHttpServer server;
  TServiceIconMgr icons;
  TButtonImageManager buttons;
  TOmbrixPassImageRes images{nullptr};
  TVaultLinkServiceDefList defs;
  TShareDialogArgs args;
};

TEST_F(ShareImageDialogTest, AnImageNotAtHandIsFetchedAndThenShownInTheSavePreview) {
  args.ImageUrl = Address("/photo.png");
  TShareDialogForm dialog(nullptr, icons, buttons, nullptr, images, nullptr);
  ASSERT_TRUE(dialog.Prepare(args));
  // Prepare returns without waiting for the picture. The fetch completes while messages are
  // pumped, and only then can the button be enabled.
  EXPECT_FALSE(IsWindowEnabled(dialog.ShareButton())) << "nothing to save before the picture arrives";
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return dialog.Image() != nullptr; }));
  EXPECT_TRUE(IsWindowEnabled(dialog.ShareButton()));
  EXPECT_EQ(dialog.ImageFileName(), u"photo.png");
  RECT client{};
  GetClientRect(dialog.Handle(), &client);
  // The square picture of 400 is shrunk to 294 by 294, which makes the client area 169 + 294 = 463
  // high.
  EXPECT_EQ(client.bottom, 169 + 294) << "as high as the picture fitted to the preview's width";
  const RECT shown = dialog.LargePreviewImageRect();
  EXPECT_EQ(shown.right - shown.left, 294) << "shrunk to the preview less its frame";
  EXPECT_EQ(shown.bottom - shown.top, 294);
  // The picture has to be visible and painted before its pixels are looked at.
  ShowWindow(dialog.Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(dialog.Handle());
  EXPECT_EQ(PixelAt(dialog.Handle(), POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2}), 0x00A050u);
  EXPECT_EQ(PixelAt(dialog.Handle(), POINT{shown.left - 1, shown.top + 5}), 0x949BA5u) << "the frame around the picture";

  // Over a browser area too low for it, the dialog stops 36 short of the area's height.
  args.BrowserArea = RECT{0, 0, 800, 400};
  TShareDialogForm low(nullptr, icons, buttons, nullptr, images, nullptr);
  // The dialog would need 463 again, but the area allows only 400 - 36 = 364. The picture is
  // awaited first because the height depends on it.
  ASSERT_TRUE(low.Prepare(args));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return low.Image() != nullptr; }));
  GetClientRect(low.Handle(), &client);
  EXPECT_EQ(client.bottom, 400 - 36);
}

TEST_F(ShareImageDialogTest, AnImageThatCannotBeFetchedIsToldAndEndsTheDialog) {
  args.ImageUrl = Address("/missing.png");
  TVaultExtLangEx* lang = TVaultExtLangFactory::GetLang(1041, nullptr);
  TShareDialogForm dialog(nullptr, icons, buttons, lang, images, nullptr);
  std::vector<std::u16string> told;
  dialog.OnImageLoadFailed = [&](const std::u16string& text) { told.push_back(text); };
  // Execute runs the dialog's own loop and nobody presses a button here, so it returns only
  // because the failed fetch ends it. The text is told exactly once.
  EXPECT_EQ(dialog.Execute(args), sdrCancel);
  EXPECT_EQ(told, std::vector<std::u16string>{(*lang)[u"IMAGE_LOAD_FAILED"]});
}

TEST(VaultLinkShareDialog, AServicesButtonPicturesAreComposedOnceUntilItsIconChanges) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images(nullptr);
  TButtonImageManager buttons;
  // The middle pixel shows the icon's colour, away from the border that the button's look draws
  // around it.
  auto centre = [](const TBitmap* picture) { return picture->ScanLine(picture->Height() / 2)[picture->Width() / 2] & 0xFFFFFF; };
  icons.UpdateIcon(u"x", LoadPngIcon(tw::standins::VaultLinkServiceStandIn::IconPng(16, 0x112233)), true);
  const TBitmap* first = buttons.GetButton(nullptr, icons, images, spPreffered, sbisNormal, u"x", true);
  ASSERT_TRUE(first);
  EXPECT_EQ(centre(first), 0x112233u);
  // The same pointer comes back and the build count stays at 1, so the second request found the
  // composed picture.
  EXPECT_EQ(buttons.GetButton(nullptr, icons, images, spPreffered, sbisNormal, u"x", true), first);
  EXPECT_EQ(buttons.Builds(), 1);
  buttons.GetButton(nullptr, icons, images, spPreffered, sbisHot, u"x", true);
  EXPECT_EQ(buttons.Builds(), 2) << "each look is a picture of its own";

  // A new icon alone does not reach the buttons. Whoever updates an icon must also call Remove for
  // the service, or the old picture goes on being shown.
  icons.UpdateIcon(u"x", LoadPngIcon(tw::standins::VaultLinkServiceStandIn::IconPng(16, 0x445566)), true);
  EXPECT_EQ(centre(buttons.GetButton(nullptr, icons, images, spPreffered, sbisNormal, u"x", true)), 0x112233u)
      << "kept until the service's pictures are dropped";
  buttons.Remove(u"x");
  EXPECT_EQ(centre(buttons.GetButton(nullptr, icons, images, spPreffered, sbisNormal, u"x", true)), 0x445566u);
}

TEST(VaultLinkMemoDialog, TheMessageShowsAScrollBarOnlyWhileItsLinesDoNotFitAndCtrlASelectsItAll) {
  tw::testing::ScopedPlatformRoot root;
  TOmbrixPassImageRes images(nullptr);
  TMobileMemoDialogForm memo(nullptr, nullptr, images, nullptr);
  ASSERT_TRUE(memo.Prepare(RECT{0, 0, 800, 600}, u"one line"));
  // The style bit is read anew at each call, straight after the text is set, so the memo must
  // adapt within SetWindowTextW.
  auto scrollBar = [&] { return (GetWindowLongPtrW(memo.Memo(), GWL_STYLE) & WS_VSCROLL) != 0; };
  EXPECT_FALSE(scrollBar());
  std::u16string many;
  for (int i = 0; i < 20; ++i) many += u"line\r\n";
  SetWindowTextW(memo.Memo(), many.c_str());
  EXPECT_TRUE(scrollBar()) << "twenty lines in a box of five";
  SetWindowTextW(memo.Memo(), u"short again");
  EXPECT_FALSE(scrollBar());

  // The key state is injected because a sent WM_KEYDOWN does not say that Ctrl is held.
  tw::InjectKey(VK_CONTROL, true);
  SendMessageW(memo.Memo(), WM_KEYDOWN, 'A', 0);
  // A message loop would turn the key press into this control character. SendMessageW bypasses
  // that, so it is sent by hand to show that the memo swallows it.
  SendMessageW(memo.Memo(), WM_CHAR, 0x01, 0);
  tw::InjectKey(VK_CONTROL, false);
  // The start values differ from the expected selection, so a call that writes nothing cannot
  // pass. The text has 11 characters, hence a selection from 0 to 11.
  DWORD from = 1, to = 0;
  SendMessageW(memo.Memo(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 11u);
  EXPECT_EQ(WindowText(memo.Memo()), u"short again") << "Ctrl+A types nothing";
}

TEST(VaultLinkMemoDialog, ACountOfAThousandIsTheMostThatGoes) {
  tw::testing::ScopedPlatformRoot root;
  TOmbrixPassImageRes images(nullptr);
  TMobileMemoDialogForm memo(nullptr, nullptr, images, nullptr);
  ASSERT_TRUE(memo.Prepare(RECT{0, 0, 800, 600}, u""));
  EXPECT_EQ(memo.CounterText(), u"1000");
  EXPECT_FALSE(IsWindowEnabled(memo.SendButton()));
  // 998 letters and a line break of two make exactly 1000, the last count that may be sent. The
  // share dialog counts the same break as one.
  SetWindowTextW(memo.Memo(), (std::u16string(998, u'a') + u"\r\n").c_str());
  EXPECT_EQ(memo.CurrentCharCount(), 1000) << "a line break counts two";
  EXPECT_TRUE(IsWindowEnabled(memo.SendButton()));
  SetWindowTextW(memo.Memo(), std::u16string(1001, u'a').c_str());
  EXPECT_TRUE(memo.CounterRed());
  EXPECT_FALSE(IsWindowEnabled(memo.SendButton()));
}

TEST(VaultLinkSaveNotice, TheNoticeFollowsThePageViewAndTheMainWindowBetweenItsSteps) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;  // the animation holds its first frame: only the moves place it
  TOmbrixPassImageRes images(nullptr);
  tw::testing::TestWindow main(tw::testing::TestWindowOptions{.x = 100, .y = 100, .width = 600, .height = 400});
  tw::testing::TestWindow view(
      tw::testing::TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .x = 10, .y = 40, .width = 400, .height = 300, .parent = main});
  TSaveNotificationForm notice(nullptr, images);
  notice.SetParentHandle(main);
  notice.ShowNotification(ntSave, view);
  // The notice must sit at the view's top left corner on the screen, 100 wide and 200 high, but
  // never larger than the view. With the view at 60 by 50 the notice has to be 60 by 50 too.
  auto placedAtView = [&] {
    RECT at{}, page{};
    GetWindowRect(notice.Handle(), &at);
    GetWindowRect(view, &page);
    return at.left == page.left && at.top == page.top && at.right - at.left == std::min<LONG>(100, page.right - page.left) &&
           at.bottom - at.top == std::min<LONG>(200, page.bottom - page.top);
  };
  ASSERT_TRUE(placedAtView());
  // SWP_NOSIZE makes the two zeros count for nothing, so only the position changes; the next call
  // uses SWP_NOMOVE for the reverse.
  SetWindowPos(view, nullptr, 30, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(tw::testing::PumpUntil(placedAtView)) << "the view moved in the main window";
  SetWindowPos(view, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(tw::testing::PumpUntil(placedAtView)) << "the view became smaller than the notice";
  // The view keeps its place inside the main window here and moves only on the screen, so the
  // notice has to follow the main window as well.
  SetWindowPos(main, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(tw::testing::PumpUntil(placedAtView)) << "the main window moved";
}

TEST(VaultLinkAccountDialog, ConfirmWaitsForBothEntriesAndClosesOnlyOnAcceptance) {
  tw::testing::ScopedPlatformRoot root;
  TAccountDialog2 dialog(nullptr, nullptr);
  ASSERT_TRUE(dialog.Prepare(u"diary", u"Diary", u"", false));
  RECT confirm{};
  GetWindowRect(dialog.ConfirmButton(), &confirm);
  // The button's place is known in screen coordinates and has to be turned into the dialog's own
  // before it is compared.
  POINT at{confirm.left, confirm.top};
  ScreenToClient(dialog.Handle(), &at);
  EXPECT_EQ(at.x, 128) << "without Skip, confirm stands 5 px left of where Skip stood";
  EXPECT_FALSE(IsWindowEnabled(dialog.ConfirmButton()));
  SetWindowTextW(dialog.UserNameEdit(), u"me");
  EXPECT_FALSE(IsWindowEnabled(dialog.ConfirmButton()));
  SetWindowTextW(dialog.PasswordEdit(), u"secret");
  EXPECT_TRUE(IsWindowEnabled(dialog.ConfirmButton()));
  std::u16string handedOver;
  // Returning false refuses the account. The password is kept to see in what form the dialog gives
  // it out.
  dialog.OnAuthenticate = [&](HWND, const std::u16string&, const std::u16string&, const std::u16string& password) {
    handedOver = password;
    return false;
  };
  dialog.Confirm();
  // A modal result of 0 means that nothing has ended the dialog. The confirm button is enabled
  // again as well, so the user can try once more.
  EXPECT_EQ(dialog.ModalResult(), 0) << "a refused account keeps the dialog open";
  EXPECT_FALSE(handedOver.empty());
  EXPECT_EQ(handedOver.find(u"secret"), std::u16string::npos) << "only the protected password is handed over";
  EXPECT_TRUE(IsWindowEnabled(dialog.ConfirmButton()));
}

// The account question in the middle of a send: Skip goes on without the service, Cancel
// stops the send; neither hands over an account.
TEST(VaultLinkAccountDialog, SkipAnswersSkippedAndCancelAnswersCancelledWithoutAnAccount) {
  tw::testing::ScopedPlatformRoot root;
  // The button the user presses once the dialog runs its loop.
  static TAccountDialog2* g_dialog = nullptr;
  // The timer's callback is a plain function pointer and cannot capture, so the dialog and the
  // choice reach it through these statics.
  static bool g_skip = false;
  for (const bool skip : {true, false}) {
    TAccountDialog2 dialog(nullptr, nullptr);
    g_dialog = &dialog;
    g_skip = skip;
    // The timer is set before Execute because that call blocks; its message is dispatched by the
    // dialog's own loop. The callback kills the timer first, so the button is pressed once only.
    ASSERT_TRUE(SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      SendMessageW(g_skip ? g_dialog->SkipButton() : g_dialog->CancelButton(), BM_CLICK, 0, 0);
    }));
    // The two strings are passed by reference and already filled, so any account handed back would
    // overwrite them.
    std::u16string user = u"kept", password = u"kept";
    EXPECT_EQ(dialog.Execute(nullptr, u"diary", u"Diary", true, user, password), skip ? adrSkip : adrCancel);
    EXPECT_EQ(user, u"kept");
    EXPECT_EQ(password, u"kept");
  }
}

TEST(VaultLinkClientAuthDialog, ALongListScrollsByTheWheelWithinItsRangeAndARowTakesItsClickWhereItIsShown) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images(nullptr);
  TVaultLinkServiceDefList share, none, oauthOnly;
  for (int i = 0; i < 12; ++i) {
    TVaultLinkServiceDef& def = share.Add();
    def.ServiceName = tw::Utf8ToUtf16("s" + std::to_string(i));
    def.AuthType = atClient;
    def.ServiceUserName = def.ServiceName + u"-user";
    def.ServicePassword = u"protected";
  }
  // This list has a service but none that signs in through the client, so like the empty lists it
  // must bring no heading.
  oauthOnly.Add().AuthType = atOAuth;
  TClientAuthDialog dialog(nullptr, icons, nullptr, images, nullptr);
  ASSERT_TRUE(dialog.Prepare(share, none, none, oauthOnly));
  EXPECT_EQ(dialog.Headings(), std::vector<std::u16string>{u"Share"}) << "a group signed in by its service has no heading";
  TScrollBox& box = dialog.ServicesBox();
  ASSERT_GT(box.ScrollRange(), 0) << "twelve rows are more than the box shows";
  // The wheel's delta travels in the high word. The cast keeps the bits of a negative value, so
  // -120 goes as 0xFF88.
  auto wheel = [&](short delta) { return SendMessageW(dialog.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(delta)), 0); };
  wheel(-120);
  EXPECT_EQ(box.ScrollTop(), TScrollBox::kWheelStep);
  // Far more turns than twelve rows need, so the position must stop at the range and not run past
  // it.
  for (int i = 0; i < 100; ++i) wheel(-120);
  EXPECT_EQ(box.ScrollTop(), box.ScrollRange()) << "no further than the last row";
  EXPECT_FALSE(box.Wheel(-120)) << "at the end the wheel is left to others";

  // The last row's button, where the scrolled box shows it.
  std::vector<std::u16string> asked;
  dialog.OnConfirm = [&](const std::u16string& question) { return asked.push_back(question), false; };
  // The item's rectangle counts from the top of the whole list. Less the scroll position it gives
  // the place in the box: a button at 500 with the list scrolled by 300 is clicked at 202. The
  // added 2 pixels step inside its edge.
  const RECT button = dialog.Items().back().Button;
  const POINT at{button.left + 2, button.top - box.ScrollTop() + 2};
  SendMessageW(box.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(box.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  ASSERT_EQ(asked.size(), 1u);
  // The rows are numbered from 0, so the last of the twelve is s11. Another name here would mean
  // that the click was matched without regard to the scrolling.
  EXPECT_NE(asked[0].find(u"s11-user"), std::u16string::npos) << tw::Utf16ToUtf8(asked[0]);

  for (int i = 0; i < 100; ++i) wheel(120);
  EXPECT_EQ(box.ScrollTop(), 0);
}

TEST(VaultLinkRegionForm, ACornersTransparentPixelsAreLeftOutOfTheWindowOnce) {
  tw::testing::ScopedPlatformRoot root;
  struct Form : TPartialTransRgnForm {
    bool Make() { return CreateForm(nullptr, 0, WS_POPUP, RECT{0, 0, 100, 80}, u""); }
  } form;
  ASSERT_TRUE(form.Make());
  // A corner whose top-left 3 x 2 pixels are clear.
  auto corner = std::make_unique<TBitmap>(4, 4);
  // Zero is a fully transparent pixel, the other value an opaque grey. The clear part covers x
  // from 0 to 2 and y from 0 to 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) corner->ScanLine(y)[x] = (x < 3 && y < 2) ? 0 : 0xFF808080u;
  TPngImage picture;
  picture.Assign(std::move(corner));
  form.SetImage(TPartialTransRgnForm::TopLeft, &picture);
  form.UpdateRgn();
  form.UpdateRgn();
  EXPECT_EQ(form.RegionBuilds(), 1) << "the same size builds once";
  // GetWindowRgn copies into a region that already exists, so an empty one is made for it. The
  // copy belongs to the test and is deleted at the end.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(form.Handle(), region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  // (2, 1) is the last clear pixel, while (3, 0) and (0, 2) are the first kept ones beside and
  // below it, so a cut one pixel too large or too small shows.
  EXPECT_FALSE(PtInRegion(region, 2, 1));
  EXPECT_TRUE(PtInRegion(region, 3, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 2));
  EXPECT_TRUE(PtInRegion(region, 99, 0)) << "a corner without an image keeps its pixels";
  DeleteObject(region);
}

TEST(VaultLinkTransparentCheckBox, ItShowsItsOwnColourWithoutVisualStylesAndTheSkinBehindItWithThem) {
  tw::testing::ScopedPlatformRoot root;
  auto skin = std::make_unique<TBitmap>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) skin->ScanLine(y)[x] = 0xFF336699u;
  TPngImage centre;
  centre.Assign(std::move(skin));
  struct Case {
    const char* what;
    bool themed;
    DWORD background;
  };
  for (const Case& c : {Case{"classic", false, 0xE3EEFD}, Case{"visual styles", true, 0x336699}}) {
    // The style lives for one round only, so the classic case runs without it and the themed one
    // leaves nothing behind.
    std::optional<tw::testing::ScopedVisualStyle> style;
    if (c.themed) {
      style.emplace();
      style->Apply();
    }
    TTransparentCheckBox look;
    tw::testing::TestWindow dialog([&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      // A check box asks its parent for its background with this message and names itself in
      // lParam. The parent has to pass the request on, or the colour and the skin would not be
      // used.
      if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == look.Handle())
        return look.CtlColorStatic(reinterpret_cast<HDC>(wParam));
      return DefWindowProcW(window, message, wParam, lParam);
    });
    HWND box = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 120, 20, dialog, nullptr, nullptr,
                               nullptr);
    look.Attach(box);
    // The colour and the skin are both set in each case, so it is the visual style alone that
    // decides which of them shows.
    look.SetColours(RGB(0xE3, 0xEE, 0xFD), RGB(0, 0, 0));
    look.SetBKPng(&centre);
    InvalidateRect(box, nullptr, TRUE);
    UpdateWindow(box);
    TBitmap picture(120, 20);
    PrintWindow(box, picture.Canvas(), PW_CLIENTONLY);
    // The point lies near the right end of the 120 pixel wide box, past the short caption, so only
    // background is there.
    EXPECT_EQ(picture.ScanLine(10)[115] & 0xFFFFFF, c.background) << c.what;
  }
}

TEST(VaultLinkServiceIconOrder, MemoryFileSkinThenDefaultAndUnsafeNamesMakeNoFiles) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes skin(nullptr);
  // No skin and no file: nothing for a name, and nothing written for an unsafe one.
  EXPECT_EQ(GetServiceIcon(nullptr, icons, skin, true, u"Twitter"), nullptr);
  const ComPtr<ISharedWICImage> cached =
      LoadPngIcon(tw::standins::VaultLinkServiceStandIn::IconPng(8, 0x112233));
  ASSERT_TRUE(cached);
  icons.UpdateIcon(u"Twitter", cached, true);
  // The lookup ignores case, and the picture in memory is returned itself, not a copy.
  EXPECT_EQ(GetServiceIcon(nullptr, icons, skin, true, u"twitter"), cached.Get()) << "two spellings, one entry";
  // The names hold path separators, a drive colon, characters with a meaning in ini files, nothing
  // at all or a control character. Each must be refused before a file name is built from it.
  for (const char16_t* name : {u"../x", u"a/b", u"c:d", u"e=f", u"[g]", u"", u"tab\there"}) {
    EXPECT_FALSE(IsSafeServiceName(name)) << tw::Utf16ToUtf8(name);
    EXPECT_EQ(GetServiceIconPath(nullptr, name, true), u"");
  }
  EXPECT_TRUE(IsSafeServiceName(u"Google_Plus"));
}

}  // namespace
