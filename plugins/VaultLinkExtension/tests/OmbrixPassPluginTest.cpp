// The account plug-in's state from the account service's replies: the services of each class
// with the selected and known ones, the accounts of services that moved or went, the errors
// of replies and the phone status; and the settings it keeps across runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedSharingWindows.h"
#include "ValueObjectFactory.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "framework/tests/FrameworkTestCore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using core_library::testing::FakePropertyService;

class OmbrixPassPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both services are registered before the plug-in is made, since it is given this core and
    // works with its settings and value objects from then on.
    core_.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
    // The scripted windows go in before Initialize, so the plug-in has them from its start.
    plugin_->SetSharingWindows(std::make_unique<ScriptedWindows>(windows_));
    plugin_->Initialize();
    Fire(u"Client.Loaded");
  }
  void TearDown() override {
    // Some tests send this event themselves; it is sent here only while the plug-in still has its
    // service core.
    if (plugin_->ServiceCoreWrap()) Fire(u"Client.Finalize");
    plugin_.Reset();
  }
  void Fire(const char16_t* event) {
    auto parameters = YziStringDictionary::Create();
    core_.events.FireEventNow(event, parameters.Get(), nullptr);
    // The condition is never true, so this runs messages for the full 50 milliseconds and gives
    // work posted by the event time to finish.
    tw::testing::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  // Plays a finished request: the status and body are filled in and handed to the plug-in as if
  // the service had answered. The data is returned so that a test can check whether the plug-in
  // kept that very request.
  IVaultLinkApiData Reply(TVaultLinkServiceType type, int status, const std::u16string& body) {
    IVaultLinkApiData data = NewApiData(type, type == stSetting ? sdstSetting : type == stMobileCheck ? sdstMobileCheck : sdstPageShare);
    data->Change([&](TVaultLinkApiFields& f) {
      f.StatusCode = status;
      f.Response = body;
    });
    plugin_->ApiResponse(data);
    return data;
  }
  // "(absent)" tells a key that was never written from one written as an empty text, a difference
  // the settings test depends on.
  std::u16string Setting(const std::u16string& key) {
    auto found = properties_.values.find(key);
    return found == properties_.values.end() ? u"(absent)" : found->second;
  }
  std::vector<std::u16string> Names(ILockedStringList* list) {
    std::vector<std::u16string> names;
    for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->Get(i));
    return names;
  }

  tw::testing::ScopedPlatformRoot root_;
  ValueObjectFactory factory_;
  FakePropertyService properties_;
  FrameworkTestCore core_;  // after the services it hands out: it releases them as it goes
  ScriptedWindows::State windows_;
  // Declared last and so released first, before the core and the services it uses.
  ComPtr<TOmbrixPassPluginImpl> plugin_;
};

TEST_F(OmbrixPassPluginTest, SettingsRepliesRebuildTheServicesAndAFailedOneChangesNothing) {
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"share":[
      {"name":"x","disp_name":"X","activate":true,"limit":140,"required":"img,txt","not_support":"text"},
      {"name":"y","activate":"true"}],"save":[{"name":"drive","auth":"client","client_auth":true}]}})");
  EXPECT_TRUE(plugin_->PassGetStatusSuccess());
  EXPECT_EQ(Names(plugin_->PrefferedServices(lcShare)), (std::vector<std::u16string>{u"x", u"y"}));
  EXPECT_EQ(Names(plugin_->KnownServices(lcShare)), (std::vector<std::u16string>{u"x", u"y"}));
  // The service "y" counts as active although its flag is the text "true" and not a JSON boolean.
  EXPECT_EQ(plugin_->ActiveServiceCount(lcShare), 2);
  const TVaultLinkServiceDef* x = plugin_->ServiceDefs(lcShare).FindServiceDef(u"x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->ServiceDisplayName, u"X");
  EXPECT_EQ(x->MaxCharCount, 140);
  // "img,txt" sets both of the required flags, while "text" in not_support sets just the one for
  // text.
  EXPECT_TRUE(x->ImageRequired && x->TextRequired && x->NotSupportText && !x->NotSupportImage);
  EXPECT_EQ(x->ServiceType, stShare);
  EXPECT_EQ(plugin_->ServiceDefs(lcSave).Count(), 1);

  // The user unselects "y"; it stays unselected, being known.
  plugin_->PrefferedServices(lcShare)->Remove(u"y");
  const char16_t* failures[] = {u"", u"not json", u"[1]"};
  // The body is well formed and would empty the share class, so the status alone has to stop it.
  // The bodies above fail the other way: status 200, but no JSON object in them.
  Reply(stSetting, 503, uR"({"result_value":true,"state":{"share":[]}})");
  for (const char16_t* body : failures) Reply(stSetting, 200, body);
  EXPECT_EQ(plugin_->ServiceDefs(lcShare).Count(), 2) << "a failed reply changed the services";
  EXPECT_TRUE(plugin_->ErrorInfoList().empty()) << "errors of settings reads are not recorded";
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"share":[{"name":"x"},{"name":"y"},{"name":"z"}]}})");
  // "x" was selected and stays so; "y" is known but unselected and is not selected again; "z" is
  // new and is selected by itself.
  EXPECT_EQ(Names(plugin_->PrefferedServices(lcShare)), (std::vector<std::u16string>{u"x", u"z"}));
  EXPECT_EQ(plugin_->ServiceDefs(lcSave).Count(), 1) << "a class the reply does not list keeps its services";
  // This is a valid reply in which the service reports failure, and the status flag follows it,
  // unlike the broken replies above.
  Reply(stSetting, 200, uR"({"result_value":false})");
  EXPECT_FALSE(plugin_->PassGetStatusSuccess());
}

