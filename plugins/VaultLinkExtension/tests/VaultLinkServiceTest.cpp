// The account plug-in against the web services' stand-in in the test's process, the way the
// browser meets the service: the settings read brings the stand-in's services, a service's
// failure of each kind comes back as its error record, and the stand-in logs what was sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedSharingWindows.h"
#include "StandInAccount.h"
#include "ValueObjectFactory.h"
#include "VaultLinkServiceStandIn.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "framework/DataProtection.h"
#include "framework/EventObjects.h"
#include "framework/tests/FrameworkTestCore.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::VaultLinkServiceStandIn;


class VaultLinkServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.AddService("share", "x");
    service_.AddService("share", "diary", "client");
    service_.AddService("save", "drive");
    ASSERT_TRUE(service_.Start());
    trusted_.emplace(service_, root_.path());
    properties_.values[u"client.BookmarkV3-Pass3UserName"] = u"user@example.com";
    core_.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&account_));
    plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
    plugin_->SetSharingWindows(std::make_unique<ScriptedWindows>(windows_));
    plugin_->Initialize();
    auto parameters = YziStringDictionary::Create();
    core_.events.FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin_->Lang() != nullptr; }));
  }
  void TearDown() override {
    plugin_.Reset();
    service_.Stop();
  }
  void LogIn() {
    account_.connected = true;
    properties_.values[u"client.OmbrixPass-UseOmbrixConnect"] = u"true";
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (const auto& logged : service_.Log()) lines.push_back(VaultLinkServiceStandIn::LogLine(logged));
    return lines;
  }
  // Sends the request and waits until its reply was handled.
  void SendAndWait(const IVaultLinkApiData& data) {
    const std::size_t before = service_.Log().size();
    plugin_->SendRequest(data);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return service_.Log().size() > before && plugin_->Api().ActiveCount() == 0; }));
  }

  tw::testing::ScopedPlatformRoot root_;
  VaultLinkServiceStandIn service_;
  std::optional<TrustedStandIn> trusted_;
  ValueObjectFactory factory_;
  core_library::testing::FakePropertyService properties_;
  AccountStatus account_;
  core_library::testing::FakeDirectoryService directories_;
  FrameworkTestCore core_;  // after the services it hands out: it releases them as it goes
  ScriptedWindows::State windows_;
  ComPtr<TOmbrixPassPluginImpl> plugin_;
};

TEST_F(VaultLinkServiceTest, TheSettingsReadBringsTheServicesAndEachFailureKindComesBackAsItsRecord) {
  SendAndWait(NewApiData(stSetting, sdstSetting));
  EXPECT_EQ(plugin_->ServiceDefs(lcShare).Count(), 2);
  EXPECT_EQ(plugin_->ServiceDefs(lcSave).Count(), 1);
  const auto logged = service_.Log().back();
  EXPECT_EQ(logged.path, "/connect/setting.php/read");
  EXPECT_EQ(VaultLinkServiceStandIn::LogLine(logged),
            "/connect/setting.php/read\tapi_ver=1&username=user@example.com&pass=");

  struct Row {
    const char* reply;
    TVaultLinkApiErrorType type;
    std::u16string message;
  };
  const Row rows[] = {
      {"reaccreditation:x", vleAuthError, u"failed"},
      {"retry:x", vleRetriableError, u""},
      {"status:503", vleHTTPServerError, u"Service Unavailable (503)"},
      {"status:404", vleHTTPClientError, u"Not Found (404)"},
      {"empty", vleUnKnownError, u"Empty response"},
      {"nonjson", vleJSONParseError, u"JSON Parse Error"},
      {"array", vleUnKnownError, u"Invalid response(empty array)"},
  };
  for (const Row& row : rows) {
    service_.SetReply("/connect/trigger.php", row.reply);
    const std::size_t before = plugin_->ErrorInfoList().size();
    IVaultLinkApiData share = NewApiData(stShare, sdstPageShare);
    share->GetServices()->Add(u"x");
    share->Change([](TVaultLinkApiFields& f) { f.MessageText = u"hello there"; });
    SendAndWait(share);
    ASSERT_EQ(plugin_->ErrorInfoList().size(), before + 1) << row.reply;
    EXPECT_EQ(plugin_->ErrorInfoList().back()->ErrorType, row.type) << row.reply;
    EXPECT_EQ(plugin_->ErrorInfoList().back()->ErrorMsg, row.message) << row.reply;
  }
  // The client-authenticated service makes the body multipart; the stand-in logs its parts.
  service_.SetReply("/connect/trigger.php", "");
  IVaultLinkApiData diary = NewApiData(stShare, sdstPageShare);
  diary->GetServices()->Add(u"diary");
  SendAndWait(diary);
  const std::string line = VaultLinkServiceStandIn::LogLine(service_.Log().back());
  EXPECT_NE(line.find("&service=diary&trigger=share&service_info=[{\"name\":\"diary\",\"pass\":\"\",\"username\":\"\"}]"),
            std::string::npos)
      << line;
}

}  // namespace

