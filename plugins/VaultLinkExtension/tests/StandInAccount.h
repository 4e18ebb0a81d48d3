// What the account plug-in's tests against the services' stand-in share: the bookmark store's
// account, connected or not, and the stand-in trusted and reached for both of the plug-in's
// hosts for as long as the test runs. Test thread only.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "VaultLinkServiceStandIn.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/ScopedEnvironment.h"

// The bookmark store's account: connected or not.
class AccountStatus final : public core_library::testing::NullBookmarkManager {
 public:
  STDMETHODIMP GetStatus(LPCWSTR key, YzIString** value) override {
    if (!value || std::u16string(key) != u"status") return E_INVALIDARG;
    *value = YziString::FromStdString(connected ? u"connected" : u"disconnected");
    return S_OK;
  }
  bool connected = false;
};

// The stand-in's certificate as the trust anchor (a file under `folder`) and its address for
// the plug-in's hosts, until the object goes.
struct TrustedStandIn {
  TrustedStandIn(const tw::standins::VaultLinkServiceStandIn& service, const std::string& folder) : anchor(folder + "/anchor.pem") {
    std::ofstream(anchor) << service.CertificatePem();
    ::chmod(anchor.c_str(), 0644);
    trust.emplace("TARNWICK_TEST_TRUST_ANCHOR", anchor);
    host.emplace("TARNWICK_TEST_VAULTLINK_SERVICE", service.HostPort());
  }
  std::string anchor;
  std::optional<tw::testing::ScopedEnvironment> trust, host;
};
