// The tab bar's skin images and the thumbnail cache, over files in a test folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core_library/testing/TestImageFiles.h"
#include "images/TabbarImageRes.h"
#include "images/ThumbnailCache.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// The four ids have the braced form that IsThumbnailFileName accepts, so saving the cache treats
// the files named after them as thumbnails it may delete.
constexpr char16_t kOpen[] = u"{11111111-2222-3333-4444-555555555555}";
constexpr char16_t kSecond[] = u"{AAAAAAAA-2222-3333-4444-555555555555}";
constexpr char16_t kClosed[] = u"{99999999-2222-3333-4444-555555555555}";
constexpr char16_t kNowPrivate[] = u"{77777777-2222-3333-4444-555555555555}";

class TabImagesTest : public ::testing::Test {
 protected:
  TabImagesTest() {
    SetModuleDpi(96);
    fs::create_directories(folder);
  }
  ~TabImagesTest() override { SetModuleDpi(0); }
  // The path is in UTF-8, for the standard streams and filesystem calls; a test that hands it to
  // GDI+ converts it back to UTF-16.
  std::string File(const std::u16string& name) const { return (folder / tw::Utf16ToUtf8(name)).string(); }
  std::u16string Dir() const { return tw::Utf8ToUtf16(folder.string()) + u"/"; }

  tw::testing::ScopedPlatformRoot root;
  // Built from root, so it has to be declared after it.
  fs::path folder = fs::path(root.path()) / "thumbnail";
};

TEST_F(TabImagesTest, TheImageSetHas149SlotsAndRetriesAMissingImageOnEveryRead) {
  const auto& slots = TTabbarImageRes::Slots();
  ASSERT_EQ(slots.size(), TTabbarImageRes::kImageCount);
  std::set<std::u16string> properties, files;
  int slices = 0;
  for (const auto& slot : slots) {
    properties.insert(slot.property);
    // A slot with a strip index of 0 or more is cut from a strip and has no file of its own. The
    // 149 slots are thus 128 single files and 21 slices.
    if (slot.strip >= 0) ++slices;
    else files.insert(slot.image);
  }
  EXPECT_EQ(properties.size(), 149u);
  EXPECT_EQ(files.size(), 128u);
  EXPECT_EQ(slices, 21);
  EXPECT_TRUE(files.count(u"TopbarBackgroundInactive"));
  EXPECT_TRUE(files.count(u"TabBadgeProtectedHovered"));

  TTabbarImageRes images(Dir());
  EXPECT_EQ(images.Image(u"TabClose"), nullptr);
  EXPECT_EQ(images.Image(u"NoSuchImage"), nullptr);
  // The same object has just returned null for this image. It must find the file now, so a miss
  // may not be remembered.
  WritePng(File(u"TabClose.png"), 16, 16);
  // The strip is 18 pixels wide, and its right part is expected to be 6 wide, a third of it, at
  // the full height of 16.
  WritePng(File(u"TabNameBackground3.png"), 18, 16);
  ASSERT_NE(images.Image(u"TabClose"), nullptr);
  EXPECT_EQ(images.Image(u"TabClose")->GetWidth(), 16u);
  TBitmap* right = images.Image(u"TabNameBackgroundRight3");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetWidth(), 6u);
  EXPECT_EQ(right->GetHeight(), 16u);
  EXPECT_EQ(images.Image(u"TabNameBackgroundLeft1"), nullptr);  // its strip is missing
}

TEST_F(TabImagesTest, AThumbnailIsReadBackAtTheStripsSizeAndAMissingOneIsNothing) {
  // Twice the size the cache returns, so this one has to be scaled down from 192 x 94 to 96 x 47;
  // the second file already fits.
  WritePng(File(std::u16string(kOpen) + u".png"), 192, 94);
  WritePng(File(std::u16string(kSecond) + u".png"), 96, 47);
  TTabImageCacheMgr cache(Dir());
  for (const char16_t* id : {kOpen, kSecond}) {
    TBitmap* bitmap = cache.GetCache(id);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 96u);
    EXPECT_EQ(bitmap->GetHeight(), 47u);
    // The same pointer comes back, so the cache keeps the bitmap and the caller must not delete
    // it.
    EXPECT_EQ(cache.GetCache(id), bitmap);  // decoded once
  }
  EXPECT_EQ(cache.GetCache(kClosed), nullptr);
  EXPECT_EQ(cache.GetCache(u""), nullptr);
  // A file that exists but cannot be decoded counts as no thumbnail, just like a missing one.
  std::ofstream(File(std::u16string(kClosed) + u".png")) << "not a picture";
  EXPECT_EQ(cache.GetCache(kClosed), nullptr);
}

