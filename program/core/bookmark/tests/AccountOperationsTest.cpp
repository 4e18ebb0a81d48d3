// The store's account operations against the account service stand-in: log-in and its account
// change rule, what a failed log-in keeps, the status texts, and the account requests.
#include "AccountTestSupport.h"
#include "AboutDialog.h"
#include "GlobalStorageService.h"
#include "RemoveDataDialogs.h"
#include "TitleMenuBuilders.h"
#include "XmlService.h"
#include "account/AccountSyncMenu.h"
#include "account/BookmarkAccount.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

class AccountOperationsTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    StartStore();
  }
  std::u16string Status(const char16_t* key) {
    ComPtr<YzIString> text;
    EXPECT_EQ(store->GetStatus(key, text.Put()), S_OK);
    return GetStdStringFromInterface(text.Get(), u"<null>");
  }
  std::u16string StoredPassword() { return UnprotectBase64Text(Setting(u"client.BookmarkV3-Pass3Pass")); }
};

TEST_F(AccountOperationsTest, LoginStoresTheAccountAndMarksOnlyAChangeOfUserAsAccountChange) {
  service.SetAccount("other_user", kPassword);
  struct Case {
    const char16_t* storedBefore;  // null: never logged in
    const char16_t* user;
    const char16_t* changed;
  } cases[] = {
      {nullptr, u"other_user", u"false"},
      {u"other_user", u"other_user", u"false"},
      {u"someone_else", u"other_user", u"true"},
  };
  for (const Case& c : cases) {
    properties.values.erase(u"client.BookmarkV3-Pass3UserName");
    if (c.storedBefore) properties.values[u"client.BookmarkV3-Pass3UserName"] = c.storedBefore;
    EXPECT_EQ(store->Login(c.user, kPasswordW), S_OK);
    EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), c.user);
    EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3AccountChanged"), c.changed) << Narrow(c.storedBefore ? c.storedBefore : u"");
  }
  // The password is kept only in protected form.
  EXPECT_NE(Setting(u"client.BookmarkV3-Pass3Pass"), kPasswordW);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3Pass").find(u"pa ss"), std::u16string::npos);
  EXPECT_EQ(StoredPassword(), kPasswordW);
  EXPECT_EQ(service.Log().back().path, "check/");
}

TEST_F(AccountOperationsTest, ARefusedLoginLogsOutButAnUnreachableServiceKeepsTheAccount) {
  ASSERT_EQ(store->Login(kUserW, kPasswordW), S_OK);
  properties.values[u"client.BookmarkV3-Pass3SyncHash"] = u"hash-0";
  properties.values[u"client.BookmarkV3-Pass3SyncTime"] = u"1700000000";

  service.Stop();
  EXPECT_EQ(store->Login(kUserW, kPasswordW), E_FAIL);
  EXPECT_EQ(Status(u"lasterror"), u"Qwyn: Connection error.");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW);
  EXPECT_EQ(StoredPassword(), kPasswordW);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-0");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncTime"), u"1700000000");

  AccountServiceStandIn second;
  ASSERT_TRUE(second.Start());
  WriteBytes(anchorPath, second.CertificatePem());
  ScopedEnvironment moved("TARNWICK_TEST_ACCOUNT_SERVICE", second.HostPort());
  second.SetAccount(kUser, "another password");
  EXPECT_EQ(store->Login(kUserW, kPasswordW), E_FAIL);
  EXPECT_EQ(Status(u"lasterror"), u"4401");
  for (const char16_t* key : {u"client.BookmarkV3-Pass3UserName", u"client.BookmarkV3-Pass3Pass",
                              u"client.BookmarkV3-Pass3SyncHash", u"client.BookmarkV3-Pass3SyncTime"})
    EXPECT_EQ(Setting(key), u"") << Narrow(key);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3AccountChanged"), u"false");
}

