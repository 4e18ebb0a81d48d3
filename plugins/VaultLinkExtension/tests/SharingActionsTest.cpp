// The sharing actions against the web services' stand-in in the test's process, with the
// windows they open played by a script: when the share dialog is left out and when it is not,
// which services and fields a send carries, the account questions in the middle of a send, the
// pushes to the phone, the feed subscription and the links they read numbers from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedSharingWindows.h"
#include "StandInAccount.h"
#include "ValueObjectFactory.h"
#include "VaultLinkServiceStandIn.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "framework/tests/FrameworkTestCore.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::VaultLinkServiceStandIn;


class SharingActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.AddService("share", "x");
    service_.AddService("share", "diary", "client");
    service_.AddService("readlater", "later");
    service_.AddService("save", "drive");
    service_.AddService("subscribe", "feeds");
    service_.AddService("subscribe", "news");
    ASSERT_TRUE(service_.Start());
    trusted_.emplace(service_, root_.path());
    properties_.values[u"client.BookmarkV3-Pass3UserName"] = u"user@example.com";
    account_.connected = true;
    properties_.values[u"client.OmbrixPass-UseOmbrixConnect"] = u"true";
    core_.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&account_));
    plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
    plugin_->SetSharingWindows(std::make_unique<ScriptedWindows>(windows_));
    plugin_->Initialize();
    auto parameters = YziStringDictionary::Create();
    core_.events.FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);
    // The settings read of the load brings the services.
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin_->ServiceDefs(lcSubscribe).Count() == 2 && Idle(); }));
  }
  void TearDown() override {
    plugin_.Reset();
    service_.Stop();
  }
  bool Idle() { return plugin_->Api().ActiveCount() == 0; }
  // The service requests the stand-in logged since `from`, as path and fields.
  std::vector<VaultLinkServiceStandIn::Logged> Triggers(std::size_t from = 0) {
    std::vector<VaultLinkServiceStandIn::Logged> found;
    const auto log = service_.Log();
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].path == "/connect/trigger.php" || log[i].path == "/tovr/push/") found.push_back(log[i]);
    return found;
  }
  static std::string Field(const VaultLinkServiceStandIn::Logged& logged, const std::string& name) {
    for (const auto& [key, value] : logged.fields)
      if (key == name) return value;
    return "(absent)";
  }
  void WaitForSends(std::size_t count) {
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return Triggers().size() >= count && Idle(); })) << Triggers().size();
  }
  void Run(const char16_t* action, std::vector<std::pair<const char16_t*, const char16_t*>> args = {}) {
    auto params = YziStringDictionary::Create();
    for (const auto& [key, value] : args) params->SetValue(key, value);
    ASSERT_TRUE(plugin_->Sharing()->RunAction(action, params.Get()));
  }

  tw::testing::ScopedPlatformRoot root_;
  VaultLinkServiceStandIn service_;
  std::optional<TrustedStandIn> trusted_;
  ValueObjectFactory factory_;
  core_library::testing::FakePropertyService properties_;
  AccountStatus account_;
  core_library::testing::FakeDirectoryService directories_;
  FrameworkTestCore core_;
  ScriptedWindows::State windows_;
  ComPtr<TOmbrixPassPluginImpl> plugin_;
};

TEST_F(SharingActionsTest, AReadLaterWithTheSkipSettingGoesStraightToTheSelectedServicesUnlessForced) {
  properties_.values[u"client.OmbrixVaultLink-ReadLaterDialogSkip"] = u"true";
  Run(u"VaultLinkReadLaterPage", {{u"uri", u"https://example.test/a"}});
  WaitForSends(1);
  EXPECT_TRUE(windows_.dialogs.empty()) << "the dialog was left out";
  const auto sent = Triggers().back();
  EXPECT_EQ(Field(sent, "trigger"), "readlater");
  EXPECT_EQ(Field(sent, "service"), "later");
  EXPECT_EQ(Field(sent, "url"), "https://example.test/a");
  EXPECT_EQ(windows_.notices, std::vector<TNotificationFormType>{ntReadLater}) << "a skipped dialog plays the notice";

  // The balloon's long or right click forces the dialog; its skip box shows the setting.
  plugin_->Sharing()->ShowShareDialog(sdstPageReadLater, u"", u"https://example.test/a", u"", u"", u"", true, u"", nullptr);
  ASSERT_EQ(windows_.dialogs.size(), 1u);
  EXPECT_TRUE(windows_.dialogs[0].ShowSkipNextTimeCheck);
  EXPECT_TRUE(windows_.dialogs[0].SkipNextTime);

  // Without an active selected service the dialog shows whatever the setting says.
  plugin_->PrefferedServices(lcRead)->Clear();
  ASSERT_TRUE(plugin_->RequestSettings(u"unselected", 10000));
  ASSERT_EQ(plugin_->ActiveServiceCount(lcRead), 0);
  Run(u"VaultLinkReadLaterPage", {{u"uri", u"https://example.test/b"}});
  EXPECT_EQ(windows_.dialogs.size(), 2u);
  EXPECT_EQ(Triggers().size(), 1u) << "cancelled dialogs send nothing";
}