TEST_F(OmbrixPassPluginTest, AServiceThatMovedKeepsItsAccountAndOneThatWentLosesIt) {
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"save":[{"name":"diary","auth":"client"},{"name":"old","auth":"client"}]}})");
  // Both accounts are set while their services are in the save class; the next reply moves one
  // service to another class and drops the other.
  plugin_->SetServiceAccount(u"diary", u"me", u"protected");
  plugin_->SetServiceAccount(u"old", u"me too", u"protected too");
  // "diary" is gone from save but listed under share, so its account must survive the change.
  // "old" is in neither class and loses its account.
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"share":[{"name":"diary","auth":"client"}],"save":[]}})");
  std::u16string name, password;
  EXPECT_TRUE(plugin_->GetServiceAccount(u"diary", name, password));
  EXPECT_EQ(name, u"me");
  const TVaultLinkServiceDef* moved = plugin_->ServiceDefs(lcShare).FindServiceDef(u"diary");
  ASSERT_TRUE(moved);
  // The account reaches the new definition too, not just the lookup by service name.
  EXPECT_EQ(moved->ServiceUserName, u"me");
  EXPECT_FALSE(plugin_->GetServiceAccount(u"old", name, password));
  // The stored setting goes as well, so the account would not come back on a later run.
  EXPECT_EQ(Setting(u"client.VaultLinkServiceAccounts-id_old"), u"(absent)");
  // Revoked, the account goes from the definition and the settings; an OAuth service has none.
  plugin_->RevokeServiceAccount(u"diary");
  EXPECT_FALSE(plugin_->GetServiceAccount(u"diary", name, password));
  // The pointer from before is still used, so revoking must change the definition in place and not
  // replace it.
  EXPECT_EQ(moved->ServiceUserName, u"");
  EXPECT_FALSE(moved->Active);
  // Set once more, so that the next reply has an account to remove; the revoked one would make the
  // last check pass by itself.
  plugin_->SetServiceAccount(u"diary", u"me", u"protected");
  // An account the service no longer accepts goes too.
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"share":[{"name":"diary","auth":"client","client_auth":false}]}})");
  // The service is still listed with the same auth, so it is the false client_auth that removes
  // the account.
  EXPECT_FALSE(plugin_->GetServiceAccount(u"diary", name, password));
}