namespace {

TEST_F(VaultLinkServiceTest, EnsureLoggedInAsksTheCoreToLogInAndTheUserToTurnTheFeatureOn) {
  // The core's account plug-in logs in while the event is fired, or the user cancels it.
  bool logInOnRequest = false;
  int loginRequests = 0;
  const auto onLogin = ComPtr<YzIEventListener>::Adopt(new TEventListenerImpl(
      [&](const std::u16string&, YzIEvent*) {
        ++loginRequests;
        account_.connected = logInOnRequest;
      },
      u"OmbrixPass.Login", nullptr, true));
  core_.events.AddEventListener(u"OmbrixPass.Login", onLogin.Get(), true);
  struct Row {
    const char* what;
    bool connected, enabled, logInOnRequest;
    int pressed;  // the answer to the question whether to turn the feature on; 0 when none is asked
    int loginRequests;
    bool loggedIn;
  };
  const Row rows[] = {
      {"already logged in", true, true, false, 0, 0, true},
      {"the login is cancelled", false, true, false, 0, 1, false},
      {"logs in", false, true, true, 0, 1, true},
      {"logs in, the feature off, turned on", false, false, true, IDYES, 1, true},
      {"connected, the feature left off", true, false, false, IDNO, 0, false},
  };
  for (const Row& row : rows) {
    account_.connected = row.connected;
    properties_.values[u"client.OmbrixPass-UseOmbrixConnect"] = row.enabled ? u"true" : u"";
    logInOnRequest = row.logInOnRequest;
    loginRequests = 0;
    tw::testing::ScriptedBoxes boxes;
    if (row.pressed) boxes.Press(row.pressed);
    EXPECT_EQ(plugin_->EnsureLoggedIn(), row.loggedIn) << row.what;
    EXPECT_EQ(loginRequests, row.loginRequests) << row.what;
    ASSERT_EQ(boxes.shown().size(), row.pressed ? 1u : 0u) << row.what;
    if (row.pressed) {
      EXPECT_EQ(boxes.shown()[0].caption, u"Ombrix Pass") << row.what;
      EXPECT_EQ(boxes.shown()[0].text, (*plugin_->Lang())[u"QUERY_SERVICE_ON"]) << row.what;
    }
  }
  core_.events.RemoveEventListener(u"OmbrixPass.Login", onLogin.Get());
}

TEST_F(VaultLinkServiceTest, AuthenticatingAServiceKeepsAnAcceptedAccountAndClearsARefusedOne) {
  const std::u16string password = ProtectString(u"s3cret");
  EXPECT_FALSE(plugin_->AuthenticateService(nullptr, u"diary", u"me", password)) << "not logged in";
  LogIn();
  SendAndWait(NewApiData(stSetting, sdstSetting));
  EXPECT_FALSE(plugin_->AuthenticateService(nullptr, u"unknown", u"me", password));
  const std::size_t requests = service_.Log().size();

  struct Row {
    const char* reply;  // of authenticate.php
    bool accepted;
  };
  for (const Row& row : {Row{"", true}, Row{"reaccreditation:diary", false}, Row{"status:500", false}}) {
    service_.SetReply("/connect/authenticate.php", row.reply);
    tw::testing::ScriptedBoxes boxes;
    EXPECT_EQ(plugin_->AuthenticateService(nullptr, u"diary", u"me", password), row.accepted) << row.reply;
    EXPECT_EQ(LogLines().back(),
              "/connect/authenticate.php\tapi_ver=1&username=user@example.com&pass=&locale=1033&service=diary"
              "&service_info=[{\"name\":\"diary\",\"pass\":\"s3cret\",\"username\":\"me\"}]")
        << row.reply;
    // A refusal forgets the account only in the definition: the stored one stays until the
    // service drops it.
    std::u16string name, stored;
    EXPECT_TRUE(plugin_->GetServiceAccount(u"diary", name, stored)) << row.reply;
    const TVaultLinkServiceDef* def = plugin_->FindServiceDef(u"diary");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->ServiceUserName, row.accepted ? u"me" : u"") << row.reply;
    ASSERT_EQ(boxes.shown().size(), row.accepted ? 0u : 1u) << row.reply;
    if (row.accepted) {
      EXPECT_EQ(stored, password);
    } else {
      EXPECT_EQ(boxes.shown()[0].text, u"diary の認証に失敗しました。") << row.reply;
    }
  }
  EXPECT_EQ(service_.Log().size(), requests + 3);
}

