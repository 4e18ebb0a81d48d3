/*
 * Checks the clipboard's rules on opening, formats, notifications and handle ownership. One test
 * registers a message-only window both as viewer and as format listener, and ViewerProc logs what
 * it hears through a global pointer to the test's local vector. The other uses real global memory
 * and watches the handles become invalid as the clipboard frees them. Both open the clipboard
 * before emptying or filling it, and close it again.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/stream.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// Must point at a live vector before a clipboard message can reach ViewerProc, which uses it
// without a null check.
std::vector<UINT>* g_seen = nullptr;

LRESULT ViewerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWCLIPBOARD || m == WM_CLIPBOARDUPDATE || m == WM_CHANGECBCHAIN) g_seen->push_back(m);
  return DefWindowProcW(h, m, w, l);
}

TEST(UserClipboard, HoldsDataPerFormatWhileOpenAndTellsViewersOnClose) {
  std::vector<UINT> seen;
  g_seen = &seen;
  tw::testing::TestWindow viewerWindow(
      &ViewerProc, tw::testing::TestWindowOptions{.style = 0, .width = 0, .height = 0, .parent = HWND_MESSAGE});
  HWND viewer = viewerWindow;
  EXPECT_EQ(SetClipboardViewer(viewer), nullptr);
  EXPECT_TRUE(AddClipboardFormatListener(viewer));
  // Discards whatever joining the chain reported, so the final comparison covers just the changes
  // made below.
  seen.clear();

  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(0x10)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(viewer));
  BOOL otherOpened = TRUE;
  // The clipboard is held by this thread's window, so a second opener fails. Joining before the
  // check makes the result readable without a race.
  std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(EmptyClipboard());
  const UINT html = RegisterClipboardFormatW(u"HTML Format");
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"html format"), html);
  SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(0x10));
  SetClipboardData(html, reinterpret_cast<HANDLE>(0x20));
  EXPECT_EQ(GetClipboardData(html), reinterpret_cast<HANDLE>(0x20));
  // Enumeration starts from 0, follows the order in which the formats were set, and ends by
  // returning 0.
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_UNICODETEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), html);
  EXPECT_EQ(EnumClipboardFormats(html), 0u);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), viewer);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Setting CF_UNICODETEXT does not make CF_TEXT available as well.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  // One emptying and two SetClipboardData calls give a single notification of each kind, because
  // changes are announced on closing.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE}));
  EXPECT_FALSE(CloseClipboard());
  g_seen = nullptr;
}

// GlobalSize returns 0 for a freed handle, which is how the test sees that a block has gone. The
// test frees none of the three itself, since a handle belongs to the clipboard once it has been
// set.
TEST(UserClipboard, OwnsTheDataHandlesItIsGiven) {
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
  HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 8);
  HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  SetClipboardData(CF_UNICODETEXT, first);
  SetClipboardData(CF_UNICODETEXT, second);  // replacing frees the handle it held
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GlobalSize(second), 8u);
  SetClipboardData(CF_TEXT, third);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_EQ(GlobalSize(third), 0u);
  EXPECT_TRUE(CloseClipboard());
}

}  // namespace