TEST_F(OmbrixPassPluginTest, FailuresOfServiceRequestsAreRecordedByKind) {
  struct Row {
    const char* what;
    TVaultLinkServiceType type;
    int status;
    const char16_t* body;
    // The order matters. In the first row "A" asks for a retry and comes before "B" in the reply,
    // yet the sign-in error is recorded first.
    std::vector<std::pair<TVaultLinkApiErrorType, std::u16string>> errors;  // type and message of each record
    std::size_t notified;
  };
  // A body that is empty, not JSON, an empty array or an object instead of an array gives an error
  // record even with status 200. 599 has no text of its own and falls back to the one for its
  // class. The text "false" counts as a failure just as the boolean does.
  const Row rows[] = {
      {"retry and re-accreditation", stShare, 200,
       uR"([{"name":"A","result_value":false,"action":"retry"},{"name":"ok","result_value":true},
            {"name":"B","result_value":"false","action":"reaccreditation","message":"sign in again"}])",
       {{vleAuthError, u"sign in again"}, {vleRetriableError, u""}}, 1},
      {"an empty array", stSave, 200, u"[]", {{vleUnKnownError, u"Invalid response(empty array)"}}, 1},
      {"an object", stRead, 200, uR"({"message":"service down"})", {{vleUnKnownError, u"service down"}}, 1},
      {"a client error", stShare, 404, u"", {{vleHTTPClientError, u"Not Found (404)"}}, 1},
      {"a server error", stShare, 599, u"", {{vleHTTPServerError, u"Server Error (599)"}}, 1},
      {"an empty reply", stShare, 200, u"", {{vleUnKnownError, u"Empty response"}}, 1},
      {"no JSON", stShare, 200, u"<html>", {{vleJSONParseError, u"JSON Parse Error"}}, 1},
      {"all succeeded", stShare, 200, uR"([{"name":"A","result_value":true}])", {}, 1},
  };
  for (const Row& row : rows) {
    // The lists grow from row to row, so each row compares only what was added after these counts.
    const std::size_t before = plugin_->ErrorInfoList().size(), notifiedBefore = plugin_->NotificationList().size();
    const IVaultLinkApiData request = Reply(row.type, row.status, row.body);
    const auto& errors = plugin_->ErrorInfoList();
    // The loop below indexes the new records, so a wrong count has to stop the test here.
    ASSERT_EQ(errors.size() - before, row.errors.size()) << row.what;
    for (std::size_t i = 0; i < row.errors.size(); ++i) {
      EXPECT_EQ(errors[before + i]->ErrorType, row.errors[i].first) << row.what << " " << i;
      EXPECT_EQ(errors[before + i]->ErrorMsg, row.errors[i].second) << row.what << " " << i;
    }
    // Each reply is announced once: the first row records two errors but adds a single
    // notification.
    EXPECT_EQ(plugin_->NotificationList().size() - notifiedBefore, row.notified) << row.what;
    if (row.errors.empty()) {
      EXPECT_EQ(plugin_->NotificationList().back().NotificationType, bfnSuccess) << "a request that went through is told too";
    }
    if (std::string(row.what) == "retry and re-accreditation") {
      EXPECT_EQ(errors[before]->ServiceList, std::vector<std::u16string>{u"B"});
      // The notification holds the recorded error itself, so the sign-in problem is announced
      // ahead of the retry.
      EXPECT_EQ(plugin_->NotificationList().back().ErrorInfo, errors[before]) << "the first error is the one announced";
      EXPECT_EQ(errors[before + 1]->ServiceList, std::vector<std::u16string>{u"A"});
      // A retriable error keeps the request it came from, so the same data can be sent again.
      EXPECT_EQ(errors[before + 1]->RetryData, request);
    }
  }
}

TEST_F(OmbrixPassPluginTest, PhoneCheckRepliesSetThePhoneStatus) {
  // The error number decides the status: 50301 means the device is not registered, 50302 that the
  // check is unavailable.
  const std::pair<const char16_t*, TMobileNotificationStatus> rows[] = {
      {uR"({"result_value":true})", mnsEnabled},
      {uR"({"result_value":false,"err_num":50301,"err_str":"no device"})", mnsDeviceNotRegtistered},
      {uR"({"result_value":false,"err_num":50302})", mnsUnAvailable},
  };
  for (const auto& [body, status] : rows) {
    Reply(stMobileCheck, 200, body);
    EXPECT_EQ(plugin_->MobileNotificationStatus(), status) << tw::Utf16ToUtf8(body);
  }
  // Two of the three replies reported a failure, but phone checks leave no error records; the
  // status alone tells of them.
  EXPECT_TRUE(plugin_->ErrorInfoList().empty());
}

