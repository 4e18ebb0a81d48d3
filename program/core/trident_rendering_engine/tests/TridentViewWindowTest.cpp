// The view window's message routing and the control-window sizer, over test windows.
#include <gtest/gtest.h>

#include "TridentBrowserView.h"
#include "TridentViewWindow.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

TEST(TridentViewWindow, MessagesWithoutTheirObjectAreDropped) {
  tw::testing::ScopedPlatformRoot root;
  TestWindow window;
  BrowserViewWindow object(nullptr);
  ASSERT_TRUE(object.Subclass(window.hwnd()));
  SetWindowLongPtrW(window.hwnd(), GWLP_USERDATA, 0);
  window.ClearMessages();
  EXPECT_EQ(SendMessageW(window.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"dropped")), 0);
  EXPECT_EQ(window.Count(WM_SETTEXT), 0u);
  EXPECT_TRUE(object.Unsubclass());
  EXPECT_FALSE(object.Destroy());
}

TEST(TridentViewWindow, SizerKeepsTheControlWindowFillingItsParent) {
  tw::testing::ScopedPlatformRoot root;
  TestWindow parent(TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240});
  TestWindow control(TestWindowOptions{WS_CHILD | WS_VISIBLE, 0, 5, 5, 50, 40, parent.hwnd()});
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control.hwnd(), GWLP_WNDPROC));
  ControlWindowSizer::Add(control.hwnd(), previous);
  SetWindowLongPtrW(control.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowSizer::WindowProc));
  MoveWindow(control.hwnd(), 10, 10, 20, 20, TRUE);
  RECT inParent{};
  RECT rect{};
  GetClientRect(parent.hwnd(), &inParent);
  GetClientRect(control.hwnd(), &rect);
  EXPECT_EQ(rect.right, inParent.right);
  EXPECT_EQ(rect.bottom, inParent.bottom);
  EXPECT_GT(control.Count(WM_SIZE), 0u);  // passed on to the window's own procedure

  ControlWindowSizer::Remove(control.hwnd());
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control.hwnd(), GWLP_WNDPROC)), previous);
  // A window the sizer never had keeps its procedure.
  TestWindow other(TestWindowOptions{WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, parent.hwnd()});
  auto own = GetWindowLongPtrW(other.hwnd(), GWLP_WNDPROC);
  ControlWindowSizer::Remove(other.hwnd());
  EXPECT_EQ(GetWindowLongPtrW(other.hwnd(), GWLP_WNDPROC), own);
}

TEST(TridentViewWindow, RegistersItsClassOnce) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_TRUE(BrowserViewWindow::RegisterClass(u"IEBrowserFrameTest", nullptr, CS_DBLCLKS));
  EXPECT_FALSE(BrowserViewWindow::RegisterClass(u"IEBrowserFrameTest", nullptr, CS_DBLCLKS));
}

}  // namespace
