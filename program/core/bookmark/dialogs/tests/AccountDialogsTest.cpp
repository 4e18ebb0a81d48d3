// The account dialogs driven through their controls over the real store and the account service
// stand-in: the input rules as a table, a new account from the terms through sign-up to the
// first sync, the refusals of the account data page, the terms page's fetches and their end with
// the dialog, and the account edit dialog's change and its delete link.
#include "AccountTestSupport.h"
#include "AccountDialogTesting.h"
#include "account/AccountInputRules.h"
#include "account/NewOnlineAccountDialog.h"
#include "account/OmbrixPass.h"
#include "account/OnlineSyncAccountDialog.h"
#include "account/OnlineSyncAgreementDialog.h"
#include "account/OnlineSyncLoginDialog.h"
#include "core_library/InputBox.h"
#include "account/OnlineSyncMethodDialog.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace bookmark_testing;
using namespace bookmark_dialogs;
using namespace account_dialog_testing;
using Fault = AccountServiceStandIn::Fault;
using Paths = std::vector<std::string>;
using NewAccount = NewOnlineAccountDialog;
using Terms = OnlineSyncAgreementDialog;
using Edit = OnlineSyncAccountDialog;

TEST(AccountInputRules, EachRuleAcceptsOrNamesTheFirstFault) {
  struct Case {
    std::u16string (*rule)(const std::u16string&);
    const char16_t* text;
    const char16_t* message;
  } cases[] = {
      {CheckUserName, u"", u""},
      {CheckUserName, u"a_1b", u""},
      {CheckUserName, u"ab", u"ユーザー名は 4～32 文字以内で入力してください。"},
      {CheckUserName, u"a234567890123456789012345678901234", u"ユーザー名は 4～32 文字以内で入力してください。"},
      {CheckUserName, u"1abc", u"ユーザー名の最初の文字は英字を使用してください。"},
      {CheckUserName, u"_abc", u"ユーザー名の最初の文字は英字を使用してください。"},
      {CheckUserName, u"あいうえ", u"ユーザー名には全角文字は使えません。"},
      {CheckUserName, u"ab-cd", u"ユーザー名には次の文字は使えません。: -"},
      {CheckUserName, u"1b-cd", u"ユーザー名には次の文字は使えません。: -"},
      {CheckPassword, u"", u""},
      {CheckPassword, u"p@ss~!", u""},
      {CheckPassword, u"abc", u"パスワードは 4～32 文字以内で入力してください。"},
      {CheckPassword, u"pa ss", u"パスワードには次の文字は使えません。:  "},
      {CheckPassword, u"passé", u"パスワードには次の文字は使えません。: é"},
      {CheckMailAddress, u"", u""},
      {CheckMailAddress, u"a@b", u""},
      {CheckMailAddress, u"a@b@c", u""},
      {CheckMailAddress, u"@b", u"メールアドレスを正しい形式で入力してください。"},
      {CheckMailAddress, u"a@", u"メールアドレスを正しい形式で入力してください。"},
      {CheckMailAddress, u"ab", u"メールアドレスを正しい形式で入力してください。"},
      {CheckMailAddress, u"a b@c", u"メールアドレスを正しい形式で入力してください。"},
      {CheckMailAddress, u"a@b\u3000", u"メールアドレスを正しい形式で入力してください。"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule(c.text), c.message) << Narrow(c.text);
}

void FillAccount(HWND box, const std::u16string& user, const std::u16string& password, const std::u16string& again,
                 const std::u16string& mail) {
  Type(box, NewAccount::kUserName, user);
  Type(box, NewAccount::kPassword, password);
  Type(box, NewAccount::kPasswordAgain, again);
  Type(box, NewAccount::kMail, mail);
}

class AccountDialogsTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    StartStore();
    plugin = OmbrixPass::Make();
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent*) -> HRESULT {
      fired.push_back(id);
      return S_OK;
    }));
    events->AddEventListener(u"OmbrixPass.Login.Succeed", listener.Get(), true);
  }
  void TearDown() override {
    plugin.Reset();
    AccountFixture::TearDown();
  }
  bool Pending(const char16_t* task) {
    bool pending = false;
    tasks->IsTaskPending(task, &pending);
    return pending;
  }
  // Plans the answer to the next message box: its one button.
  void Acknowledge() {
    boxes.Do([](const tw::ModalBoxInfo& info) { PostMessageW(info.box, WM_COMMAND, info.defaultButton, 0); });
  }
  // Agrees to the terms once they are in, and goes on to the account data.
  void AgreeAndGoOn(HWND box) {
    Pump();
    Choose(box, Terms::kAgree, Terms::kDisagree);
    Click(box, NewAccount::kNext);
  }

  tw::testing::ScriptedBoxes boxes;
  ComPtr<OmbrixPass> plugin;
  std::vector<std::u16string> fired;
  NewOnlineAccountDialog newDialog;
};

