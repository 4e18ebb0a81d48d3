#include <gtest/gtest.h>

#include <string>

#include "ombrixlib/YPlugin.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

std::u16string Module(const char* name) {
  return tw::Utf8ToUtf16(std::string(OMBRIXLIB_TEST_PLUGINS) + "/ombrixlib_test_plugin_" + name + ".yx");
}

class YPluginTest : public ::testing::Test {
 protected:
  // The loader first asks the service core for a built-in plug-in of the file name; finding the
  // core may show message boxes, which are scripted here.
  tw::testing::ScriptedBoxes boxes;
};

// A second handle of our own keeps the module loaded, so its object count stays readable.
class HeldModule {
 public:
  explicit HeldModule(const std::u16string& path) : module_(LoadLibraryW(path.c_str())) {}
  ~HeldModule() {
    if (module_) FreeLibrary(module_);
  }
  int LiveObjects() const {
    auto count = tw::ProcAddressAs<int()>(module_, "TestPluginLiveObjects");
    return count ? count() : -1;
  }

 private:
  HMODULE module_;
};

TEST_F(YPluginTest, BindsTheObjectOfAModulesCreateInstanceExport) {
  HeldModule held(Module("real"));
  YPlugin plugin;
  ASSERT_TRUE(plugin.Load(Module("real").c_str()));
  EXPECT_TRUE(plugin.IsLoaded());
  EXPECT_EQ(held.LiveObjects(), 1);
  EXPECT_TRUE(plugin.InitializePlugin());
  EXPECT_FALSE(plugin.FinalizePlugin());
  YIPlugin* object = plugin.GetPluginInterface();
  ASSERT_NE(object, nullptr);
  object->Release();
  EXPECT_EQ(plugin.CreateInstance(), nullptr);

  // Loading again lets go of the first plug-in before binding the next.
  ASSERT_TRUE(plugin.Load(Module("real").c_str()));
  EXPECT_EQ(held.LiveObjects(), 1);
  EXPECT_TRUE(plugin.Unload());
  EXPECT_EQ(held.LiveObjects(), 0);
  EXPECT_FALSE(plugin.IsLoaded());
  EXPECT_FALSE(plugin.Unload());
}

TEST_F(YPluginTest, ModulesThatGiveNoPluginAreUnloadedAgain) {
  for (const char* name : {"null", "none"}) {
    YPlugin plugin;
    EXPECT_FALSE(plugin.Load(Module(name).c_str())) << name;
    EXPECT_FALSE(plugin.IsLoaded()) << name;
    EXPECT_EQ(plugin.GetPluginInterface(), nullptr) << name;
    EXPECT_EQ(GetModuleHandleW(Module(name).c_str()), nullptr) << name;
  }
  YPlugin plugin;
  EXPECT_FALSE(plugin.Load(Module("missing").c_str()));
  EXPECT_FALSE(plugin.Load(nullptr));
}

TEST_F(YPluginTest, DestructionReleasesThePluginAndFreesTheModule) {
  HeldModule held(Module("real"));
  {
    YPlugin plugin;
    ASSERT_TRUE(plugin.Load(Module("real").c_str()));
    EXPECT_EQ(held.LiveObjects(), 1);
  }
  EXPECT_EQ(held.LiveObjects(), 0);
}

}  // namespace