// The waits and the notification queue run on the replaceable clock.
class VaultLinkServiceClockTest : public VaultLinkServiceTest {
 protected:
  tw::testing::VirtualClock clock_;
};

TEST_F(VaultLinkServiceClockTest, AnUnansweredAuthenticationFailsAtTheEndOfItsWait) {
  LogIn();
  SendAndWait(NewApiData(stSetting, sdstSetting));
  service_.SetReply("/connect/authenticate.php", "never");
  const DWORD uiThread = GetCurrentThreadId();
  std::thread advance([&] {
    // The caller waits with its message loop; once it is parked, its bound passes.
    tw::testing::WaitUntil([&] { return service_.Log().back().path == "/connect/authenticate.php"; });
    if (clock_.WaitForSleepers(1, uiThread)) clock_.Advance(9999);
    if (clock_.WaitForSleepers(1, uiThread)) clock_.Advance(2);
  });
  tw::testing::ScriptedBoxes boxes;
  const bool accepted = plugin_->AuthenticateService(nullptr, u"diary", u"me", ProtectString(u"s3cret"));
  advance.join();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(service_.Log().back().path, "/connect/authenticate.php");
}

TEST_F(VaultLinkServiceClockTest, QueuedErrorsAreShownOneAtATimeAtLeastTwoSecondsApart) {
  LogIn();
  service_.SetReply("/connect/trigger.php", "status:503");
  for (const char16_t* text : {u"one", u"two"}) {
    IVaultLinkApiData save = NewApiData(stSave, sdstPageSave);
    save->GetServices()->Add(u"drive");
    save->Change([&](TVaultLinkApiFields& f) { f.URL = text; });
    SendAndWait(save);
  }
  ASSERT_EQ(plugin_->NotificationList().size(), 2u);
  ASSERT_TRUE(plugin_->NotificationTimerEnabled());
  // The timer's tick shows the first in the error window; the second waits out the spacing.
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(kNotificationTickMillis);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return windows_.errors.size() == 1; }));
  EXPECT_EQ(windows_.errors[0].kind, sdstPageSave);
  EXPECT_EQ(windows_.errors[0].message, u"Service Unavailable (503)");
  EXPECT_TRUE(plugin_->NotificationTimerEnabled()) << "one is still queued";
  clock_.Advance(kNotificationSpacingMillis);
  plugin_->NotificationTick();
  tw::testing::PumpMessages();
  EXPECT_EQ(windows_.errors.size(), 1u) << "the second came within 2 s of the first";
  clock_.Advance(1);
  plugin_->NotificationTick();
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return windows_.errors.size() == 2; }));
  EXPECT_TRUE(plugin_->NotificationList().empty());
  tw::testing::PumpMessages();
  EXPECT_FALSE(plugin_->NotificationTimerEnabled()) << "the timer runs on with nothing queued";
}

}  // namespace