TEST_F(SharingActionsTest, TheShareDialogsChoiceIsSentWithTheAddressOnlyWhenIncluded) {
  struct Row {
    const char* what;
    const char16_t* action;
    bool useUrl;
    std::string url;  // the sent "url" field
  };
  const Row rows[] = {
      {"a page with its address", u"VaultLinkSharePage", true, "https://example.test/page"},
      {"a page without", u"VaultLinkSharePage", false, "(absent)"},
      {"a link with its address", u"VaultLinkShareLink", true, "https://example.test/link"},
  };
  std::size_t sends = 0;
  for (const Row& row : rows) {
    windows_.onShareDialog = [&](TShareDialogArgs& args, const TCheckClientAuthEvent&) {
      args.SendServices->Add(u"x");
      args.SendServices->Add(u"gone");  // no longer a service of the class
      args.UseURL = row.useUrl;
      args.Message = u"my words";
      return sdrShare;
    };
    Run(row.action, {{u"title", u"The Title"}, {u"uri", u"https://example.test/page"}, {u"link-uri", u"https://example.test/link"}});
    WaitForSends(++sends);
    const auto sent = Triggers().back();
    EXPECT_EQ(Field(sent, "trigger"), "share") << row.what;
    EXPECT_EQ(Field(sent, "service"), "x") << row.what;
    EXPECT_EQ(Field(sent, "text"), "my words") << row.what;
    EXPECT_EQ(Field(sent, "url"), row.url) << row.what;
  }
  EXPECT_TRUE(plugin_->ShareIncludeURL()) << "the last choice is remembered";
  // The page's title is the message the dialog opens with; only sharing services are offered.
  EXPECT_EQ(windows_.dialogs.front().Message, u"The Title");
  EXPECT_EQ(windows_.dialogs.front().ServiceDefs->Count(), 2);
  EXPECT_TRUE(windows_.notices.empty()) << "a confirmed dialog plays no notice";
}

