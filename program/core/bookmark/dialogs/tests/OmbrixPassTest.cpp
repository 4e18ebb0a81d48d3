// The account plug-in over the real store and the account service stand-in: logging in through
// the login dialog driven by scripted boxes, the failed login and its second dialog, the password
// that is not kept, logging out after the last sync, the automatic sync's tasks on the virtual
// clock, the page's login that only fills the dialog in, and the test hooks.
#include "AccountTestSupport.h"
#include "account/OmbrixPass.h"
#include "account/OnlineSyncLoginDialog.h"
#include "account/OnlineSyncMethodDialog.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;
using bookmark_dialogs::OmbrixPass;
using Login = bookmark_dialogs::OnlineSyncLoginDialog;
using Paths = std::vector<std::string>;

std::u16string ControlText(HWND box, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(box, id, text, 256);
  return text;
}

class OmbrixPassTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    StartStore();
    plugin = OmbrixPass::Make();
    for (const char16_t* name : {u"OmbrixPass.Login.Succeed", u"OmbrixPass.Login.Cancel", u"OmbrixPass.Login",
                                 u"OmbrixPass.Logout.Succeed", u"OmbrixPass.Error"})
      Record(name);
  }
  void TearDown() override {
    plugin.Reset();
    AccountFixture::TearDown();
  }
  void Record(const char16_t* name) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent*) -> HRESULT {
      fired.push_back(id);
      return S_OK;
    }));
    events->AddEventListener(name, listener.Get(), true);
  }
  // Plans the login dialog: records the user name it shows, types the credentials, sets the
  // check boxes and presses the button.
  void PlanLogin(std::u16string user, std::u16string password, bool savePassword, bool useSync, int button = IDOK) {
    boxes.Do([=, this](const tw::ModalBoxInfo& box) {
      shownUser.push_back(ControlText(box.box, Login::kUserName));
      shownPassword.push_back(ControlText(box.box, Login::kPassword));
      if (button == IDOK) {
        SetDlgItemTextW(box.box, Login::kUserName, user.c_str());
        SetDlgItemTextW(box.box, Login::kPassword, password.c_str());
        CheckDlgButton(box.box, Login::kSavePassword, savePassword ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(box.box, Login::kUseBookmarkSync, useSync ? BST_CHECKED : BST_UNCHECKED);
      }
      PostMessageW(box.box, WM_COMMAND, button, 0);
    });
  }
  int Count(const char16_t* name) { return int(std::count(fired.begin(), fired.end(), name)); }
  bool Pending(const char16_t* task) {
    bool pending = false;
    tasks->IsTaskPending(task, &pending);
    return pending;
  }

  tw::testing::ScriptedBoxes boxes;
  ComPtr<OmbrixPass> plugin;
  std::vector<std::u16string> fired, shownUser, shownPassword;
};