namespace {

// With a client settings folder, the icons are kept there.
class VaultLinkServiceIconTest : public VaultLinkServiceTest {
 protected:
  VaultLinkServiceIconTest() { directories_.paths[u"user.setting.client"] = tw::Utf8ToUtf16(root_.path()) + u"/settings/"; }
  std::string IconFolder() const { return root_.path() + "/settings/vaultlink/serviceicons/"; }
  std::vector<std::string> IconRequests() {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines())
      if (line.rfind("/icons/", 0) == 0) lines.push_back(line);
    return lines;
  }
  std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

TEST_F(VaultLinkServiceIconTest, TheMetadataFillsTheIconFolderOnceAndALaterRunAsksOnlyForNewerIcons) {
  const char* files[] = {"ws_x.png", "ws_x_Disable.png", "ws_diary.png", "ws_diary_Disable.png", "ws_drive.png", "ws_drive_Disable.png"};
  LogIn();
  SendAndWait(NewApiData(stSetting, sdstSetting));
  ASSERT_TRUE(plugin_->DownloadIconThread());
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    for (const char* name : files)
      if (Read(IconFolder() + name).empty()) return false;
    return plugin_->DownloadIconThread()->Finished();
  }));
  EXPECT_EQ(IconRequests().size(), 6u);
  EXPECT_EQ(IconRequests().front(), "/icons/x_enable.png\t") << "no stamp yet";
  EXPECT_EQ(Read(IconFolder() + "ws_x.png"), VaultLinkServiceStandIn::IconPng(16, VaultLinkServiceStandIn::kIconEnabledRgb));
  EXPECT_NE(Read(IconFolder() + "service_icons.ini").find(std::string("x_disable=") + VaultLinkServiceStandIn::kIconLastModified),
            std::string::npos);
  EXPECT_TRUE(plugin_->ServiceIconMgr().GetIcon(u"X", true)) << "names are looked up in any case";
  // A second metadata reply in the same run fetches nothing.
  const TDownloadIconThread* first = plugin_->DownloadIconThread();
  SendAndWait(NewApiData(stMetadata, sdstMetadata));
  EXPECT_EQ(plugin_->DownloadIconThread(), first);
  EXPECT_EQ(IconRequests().size(), 6u);

  // The next run sends each stamp back; "not modified" keeps the files.
  plugin_.Reset();
  std::ofstream(IconFolder() + "ws_drive.png") << "damaged";
  plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
  plugin_->SetSharingWindows(std::make_unique<ScriptedWindows>(windows_));
  plugin_->Initialize();
  auto parameters = YziStringDictionary::Create();
  core_.events.FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    return IconRequests().size() == 12 && plugin_->DownloadIconThread() && plugin_->DownloadIconThread()->Finished() &&
           plugin_->Api().ActiveCount() == 0;
  }));
  EXPECT_EQ(IconRequests().back(), std::string("/icons/drive_disable.png\tIf-Modified-Since=") + VaultLinkServiceStandIn::kIconLastModified);
  EXPECT_EQ(Read(IconFolder() + "ws_x.png"), VaultLinkServiceStandIn::IconPng(16, VaultLinkServiceStandIn::kIconEnabledRgb));
  EXPECT_NE(Read(IconFolder() + "service_icons.ini").find(std::string("x_disable=") + VaultLinkServiceStandIn::kIconLastModified),
            std::string::npos)
      << "a file not modified keeps its stamp";
  EXPECT_TRUE(GetServiceIcon(plugin_->ServiceCoreWrap().Get(), plugin_->ServiceIconMgr(), false, u"x"));
  EXPECT_FALSE(GetServiceIcon(plugin_->ServiceCoreWrap().Get(), plugin_->ServiceIconMgr(), true, u"drive"))
      << "a damaged file is passed over";
}

}  // namespace