TEST_F(AccountDialogsTest, ANewAccountGoesFromTheTermsThroughSignUpToTheChosenFirstSync) {
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    EXPECT_EQ(Text(box, Terms::kTerms), u"利用規約を読み込んでいます。");
    EXPECT_FALSE(Enabled(box, Terms::kAgree));
    EXPECT_FALSE(Enabled(box, NewAccount::kNext));
    EXPECT_FALSE(Visible(box, NewAccount::kUserName));
    Pump();  // the terms' fetch
    EXPECT_NE(Text(box, Terms::kTerms).find(u"Terms of the account service"), std::u16string::npos);
    Choose(box, Terms::kAgree, Terms::kDisagree);
    EXPECT_TRUE(Enabled(box, NewAccount::kNext));
    Choose(box, Terms::kDisagree, Terms::kAgree);
    EXPECT_FALSE(Enabled(box, NewAccount::kNext));
    Choose(box, Terms::kAgree, Terms::kDisagree);
    SendMessageW(box, WM_COMMAND, IDOK, 0);  // Enter before the last page does nothing
    Click(box, NewAccount::kNext);
    EXPECT_TRUE(Visible(box, NewAccount::kUserName));
    EXPECT_FALSE(Visible(box, NewAccount::kNext));

    // Valid entries with two different passwords: Create is offered, and refuses them.
    FillAccount(box, u"fresh_1", u"first!", u"second", u"fresh@example.com");
    EXPECT_TRUE(Enabled(box, NewAccount::kCreate));
    Click(box, NewAccount::kCreate);
    EXPECT_EQ(Text(box, NewAccount::kUserName), u"fresh_1") << "the entries stay";
    Type(box, NewAccount::kPasswordAgain, u"first!");
    Click(box, NewAccount::kCreate);
    EXPECT_TRUE(Visible(box, OnlineSyncServicePage::kUseBookmarkSync));
    EXPECT_EQ(IsDlgButtonChecked(GetParent(Control(box, OnlineSyncServicePage::kUseBookmarkSync)),
                                 OnlineSyncServicePage::kUseBookmarkSync),
              UINT(BST_CHECKED));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Acknowledge();  // the mismatch
  boxes.Do([](const tw::ModalBoxInfo& info) {  // the first sync: this computer's bookmarks
    SendDlgItemMessageW(info.box, OnlineSyncMethodDialog::kChoices, CB_SETCURSEL, 2, 0);
    PostMessageW(info.box, WM_COMMAND, IDOK, 0);
  });
  Fire(u"OmbrixPass.NewAccount");
  EXPECT_EQ(WaitForPassSync(), u"0");
  AdvanceAndPump(20);

  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, u"Ombrix Pass - 新規アカウント作成");
  EXPECT_EQ(shown[1].text, u"アカウントの作成に失敗しました。\n\n・入力された 2 つのパスワードが一致しません。同じパスワードを入力してください。\n");
  const auto log = service.Log();
  const auto signup = std::find_if(log.begin(), log.end(), [](const auto& entry) { return entry.path == "signup/"; });
  ASSERT_NE(signup, log.end());
  EXPECT_EQ(signup->body, "api_ver=3&mail=fresh%40example.com&pass=first%21&username=fresh_1");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"fresh_1");
  EXPECT_EQ(Setting(u"client.OmbrixPass-UseOmbrixBookmark"), u"true");
  EXPECT_EQ(Setting(u"client.OmbrixPass-UseOmbrixConnect"), u"false");
  EXPECT_EQ(Setting(u"client.OmbrixPass-BookmarkSyncMethodOnLogin"), u"client");
  EXPECT_EQ(std::count(fired.begin(), fired.end(), u"OmbrixPass.Login.Succeed"), 1);
  EXPECT_EQ(service.Paths().back(), "unlock/");
  EXPECT_NE(service.Document().find("kept.example"), std::string::npos) << "this computer's bookmarks went up";
}