// How each kind opens the dialog: whether the address goes along at first (the remembered
// choice for sharing, kept apart for images; always for read-later, never for a save), whether
// the skip box shows and what it says, and that only its own class's services are offered;
// only read-later and save may be left out, each by its own setting.
TEST_F(SharingActionsTest, EachKindOpensTheDialogWithItsOwnAddressChoiceSkipBoxAndServices) {
  properties_.values[u"client.OmbrixVaultLink-SaveCaptureDialogSkip"] = u"true";
  plugin_->SetShareIncludeURL(true);
  plugin_->SetShareImageIncludeURL(false);
  struct Row {
    const char* what;
    TVaultLinkDetailedServiceType kind;
    bool useUrl, skipBox, skipTicked, skippable;
    int services;
  };
  const Row rows[] = {
      {"a page shared", sdstPageShare, true, false, false, false, 2},
      {"a link shared", sdstLinkShare, true, false, false, false, 2},
      {"an image shared", sdstImageShare, false, false, false, false, 2},
      {"a page read later", sdstPageReadLater, true, true, false, false, 1},
      {"a page saved", sdstPageSave, false, true, true, true, 1},
      {"a link saved", sdstLinkSave, false, true, true, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(plugin_->Sharing()->CanSkipDialog(row.kind), row.skippable);
    windows_.dialogs.clear();
    // Forced, as the balloon's long click does, so that a skippable kind shows its dialog too.
    plugin_->Sharing()->ShowShareDialog(row.kind, u"", u"https://example.test/p", u"", u"", u"", true, u"", nullptr);
    ASSERT_EQ(windows_.dialogs.size(), 1u);
    const TShareDialogArgs& args = windows_.dialogs[0];
    EXPECT_EQ(args.UseURL, row.useUrl);
    EXPECT_EQ(args.ShowSkipNextTimeCheck, row.skipBox);
    EXPECT_EQ(args.SkipNextTime, row.skipTicked);
    EXPECT_EQ(args.ServiceDefs->Count(), row.services);
  }
  EXPECT_TRUE(Triggers().empty()) << "cancelled dialogs send nothing";
}

TEST_F(SharingActionsTest, AShareWhileTheDialogIsOpenIsIgnored) {
  windows_.onShareDialog = [&](TShareDialogArgs&, const TCheckClientAuthEvent&) {
    Run(u"VaultLinkSharePage");
    return sdrCancel;
  };
  Run(u"VaultLinkSharePage");
  EXPECT_EQ(windows_.dialogs.size(), 1u);
  windows_.onShareDialog = nullptr;
  Run(u"VaultLinkSharePage");
  EXPECT_EQ(windows_.dialogs.size(), 2u) << "the flag went with the first flow";
}

// The memo flow runs once at a time as the share flow does: a memo asked for while the first
// one still asks the user (here, that the phone is not registered) does nothing.
TEST_F(SharingActionsTest, AMemoWhileTheMemoFlowRunsIsIgnored) {
  int asked = 0;
  windows_.duringMessage = [&] {
    if (asked++ == 0) Run(u"VaultLinkPushMemo");
  };
  Run(u"VaultLinkPushMemo");
  ASSERT_EQ(windows_.messages.size(), 1u) << "the second memo asked nothing";
  windows_.duringMessage = nullptr;
  Run(u"VaultLinkPushMemo");
  EXPECT_EQ(windows_.messages.size(), 2u) << "the flag went with the first flow";
  EXPECT_TRUE(Triggers().empty());
}

TEST_F(SharingActionsTest, MissingAccountsAreAskedForAndTheAnswersDecideWhatIsSent) {
  struct Row {
    const char* what;
    std::vector<TAccountDialog2Result> answers;
    std::vector<std::u16string> left;
    bool cancel;
  };
  const Row rows[] = {
      {"cancel stops the whole send", {adrCancel}, {u"x"}, true},
      {"skip drops the service", {adrSkip}, {u"x"}, false},
      {"access keeps it", {adrAccess}, {u"x", u"diary"}, false},
  };
  for (const Row& row : rows) {
    windows_.accountAnswers = row.answers;
    windows_.accountQuestions.clear();
    ComPtr<ILockedStringList> services = CreateLockedStringList();
    services->Add(u"x");
    services->Add(u"diary");
    bool cancel = false;
    plugin_->Sharing()->CheckClientAuth(nullptr, services.Get(), cancel);
    EXPECT_EQ(windows_.accountQuestions, std::vector<std::u16string>{u"diary"}) << row.what << ": only the service without an account";
    std::vector<std::u16string> left;
    for (int i = 0; i < services->GetCount(); ++i) left.push_back(services->Get(i));
    EXPECT_EQ(left, row.left) << row.what;
    EXPECT_EQ(cancel, row.cancel) << row.what;
  }
  // Skipping the only service leaves nothing to send, which cancels.
  windows_.accountAnswers = {adrSkip};
  ComPtr<ILockedStringList> only = CreateLockedStringList();
  only->Add(u"diary");
  bool cancel = false;
  plugin_->Sharing()->CheckClientAuth(nullptr, only.Get(), cancel);
  EXPECT_TRUE(cancel);
}

TEST_F(SharingActionsTest, AFailedPageCaptureSendsNothingAndSays) {
  windows_.onShareDialog = [&](TShareDialogArgs& args, const TCheckClientAuthEvent&) {
    args.SendServices->Add(u"drive");
    return sdrShare;
  };
  Run(u"VaultLinkSavePage", {{u"title", u"Saved"}, {u"uri", u"https://example.test/page.html"}});
  EXPECT_EQ(windows_.messages.size(), 1u);
  EXPECT_TRUE(Triggers().empty());
  // With a capture the page goes as a PNG named after its title.
  windows_.capture = VaultLinkServiceStandIn::IconPng(8, 0x3366CC);
  Run(u"VaultLinkSavePage", {{u"title", u"Saved"}, {u"uri", u"https://example.test/page.html"}});
  WaitForSends(1);
  const auto sent = Triggers().back();
  EXPECT_EQ(Field(sent, "trigger"), "save");
  ASSERT_EQ(sent.files.size(), 1u);
  EXPECT_EQ(sent.files[0].first, "save_file");
  EXPECT_EQ(sent.files[0].second, windows_.capture);
}

TEST_F(SharingActionsTest, FeedSubscriptionOffersOneNameOrTheWholeServiceAndSendsToTheChosen) {
  auto enter = [&] {
    ComPtr<YzIStringArray> results;
    core_.events.FireEventNow(u"RssFeed.EnterRegist", YziStringDictionary::Create().Get(), results.Put());
    std::vector<std::u16string> names;
    UINT count = 0;
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      LPCWSTR buffer = nullptr;
      if (SUCCEEDED(results->GetAt(i, text.Put())) && text && SUCCEEDED(text->GetBuffer(&buffer))) names.push_back(buffer);
    }
    return names;
  };
  EXPECT_EQ(enter(), std::vector<std::u16string>{u"Ombrix Vault Link"}) << "two subscribe services";
  auto params = YziStringDictionary::Create();
  params->SetValue(u"reader-name", u"NEWS");
  params->SetValue(u"title", u"A feed");
  params->SetValue(u"uri", u"https://example.test/feed.xml");
  core_.events.FireEventNow(u"RssFeed.ExecuteRegist", params.Get(), nullptr);
  WaitForSends(1);
  EXPECT_EQ(Field(Triggers().back(), "service"), "news");
  EXPECT_EQ(Field(Triggers().back(), "url"), "https://example.test/feed.xml");
  params->SetValue(u"reader-name", u"ombrix vault link");
  core_.events.FireEventNow(u"RssFeed.ExecuteRegist", params.Get(), nullptr);
  WaitForSends(2);
  EXPECT_EQ(Field(Triggers().back(), "service"), "feeds,news");

  // Signed out, the last services read are the ones offered.
  account_.connected = false;
  plugin_->ServiceDefs(lcSubscribe)[1].Active = false;
  EXPECT_EQ(enter(), std::vector<std::u16string>{u"feeds"});
  plugin_->ServiceDefs(lcSubscribe)[0].Active = false;
  EXPECT_TRUE(enter().empty());
  account_.connected = true;
  params->SetValue(u"reader-name", u"feeds");
  core_.events.FireEventNow(u"RssFeed.ExecuteRegist", params.Get(), nullptr);
  EXPECT_EQ(Triggers().size(), 2u) << "no active service, nothing sent";
}

