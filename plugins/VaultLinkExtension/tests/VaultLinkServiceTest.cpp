// The account plug-in against the web services' stand-in in the test's process, the way the
// browser meets the service: the settings read brings the stand-in's services, a service's
// failure of each kind comes back as its error record, and the stand-in logs what was sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "ValueObjectFactory.h"
#include "VaultLinkServiceStandIn.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "framework/tests/FrameworkTestCore.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"

namespace {

using tw::standins::VaultLinkServiceStandIn;

class VaultLinkServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.AddService("share", "x");
    service_.AddService("share", "diary", "client");
    service_.AddService("save", "drive");
    ASSERT_TRUE(service_.Start());
    anchor_ = root_.path() + "/anchor.pem";
    std::ofstream(anchor_) << service_.CertificatePem();
    ::chmod(anchor_.c_str(), 0644);
    trust_.emplace("TARNWICK_TEST_TRUST_ANCHOR", anchor_);
    host_.emplace("TARNWICK_TEST_VAULTLINK_SERVICE", service_.HostPort());
    properties_.values[u"client.BookmarkV3-Pass3UserName"] = u"user@example.com";
    core_.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    plugin_ = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core_.core));
    plugin_->Initialize();
    auto parameters = YziStringDictionary::Create();
    core_.events.FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin_->Lang() != nullptr; }));
  }
  void TearDown() override {
    plugin_.Reset();
    service_.Stop();
  }
  // Sends the request and waits until its reply was handled.
  void SendAndWait(const IVaultLinkApiData& data) {
    const std::size_t before = service_.Log().size();
    plugin_->SendRequest(data);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return service_.Log().size() > before && plugin_->Api().ActiveCount() == 0; }));
  }

  tw::testing::ScopedPlatformRoot root_;
  VaultLinkServiceStandIn service_;
  std::string anchor_;
  std::optional<tw::testing::ScopedEnvironment> trust_, host_;
  ValueObjectFactory factory_;
  core_library::testing::FakePropertyService properties_;
  FrameworkTestCore core_;  // after the services it hands out: it releases them as it goes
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
