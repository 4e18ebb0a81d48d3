// The new account wizard run by the account plug-in over the real store and the account service
// stand-in: a sign-up on Finish that signs the account in, the ways out without an account, a
// refused sign-up, and the terms query that ends with the wizard.
#include "AccountTestSupport.h"
#include "AccountDialogTesting.h"
#include "BookmarkDialogRequests.h"
#include "account/NewOnlineAccountWizard.h"
#include "account/OmbrixPass.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace bookmark_testing;
using namespace bookmark_dialogs;
using namespace account_dialog_testing;
using Input = NewOnlineAccountInputPage;
using TermsPage = NewOnlineAccountTermsPage;
using Wizard = NewOnlineAccountWizard;

// Records the addresses passed to it, in call order, and reports success, so a test can check
// which page was opened and how many times. No browser is needed, and the other calls fall to the
// null base.
class OpenedPages final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP OpenUriDefault(LPCWSTR address) override {
    opened.push_back(address);
    return S_OK;
  }
  std::vector<std::u16string> opened;
};

class Tabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // Constructing the ComPtr from the member's address takes a reference and Detach passes it to
  // the caller, who releases it like any other. The controller itself is a plain member and lives
  // exactly as long as this object.
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(&controller).Detach();
    return S_OK;
  }
  OpenedPages controller;
};

class AccountWizardTest : public AccountFixture {
 protected:
  // The order matters: the base builds the services, the store starts on them, and the tab manager
  // is registered before the plug-in is made. The listeners come last, yet still before any test
  // fires an event.
  void SetUp() override {
    AccountFixture::SetUp();
    StartStore();
    plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
    plugin = OmbrixPass::Make();
    for (const char16_t* name : {u"OmbrixPass.InitAccount.Closed", u"OmbrixPass.Login", u"OmbrixPass.Login.Succeed"}) {
      auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) -> HRESULT {
        ComPtr<YzIStringDictionary> parameters;
        event->GetParameters(parameters.Put());
        // Each entry is the event's name, a space and its "result" text. An event without a result
        // therefore ends in a bare space, which is why the tests look for entries such as
        // "OmbrixPass.Login.Succeed ".
        fired.push_back(std::u16string(id) + u" " + ParameterText(parameters.Get(), u"result"));
        return S_OK;
      }));
      events->AddEventListener(name, listener.Get(), true);
    }
  }
  void TearDown() override {
    // Dropped first, while the tab manager and the services that the base tears down are still in
    // place.
    plugin.Reset();
    plugins.Add("TabManager", nullptr);  // the fake goes before the plug-in service
    AccountFixture::TearDown();
  }
  // Lets the wizard's timers and the terms query run.
  void Wait(int rounds = 6) {
    // Pumping after each 50 ms step lets the messages of one timer be handled before the clock
    // moves on. The default six rounds cover 300 ms of virtual time.
    for (int i = 0; i < rounds; ++i) {
      clock.Advance(50);
      Pump();
    }
  }
  void FillInput(HWND box, const std::u16string& user) {
    Type(box, Input::kUserName, user);
    Type(box, Input::kMail, u"wizard@example.com");
    Type(box, Input::kPassword, u"wizpass");
  }
  bool Pending(const char16_t* task) {
    // Starts as false, so a query that fails without writing an answer counts as not pending.
    bool pending = false;
    tasks->IsTaskPending(task, &pending);
    return pending;
  }
  std::u16string Closed() {
    for (const auto& each : fired)
      if (each.rfind(u"OmbrixPass.InitAccount.Closed ", 0) == 0) return each.substr(30);
    return u"<none>";
  }

  Tabs tabs;
  tw::testing::ScriptedBoxes boxes;
  ComPtr<OmbrixPass> plugin;
  std::vector<std::u16string> fired;
};