TEST_F(AccountOperationsTest, TheStatusTextsFollowTheAccountAndTheTwoSwitches) {
  struct Case {
    const char16_t* user;
    const char16_t* bookmark;
    const char16_t* connect;
    const char16_t* status;
    const char16_t* bookmarkStatus;
    const char16_t* prismStatus;
    const char16_t* list;
  } cases[] = {
      {u"", u"true", u"true", u"disconnected", u"disconnected", u"disconnected", u"Pass:NC, Bookmark:NC, Connect:NC"},
      {u"me", nullptr, nullptr, u"connected", u"disconnected", u"disconnected", u"Pass:OK, Bookmark:NC, Connect:NC"},
      {u"me", u"true", nullptr, u"connected", u"connected", u"disconnected", u"Pass:OK, Bookmark:OK, Connect:NC"},
      {u"me", u"false", u"true", u"connected", u"disconnected", u"connected", u"Pass:OK, Bookmark:NC, Connect:OK"},
  };
  for (const Case& c : cases) {
    properties.values[u"client.BookmarkV3-Pass3UserName"] = c.user;
    properties.values.erase(u"client.OmbrixPass-UseOmbrixBookmark");
    properties.values.erase(u"client.OmbrixPass-UseOmbrixConnect");
    if (c.bookmark) properties.values[u"client.OmbrixPass-UseOmbrixBookmark"] = c.bookmark;
    if (c.connect) properties.values[u"client.OmbrixPass-UseOmbrixConnect"] = c.connect;
    EXPECT_EQ(Status(u"status"), c.status) << Narrow(c.list);
    EXPECT_EQ(Status(u"bookmark.status"), c.bookmarkStatus) << Narrow(c.list);
    EXPECT_EQ(Status(u"prism.status"), c.prismStatus) << Narrow(c.list);
    EXPECT_EQ(Status(u"statuslist"), c.list);
  }
  EXPECT_EQ(Status(u"Status"), u"") << "keys are compared exactly";
  EXPECT_EQ(Status(u"lasterror"), u"");
  EXPECT_FALSE(Status(u"statusmsg").empty());
}

TEST_F(AccountOperationsTest, TheAccountRequestsChangeTheAccountAndRecordRefusals) {
  EXPECT_EQ(store->SignUp(u"new_user", u"new pass", u"new@example.com"), S_OK);
  EXPECT_EQ(service.Log().back().fields.at("mail"), "new@example.com");
  EXPECT_EQ(store->SignUp(u"new_user", u"x", u"y@example.com"), E_FAIL);
  EXPECT_EQ(Status(u"lasterror"), u"105");
  EXPECT_EQ(store->SignUp(nullptr, u"x", u"y"), E_INVALIDARG);

  ASSERT_EQ(store->Login(u"new_user", u"new pass"), S_OK);
  // An empty new password changes the mail alone and leaves the stored password.
  EXPECT_EQ(store->ChangeAccount(u"new_user", u"new pass", u"changed@example.com", u""), S_OK);
  EXPECT_EQ(StoredPassword(), u"new pass");
  EXPECT_EQ(service.Password(), "new pass");
  EXPECT_EQ(store->ChangeAccount(u"new_user", u"new pass", u"", u"newer pass"), S_OK);
  EXPECT_EQ(StoredPassword(), u"newer pass");
  EXPECT_EQ(service.Password(), "newer pass");

  EXPECT_EQ(store->RequestPassword(u"nobody"), E_FAIL);
  EXPECT_EQ(Status(u"lasterror"), u"2001");
  EXPECT_EQ(store->RequestPassword(u"new_user"), S_OK);

  ComPtr<YzIString> terms;
  EXPECT_EQ(store->GetTerms(terms.Put()), S_OK);
  EXPECT_NE(GetStdStringFromInterface(terms.Get(), u"").find(u"Terms of the account service"), std::u16string::npos);

  EXPECT_EQ(store->RemoveAccount(u"new_user", u"wrong"), E_FAIL);
  EXPECT_EQ(Status(u"lasterror"), u"4401");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"new_user");
  EXPECT_EQ(store->RemoveAccount(u"new_user", u"newer pass"), S_OK);
  EXPECT_FALSE(service.HasAccount());
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");

  service.Stop();
  EXPECT_EQ(store->GetTerms(terms.Put()), E_FAIL);
}

}  // namespace

namespace {

using namespace bookmark_testing;

class AccountSyncMenuTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    for (auto [name, service] : std::initializer_list<std::pair<const char*, YzIService*>>{
             {"XmlService", xml->AsService()}, {"GlobalStorageService", storage->AsService()}}) {
      service->AddRef();
      core.Add(name, service);
    }
    StartStore();
  }
  // "name | event | enabled" of each entry the title menu's builder (or the one given) makes.
  std::vector<std::string> Entries(void (*builder)(YzIXmlElement*) = nullptr) {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(xml->CreateDocument(u"<menu><folder id='title-menu-sync'/></menu>", document.Put()), S_OK);
    ComPtr<YzIXmlElement> root, sync;
    document->GetRoot(root.Put());
    root->GetChild(0, sync.Put());
    const auto& builders = client::GetTitleMenuBuilders();
    if (builder) {
      builder(sync.Get());
    } else {
      EXPECT_TRUE(builders.accountSyncItems) << "the store registers the title menu's account entries";
      if (builders.accountSyncItems) builders.accountSyncItems(sync.Get());
    }
    std::vector<std::string> entries;
    INT count = 0;
    sync->GetChildCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzIXmlElement> item;
      sync->GetChild(i, item.Put());
      auto text = [&](const char16_t* name) {
        LPCWSTR value = nullptr;
        item->GetOwnTextByName(name, &value, u"");
        return Narrow(value ? value : u"");
      };
      entries.push_back(text(u"name") + " | " + text(u"event") + " | " + text(u"enabled"));
    }
    return entries;
  }

  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<GlobalStorageService> storage = GlobalStorageService::Create();
};

