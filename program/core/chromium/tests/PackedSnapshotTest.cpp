#include <gtest/gtest.h>

#include <cstring>

#include "PackedSnapshot.h"
#include "core_library/YzIValueObjects.h"
#include "platform/gdi.h"

namespace {

TEST(PackedSnapshotTest, GivesBackTheSnapshotPixelForPixelAsOneBitmap) {
  DibImage image;
  image.Create(37, 23);
  ASSERT_TRUE(image.bits);
  // Every pixel another, alpha bytes too, with a run of one colour as a page has.
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.bits + std::size_t(y) * image.stride);
    for (int x = 0; x < image.width; ++x) row[x] = y < 10 ? 0xFFFFFFFFu : uint32_t(x * 2654435761u ^ y * 40503u);
  }
  ComPtr<PackedSnapshot> packed = PackedSnapshot::Pack(image);
  ASSERT_TRUE(packed);
  EXPECT_LT(packed->PackedBytes(), std::size_t(image.width) * image.height * 4);
  DWORD type = 0;
  ASSERT_EQ(packed->GetType(&type), S_OK);
  EXPECT_EQ(type, kYzHandleBitmap);

  HANDLE value = nullptr;
  ASSERT_EQ(packed->GetValue(&value), S_OK);
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(value, sizeof info, &info));
  ASSERT_EQ(info.bmWidth, image.width);
  ASSERT_EQ(info.bmHeight, image.height);
  ASSERT_TRUE(info.bmBits);
  for (int y = 0; y < image.height; ++y)
    ASSERT_EQ(std::memcmp(static_cast<const BYTE*>(info.bmBits) + std::size_t(y) * info.bmWidthBytes,
                          image.bits + std::size_t(y) * image.stride, std::size_t(image.width) * 4),
              0)
        << "row " << y;

  HANDLE again = nullptr;
  ASSERT_EQ(packed->GetValue(&again), S_OK);
  EXPECT_EQ(again, value);
}

TEST(PackedSnapshotTest, AnImageWithoutPixelsIsNotPacked) {
  DibImage empty;
  EXPECT_FALSE(PackedSnapshot::Pack(empty));
}

}  // namespace