TEST_F(OmbrixPassTest, ALoginFromTheDialogSignsInAndStartsTheChosenFirstSync) {
  PlanLogin(kUserW, kPasswordW, true, true);
  boxes.Do([](const tw::ModalBoxInfo& box) {  // the first sync's method: the server's bookmarks
    SendDlgItemMessageW(box.box, bookmark_dialogs::OnlineSyncMethodDialog::kChoices, CB_SETCURSEL, 1, 0);
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  Fire(u"OmbrixPass.LoginLogout");
  EXPECT_EQ(WaitForPassSync(), u"0");
  AdvanceAndPump(20);
  EXPECT_EQ(Count(u"OmbrixPass.Login.Succeed"), 1);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW);
  EXPECT_EQ(Setting(u"client.OmbrixPass-UseOmbrixBookmark"), u"true");
  EXPECT_EQ(Setting(u"client.OmbrixPass-BookmarkSyncMethodOnLogin"), u"server");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3NoSavePassword"), u"false");
  EXPECT_EQ(service.Paths(), (Paths{"check/", "lock/", "check/", "get/", "unlock/"})) << "a download of the server's";
  EXPECT_FALSE(store->Tree().Find(kLocalId));
  EXPECT_EQ(plugin->pendingSyncMethod(), u"auto");
}

TEST_F(OmbrixPassTest, AFailedLoginSaysWhyAndOpensTheDialogAgainWithTheNameUntilItIsCancelled) {
  PlanLogin(kUserW, u"wrong", true, false);
  // The failure's message box, answered with its one button.
  boxes.Do([](const tw::ModalBoxInfo& box) { PostMessageW(box.box, WM_COMMAND, box.defaultButton, 0); });
  PlanLogin({}, {}, true, false, IDCANCEL);
  Fire(u"OmbrixPass.Login");
  AdvanceAndPump(50);
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].text.rfind(u"ログインに失敗しました。\n\n", 0), 0u) << Narrow(shown[1].text);
  EXPECT_GT(shown[1].text.size(), std::u16string(u"ログインに失敗しました。\n\n").size()) << "the service's reason";
  EXPECT_EQ(shown[1].caption, u"Ombrix Pass - ログイン");
  ASSERT_EQ(shownUser.size(), 2u);
  EXPECT_EQ(shownUser[1], kUserW) << "the second dialog has the name";
  EXPECT_EQ(shownPassword[1], u"") << "but not the password";
  EXPECT_EQ(Count(u"OmbrixPass.Login.Cancel"), 1);
  EXPECT_EQ(Count(u"OmbrixPass.Login.Succeed"), 0);
  EXPECT_TRUE(plugin->pendingUserName().empty()) << "a cancel forgets the name";
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");
}

TEST_F(OmbrixPassTest, APasswordNotToBeSavedStaysOutOfTheSettingsYetTheSyncSucceeds) {
  PlanLogin(kUserW, kPasswordW, false, true);
  boxes.Press(IDOK);  // the first sync merges
  Fire(u"OmbrixPass.Login");
  EXPECT_EQ(WaitForPassSync(), u"0");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3NoSavePassword"), u"true");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW);
  EXPECT_EQ(properties.values.count(u"client.BookmarkV3-Pass3Pass"), 0u);
  for (const auto& [key, value] : properties.values) {
    if (key.rfind(u"client.", 0) == 0) {
      EXPECT_EQ(value.find(kPasswordW), std::u16string::npos) << Narrow(key);
    }
  }
  EXPECT_TRUE(store->Tree().Find(kServerId));

  // A restart keeps no process values: a sync request sends nothing and asks for the password,
  // with the name filled in.
  properties.values.erase(u"app.BookmarkV3-Pass3Pass");
  service.ClearLog();
  PlanLogin({}, {}, false, false, IDCANCEL);
  Fire(u"OmbrixPass.SyncStart");
  AdvanceAndPump(50);
  EXPECT_TRUE(service.Paths().empty());
  ASSERT_EQ(shownUser.size(), 2u);
  EXPECT_EQ(shownUser[1], kUserW);
}

TEST_F(OmbrixPassTest, ALogoutWithSyncOnWaitsForTheLastSync) {
  SignIn();
  RequestGate gate;
  gate.Hold(service, "unlock/");
  boxes.Press(IDYES);
  Fire(u"OmbrixPass.LoginLogout");
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return gate.Reached(); }));
  AdvanceAndPump(20);
  EXPECT_EQ(Count(u"OmbrixPass.Logout.Succeed"), 0) << "not before the sync's end";
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW);
  gate.Open();
  EXPECT_EQ(WaitForPassSync(), u"0");
  AdvanceAndPump(20);
  EXPECT_EQ(Count(u"OmbrixPass.Logout.Succeed"), 1);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");
  EXPECT_EQ(boxes.shown()[0].caption, u"Ombrix Pass - ログアウト");
}