TEST_F(AccountSyncMenuTest, TheTitleMenuOffersLoginWhenSignedOutAndSyncWhenSignedInButNotWhileMerging) {
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ログイン(&L)... | OmbrixPass.Login | ",
                                                 "ブックマークを同期できます |  | false", "- |  | ",
                                                 "自動同期する(&A) | OmbrixPass.ToggleAutoSync | "}));
  SignIn();
  EXPECT_EQ(Entries().at(0), "今すぐ同期(&Y) | OmbrixPass.SyncStart | ");
  properties.values[u"Bookmark.Marging"] = u"true";
  EXPECT_EQ(Entries().at(0), "今すぐ同期(&Y) | OmbrixPass.SyncStart | false");
  properties.values.erase(u"Bookmark.Marging");
  properties.values[u"client.BookmarkV3-Pass3SyncTime"] = u"1700000000";
  EXPECT_EQ(Entries().at(1).rfind("最終同期:", 0), 0u) << Entries().at(1);
  properties.values[u"client.OmbrixPass-UseOmbrixBookmark"] = u"false";
  properties.values[u"client.BookmarkV3-Pass3UserName"] = u"";
  EXPECT_EQ(Entries().at(1), "Ombrix Pass Bookmark が無効です |  | false");
}

TEST_F(AccountSyncMenuTest, TheAccountMenuOffersLoginWhenSignedOutAndLogoutAndEditWhenSignedInButNotWhileMerging) {
  EXPECT_EQ(Entries(&bookmark::BuildAccountMenu),
            (std::vector<std::string>{"ログイン(&L)... | OmbrixPass.Login | ", "- |  | ",
                                      "新規アカウント作成(&C)... | OmbrixPass.NewAccount | "}));
  SignIn();
  properties.values[u"client.BookmarkV3-Pass3UserName"] = u"o'neil";
  EXPECT_EQ(Entries(&bookmark::BuildAccountMenu),
            (std::vector<std::string>{"o'neil をログアウト(&O) | OmbrixPass.Logout | ", "- |  | ",
                                      "新規アカウント作成(&C)... | OmbrixPass.NewAccount | ",
                                      "アカウントを編集(&E)... | OmbrixPass.EditAccount | "}));
  properties.values[u"Bookmark.Marging"] = u"true";
  const std::vector<std::string> merging = Entries(&bookmark::BuildAccountMenu);
  EXPECT_EQ(merging.at(0), "o'neil をログアウト(&O) | OmbrixPass.Logout | false");
  EXPECT_EQ(merging.at(2), "新規アカウント作成(&C)... | OmbrixPass.NewAccount | ") << "only the first entry waits";
}

}  // namespace

namespace {

using namespace bookmark_testing;

TEST_F(AccountOperationsTest, TheAboutReportAndTheRemoveAccountDialogReachTheAccountThroughTheStore) {
  SignIn();
  tw::testing::ScriptedBoxes boxes;
  auto type = [](HWND box, const char16_t* text) {
    SetDlgItemTextW(box, 1050, text);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(1050, EN_CHANGE), LPARAM(GetDlgItem(box, 1050)));
  };
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    type(box.box, u"wrong");
    SendMessageW(box.box, WM_COMMAND, IDOK, 0);  // refused: the message box, then the dialog again
    type(box.box, kPasswordW);
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  std::unique_ptr<client::AccountStore> store = client::FindAccountStore();
  ASSERT_TRUE(store) << "the dialog reaches the bookmark store";
  const std::u16string report = client::BuildClientInformation(store.get());
  EXPECT_NE(report.find(u"OmbrixPass: Pass:OK, Bookmark:OK, Connect:NC"), std::u16string::npos) << Narrow(report);
  client::RemoveOnlineAccountDialog dialog(std::move(store));
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_FALSE(service.HasAccount());
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"");
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].text, u"Ombrix Pass のアカウントの削除に失敗しました。\n\nユーザー名とパスワードが一致しません。");
}

}  // namespace