TEST_F(AccountWizardTest, AFinishedWizardSignsUpSignsInAndOpensTheWelcomePage) {
  // Planned before the event is fired, because the wizard is modal and the test body stands still
  // until it closes. The checks inside run while the wizard is on screen.
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    EXPECT_EQ(Text(box, Wizard::kBack), u"< 戻る(&B)");
    EXPECT_EQ(Text(box, IDCANCEL), u"あとで");
    EXPECT_FALSE(Enabled(box, Wizard::kNext));
    FillInput(box, u"wizard_1");
    EXPECT_TRUE(Enabled(box, Wizard::kNext));
    Click(box, Wizard::kNext);
    EXPECT_EQ(Text(box, TermsPage::kTerms), u"利用規約を読み込んでいます。") << "before the query ran";
    EXPECT_FALSE(Enabled(box, TermsPage::kAgree));
    Wait();
    EXPECT_NE(Text(box, TermsPage::kTerms).find(u"Terms of the account service"), std::u16string::npos);
    EXPECT_FALSE(Enabled(box, Wizard::kFinish));
    Choose(box, TermsPage::kAgree, TermsPage::kDisagree);
    EXPECT_TRUE(Enabled(box, Wizard::kFinish));
    // Posted rather than sent, so this script returns before the wizard starts to finish and
    // close.
    PostMessageW(box, WM_COMMAND, Wizard::kFinish, 0);
  });
  Fire(u"OmbrixPass.InitAccount");
  EXPECT_TRUE(boxes.shown().empty()) << "the wizard comes 200 ms later";
  // 250 ms passes the 200 ms delay with some margin. The call returns only after the modal wizard
  // has been worked through and closed.
  AdvanceAndPump(250);
  EXPECT_EQ(WaitForPassSync(), u"0");
  AdvanceAndPump(20);
  EXPECT_EQ(Closed(), u"register");
  EXPECT_EQ(std::count(fired.begin(), fired.end(), u"OmbrixPass.Login.Succeed "), 1);
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), u"wizard_1");
  EXPECT_EQ(Setting(u"client.OmbrixPass-UseOmbrixConnect"), u"true");
  EXPECT_EQ(Setting(u"client.OmbrixPass-BookmarkSyncMethodOnLogin"), u"auto");
  ASSERT_EQ(tabs.controller.opened.size(), 1u);
  EXPECT_NE(tabs.controller.opened[0].find(u"id=005119"), std::u16string::npos) << Narrow(tabs.controller.opened[0]);
  const auto log = service.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[1].path, "signup/");
  // The fields stand in alphabetical order and the mail address is percent-encoded, "@" becoming
  // "%40".
  EXPECT_EQ(log[1].body, "api_ver=3&mail=wizard%40example.com&pass=wizpass&username=wizard_1");
}

TEST_F(AccountWizardTest, WithoutAnAccountTheWizardTellsWhichWayTheUserLeft) {
  struct Case {
    int button;
    const char16_t* result;
    const char16_t* page;
    int logins;
  } cases[] = {
      {Input::kExistingAccount, u"login", u"id=005118", 1},
      {IDCANCEL, u"later", u"id=005117", 0},
  };
  for (const Case& c : cases) {
    // Both records are shared by the cases. Without clearing, Closed() would still find the first
    // case's event and the page count would be two in the second round.
    fired.clear();
    tabs.controller.opened.clear();
    boxes.Do([&](const tw::ModalBoxInfo& info) { Click(info.box, c.button); });
    if (c.logins) boxes.Press(IDCANCEL);  // the login dialog that the login choice opens
    Fire(u"OmbrixPass.InitAccount");
    AdvanceAndPump(250);
    EXPECT_EQ(Closed(), c.result);
    ASSERT_EQ(tabs.controller.opened.size(), 1u) << Narrow(c.result);
    EXPECT_NE(tabs.controller.opened[0].find(c.page), std::u16string::npos) << Narrow(c.result);
    // Whole entries are compared, so "OmbrixPass.Login " counts plain login requests and never a
    // "Login.Succeed" entry.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), u"OmbrixPass.Login "), c.logins) << Narrow(c.result);
  }
  EXPECT_TRUE(std::none_of(service.Log().begin(), service.Log().end(), [](const auto& e) { return e.path == "signup/"; }));
}

