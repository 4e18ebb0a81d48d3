/*
 * Loads the whole core and fetches the graphics services by their contract names, then checks that
 * menu addresses follow the folder set in DirectoryService.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"

namespace {

TEST(GraphicsRegistry, TheGraphicsServicesAreReachableByContractAndReadDirectoryService) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  ComPtr<YzIGraphicsService> graphics = core.Service<YzIGraphicsService>("GraphicsService");
  ASSERT_TRUE(graphics);
  StringPtr version;
  ASSERT_EQ(graphics.As<YzIService>()->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(TextOf(version.Get()), u"3.0.1");

  ComPtr<YzIGraphicResourceService> resources = core.Service<YzIGraphicResourceService>("GraphicResourceService");
  ComPtr<YzIDirectoryService> directories = core.Service<YzIDirectoryService>("DirectoryService");
  ASSERT_TRUE(resources);
  ASSERT_TRUE(directories);
  // The folder is set after the resource service was obtained, so it must be read when an address
  // is resolved.
  ASSERT_EQ(directories->SetPath(u"client.chrome", u"/opt/tarnwick/chrome/"), S_OK);
  StringPtr path;
  EXPECT_EQ(resources->GetResourcePath(u"menu://main/tab.xml", path.Put(), 0), S_OK);
  EXPECT_EQ(TextOf(path.Get()), u"/opt/tarnwick/chrome/menu/main/tab.xml");
  // The address that has just resolved now fails, which shows that neither the folder nor the
  // earlier answer is remembered.
  directories->RemovePath(u"client.chrome");
  EXPECT_EQ(resources->GetResourcePath(u"menu://main/tab.xml", path.Put(), 0), E_FAIL);
}

}  // namespace