TEST_F(AccountDialogsTest, APageOpensTheNewAccountDialogOnlyForVaultLink) {
  for (const char16_t* source : {u"Other", u"VaultLink"}) {
    boxes.Press(IDCANCEL);
    Fire(u"BrowserExternalAPI.ombrixPrivateAPI", {{u"funcname", u"VaultLinkCreateAccount"}, {u"p1", source}});
    EXPECT_TRUE(boxes.shown().empty()) << "posted, not run in the listener";
    AdvanceAndPump(250);
  }
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Ombrix Pass - 新規アカウント作成");
  EXPECT_TRUE(service.Log().size() <= 1u) << "at most the terms";
}

TEST_F(AccountDialogsTest, TheAccountDataPageChecksAsTheUserTypesAndASignUpRefusalKeepsItOpen) {
  service.SetAccount("taken_name", "secret");
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    AgreeAndGoOn(box);
    EXPECT_EQ(GetFocus(), Control(box, NewAccount::kUserName));
    FillAccount(box, u"1abc", u"secret", u"secret", u"a@b");
    EXPECT_FALSE(Enabled(box, NewAccount::kCreate)) << "an invalid name";
    // The name's fault is told when the focus enters another entry.
    SetFocus(Control(box, NewAccount::kUserName));
    SetFocus(Control(box, NewAccount::kCreate));
    EXPECT_TRUE(newDialog.balloons().lastShown().empty());
    SetFocus(Control(box, NewAccount::kMail));
    EXPECT_EQ(newDialog.balloons().lastShown(), u"ユーザー名の最初の文字は英字を使用してください。");

    FillAccount(box, u"taken_name", u"secret", u"secret", u"a@b");
    EXPECT_TRUE(Enabled(box, NewAccount::kCreate));
    // Back and on again: Create waits for the next change.
    Click(box, NewAccount::kBack);
    Click(box, NewAccount::kNext);
    EXPECT_FALSE(Enabled(box, NewAccount::kCreate));
    Type(box, NewAccount::kMail, u"a@c");
    Click(box, NewAccount::kCreate);  // the service refuses a name it has
    EXPECT_EQ(newDialog.page(), 2);
    EXPECT_EQ(Text(box, NewAccount::kMail), u"a@c");
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  Acknowledge();
  EXPECT_EQ(newDialog.DoModal(nullptr), IDCANCEL);
  EXPECT_FALSE(newDialog.accountCreated());
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text.rfind(u"アカウントの作成に失敗しました。\n\n", 0), 0u) << Narrow(shown[1].text);
  EXPECT_NE(shown[1].text, u"アカウントの作成に失敗しました。\n\n105") << "the code is told in words";
}

