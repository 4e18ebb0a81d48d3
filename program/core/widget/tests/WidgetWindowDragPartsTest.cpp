// The parts of a widget window's drag that need no second window: the drag image and the
// temporary folder for dragged files.
#include <algorithm>

#include "WidgetTestSupport.h"
#include "WidgetWindowFixture.h"
#include "core_library/testing/FakeServices.h"
#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpUntil;
using WidgetWindowDragPartsTest = XmlWidgetWindowFixture;

TEST_F(WidgetWindowDragPartsTest, DragImageCutsLongTextsAndSizesItselfByTheIcon) {
  XmlWidgetWindow* main = Make(u"MainWindow");
  WidgetWindowDragDrop::DragImage image;
  // Empty on entry; the call fills in the icon size it chose, checked below as 16 by 16.
  RECT source{0, 0, 0, 0};
  SIZE icon{0, 0};
  main->DragDrop().BuildDragImage(&image, &source, &icon, u"", u"");
  ASSERT_TRUE(image.bitmap);
  EXPECT_EQ(image.size.cx, 24);  // no text: the icon and 8 pixels
  EXPECT_EQ(image.size.cy, 22);  // a 16 x 16 icon and 6 pixels
  EXPECT_EQ((std::vector<LONG>{source.right, source.bottom, icon.cx, icon.cy}), (std::vector<LONG>{16, 16, 16, 16}));
  // The caller owns the bitmap and has to delete it.
  DeleteObject(image.bitmap);

  WidgetWindowDragDrop::DragImage cut, written;
  source = RECT{};
  icon = SIZE{};
  // This text has 20 letters. It should be drawn as its first 16 and three dots, so its image must
  // be as wide as that of the shortened text written out below.
  main->DragDrop().BuildDragImage(&cut, &source, &icon, u"", u"ABCDEFGHIJKLMNOPQRST");
  main->DragDrop().BuildDragImage(&written, &source, &icon, u"", u"ABCDEFGHIJKLMNOP...");
  EXPECT_GT(cut.size.cx, 24);
  EXPECT_EQ(cut.size.cx, written.size.cx);
  DeleteObject(cut.bitmap);
  DeleteObject(written.bitmap);
}

TEST_F(WidgetWindowDragPartsTest, TemporaryFolderIsMadeOnDemandAndGoesWithTheWindowWhenEmpty) {
  core_library::testing::FakePresentService directories;
  services_.core.Add("DirectoryService", static_cast<YzIService*>(&directories));
  std::u16string folder;
  {
    // The inner block drops the test's reference to the window before the folder is looked for
    // again.
    ComPtr<YzIWidget> widget = services_.CreateWindow(u"TempWindow", u"TestLayout");
    XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
    // Asking for the folder creates it; nothing is put in it, so it is still empty when the window
    // goes.
    folder = window->DragDrop().GetTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(u"TemporaryFolder"), std::u16string::npos);
    EXPECT_TRUE(PathIsDirectoryW(folder.c_str()));
    DestroyWindow(window->Window());
  }
  // Messages still queued after the window's destruction are handled before the check.
  tw::testing::PumpMessages();
  EXPECT_FALSE(PathIsDirectoryW(folder.c_str()));
  // The service is a local of this test, so it is taken out before it goes out of scope.
  services_.core.Remove("DirectoryService");
}

}  // namespace
