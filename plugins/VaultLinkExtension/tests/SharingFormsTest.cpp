// The account plug-in's windows driven through their controls and pointer input, headless: the
// balloon's modes, button states, clicks, error pages and fade; the share dialog's limit,
// counter and plus button; the memo's count; the account dialog's confirm button; the region
// form's corners; and the order in which service icons are looked for.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "VaultLinkServiceStandIn.h"
#include "account/OmbrixPassImageRes.h"
#include "account/OmbrixPassPlugin.h"
#include "forms/AccountDialogs.h"
#include "forms/BalloonForm.h"
#include "forms/MemoDialogs.h"
#include "forms/PartialTransRgnForm.h"
#include "forms/ShareDialogForm.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

struct SharingBalloonTest : ::testing::Test {
  SharingBalloonTest() : images(nullptr), balloon(nullptr, icons, nullptr, images) {
    balloon.OnShare = [this] { fired.push_back("share"); };
    balloon.OnReadLater = [this] { fired.push_back("later"); };
    balloon.OnSave = [this] { fired.push_back("save"); };
    balloon.OnCheckCanSkip = [this](TVaultLinkDetailedServiceType) { return canSkip; };
  }
  void Show(TBriskBallonFormMode mode, bool statusRead = true, TMobileNotificationStatus phone = mnsEnabled) {
    TBalloonShowArgs args;
    args.Mode = mode;
    args.ClientBox = RECT{0, 0, 1024, 768};
    args.ArrowPoint = POINT{500, 40};
    args.PassGetStatusSuccess = statusRead;
    args.MobileStatus = phone;
    args.ErrorDataList = &errors;
    args.AutoHide = mode == bfmSuccessNotification;
    balloon.ShowForm(args);
  }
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

  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images;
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
  const Row rows[] = {
      {"not logged on", bfmPassNotLogon, true, mnsEnabled, bbsHidden, bbsDisabled, bbsDisabled},
      {"the feature off", bfmPassWebServiceDisabled, true, mnsEnabled, bbsDisabled, bbsDisabled, bbsDisabled},
      {"logged on", bfmShare, true, mnsEnabled, bbsNormal, bbsNormal, bbsNormal},
      {"the status not read", bfmShare, false, mnsDeviceNotRegtistered, bbsNormal, bbsDisabled, bbsNormal},
      {"no phone", bfmShare, true, mnsUnAvailable, bbsNormal, bbsNormal, bbsDisabled},
      {"a notice", bfmSuccessNotification, true, mnsEnabled, bbsHidden, bbsHidden, bbsHidden},
  };
  for (const Row& row : rows) {
    Show(row.mode, row.statusRead, row.phone);
    EXPECT_EQ(balloon.ButtonState(bfbSetting), row.setting) << row.what;
    EXPECT_EQ(balloon.ButtonState(bfbShare), row.share) << row.what;
    EXPECT_EQ(balloon.ButtonState(bfbSendToMobile), row.phoneState) << row.what;
    EXPECT_EQ(balloon.ButtonState(bfbSave), row.share) << row.what;
  }
  Show(bfmPassNotLogon);
  EXPECT_NE(balloon.LinkRect(blLogin).right, 0) << "the login link";
  // A disabled button cannot be clicked.
  Show(bfmShare, false);
  balloon.MouseDown(Middle(bfbShare), false);
  balloon.MouseUp(Middle(bfbShare), false);
  EXPECT_TRUE(fired.empty());
}

