#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/testing/ModuleExports.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

std::string ModuleLog() {
  const char* log = std::getenv("TW_SERVICE_MODULE_LOG");
  return log ? log : "";
}

// The events of one kind ("init", "term") in the order they were logged.
std::vector<std::string> Events(const std::string& kind) {
  std::vector<std::string> out;
  std::string log = ModuleLog();
  std::size_t at = 0;
  while ((at = log.find(kind + ":", at)) != std::string::npos) {
    std::size_t end = log.find(';', at);
    out.push_back(log.substr(at + kind.size() + 1, end - at - kind.size() - 1));
    at = end;
  }
  return out;
}

// A folder with a copy of Core, the library it links and the test's service modules: the
// modules are never placed beside the build's own Core.
class ServiceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TW_SERVICE_MODULE_LOG");
    fs::path dir = folder_.path();
    fs::copy_file(CORE_MODULE_PATH, dir / "Core.yx");
    fs::copy_file(PLATFORM_LIBRARY_PATH, dir / fs::path(PLATFORM_LIBRARY_PATH).filename());
    fs::path modules = SERVICE_MODULE_DIR;
    fs::copy_file(modules / "AlphaServices.yx", dir / "AlphaServices.yx");
    fs::copy_file(modules / "GammaServices.yx", dir / "GammaServices.yx");
    // A twin whose name begins with '-', and a module that lacks YzTerminateServices.
    fs::copy_file(modules / "HiddenServices.yx", dir / "-HiddenServices.yx");
    fs::copy_file(modules / "UnfinishedServices.yx", dir / "UnfinishedServices.yx");
    fs::create_directory(dir / "Folder.yx");
    core_ = std::make_unique<LoadedCore>((dir / "Core.yx").string());
    ASSERT_TRUE(core_->Ready());
  }

  HRESULT Lookup(const char* name) {
    UnknownPtr service;
    return core_->core->GetService(MakeContract(name).c_str(), core_->core.Get(), service.Put());
  }

  tw::testing::ScopedTempDir folder_;
  std::unique_ptr<LoadedCore> core_;
};

TEST_F(ServiceModuleTest, ModulesAreInitialisedOnceAndEndedInReverseOrder) {
  ASSERT_EQ(core_->core->InitServices(), S_OK);
  auto inits = Events("init");
  std::vector<std::string> sorted = inits;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"AlphaServices", "GammaServices"}));

  EXPECT_EQ(Lookup("AlphaService"), S_OK);
  EXPECT_EQ(Lookup("AlphaExtra"), S_OK);
  EXPECT_EQ(Lookup("GammaService"), S_OK);
  EXPECT_EQ(Lookup("HiddenService"), E_FAIL);
  EXPECT_EQ(Lookup("UnfinishedService"), E_FAIL);
  EXPECT_EQ(Lookup("NobodysService"), E_FAIL);
  EXPECT_EQ(ModuleLog().find("load:HiddenServices"), std::string::npos);

  core_->core->InitServices();
  EXPECT_EQ(Events("init").size(), 2u);

  ASSERT_EQ(core_->core->TerminateServices(), S_OK);
  std::vector<std::string> reversed(inits.rbegin(), inits.rend());
  EXPECT_EQ(Events("term"), reversed);
  // Core's own services are gone; the modules still answer theirs.
  EXPECT_EQ(Lookup("PropertyService"), E_FAIL);
  EXPECT_EQ(Lookup("AlphaService"), S_OK);
}

TEST_F(ServiceModuleTest, ACoreContractIsAnsweredWithoutLookingForModules) {
  EXPECT_EQ(Lookup("PropertyService"), S_OK);
  EXPECT_EQ(ModuleLog(), "");
  EXPECT_EQ(Lookup("AlphaService"), S_OK);
  EXPECT_NE(ModuleLog().find("load:AlphaServices"), std::string::npos);
  // A module is initialised only by InitServices.
  EXPECT_TRUE(Events("init").empty());
}

// The core shows msgpack-c's unpacking for the modules that read engine messages through it.
TEST(CoreModuleExports, MsgpackUnpackingIsShown) {
  LoadedCore core;
  ASSERT_TRUE(core.module);
  tw::testing::ExpectModuleExports(core.module, TW_MSGPACK_EXPORTS);
  using ZoneNew = void* (*)(size_t);
  using ZoneFree = void (*)(void*);
  auto zoneNew = tw::ProcAddressAs<std::remove_pointer_t<ZoneNew>>(core.module, "msgpack_zone_new");
  auto zoneFree = tw::ProcAddressAs<std::remove_pointer_t<ZoneFree>>(core.module, "msgpack_zone_free");
  ASSERT_TRUE(zoneNew && zoneFree);
  void* zone = zoneNew(64);
  EXPECT_NE(zone, nullptr);
  zoneFree(zone);
}

}  // namespace