TEST_F(OmbrixPassTest, TheAutomaticSyncFollowsTheOptionsAndTheToggleOnTheVirtualClock) {
  properties.values[u"client.OnlineBookmark-AutoUpdate"] = u"true";
  properties.values[u"client.OnlineBookmark-AutoUpdateInterval"] = u"1000";
  Fire(u"Option.Changed");
  EXPECT_TRUE(Pending(u"OmbrixPass.FirstSync"));
  AdvanceAndPump(4990);
  EXPECT_FALSE(Pending(u"OmbrixPass.AutoSync"));
  AdvanceAndPump(20);
  EXPECT_TRUE(Pending(u"OmbrixPass.AutoSync")) << "posted 5000 ms after the options changed";

  // A period under a minute repeats every minute: a signed-in store syncs at each.
  SignIn();
  AdvanceAndPump(59000);
  EXPECT_TRUE(service.Paths().empty());
  EXPECT_EQ(WaitForPassSync(), u"0");
  service.ClearLog();
  AdvanceAndPump(59000);
  EXPECT_TRUE(service.Paths().empty());
  EXPECT_EQ(WaitForPassSync(), u"0");

  // Two toggles leave the setting as it was and nothing queued.
  Fire(u"OmbrixPass.ToggleAutoSync");
  EXPECT_EQ(Setting(u"client.OnlineBookmark-AutoUpdate"), u"false");
  EXPECT_FALSE(Pending(u"OmbrixPass.AutoSync"));
  Fire(u"OmbrixPass.ToggleAutoSync");
  Fire(u"OmbrixPass.ToggleAutoSync");
  EXPECT_EQ(Setting(u"client.OnlineBookmark-AutoUpdate"), u"false");
  EXPECT_FALSE(Pending(u"OmbrixPass.AutoSync"));

  // A period of 0, missing or not a number posts nothing.
  for (const char16_t* period : {u"0", u"", u"soon"}) {
    properties.values[u"client.OnlineBookmark-AutoUpdateInterval"] = period;
    Fire(u"OmbrixPass.ToggleAutoSync");
    EXPECT_FALSE(Pending(u"OmbrixPass.AutoSync")) << Narrow(period);
    Fire(u"OmbrixPass.ToggleAutoSync");
  }
}

TEST_F(OmbrixPassTest, APagesLoginOnlyFillsTheDialogInAndSendsNothingBeforeOk) {
  PlanLogin({}, {}, true, false, IDCANCEL);
  Fire(u"BrowserExternalAPI.ombrixPrivateAPI", {{u"funcname", u"VaultLinkLogin"}, {u"p1", u"page"},
                                                 {u"p2", kUserW}, {u"p3", kPasswordW}});
  EXPECT_TRUE(boxes.shown().empty()) << "posted, not run in the listener";
  AdvanceAndPump(250);
  ASSERT_EQ(shownUser.size(), 1u);
  EXPECT_EQ(shownUser[0], kUserW);
  EXPECT_EQ(shownPassword[0], kPasswordW);
  EXPECT_TRUE(service.Paths().empty());
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");

  // The status answers at once; an unknown name does nothing.
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"funcname", u"VaultLinkGetStatus");
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
  ComPtr<YzIString> status;
  ASSERT_TRUE(results && SUCCEEDED(results->GetAt(0, status.Put())));
  EXPECT_EQ(GetStdStringFromInterface(status.Get(), u""), u"disconnected");
  EXPECT_FALSE(Pending(u"BrowserExternalAPI.ombrixPrivateAPI"));
}

TEST_F(OmbrixPassTest, TheTestHooksAnswerOnlyOnceATestRegistersThem) {
  SignIn();
  Fire(u"OmbrixPassV3.OmbrixPass.Test.DataClear");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW);
  bookmark_dialogs::RegisterOmbrixPassTestHooks(plugin.Get());
  Fire(u"OmbrixPassV3.OmbrixPass.Test.DataClear");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");
  EXPECT_EQ(Count(u"OmbrixPass.Logout.Succeed"), 0);
  AdvanceAndPump(20);
  EXPECT_EQ(Count(u"OmbrixPass.Logout.Succeed"), 1);
}

TEST(OmbrixPassMethods, TheMethodTextsAndNumbersMatch) {
  struct Case {
    int value;
    const char16_t* text;
    int number;
  } cases[] = {{0, u"auto", 1}, {1, u"server", 3}, {2, u"client", 2}, {7, u"auto", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(bookmark_dialogs::SyncMethodText(c.value)), c.text) << c.value;
    EXPECT_EQ(bookmark_dialogs::SyncMethodNumber(c.text), c.number) << c.value;
  }
  EXPECT_EQ(bookmark_dialogs::SyncMethodNumber(u"Server"), 1) << "only the exact text";
}

}  // namespace
