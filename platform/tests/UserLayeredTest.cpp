#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// A memory DC holding a 4 x 3 32-bit top-down DIB whose pixel (x, y) is 0x80000000 | y << 8 | x.
class LayeredSource {
 public:
  LayeredSource() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) pixels[y * 4 + x] = 0x80000000u | std::uint32_t(y) << 8 | std::uint32_t(x);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~LayeredSource() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

tw::testing::TestWindow MakeWindow(DWORD exStyle) {
  return tw::testing::TestWindow(tw::testing::TestWindowOptions{
      .style = WS_POPUP, .exStyle = exStyle, .x = 10, .y = 10, .width = 50, .height = 50});
}

TEST(UserLayered, UpdateMovesTheWindowAndRecordsThePixelsWithTheBlend) {
  LayeredSource source;
  tw::testing::TestWindow window = MakeWindow(WS_EX_LAYERED);
  POINT position{100, 200}, from{1, 1};
  SIZE size{2, 2};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(window, nullptr, &position, &size, source.dc(), &from, 0, &blend, ULW_ALPHA));
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ((std::vector<LONG>{100, 200, 102, 202}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
  tw::LayeredWindowContents contents;
  ASSERT_TRUE(tw::GetLayeredWindowContents(window, &contents));
  EXPECT_EQ((std::vector<std::uint32_t>{0x80000101u, 0x80000102u, 0x80000201u, 0x80000202u}), contents.pixels);
  EXPECT_EQ(2, contents.size.cx);
  EXPECT_EQ(200, contents.constantAlpha);
  EXPECT_EQ(AC_SRC_ALPHA, contents.alphaFormat);
  EXPECT_EQ(DWORD(ULW_ALPHA), contents.flags);

  // Only a new position: the window moves, the contents stay.
  POINT moved{5, 6};
  ASSERT_TRUE(UpdateLayeredWindow(window, nullptr, &moved, nullptr, nullptr, nullptr, 0, nullptr, 0));
  GetWindowRect(window, &rect);
  EXPECT_EQ((std::vector<LONG>{5, 6, 7, 8}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
  ASSERT_TRUE(tw::GetLayeredWindowContents(window, &contents));
  EXPECT_EQ(4u, contents.pixels.size());
  DestroyWindow(window);
  EXPECT_FALSE(tw::GetLayeredWindowContents(window, &contents));
}

TEST(UserLayered, RefusesWindowsThatAreNotLayeredAndBadArguments) {
  LayeredSource source;
  tw::testing::TestWindow plain = MakeWindow(0);
  tw::testing::TestWindow layered = MakeWindow(WS_EX_LAYERED);
  POINT position{0, 0};
  SIZE size{4, 3}, tooBig{5, 3};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const struct {
    HWND window;
    SIZE* size;
    BLENDFUNCTION* blend;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {plain, &size, &blend, ULW_ALPHA, ERROR_INVALID_PARAMETER},
      {layered, &size, nullptr, ULW_ALPHA, ERROR_INVALID_PARAMETER},  // alpha without a blend
      {layered, nullptr, &blend, ULW_ALPHA, ERROR_INVALID_PARAMETER},  // a source without a size
      {layered, &tooBig, &blend, ULW_ALPHA, ERROR_INVALID_PARAMETER},  // larger than the bitmap
      {layered, &size, &blend, 0x10, ERROR_INVALID_PARAMETER},
      {reinterpret_cast<HWND>(0x7FFFFF0), &size, &blend, ULW_ALPHA, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(UpdateLayeredWindow(c.window, nullptr, &position, c.size, source.dc(), nullptr, 0, c.blend, c.flags));
    EXPECT_EQ(c.error, GetLastError());
  }
  // A source point so far out that adding the size would wrap is refused too.
  POINT farOut{0x7FFFFFFF, 0x7FFFFFFF};
  SetLastError(0);
  EXPECT_FALSE(UpdateLayeredWindow(layered, nullptr, &position, &size, source.dc(), &farOut, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  tw::LayeredWindowContents contents;
  EXPECT_FALSE(tw::GetLayeredWindowContents(plain, &contents));
  EXPECT_FALSE(tw::GetLayeredWindowContents(layered, &contents));
  DestroyWindow(plain);
  DestroyWindow(layered);
}

// The tool tip's model and the layered contents each keep their own state on the one window.
TEST(UserLayered, ALayeredToolTipKeepsItsToolsAndItsContents) {
  LayeredSource source;
  tw::testing::TestWindow owner = MakeWindow(0);
  HWND tip = CreateWindowExW(WS_EX_LAYERED, TOOLTIPS_CLASSW, nullptr, 0, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  auto addTool = [&](UINT_PTR id) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = owner;
    ti.uId = id;
    ti.rect = RECT{0, 0, 10, 10};
    ti.lpszText = const_cast<LPWSTR>(u"tip");
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  };
  auto update = [&](LONG width) {
    POINT position{0, 0};
    SIZE size{width, 1};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return UpdateLayeredWindow(tip, nullptr, &position, &size, source.dc(), nullptr, 0, &blend, ULW_ALPHA) != FALSE;
  };
  tw::LayeredWindowContents contents;
  ASSERT_TRUE(addTool(1));
  ASSERT_TRUE(update(2));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  ASSERT_TRUE(addTool(2));
  ASSERT_TRUE(tw::GetLayeredWindowContents(tip, &contents));
  EXPECT_EQ((std::vector<std::uint32_t>{0x80000000u, 0x80000001u}), contents.pixels);
  ASSERT_TRUE(update(3));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  ASSERT_TRUE(tw::GetLayeredWindowContents(tip, &contents));
  EXPECT_EQ(3u, contents.pixels.size());
  DestroyWindow(tip);
  DestroyWindow(owner);
}

}  // namespace