TEST_F(SharingActionsTest, AFinishedRequestQueuesASuccessNoticeAndRevokeForgetsOnlyOnRevoke) {
  windows_.onShareDialog = [&](TShareDialogArgs& args, const TCheckClientAuthEvent&) {
    args.SendServices->Add(u"x");
    args.UseURL = true;
    return sdrShare;
  };
  Run(u"VaultLinkSharePage", {{u"uri", u"https://example.test/"}});
  WaitForSends(1);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !windows_.balloons.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(windows_.balloons.front(), std::make_pair(bfmSuccessNotification, sdstPageShare));

  plugin_->SetServiceAccount(u"diary", u"me", u"protected");
  Run(u"VaultLinkAction", {{u"p1", u"other"}, {u"p2", u"diary"}});
  std::u16string name, password;
  EXPECT_TRUE(plugin_->GetServiceAccount(u"diary", name, password));
  Run(u"VaultLinkAction", {{u"p1", u"revoke"}, {u"p2", u"diary"}});
  EXPECT_FALSE(plugin_->GetServiceAccount(u"diary", name, password));
}

TEST(VaultLinkPhoneNumber, ATelephoneLinkGivesItsDecodedNumber) {
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"tel:%2B81%2090-1234-5678", u"+81 90-1234-5678"},
      {u"tel: 0120 ", u"0120"},
      {u"0312345678", u"0312345678"},
      {u"tel:%E3%80%8003", u"\u300003"},
  };
  for (const auto& [link, number] : rows) EXPECT_EQ(PhoneNumberFromLink(link), number) << tw::Utf16ToUtf8(link);
}

}  // namespace