TEST_F(TabImagesTest, SavingKeepsOneFilePerOpenTabAndLeavesOtherFilesAlone) {
  for (const char16_t* id : {kClosed, kNowPrivate}) WritePng(File(std::u16string(id) + u".png"), 96, 47);
  WritePng(File(u"large-" + std::u16string(kOpen) + u".png"), 640, 400);  // the core's snapshot
  std::ofstream(File(u"notes.txt")) << "kept";
  TTabImageCacheMgr cache(Dir());
  Gdiplus::Bitmap delivered(192, 94, Gdiplus::PixelFormat32bppARGB);
  cache.UpdateCache(kOpen, &delivered);
  cache.UpdateCache(kNowPrivate, &delivered);
  cache.UpdateCache(u"", &delivered);
  // The first list names the open tabs, the second the private ones among them. The file of
  // kClosed goes because its tab is not open, and that of kNowPrivate goes although its tab is
  // open and has a fresh picture. kSecond is open but has no picture, so no file appears for it.
  cache.SaveThumbnailCache({kOpen, kSecond, kNowPrivate}, {kNowPrivate});

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  const std::string open = tw::Utf16ToUtf8(kOpen);
  // Comparing the whole folder catches both a file deleted by mistake and one written under an
  // unexpected name.
  EXPECT_EQ(left, (std::set<std::string>{open + ".png", "large-" + open + ".png", "notes.txt"}));
  // Written at the size it was delivered; only reading it back resizes it.
  std::unique_ptr<Gdiplus::Bitmap> written(Gdiplus::Bitmap::FromFile(tw::Utf8ToUtf16(File(kOpen + std::u16string(u".png"))).c_str()));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->GetWidth(), 192u);
}

// A new thumbnail of a tab that is not private is in its file at once, not only when the bar
// goes: a run that is killed leaves the next run its tabs' pictures.
TEST_F(TabImagesTest, ANewThumbnailOfATabThatIsNotPrivateIsWrittenAtOnce) {
  TTabImageCacheMgr cache(Dir());
  Gdiplus::Bitmap delivered(96, 47, Gdiplus::PixelFormat32bppARGB);
  cache.UpdateCache(kOpen, &delivered, true);
  // The last argument decides whether the picture is written at once: with false it stays out of
  // the folder.
  cache.UpdateCache(kNowPrivate, &delivered, false);
  EXPECT_TRUE(fs::exists(File(std::u16string(kOpen) + u".png")));
  EXPECT_FALSE(fs::exists(File(std::u16string(kNowPrivate) + u".png"))) << "a private tab's thumbnail was written";
  // A second cache object has none of the pictures the first keeps in memory, so what it returns
  // must come from the file.
  TTabImageCacheMgr nextRun(Dir());
  EXPECT_NE(nextRun.GetCache(kOpen), nullptr);
}

TEST_F(TabImagesTest, WithoutAFolderTheCacheKeepsToMemory) {
  TTabImageCacheMgr cache(u"");
  Gdiplus::Bitmap delivered(96, 47, Gdiplus::PixelFormat32bppARGB);
  cache.UpdateCache(kOpen, &delivered);
  cache.SaveThumbnailCache({kOpen}, {});
  EXPECT_NE(cache.GetCache(kOpen), nullptr);
  // The path is relative, so this looks in the working directory, where a bare file name would end
  // up.
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(kOpen) + ".png"));
  EXPECT_EQ(cache.GetCache(kSecond), nullptr);
}

TEST(ThumbnailFileNames, OnlyBracedTabIdsArePruned) {
  // Hexadecimal letters may be in either case, and so may the extension.
  EXPECT_TRUE(IsThumbnailFileName(u"{11111111-2222-3333-4444-555555555555}.png"));
  EXPECT_TRUE(IsThumbnailFileName(u"{abcdefab-2222-3333-4444-555555555555}.PNG"));
  // Each name breaks one rule: a prefix before the brace, another extension, groups of the wrong
  // length, an x in place of a hyphen, no id at all. The third has 7 and 13 digits where 8 and 12
  // belong, so its total length is right and only a check of the hyphens' places refuses it.
  for (const char16_t* name : {u"large-{11111111-2222-3333-4444-555555555555}.png",
                               u"{11111111-2222-3333-4444-555555555555}.jpg", u"{1111111-2222-3333-4444-5555555555555}.png",
                               u"{11111111x2222-3333-4444-555555555555}.png", u"notes.txt"})
    EXPECT_FALSE(IsThumbnailFileName(name)) << tw::Utf16ToUtf8(name);
}

}  // namespace