TEST_F(SharingBalloonTest, AClickActsOnlyWhereItStartedAndARightOrLongClickAsksForTheDialog) {
  Show(bfmShare);
  balloon.MouseDown(Middle(bfbShare), false);
  balloon.MouseUp(Middle(bfbSave), false);
  EXPECT_TRUE(fired.empty()) << "pressed on one button, released on another";
  EXPECT_TRUE(balloon.Visible());

  canSkip = true;
  balloon.MouseDown(Middle(bfbReadLater), true);
  balloon.MouseUp(Middle(bfbReadLater), true);
  EXPECT_EQ(fired, std::vector<std::string>{"later"});
  EXPECT_FALSE(balloon.Visible()) << "the button closes the balloon";
  EXPECT_TRUE(balloon.IsDontSkipAction()) << "a right click";

  Show(bfmShare);
  balloon.MouseDown(Middle(bfbSave), false);
  balloon.MouseUp(Middle(bfbSave), false);
  EXPECT_FALSE(balloon.IsDontSkipAction()) << "a short left click";

  // Held for the long-click time, the click completes without the release.
  Show(bfmShare);
  balloon.MouseDown(Middle(bfbSave), false);
  balloon.LongClickElapsed();
  MSG message;
  while (PeekMessageW(&message, balloon.Handle(), 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(fired.back(), "save");
  EXPECT_TRUE(balloon.IsDontSkipAction());
}

TEST_F(SharingBalloonTest, TheErrorPanelPagesAndShrinksAwayWithItsLastError) {
  errors = {Error(u"one")};
  Show(bfmShare);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelPrev), bbsHidden) << "one error has no paging";
  RECT withPanel{};
  GetWindowRect(balloon.Handle(), &withPanel);
  balloon.MouseDown(Middle(bfbErrorPanelOK), false);
  balloon.MouseUp(Middle(bfbErrorPanelOK), false);
  RECT without{};
  GetWindowRect(balloon.Handle(), &without);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(without.bottom - without.top, 133 + 16) << "back to the action panel";
  EXPECT_LT(without.bottom - without.top, withPanel.bottom - withPanel.top);
  EXPECT_TRUE(balloon.Visible()) << "the panel's buttons keep the balloon open";

  errors = {Error(u"one"), Error(u"two"), Error(u"three")};
  Show(bfmShare);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelPrev), bbsDisabled);
  EXPECT_EQ(balloon.ButtonState(bfbErrorPanelNext), bbsNormal);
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
  const int paints = balloon.Paints();
  balloon.MouseMove(POINT{20, 26});
  balloon.MouseMove(POINT{21, 26});
  EXPECT_EQ(balloon.Paints(), paints);
  balloon.MouseMove(Middle(bfbShare));
  EXPECT_EQ(balloon.Paints(), paints + 1) << "the hot button changed";

  Show(bfmSuccessNotification);
  int steps = 0;
  while (balloon.Visible() && steps < 100) {
    balloon.FadeTick();
    ++steps;
  }
  EXPECT_EQ(steps, 32);
}

TEST(VaultLinkShareDialog, TheLimitCounterAndShareFollowTheMessageTheServicesAndTheAddress) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images(nullptr);
  TVaultLinkServiceDefList defs;
  TVaultLinkServiceDef& x = defs.Add();
  x.ServiceName = u"x";
  x.Active = true;
  x.MaxCharCount = 20;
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
  TShareDialogForm dialog(nullptr, icons, nullptr, images, nullptr);
  ASSERT_TRUE(dialog.Prepare(args));
  EXPECT_EQ(dialog.MaxCharCount(), 20);
  EXPECT_EQ(dialog.CounterText(), u"15");
  EXPECT_TRUE(IsWindowEnabled(dialog.ShareButton()));
  SendMessageW(dialog.CheckBox(), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(TShareDialogForm::kCheckBoxId, BN_CLICKED), LPARAM(dialog.CheckBox()));
  EXPECT_EQ(dialog.MaxCharCount(), 5) << "the address's length counts when the service gives no allowance";
  SetWindowTextW(dialog.Memo(), u"hello!");
  EXPECT_EQ(dialog.CounterText(), u"-1");
  EXPECT_EQ(dialog.CounterColour(), TShareDialogForm::kCounterRed);
  EXPECT_FALSE(IsWindowEnabled(dialog.ShareButton()));
  SetWindowTextW(dialog.Memo(), u"hell\r\no");
  EXPECT_EQ(dialog.CurrentCharCount(), 6) << "a line break is one character";
  SetWindowTextW(dialog.Memo(), u"");
  EXPECT_FALSE(dialog.ServiceSelectable(u"needs-text")) << "a service that needs text, without text";
  SetWindowTextW(dialog.Memo(), u"a");
  EXPECT_TRUE(dialog.ServiceSelectable(u"needs-text"));
  dialog.PressServiceButton(u"x");
  EXPECT_FALSE(IsWindowEnabled(dialog.ShareButton())) << "no service left to send to";

  // The plus button asks before an edited message is given up; unedited it goes at once.
  defs[1].Active = false;
  dialog.UpdateServiceDefs(defs);
  int asked = 0;
  dialog.OnConfirm = [&](const std::u16string&) { return ++asked, false; };
  dialog.PressPlusButton();
  EXPECT_EQ(asked, 1);
  SetWindowTextW(dialog.Memo(), u"hello");
  dialog.PressPlusButton();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog.Collect(args, IDCANCEL), sdrOpenSettingPage);
}

TEST(VaultLinkShareDialog, AReadLaterDialogIsAsHighAsItsSkipBoxAsks) {
  tw::testing::ScopedPlatformRoot root;
  TServiceIconMgr icons;
  TOmbrixPassImageRes images(nullptr);
  TVaultLinkServiceDefList defs;
  for (const bool skipBox : {true, false}) {
    TShareDialogArgs args;
    args.Action = stRead;
    args.DialogType = sdstPageReadLater;
    args.ShowSkipNextTimeCheck = skipBox;
    args.PreferedServices = CreateLockedStringList();
    args.ServiceDefs = &defs;
    args.BrowserArea = RECT{0, 0, 800, 600};
    TShareDialogForm dialog(nullptr, icons, nullptr, images, nullptr);
    ASSERT_TRUE(dialog.Prepare(args));
    RECT client{};
    GetClientRect(dialog.Handle(), &client);
    EXPECT_EQ(client.bottom, skipBox ? 155 : 128);
    EXPECT_FALSE(dialog.CounterVisible()) << "no message, no counter";
  }
}

