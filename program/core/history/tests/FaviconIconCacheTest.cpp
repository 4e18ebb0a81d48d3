#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "legacy/FaviconIconCache.h"
#include "platform/gdi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using history::FaviconIconCache;

HICON MakeIcon() {
  HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

class FaviconIconCacheTest : public ::testing::Test {
 protected:
  std::u16string File(int n, bool create = true) {
    const std::string path = folder.path() + "/" + std::to_string(n) + ".ico";
    if (create) std::ofstream(path) << "icon";
    return tw::Utf8ToUtf16(path);
  }
  HICON Lookup(const std::u16string& path) {
    return cache.Lookup(path, [&](const std::u16string&) {
      ++loads;
      return MakeIcon();
    });
  }
  // True when the lookup answers an icon; the copy is destroyed.
  bool Answers(const std::u16string& path) {
    HICON icon = Lookup(path);
    if (icon) DestroyIcon(icon);
    return icon != nullptr;
  }

  tw::testing::ScopedTempDir folder;
  FaviconIconCache cache;
  int loads = 0;
};

TEST_F(FaviconIconCacheTest, AFileIsLoadedOnceAndEachAnswerIsACopy) {
  const std::u16string path = File(1);
  HICON first = Lookup(path);
  HICON second = Lookup(path);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(loads, 1);
  DestroyIcon(first);
  DestroyIcon(second);
  // The name is the key: the same file name in another folder answers from the cache.
  EXPECT_TRUE(Answers(tw::Utf8ToUtf16(folder.path() + "/elsewhere/1.ico")));
  EXPECT_EQ(loads, 1);
}

TEST_F(FaviconIconCacheTest, AMissingFileKeepsAnsweringNoneUntilItsEntryLeaves) {
  const std::u16string late = File(0, false);
  EXPECT_FALSE(Answers(late));
  File(0);  // the file comes after its first lookup
  EXPECT_FALSE(Answers(late));
  EXPECT_EQ(loads, 0);
  for (int n = 1; n < int(FaviconIconCache::kCapacity); ++n) EXPECT_TRUE(Answers(File(n)));
  EXPECT_EQ(cache.Names().size(), FaviconIconCache::kCapacity);
  EXPECT_EQ(cache.Names().back(), u"0.ico");
  // The 257th name drops the entry at the end, and the file is then loaded.
  EXPECT_TRUE(Answers(File(int(FaviconIconCache::kCapacity))));
  EXPECT_EQ(cache.Names().size(), FaviconIconCache::kCapacity);
  EXPECT_NE(cache.Names().back(), u"0.ico");
  EXPECT_TRUE(Answers(late));
}

TEST_F(FaviconIconCacheTest, OnlyEntriesFarBackMoveToTheFront) {
  for (int n = 0; n < 200; ++n) Answers(File(n));
  // 200 names, newest first: "199.ico" at 0 ... "0.ico" at 199.
  Answers(File(199 - 128));  // at position 128: answers in place
  EXPECT_EQ(cache.Names().front(), u"199.ico");
  Answers(File(199 - 129));  // at position 129: moves to the front
  EXPECT_EQ(cache.Names().front(), u"70.ico");
  EXPECT_EQ(loads, 200);
}

}  // namespace
