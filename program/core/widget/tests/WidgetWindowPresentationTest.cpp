// A widget window's presentation: the back buffer's steps, the glass margins round the opaque
// box, the colours from the root and the window style, and the tooltip made once.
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
using WidgetWindowPresentationTest = XmlWidgetWindowFixture;

// Each side becomes the next multiple of 512 above the request: 800 gives 1024 and 511 gives 512.
// An exact multiple goes a full step further, so 1024 gives 1536 and 512 gives 1024, and a zero
// width still gives 512.
TEST_F(WidgetWindowPresentationTest, BackBufferGrowsInStepsOf512Pixels) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  struct Case {
    int width, height, bufferWidth, bufferHeight;
  };
  // The last case follows a larger one and expects 512 by 512, so the buffer also gets smaller
  // when less is asked for.
  for (const Case& c : {Case{800, 600, 1024, 1024}, Case{1024, 512, 1536, 1024}, Case{0, 511, 512, 512}}) {
    window->Presentation().EnsureBackBuffer(c.width, c.height);
    EXPECT_EQ(window->Presentation().BackBuffer().Width(), c.bufferWidth) << c.width;
    EXPECT_EQ(window->Presentation().BackBuffer().Height(), c.bufferHeight) << c.height;
  }
  // Within a step the buffer, and the renderer drawing into it, stay.
  const HBITMAP bitmap = window->Presentation().BackBuffer().Bitmap();
  // Kept only to compare addresses: 300 by 200 stays in the 512 step and must keep this renderer,
  // while a width of 600 needs 1024 and must bring a new one.
  YzIDrawCommandRenderer* renderer = window->Presentation().Renderer();
  window->Presentation().EnsureBackBuffer(300, 200);
  EXPECT_EQ(window->Presentation().BackBuffer().Bitmap(), bitmap);
  EXPECT_EQ(window->Presentation().Renderer(), renderer);
  window->Presentation().EnsureBackBuffer(600, 200);
  EXPECT_NE(window->Presentation().Renderer(), renderer);
}

// Three definitions give three outcomes: margins round the box, margins as large as the client
// area for an opaque root, and none when there is neither.
TEST_F(WidgetWindowPresentationTest, GlassMarginsSurroundTheOpaqueBox) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Boxed'><widget id='OpaqueBox' rect='10,40,790,560'/></XmlWidget>"
      u"<XmlWidget factory-id='Opaque' opaque='true'/><XmlWidget factory-id='Plain'/></widgets>");
  XmlWidgetWindow* window = Make(u"GlassWindow", u"Boxed");
  RECT client{};
  GetClientRect(window->Window(), &client);
  // The layout pass would move the box: set where it lies for the margins alone.
  ComPtr<YzIXmlElement> box;
  ASSERT_EQ(window->Layout()->FindElementById(u"OpaqueBox", box.Put()), S_OK);
  // The box lies 10 from the left and right and 40 from the top and bottom. The expected margins
  // of 13, 40, 13 and 43 are those distances with 3 added on every side but the top.
  box->SetRect(34, 10, 40, client.right - 10, client.bottom - 40);
  window->Presentation().UpdateGlassMargins();
  const RECT m = window->Presentation().GlassMargins();
  EXPECT_EQ((std::vector<LONG>{m.left, m.top, m.right, m.bottom}), (std::vector<LONG>{13, 40, 13, 43}));
  // The result is read through the pointer from the first Make, so the test relies on the same
  // name keeping the same window object and only changing its definition.
  Make(u"GlassWindow", u"Opaque");
  window->Presentation().UpdateGlassMargins();
  EXPECT_EQ(window->Presentation().GlassMargins().right, client.right);
  EXPECT_EQ(window->Presentation().GlassMargins().bottom, client.bottom);
  Make(u"GlassWindow", u"Plain");
  window->Presentation().UpdateGlassMargins();
  EXPECT_EQ(window->Presentation().GlassMargins().right, 0);
}

// The root's attribute comes first, then the style for .Window, then a system colour. Malformed
// text gives a number and not the fallback: '12zz' ends at 0x12, and nine digits that overflow 32
// bits give 0.
TEST_F(WidgetWindowPresentationTest, ColoursComeFromTheRootThenTheWindowStyle) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Coloured' text-color='FF102030' background-color='80FFFFFF'/>"
      u"<XmlWidget factory-id='Bad' text-color='12zz' background-color='1FFFFFFFF'/>"
      u"<XmlWidget factory-id='Styled'/></widgets>");
  XmlWidgetWindow* window = Make(u"ColourWindow", u"Coloured");
  EXPECT_EQ(window->Presentation().TextColor(), 0xFF102030u);
  EXPECT_EQ(window->Presentation().BackgroundColor(), 0x80FFFFFFu);
  Make(u"ColourWindow", u"Bad");
  EXPECT_EQ(window->Presentation().TextColor(), 0x12u);  // the leading hexadecimal digits
  EXPECT_EQ(window->Presentation().BackgroundColor(), 0u);  // beyond 32 bits
  // The style is loaded only now, after the cases that take their colours from the root. The
  // Styled root sets no colours, so its text colour can come only from here.
  ASSERT_EQ(services_.manager->LoadStyles(u"s.json", u"{\".Window\": {\"text-color\": \"FF0000FF\"}}"), S_OK);
  Make(u"ColourWindow", u"Styled");
  EXPECT_EQ(window->Presentation().TextColor(), 0xFF0000FFu);
  // No composition here: the button face, opaque.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF holds red in the low byte, while the window's colours hold alpha in the high byte
  // and blue in the low. Red 10, green 20 and blue 30 in hexadecimal are 0x00302010 there and
  // 0xFF102030 here.
  EXPECT_EQ(window->Presentation().BackgroundColor(),
            0xFF000000u | (DWORD(GetRValue(face)) << 16) | (DWORD(GetGValue(face)) << 8) | GetBValue(face));
}

// The tooltip window doesn't exist until the first text is shown. Later texts go to the same
// window and the same tool.
TEST_F(WidgetWindowPresentationTest, TooltipIsMadeOnceForTheWindowAndTakesNewTexts) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  EXPECT_FALSE(window->Presentation().Tooltip());
  window->Presentation().ShowTooltip(u"first");
  const HWND tip = window->Presentation().Tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 800);
  window->Presentation().ShowTooltip(u"second");
  EXPECT_EQ(window->Presentation().Tooltip(), tip);
  char16_t text[64] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tooltip control finds a tool by the pair of hwnd and uId. Both must be the values it was
  // registered with, the parent window and the widget window's handle, or the text buffer stays
  // empty.
  tool.hwnd = GetParent(window->Window());
  tool.uId = reinterpret_cast<UINT_PTR>(window->Window());
  tool.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::u16string(text), u"second");
}

}  // namespace