TEST_F(AccountDialogsTest, TheTermsAreFetchedAtEachShowingAndNotAfterTheDialogEnded) {
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    AgreeAndGoOn(box);
    service.SetFault("/policy/term.php", Fault::kStatus500);
    Click(box, NewAccount::kBack);
    Pump();
    EXPECT_EQ(Text(box, Terms::kTerms), u"利用規約が読み込めません。後ほど再度実行してください。");
    EXPECT_FALSE(Enabled(box, NewAccount::kNext)) << "although agree was chosen";
    EXPECT_FALSE(Enabled(box, Terms::kAgree));
    EXPECT_FALSE(Enabled(box, Terms::kDisagree));
    // Closed before the next fetch runs.
    Click(box, NewAccount::kNext);
    SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(newDialog.DoModal(nullptr), IDCANCEL);
  std::size_t fetches = service.Log().size();
  EXPECT_EQ(fetches, 2u);

  boxes.Do([](const tw::ModalBoxInfo& info) { SendMessageW(info.box, WM_COMMAND, IDCANCEL, 0); });
  NewOnlineAccountDialog closedAtOnce;
  EXPECT_EQ(closedAtOnce.DoModal(nullptr), IDCANCEL);
  EXPECT_FALSE(Pending(Terms::kTaskName));
  AdvanceAndPump(50);
  EXPECT_EQ(service.Log().size(), fetches) << "no fetch for a page that has gone";
}

TEST_F(AccountDialogsTest, TheLoginDialogAsksForATemporaryPasswordForTheNameTyped) {
  using Login = OnlineSyncLoginDialog;
  std::vector<std::u16string> offered;
  auto request = [&](const char16_t* user) {
    return [&, user](const tw::ModalBoxInfo& info) {
      offered.push_back(Text(info.box, InputBox::kEditId));
      Type(info.box, InputBox::kEditId, user);
      PostMessageW(info.box, WM_COMMAND, IDOK, 0);
    };
  };
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    Type(info.box, Login::kUserName, u"typed_name");
    SendMessageW(info.box, WM_COMMAND, MAKEWPARAM(Login::kForgotLink, STN_CLICKED), 0);
    SendMessageW(info.box, WM_COMMAND, MAKEWPARAM(Login::kForgotLink, STN_CLICKED), 0);
    EXPECT_TRUE(Enabled(info.box, Login::kUserName)) << "usable again";
    PostMessageW(info.box, WM_COMMAND, IDCANCEL, 0);
  });
  boxes.Do(request(kUserW));
  Acknowledge();
  boxes.Do(request(u"nobody"));
  Acknowledge();
  Login dialog(u"", false, u"auto");
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"typed_name", u"typed_name"}));
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[1].caption, u"Ombrix Pass - 仮パスワードの送信");
  EXPECT_EQ(shown[2].text.rfind(u"仮パスワードを送信しました。", 0), 0u) << Narrow(shown[2].text);
  EXPECT_EQ(shown[4].text.rfind(u"仮パスワードの送信に失敗しました。\n\n", 0), 0u) << Narrow(shown[4].text);
  EXPECT_EQ(service.Paths(), (Paths{"reqpass/", "reqpass/"}));
  EXPECT_EQ(service.Log()[0].body, "api_ver=3&username=tarnwick_user");
}

TEST_F(AccountDialogsTest, TheLoginDialogsNewAccountLinkComesBackWithTheAccountFilledIn) {
  using Login = OnlineSyncLoginDialog;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    CheckDlgButton(info.box, Login::kUseBookmarkSync, BST_CHECKED);
    SendMessageW(info.box, WM_COMMAND, MAKEWPARAM(Login::kNewAccountLink, STN_CLICKED), 0);
    EXPECT_TRUE(IsWindowVisible(info.box));
    EXPECT_EQ(Text(info.box, Login::kUserName), u"linked_1");
    EXPECT_EQ(Text(info.box, Login::kPassword), u"linkpass");
    EXPECT_TRUE(Enabled(info.box, IDOK));
    EXPECT_EQ(IsDlgButtonChecked(info.box, Login::kUseBookmarkSync), UINT(BST_UNCHECKED)) << "the services page's choice";
    PostMessageW(info.box, WM_COMMAND, IDCANCEL, 0);
  });
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    AgreeAndGoOn(box);
    FillAccount(box, u"linked_1", u"linkpass", u"linkpass", u"l@example.com");
    Click(box, NewAccount::kCreate);
    const HWND services = GetParent(Control(box, OnlineSyncServicePage::kUseBookmarkSync));
    CheckDlgButton(services, OnlineSyncServicePage::kUseBookmarkSync, BST_UNCHECKED);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Login dialog(u"", false, u"auto");
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"") << "the login dialog signs nobody in";
}

