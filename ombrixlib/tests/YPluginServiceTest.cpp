#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "ombrixlib/YPlugin.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// The host knows the plug-in by its file name: PluginService answers it from a plug-in module
// in the user's plug-in folder, so the path handed to Load need not exist.
TEST(YPluginServiceTest, PluginKnownByFileNameIsBoundWithoutLoadingTheFile) {
  tw::testing::ScriptedBoxes boxes;
  tw::testing::ScopedTempDir folder;
  // Only files nobody else could have changed are loaded from the user's folder.
  chmod(folder.path().c_str(), 0700);
  const fs::path module = fs::path(folder.path()) / "OmbrixServicePlugin.yx";
  fs::copy_file(OMBRIXLIB_SERVICE_PLUGIN, module);
  chmod(module.c_str(), 0755);
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  ASSERT_TRUE(directories);
  ASSERT_EQ(directories->SetPath(u"plugin.user", tw::Utf8ToUtf16(folder.path()).c_str()), S_OK);

  YPlugin plugin;
  ASSERT_TRUE(plugin.Load(u"/no/such/folder/OmbrixServicePlugin.YX"));
  EXPECT_FALSE(plugin.IsLoaded());
  EXPECT_TRUE(plugin.InitializePlugin());
  YIPlugin* object = plugin.GetPluginInterface();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetPluginVersion(), 2);
  object->Release();

  HMODULE held = LoadLibraryW(tw::Utf8ToUtf16(module.string()).c_str());
  ASSERT_NE(held, nullptr);
  auto references = tw::ProcAddressAs<ULONG()>(held, "ServicePluginReferences");
  ASSERT_NE(references, nullptr);
  // PluginService keeps one reference, the loader the other.
  EXPECT_EQ(references(), 2u);
  EXPECT_FALSE(plugin.Unload());
  EXPECT_EQ(references(), 1u);
  EXPECT_EQ(plugin.GetPluginInterface(), nullptr);

  // Loading again, the second binding replaces the first.
  ASSERT_TRUE(plugin.Load(u"OmbrixServicePlugin.yx"));
  ASSERT_TRUE(plugin.Load(u"C:\\Plugins\\OmbrixServicePlugin.yx"));
  EXPECT_EQ(references(), 2u);
  // A file name PluginService does not know goes to the file system, and is missing there.
  EXPECT_FALSE(plugin.Load((tw::Utf8ToUtf16(folder.path()) + u"/Unknown.yx").c_str()));
  EXPECT_EQ(references(), 1u);
  FreeLibrary(held);
  directories->RemovePath(u"plugin.user");
}

}  // namespace