TEST(VaultLinkMemoDialog, ACountOfAThousandIsTheMostThatGoes) {
  tw::testing::ScopedPlatformRoot root;
  TOmbrixPassImageRes images(nullptr);
  TMobileMemoDialogForm memo(nullptr, nullptr, images, nullptr);
  ASSERT_TRUE(memo.Prepare(RECT{0, 0, 800, 600}, u""));
  EXPECT_EQ(memo.CounterText(), u"1000");
  EXPECT_FALSE(IsWindowEnabled(memo.SendButton()));
  SetWindowTextW(memo.Memo(), (std::u16string(998, u'a') + u"\r\n").c_str());
  EXPECT_EQ(memo.CurrentCharCount(), 1000) << "a line break counts two";
  EXPECT_TRUE(IsWindowEnabled(memo.SendButton()));
  SetWindowTextW(memo.Memo(), std::u16string(1001, u'a').c_str());
  EXPECT_TRUE(memo.CounterRed());
  EXPECT_FALSE(IsWindowEnabled(memo.SendButton()));
}

TEST(VaultLinkAccountDialog, ConfirmWaitsForBothEntriesAndClosesOnlyOnAcceptance) {
  tw::testing::ScopedPlatformRoot root;
  TAccountDialog2 dialog(nullptr, nullptr);
  ASSERT_TRUE(dialog.Prepare(u"diary", u"Diary", u"", false));
  RECT confirm{};
  GetWindowRect(dialog.ConfirmButton(), &confirm);
  POINT at{confirm.left, confirm.top};
  ScreenToClient(dialog.Handle(), &at);
  EXPECT_EQ(at.x, 128) << "without Skip, confirm stands 5 px left of where Skip stood";
  EXPECT_FALSE(IsWindowEnabled(dialog.ConfirmButton()));
  SetWindowTextW(dialog.UserNameEdit(), u"me");
  EXPECT_FALSE(IsWindowEnabled(dialog.ConfirmButton()));
  SetWindowTextW(dialog.PasswordEdit(), u"secret");
  EXPECT_TRUE(IsWindowEnabled(dialog.ConfirmButton()));
  std::u16string handedOver;
  dialog.OnAuthenticate = [&](HWND, const std::u16string&, const std::u16string&, const std::u16string& password) {
    handedOver = password;
    return false;
  };
  dialog.Confirm();
  EXPECT_EQ(dialog.ModalResult(), 0) << "a refused account keeps the dialog open";
  EXPECT_FALSE(handedOver.empty());
  EXPECT_EQ(handedOver.find(u"secret"), std::u16string::npos) << "only the protected password is handed over";
  EXPECT_TRUE(IsWindowEnabled(dialog.ConfirmButton()));
}

TEST(VaultLinkRegionForm, ACornersTransparentPixelsAreLeftOutOfTheWindowOnce) {
  tw::testing::ScopedPlatformRoot root;
  struct Form : TPartialTransRgnForm {
    bool Make() { return CreateForm(nullptr, 0, WS_POPUP, RECT{0, 0, 100, 80}, u""); }
  } form;
  ASSERT_TRUE(form.Make());
  // A corner whose top-left 3 x 2 pixels are clear.
  auto corner = std::make_unique<TBitmap>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) corner->ScanLine(y)[x] = (x < 3 && y < 2) ? 0 : 0xFF808080u;
  TPngImage picture;
  picture.Assign(std::move(corner));
  form.SetImage(TPartialTransRgnForm::TopLeft, &picture);
  form.UpdateRgn();
  form.UpdateRgn();
  EXPECT_EQ(form.RegionBuilds(), 1) << "the same size builds once";
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(form.Handle(), region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, 2, 1));
  EXPECT_TRUE(PtInRegion(region, 3, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 2));
  EXPECT_TRUE(PtInRegion(region, 99, 0)) << "a corner without an image keeps its pixels";
  DeleteObject(region);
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
  EXPECT_EQ(GetServiceIcon(nullptr, icons, skin, true, u"twitter"), cached.Get()) << "two spellings, one entry";
  for (const char16_t* name : {u"../x", u"a/b", u"c:d", u"e=f", u"[g]", u"", u"tab\there"}) {
    EXPECT_FALSE(IsSafeServiceName(name)) << tw::Utf16ToUtf8(name);
    EXPECT_EQ(GetServiceIconPath(nullptr, name, true), u"");
  }
  EXPECT_TRUE(IsSafeServiceName(u"Google_Plus"));
}

}  // namespace
