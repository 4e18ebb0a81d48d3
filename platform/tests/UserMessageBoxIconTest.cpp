#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

constexpr int kIconControl = 20;

bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 24) return false;
  return true;
}

struct Seen {
  HICON icon = nullptr;
  std::uint32_t pixel = 0;
  int textLeft = -1;
};

// What the shown box holds: the icon its icon control shows, the pixel at `at` of what that
// control draws (on the dialog's grey), and where the box's text begins.
Seen LookAtBox(HWND box, POINT at) {
  Seen seen;
  if (HWND icon = GetDlgItem(box, kIconControl)) {
    seen.icon = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
    tw::testing::DibCanvas canvas(32, 32, true, 0xF0F0F0);
    SendMessageW(icon, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
    seen.pixel = canvas.bits[at.y * canvas.width + at.x];
  }
  if (HWND text = GetDlgItem(box, 0xFFFF)) {
    RECT r{};
    GetWindowRect(text, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    seen.textLeft = r.left;
  }
  return seen;
}

TEST(UserMessageBoxIcon, EachStandardIconIsDrawnBesideTheText) {
  tw::testing::TestWindow owner({.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 800, .height = 600});
  // A point inside each picture's body, away from its mark, and the body's colour.
  const struct {
    UINT style;
    LPCWSTR standard;
    POINT at;
    std::uint32_t rgb;
  } cases[] = {
      {MB_ICONERROR, IDI_ERROR, {16, 5}, 0xD83A2E},
      {MB_ICONWARNING, IDI_WARNING, {16, 9}, 0xF6CB34},
      {MB_ICONINFORMATION, IDI_INFORMATION, {16, 5}, 0x2F6FD0},
      {MB_ICONQUESTION, IDI_QUESTION, {16, 5}, 0x2F6FD0},
  };
  for (const auto& c : cases) {
    tw::testing::ScriptedBoxes boxes;
    Seen seen;
    boxes.Do([&](const tw::ModalBoxInfo& info) {
      seen = LookAtBox(info.box, c.at);
      PostMessageW(info.box, WM_COMMAND, IDCANCEL, 0);  // the single button's id
    });
    EXPECT_EQ(MessageBoxW(owner, u"この機能はインストールされていません。", u"Tarnwick", MB_OK | c.style), IDOK);
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, c.standard)) << c.style;
    EXPECT_TRUE(Near(seen.pixel, c.rgb)) << std::hex << c.style << ": " << seen.pixel;
    EXPECT_GE(seen.textLeft, 16 + 32) << c.style;
  }
}

}  // namespace
