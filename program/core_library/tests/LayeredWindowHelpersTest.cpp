#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_library/InputBox.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"

namespace {

HBITMAP MakeBitmap(int width, int height, std::uint32_t pixel) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < width * height; ++i) static_cast<std::uint32_t*>(bits)[i] = pixel;
  return bitmap;
}

tw::testing::TestWindow MakeWindow(DWORD exStyle, int x, int y) {
  return tw::testing::TestWindow(
      tw::testing::TestWindowOptions{.style = WS_POPUP, .exStyle = exStyle, .x = x, .y = y, .width = 10, .height = 10});
}

std::vector<LONG> RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

TEST(LayeredWindowHelpers, TheBitmapBecomesTheContentsWithPerPixelAlphaAndTheConstantAlpha) {
  HBITMAP bitmap = MakeBitmap(3, 2, 0x80402010u);
  tw::testing::TestWindow window = MakeWindow(WS_EX_LAYERED, 7, 8);
  ASSERT_TRUE(UpdateLayeredWindowFromBitmap(window, bitmap, 30, 40, 3, 2, 128));
  EXPECT_EQ((std::vector<LONG>{30, 40, 33, 42}), RectOf(window));
  tw::LayeredWindowContents contents;
  ASSERT_TRUE(tw::GetLayeredWindowContents(window, &contents));
  EXPECT_EQ(std::vector<std::uint32_t>(6, 0x80402010u), contents.pixels);
  EXPECT_EQ(AC_SRC_OVER, contents.blendOp);
  EXPECT_EQ(128, contents.constantAlpha);
  EXPECT_EQ(AC_SRC_ALPHA, contents.alphaFormat);
  EXPECT_EQ(0u, contents.colorKey);
  EXPECT_EQ(DWORD(ULW_ALPHA), contents.flags);

  // In place: the window keeps its position and takes the new size.
  HBITMAP larger = MakeBitmap(5, 4, 0xFF000000u);
  ASSERT_TRUE(UpdateLayeredWindowInPlace(window, larger, 5, 4, 255));
  EXPECT_EQ((std::vector<LONG>{30, 40, 35, 44}), RectOf(window));
  ASSERT_TRUE(tw::GetLayeredWindowContents(window, &contents));
  EXPECT_EQ(20u, contents.pixels.size());
  // Both bitmaps are the caller's again, free to be deleted.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(larger));
  DestroyWindow(window);
}

TEST(LayeredWindowHelpers, AWindowThatIsNotLayeredIsLeftAsItIs) {
  HBITMAP bitmap = MakeBitmap(2, 2, 0xFFFFFFFFu);
  tw::testing::TestWindow window = MakeWindow(0, 7, 8);
  SetLastError(0);
  EXPECT_FALSE(UpdateLayeredWindowFromBitmap(window, bitmap, 30, 40, 2, 2, 255));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ((std::vector<LONG>{7, 8, 17, 18}), RectOf(window));
  DeleteObject(bitmap);
  DestroyWindow(window);
}

}  // namespace

namespace {

std::u16string TextOf(HWND window) {
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

TEST(ShowInputBox, GivesTheEnteredTextOnlyAfterOk) {
  tw::testing::ScriptedBoxes boxes;
  // The first service lookup of the process says once that Core is not beside the program.
  { InputBox firstLookup; }
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  SetActiveWindow(owner);
  struct Seen {
    bool editVisible = false;
    std::u16string caption, ok, cancel;
  } seen;
  auto answer = [&](WPARAM button, const char16_t* typed) {
    boxes.Do([&seen, button, typed](const tw::ModalBoxInfo& info) {
      seen.editVisible = IsWindowVisible(GetDlgItem(info.box, InputBox::kEditId));
      seen.caption = TextOf(info.box);
      seen.ok = TextOf(GetDlgItem(info.box, IDOK));
      seen.cancel = TextOf(GetDlgItem(info.box, IDCANCEL));
      if (typed) SetDlgItemTextW(info.box, InputBox::kEditId, typed);
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
  };

  std::u16string text = u"stale";
  answer(IDOK, u"new");
  ShowInputBox(text, u"Name:", u"Folder", u"old", u"Create", u"Skip");
  EXPECT_EQ(text, u"new");
  EXPECT_TRUE(seen.editVisible);
  EXPECT_EQ(seen.caption, u"Folder");
  EXPECT_EQ(seen.ok, u"Create");
  EXPECT_EQ(seen.cancel, u"Skip");

  answer(IDCANCEL, u"typed");
  ShowInputBox(text, u"Name:", u"Folder", u"old", u"Create", nullptr);
  EXPECT_EQ(text, u"");
  EXPECT_NE(seen.ok, u"Create");  // one button text alone is not taken

  text = u"stale";
  answer(IDOK, nullptr);
  ShowInputBox(text, u"Sure?", nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(seen.editVisible);
  EXPECT_EQ(text, u"");
  DestroyWindow(owner);
}

}  // namespace
