// A plug-in's skin pictures loaded by name on first read, and a bitmap shared under a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FrameworkTestCore.h"
#include "core_library/testing/FakeSkinResources.h"
#include "framework/BitmapShare.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Checks a picture manager against files that appear in a temporary skin folder while the test
// runs, then a bitmap share against two competing threads. The manager knows its picture names
// from construction, so a name can be declared long before its file exists.
class Images : public TTarnwickGraphicResourceManager {
 public:
  explicit Images(IServiceCoreWrap* core) : TTarnwickGraphicResourceManager(core, u"skin://widget/module/Sample/") {
    DeclareImage(u"close");
    DeclareImage(u"broken");
  }
  TPngImage* Close() { return Image(u"close"); }
};

void WriteRedPng(const std::string& path, int width, int height) {
  TBitmap bitmap(width, height);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) bitmap.ScanLine(row)[x] = 0xFFFF0000u;
  // ASSERT_TRUE returns from the function it stands in, so this helper must return void; a failure
  // is recorded but the calling test goes on.
  ASSERT_TRUE(tw::testing::SaveBitmapPng(bitmap.Handle(), path, true));
}

TEST(BitmapShare, SkinPicturesLoadOnTheFirstReadThatFindsTheirFile) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir folder;
  core_library::testing::FakeSkinResources skin;  // first: the core lets it go before it goes
  FrameworkTestCore core;
  skin.skinFolder = tw::Utf8ToUtf16(folder.path()) + u"/";
  core.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
  ComPtr<IServiceCoreWrap> wrap = CreateServiceCoreWrap(&core.core, false);
  const std::string dir = folder.path() + "/widget/module/Sample";
  std::filesystem::create_directories(dir);

  Images images(wrap.Get());
  EXPECT_EQ(images.BaseDir(), tw::Utf8ToUtf16(dir) + u"/");
  EXPECT_EQ(images.FindImage(u"unknown"), nullptr);
  EXPECT_EQ(images.Close(), nullptr);  // no file yet
  WriteRedPng(dir + "/close.png", 3, 2);
  // The earlier miss must not be remembered, or this read would still give null.
  TPngImage* close = images.Close();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Width(), 3);
  EXPECT_EQ(close->Height(), 2);
  // Row 1, column 2 is the last pixel of the 3 by 2 picture.
  EXPECT_EQ(close->Bitmap()->ScanLine(1)[2], 0xFFFF0000u);
  EXPECT_EQ(images.FindImage(u"close"), close);

  std::ofstream(dir + "/broken.png") << "no picture";
  EXPECT_EQ(images.FindImage(u"broken"), nullptr);
}

TEST(BitmapShare, ThreadsTakeTheBitmapInTurn) {
  tw::testing::ScopedPlatformRoot root;
  ComPtr<IBitmapShare> share = CreateBitmapShare(std::make_unique<TBitmap>(4, 4));
  TBitmap* bitmap = share->Lock();
  ASSERT_EQ(bitmap->Width(), 4);
  EXPECT_EQ(share->Lock(), bitmap);  // recursive on one thread
  // Two locks were taken, so after this one release the thread still holds the bitmap.
  share->Unlock();
  std::atomic<bool> took{false};
  std::thread other([&] {
    took = share->Lock() != nullptr;
    share->Unlock();
  });
  bitmap->ScanLine(0)[0] = 1;  // the other thread waits until this thread lets go
  EXPECT_FALSE(took);
  share->Unlock();
  // The join makes the final value of took certain to be written before it is read.
  other.join();
  EXPECT_TRUE(took);
}

}  // namespace