TEST_F(AccountDialogsTest, TheEditDialogOffersOnlyCompleteChangesAndSendsThem) {
  SignIn();
  boxes.Do([](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    EXPECT_EQ(Text(box, Edit::kUserName), kUserW);
    struct Case {
      const char16_t *current, *fresh, *again, *mail;
      bool offered;
    } cases[] = {
        {u"oldpass", u"", u"", u"new@example.com", true},
        {u"oldpass", u"newpass", u"", u"new@example.com", false},
        {u"", u"newpass", u"newpass", u"", true},
        {u"oldpass", u"newpass", u"other1", u"new@example.com", true},
        {u"", u"", u"", u"new@example.com", false},
        {u"oldpass", u"", u"", u"new example", false},
    };
    for (const Case& c : cases) {
      Type(box, Edit::kPassword, c.current);
      Type(box, Edit::kNewPassword, c.fresh);
      Type(box, Edit::kNewPasswordAgain, c.again);
      Type(box, Edit::kMail, c.mail);
      EXPECT_EQ(Enabled(box, IDOK), c.offered) << Narrow(c.current) << "/" << Narrow(c.fresh) << "/" << Narrow(c.again);
    }
    // A current password with a blank and two different new ones: both faults in one box.
    Type(box, Edit::kMail, u"");
    Type(box, Edit::kPassword, u"pa ss");
    Type(box, Edit::kNewPassword, u"newpass");
    Type(box, Edit::kNewPasswordAgain, u"other1");
    ASSERT_TRUE(Enabled(box, IDOK));
    SendMessageW(box, WM_COMMAND, IDOK, 0);
    Type(box, Edit::kPassword, u"wrongpw");
    Type(box, Edit::kNewPasswordAgain, u"newpass");
    SendMessageW(box, WM_COMMAND, IDOK, 0);  // the service's refusal
    Type(box, Edit::kPassword, u"oldpass");
    Type(box, Edit::kMail, u"new@example.com");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Acknowledge();
  Acknowledge();
  service.SetAccount(kUser, "oldpass");
  Edit dialog;
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, u"Ombrix Pass - アカウントの編集");
  EXPECT_EQ(shown[1].text, u"アカウントの編集に失敗しました。\n\n・パスワードには次の文字は使えません。:  \n\n"
                           u"・入力された 2 つのパスワードが一致しません。同じパスワードを入力してください。\n");
  EXPECT_EQ(shown[2].text.rfind(u"アカウントの編集に失敗しました。\n\n", 0), 0u);
  EXPECT_EQ(service.Password(), "newpass");
  EXPECT_EQ(service.Log().back().body,
            "api_ver=3&new_mail=new%40example.com&new_pass=newpass&pass=oldpass&username=tarnwick_user");
}

TEST_F(AccountDialogsTest, TheEditDialogsDeleteLinkRemovesTheAccountAndEndsTheDialog) {
  SignIn();
  auto password = [](const char16_t* text, int button) {
    return [=](const tw::ModalBoxInfo& info) {
      SetDlgItemTextW(info.box, 1050, text);
      SendMessageW(info.box, WM_COMMAND, MAKEWPARAM(1050, EN_CHANGE), LPARAM(GetDlgItem(info.box, 1050)));
      PostMessageW(info.box, WM_COMMAND, button, 0);
    };
  };
  boxes.Do([](const tw::ModalBoxInfo& info) {
    SendMessageW(info.box, WM_COMMAND, MAKEWPARAM(Edit::kDeleteLink, STN_CLICKED), 0);  // cancelled
    EXPECT_TRUE(IsWindow(info.box));
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(Edit::kDeleteLink, STN_CLICKED), 0);
  });
  boxes.Do(password(u"", IDCANCEL));
  boxes.Do(password(kPasswordW, IDOK));
  Edit dialog;
  EXPECT_EQ(dialog.DoModal(nullptr), Edit::kDeleted);
  EXPECT_FALSE(service.HasAccount());
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");
}

}  // namespace
