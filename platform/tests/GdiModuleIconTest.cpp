/*
 * Loads an icon resource by id from a module and checks that it comes back at each square size
 * asked for, measured through the icon's colour bitmap. An id without an icon, and the program's
 * own module, must both give null.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user.h"

namespace {

SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  // GetIconInfo hands two new bitmaps to its caller, so the size is read first and then both are
  // deleted.
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

TEST(GdiModuleIcon, AModulesIconResourceIsTheIconFileBesideItAtTheAskedSize) {
  HMODULE module = LoadLibraryW(u"TwTestModule.yx");
  ASSERT_TRUE(module);
  auto instance = reinterpret_cast<HINSTANCE>(module);
  for (int size : {16, 32, 48}) {
    auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0));
    ASSERT_TRUE(icon) << size;
    const SIZE got = IconSize(icon);
    EXPECT_EQ(got.cx, size);
    EXPECT_EQ(got.cy, size);
    DestroyIcon(icon);
  }
  // No file for the id, or none beside the program: no icon.
  SetLastError(0);
  EXPECT_EQ(LoadImageW(instance, MAKEINTRESOURCEW(129), IMAGE_ICON, 16, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadImageW(reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr)), MAKEINTRESOURCEW(128), IMAGE_ICON,
                       16, 16, 0),
            nullptr);
  FreeLibrary(module);
}

}  // namespace