TEST_F(AccountWizardTest, ARefusedSignUpGoesBackToTheInputWithTheEntriesKept) {
  // Taking the name beforehand makes the service refuse the sign-up that the wizard sends for it.
  service.SetAccount("taken_name", "secret");
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND box = info.box;
    FillInput(box, u"taken_name");
    Click(box, Wizard::kNext);
    Wait();
    Choose(box, TermsPage::kAgree, TermsPage::kDisagree);
    Click(box, Wizard::kFinish);  // refused: the box, then the input again
    EXPECT_TRUE(IsWindowVisible(Control(box, Input::kUserName)));
    EXPECT_EQ(Text(box, Input::kUserName), u"taken_name");
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  // This second plan answers the failure box, which opens inside the Click on Finish above. It has
  // to be queued before Run, since both scripts play while Run is blocking.
  boxes.Do([](const tw::ModalBoxInfo& info) { PostMessageW(info.box, WM_COMMAND, info.defaultButton, 0); });
  NewOnlineAccountWizard wizard;
  NewOnlineAccountWizardResult result;
  EXPECT_EQ(wizard.Run(result), S_OK);
  // Cancelling after a refusal is expected to count as leaving for later, the same as cancelling
  // straight away.
  EXPECT_EQ(result.code, NewOnlineAccountWizardResult::kLater);
  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 2u);
  // Only the start of the message is compared, which leaves the reason after the blank line free
  // to vary.
  EXPECT_EQ(shown[1].text.rfind(u"アカウントの作成に失敗しました。\n\n", 0), 0u) << Narrow(shown[1].text);
  EXPECT_EQ(Setting(u"client.OmbrixPass-UseOmbrixConnect"), u"") << "nothing written without an account";
}

TEST_F(AccountWizardTest, TheTermsQueryEndsWithTheWizard) {
  boxes.Do([](const tw::ModalBoxInfo& info) {
    SendMessageW(info.box, WM_TIMER, Wizard::kQueryTimer, 0);  // the query is queued
    SendMessageW(info.box, WM_COMMAND, IDCANCEL, 0);           // and the wizard ends first
  });
  NewOnlineAccountWizard wizard;
  NewOnlineAccountWizardResult result;
  EXPECT_EQ(wizard.Run(result), S_OK);
  // Checked before the clock moves: the task must be gone when Run returns. Advancing afterwards
  // then shows that no late request reaches the service either.
  EXPECT_FALSE(Pending(Wizard::kTaskName));
  AdvanceAndPump(50);
  EXPECT_TRUE(service.Log().empty());

  // Without the tab manager the wizard is not shown.
  plugins.Add("TabManager", nullptr);
  NewOnlineAccountWizardResult untouched;
  EXPECT_EQ(NewOnlineAccountWizard().Run(untouched), E_FAIL);
  // The failed run must leave the result untouched, and the box count of one below is the first
  // wizard's alone.
  EXPECT_EQ(untouched.code, 0);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// The skin's picture fills the place the input page's hidden placeholder marks.
TEST_F(AccountWizardTest, TheInputPageShowsTheSkinsPictureInItsPlaceholder) {
  core_library::testing::FakeSkinResources resources;
  const std::string picture = tw::testing::CurrentTestRoot() + "/skin/OmbrixPassNewAccount.png";
  WritePng(picture, 20, 20, 0xFF20A040);
  // The plain green test picture is served under the skin address, so the green found later can be
  // traced to this file.
  resources.files[u"skin://widget/daialog/OmbrixPassNewAccount.png"] = tw::Utf8ToUtf16(picture);
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  std::uint32_t inside = 0, outside = 0;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND placeholder = Control(info.box, Input::kPicture);
    const HWND page = GetParent(placeholder);
    RECT place{}, client{};
    GetWindowRect(placeholder, &place);
    // A null source window means screen coordinates, and the RECT is converted as two points. This
    // puts the placeholder into the page's client coordinates, which are also those of the canvas.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
    GetClientRect(page, &client);
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    tw::testing::DibCanvas canvas(client.right, client.bottom);
    PrintWindow(page, canvas.dc, PW_CLIENTONLY);
    // The mask drops the top byte, so the opaque 0xFF20A040 of the file compares as 0x20A040. The
    // centre is sampled to stay clear of the edges.
    inside = canvas.At((place.left + place.right) / 2, (place.top + place.bottom) / 2) & 0xFFFFFF;
    // A point just past the lower right corner must not be green, or a picture spread over the
    // whole page would pass too.
    outside = canvas.At(place.right + 2, place.bottom + 8) & 0xFFFFFF;
    Click(info.box, IDCANCEL);
  });
  Fire(u"OmbrixPass.InitAccount");
  AdvanceAndPump(250);
  // Taken out before the local resources object goes out of scope, so the core keeps no pointer to
  // it.
  core.Remove("GraphicResourceService");
  EXPECT_EQ(inside, 0x20A040u);
  EXPECT_NE(outside, 0x20A040u);
}

}  // namespace
