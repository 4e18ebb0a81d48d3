#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "LegacyModules.h"
#include "PluginService.h"
#include "ServiceTestSupport.h"
#include "core_library/Contract.h"
#include "core_library/YzIPlugin.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// How many objects each fake factory has made.
std::map<std::string, int>& Made() {
  static std::map<std::string, int> made;
  return made;
}

class FakePlugin final : public tw::ComObject<FakePlugin, IUnknown> {};

template <const char* Name>
IUnknown* MakeFake() {
  ++Made()[Name];
  return FakePlugin::Make().Detach();
}
constexpr char kBuilt[] = "built", kHost[] = "host", kLegacy[] = "legacy";

// The service under test, for the factory that asks it for its own contract, and what that
// nested request answered.
YzIPluginService* g_service = nullptr;
HRESULT g_nestedResult = S_OK;
IUnknown* g_nestedPlugin = nullptr;

// A built-in table that has one contract, and one whose factory asks for itself while it runs.
HRESULT OneBuiltIn(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (contract == MakeContract("Reentrant")) {
    g_nestedResult = g_service->GetPlugin(contract, core, &g_nestedPlugin);
    *out = MakeFake<kBuilt>();
    return S_OK;
  }
  if (contract != MakeContract("Built")) return E_FAIL;
  *out = MakeFake<kBuilt>();
  return S_OK;
}

std::u16string GuidOf(IUnknown* plugin) {
  ComPtr<YzIPlugin> identity;
  if (!plugin || FAILED(plugin->QueryInterface(__uuidof(YzIPlugin), identity.PutVoid()))) return u"<none>";
  StringPtr guid;
  identity->GetGUID(guid.Put());
  return GetStdStringFromInterface(guid.Get(), u"");
}

// PluginService over the fake built-in table, a fake legacy table and the test module
// "BesidePlugins" beside where Core would lie.
class PluginSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Made().clear();
    fs::copy_file(fs::path(PLUGIN_MODULE_DIR) / "BesidePlugins.yx", fs::path(folder_.path()) / "BesidePlugins.yx");
    LegacyModuleTable table;
    table.rows = {{ToLower(MakeContract("V2Client")), &MakeFake<kHost>}, {"legacy.yx", &MakeFake<kLegacy>}};
    table.hostInitialised = [this](IUnknown*) { return hostReady_; };
    SetLegacyModuleTable(std::move(table));

    PluginService::Sources sources;
    sources.builtIn = &OneBuiltIn;
    sources.legacy = &GetBuiltInLegacyModule;
    const std::u16string corePath = tw::Utf8ToUtf16((fs::path(folder_.path()) / "Core.yx").string());
    sources.coreModulePath = [corePath] { return corePath; };
    ComPtr<PluginService> service = PluginService::Create(std::move(sources));
    ASSERT_TRUE(service);
    plugins_ = std::move(service);
  }
  void TearDown() override {
    plugins_.Reset();  // the module's plug-ins ask the core for a service while they go
    SetLegacyModuleTable({});
  }

  static std::string ToLower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  HRESULT Get(const std::string& contract, UnknownPtr& out) {
    return plugins_->GetPlugin(contract.c_str(), &core_, out.Put());
  }

  tw::testing::ScopedTempDir folder_;
  TestServiceCore core_;
  bool hostReady_ = false;
  ComPtr<YzIPluginService> plugins_;
};

TEST_F(PluginSourcesTest, BuiltInThenLegacyThenModulesEachObjectMadeOnceAndCached) {
  UnknownPtr first, second;
  ASSERT_EQ(S_OK, Get(MakeContract("Built"), first));
  ASSERT_EQ(S_OK, Get(MakeContract("Built"), second));
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(1, Made()[kBuilt]);

  // Until the legacy host exists the legacy table makes nothing else, and no module lists it.
  UnknownPtr legacy, again;
  EXPECT_EQ(E_FAIL, Get("Legacy.YX", legacy));
  UnknownPtr host;
  ASSERT_EQ(S_OK, Get(MakeContract("V2Client"), host));
  EXPECT_EQ(1, Made()[kHost]);
  EXPECT_EQ(E_FAIL, Get("legacy.yx", legacy));  // the host has not finished its start
  hostReady_ = true;
  ASSERT_EQ(S_OK, Get("Legacy.YX", legacy));
  ASSERT_EQ(S_OK, Get("legacy.yx", again));
  EXPECT_EQ(legacy.Get(), again.Get());
  EXPECT_EQ(1, Made()[kLegacy]);

  // Missing from both tables: the plug-in module beside Core makes it, once.
  UnknownPtr module, cached;
  ASSERT_EQ(S_OK, Get(MakeContract("BesidePlugin"), module));
  ASSERT_EQ(S_OK, Get(MakeContract("BesidePlugin"), cached));
  EXPECT_EQ(module.Get(), cached.Get());
  // The module numbers the objects it makes: only the maker and the contract are told.
  EXPECT_EQ(0u, GuidOf(module.Get()).rfind(tw::Utf8ToUtf16("BesidePlugins:" + MakeContract("BesidePlugin") + ":"), 0));
  // A legacy name the table lacks goes on to the modules as well.
  UnknownPtr listed;
  ASSERT_EQ(S_OK, Get("BesidePlugins.yx", listed));
  EXPECT_EQ(0u, GuidOf(listed.Get()).rfind(u"BesidePlugins:besideplugins.yx:", 0));
  EXPECT_EQ(E_FAIL, Get(MakeContract("Nowhere"), listed));
}

TEST_F(PluginSourcesTest, AFactoryAskingForItsOwnContractGetsAFailureAndOneObjectIsMade) {
  g_service = plugins_.Get();
  g_nestedPlugin = nullptr;
  UnknownPtr first, again;
  ASSERT_EQ(S_OK, Get(MakeContract("Reentrant"), first));
  g_service = nullptr;
  EXPECT_EQ(E_FAIL, g_nestedResult);
  EXPECT_EQ(nullptr, g_nestedPlugin);
  if (g_nestedPlugin) g_nestedPlugin->Release();
  EXPECT_EQ(1, Made()[kBuilt]);
  // The object made is the one kept for the contract.
  ASSERT_EQ(S_OK, Get(MakeContract("Reentrant"), again));
  EXPECT_EQ(first.Get(), again.Get());
  EXPECT_EQ(1, Made()[kBuilt]);
}

TEST(LegacyModuleTable, RefusesWithoutHostAndAnswersNotImplementedForUnknownNames) {
  LegacyModuleTable table;
  table.rows = {{"v2client@" TARNWICK_CONTRACT_DOMAIN, &MakeFake<kHost>}};
  SetLegacyModuleTable(std::move(table));
  IUnknown* out = nullptr;
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("V2Client@" TARNWICK_CONTRACT_DOMAIN, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("other.yx", nullptr, &out));
  ASSERT_EQ(S_OK, GetBuiltInLegacyModule("V2Client@" TARNWICK_CONTRACT_DOMAIN, nullptr, &out));
  ASSERT_NE(nullptr, out);
  out->Release();
  EXPECT_EQ(E_NOTIMPL, GetBuiltInLegacyModule("other.yx", nullptr, &out));
  SetLegacyModuleTable({});
  EXPECT_EQ(E_INVALIDARG, GetBuiltInLegacyModule("other.yx", nullptr, &out));
}

}  // namespace