TEST_F(OmbrixPassPluginTest, TheServiceListsAndFlagsAreReadBackAndOnlyWhatChangedIsWrittenAtFinalize) {
  const char16_t* keys[] = {u"SelectedServiceShare", u"SelectedServiceSave", u"SelectedServiceReadLater",
                            u"SelectedServiceSubscribe", u"KnownServiceShare", u"KnownServiceSave",
                            u"KnownServiceReadLater", u"KnownServiceSubscribe", u"ShareIncludeURL", u"ShareImageIncludeURL"};
  // Nothing was changed since the start, so finalizing must not write any of the ten keys.
  Fire(u"Client.Finalize");
  for (const char16_t* key : keys)
    EXPECT_EQ(Setting(std::u16string(u"client.OmbrixVaultLink-") + key), u"(absent)")
        << tw::Utf16ToUtf8(key) << ": a profile that never had the key got it";

  // The stored values are in place before a second plug-in is made, which stands for the next run
  // of the client. A name with a blank is stored in quotes.
  properties_.values[u"client.OmbrixVaultLink-SelectedServiceShare"] = u"x,\"with blank\"";
  properties_.values[u"client.OmbrixVaultLink-KnownServiceShare"] = u"x,\"with blank\"";
  properties_.values[u"client.OmbrixVaultLink-KnownServiceSave"] = u"drive";
  properties_.values[u"client.OmbrixVaultLink-ShareIncludeURL"] = u"true";
  plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
  plugin_->SetSharingWindows(std::make_unique<ScriptedWindows>(windows_));
  plugin_->Initialize();
  Fire(u"Client.Loaded");
  // The quotes are gone from the name in memory, and they are back in the stored text checked at
  // the end.
  EXPECT_EQ(Names(plugin_->PrefferedServices(lcShare)), (std::vector<std::u16string>{u"x", u"with blank"}));
  EXPECT_EQ(Names(plugin_->KnownServices(lcSave)), std::vector<std::u16string>{u"drive"});
  EXPECT_TRUE(plugin_->ShareIncludeURL());
  // The user unselects both share services; a new save service joins.
  plugin_->PrefferedServices(lcShare)->Clear();
  // "drive" was known and not selected, so it stays unselected; "diary" is new, so it joins both
  // the known and the selected services.
  Reply(stSetting, 200, uR"({"result_value":true,"state":{"save":[{"name":"drive"},{"name":"diary"}]}})");
  Fire(u"Client.Finalize");
  // The key holds an empty text rather than being absent, so the next run can tell that the user
  // cleared the list.
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-SelectedServiceShare"), u"") << "an emptied list stays empty";
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-KnownServiceSave"), u"drive,diary");
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-SelectedServiceSave"), u"diary");
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-KnownServiceShare"), u"x,\"with blank\"");
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-ShareIncludeURL"), u"true");
  // This flag had no stored value and was not changed, so it still gets no key.
  EXPECT_EQ(Setting(u"client.OmbrixVaultLink-ShareImageIncludeURL"), u"(absent)");
}

TEST_F(OmbrixPassPluginTest, TheSoftKeyboardEventStartsTheTouchKeyboardOnlyWhenTheUserAskedForIt) {
  // The count covers the whole log, so each check below compares a running total and not the
  // effect of the last event alone.
  auto keyboardStarts = [] {
    int starts = 0;
    for (const auto& record : tw::testing::ShellExecuteLog::Records())
      if (record.file.find(u"microsoft shared/ink/TabTip.exe") != std::u16string::npos) ++starts;
    return starts;
  };
  // Fire above sends no values, so this event is sent by hand with its "visible" text.
  auto fire = [&](const char16_t* visible) {
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"visible", visible);
    core_.events.FireEventNow(u"PortalField.SoftKeyboard", parameters.Get(), nullptr);
    tw::testing::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  };
  fire(u"true");
  EXPECT_EQ(keyboardStarts(), 0) << "the user has not asked for the keyboard";
  // Set while the plug-in is already running and not initialized again, so the setting has to be
  // read when the event comes.
  properties_.values[u"client.ClientSetting-UseSoftwareKeyboard"] = u"true";
  // With the setting on, an event that hides the keyboard must still start nothing.
  fire(u"false");
  EXPECT_EQ(keyboardStarts(), 0);
  fire(u"true");
  EXPECT_EQ(keyboardStarts(), 1);
}

TEST(VaultLinkHttpStatusText, NamedCodesAndTheirClasses) {
  // A known code has its own name, an unknown one such as 418 takes the name of its class, and 0
  // belongs to no class.
  EXPECT_EQ(HttpStatusText(503), u"Service Unavailable (503)");
  EXPECT_EQ(HttpStatusText(418), u"Client Error (418)");
  EXPECT_EQ(HttpStatusText(0), u"UnKnown Error (0)");
}

}  // namespace
