/*
 * Checks that the main window's handle is looked up through the widget registered as "MainWindow",
 * is null when there is none or when it holds another kind of handle, and leaves no reference
 * behind.
 */
#include "window/MainWindowHandle.h"

#include <gtest/gtest.h>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using core_library::testing::FakeWindow;


TEST(MainWindowHandleTest, IsTheWindowOfTheMainWindowWidget) {
  tw::testing::ScriptedBoxes boxes;
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), nullptr);

  // The number is never used as a real window; it only has to come back unchanged.
  const HWND window = reinterpret_cast<HWND>(0x4321);
  FakeWindow main(window, kYzHandleWindow);
  ASSERT_EQ(widgets->Register(u"MainWindow", &main), S_OK);
  // Counted after registering, so that references taken by the registration itself do not disturb
  // the comparison.
  const ULONG registered = main.refs();
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), window);
  EXPECT_EQ(main.refs(), registered);  // nothing taken on the way is kept
  widgets->Unregister(u"MainWindow");

  // A handle object that is not a window does not count.
  FakeWindow notWindow(window, kYzHandleWindow + 1);
  ASSERT_EQ(widgets->Register(u"MainWindow", &notWindow), S_OK);
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), nullptr);
  widgets->Unregister(u"MainWindow");
}

}  // namespace
