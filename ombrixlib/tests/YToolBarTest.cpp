/*
 * Drives the tool bar classes through custom drawing, painting, mouse clicks and property storage,
 * with fake host modules and in-memory bitmaps in place of a real host. Most tests build a
 * notification record by hand with Draw, pass it straight to CustomDraw, then check the return
 * value, the result code, the calls the fake skin recorded and the pixels on a white canvas. Where
 * a real control paints itself, its notifications go to ParentProc, which routes them back to the
 * bar through the global g_log. The fixture attaches the fakes to the client before YyxInit, and
 * sets g_log before the parent window exists.
 */
#include "ombrixlib/YToolBar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FakeHostModules.h"
#include "drawing/LibraryDpi.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "ombrixlib/YyxInit.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;
using ombrixlib_test::FakeImageListEx;
using ombrixlib_test::FakeSkinManager;
using ombrixlib_test::FakeUnknown;

// A command id of all ones marks a button without a split part: in the drop-down table a hot
// button with command 7 draws one split part, while a hot button with this id draws none and still
// gets its arrow.
constexpr UINT kNoCommand = static_cast<UINT>(-1);

using Canvas = tw::testing::DibCanvas;

// Button data with a fixed command id. The default image index of 1000 makes the bar ask the
// parent with WM_TOOLBAR_QUERYIMAGE, while 0 or 1 is drawn straight from a list. The bar reaches
// the object through a raw pointer in lItemlParam or dwData, so it has to outlive the drawing.
class Button : public YToolBarButtonDataEx {
 public:
  explicit Button(UINT command, UINT image = 1000) : command_(command) {
    m_bDeleteOnRelease = false;  // lives on the test's stack
    SetButtonImageIndex(image);
  }
  LONG STDMETHODCALLTYPE Execute() override { return 0; }
  UINT STDMETHODCALLTYPE GetCommandId() override { return command_; }

 private:
  UINT command_;
};

// The skin module, recording the arrow width the drop-down marks are drawn with.
class ArrowSkin : public FakeSkinManager {
 public:
  // Clearing the skin's calls does not empty this vector, so a test that draws several times reads
  // back() for the latest width.
  std::vector<int> arrowWidths;
  bool STDMETHODCALLTYPE DrawDropDownMark(HDC dc, const RECT* rect, int width) override {
    arrowWidths.push_back(width);
    // The base call keeps the mark in the skin's own record, which the tests read with
    // CallsOf("DrawDropDownMark").
    return FakeSkinManager::DrawDropDownMark(dc, rect, width);
  }
};

// The parent: hands custom draw to the tool bar and answers the image question.
struct ParentLog {
  // A test sets at most one of these two pointers. ParentProc tries bar first, then plainBar, and
  // with both null it lets the control draw by default.
  YToolBarEx* bar = nullptr;
  YToolBar* plainBar = nullptr;
  // -1 is a refusal, so a test that sets no answer gets no image from the parent. Zero and above
  // is an image index.
  LRESULT imageAnswer = -1;
  // Rectangles are copied while the message is being handled, because lParam points at storage
  // that belongs to the sender.
  std::vector<RECT> imageRects;
  std::vector<WPARAM> imageNotes;
  std::vector<HDC> drawDcs;
};
// The window procedure is a plain function with no fixture to refer to, so this global is its path
// to the running test's log. While it is null, both messages of interest go to DefWindowProcW.
ParentLog* g_log = nullptr;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_log && msg == WM_TOOLBAR_QUERYIMAGE) {
    g_log->imageRects.push_back(*reinterpret_cast<RECT*>(lParam));
    g_log->imageNotes.push_back(wParam);
    return g_log->imageAnswer;
  }
  if (g_log && msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    LRESULT result = 0;
    // The cast comes before the code is known. hdc is read after the NM_CUSTOMDRAW test, since
    // another notification's record can be a different, shorter structure.
    auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(lParam);
    if (header->code == NM_CUSTOMDRAW) g_log->drawDcs.push_back(draw->nmcd.hdc);
    // A false return means the bar declined. The final 0 then equals CDRF_DODEFAULT, and the
    // control carries on with its own drawing.
    if (g_log->bar && g_log->bar->CustomDraw(header->code, draw, &result)) return result;
    if (g_log->plainBar && g_log->plainBar->CustomDraw(header->code, draw, &result)) return result;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Builds a 16 x 16 image list of two identical one-colour images, so indexes 0 and 1 are valid and
// 2 is the first one past the end. The pixel is 0xRRGGBB as a 32-bit bitmap stores it, which makes
// 0x0000FF blue, not the red it would be as a COLORREF. ImageList_Add copies the bitmap, so it can
// be deleted here; the caller destroys the list.
HIMAGELIST SolidList(std::uint32_t pixel) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
  std::vector<std::uint32_t> pixels(16 * 16, pixel);
  HBITMAP b = CreateBitmap(16, 16, 1, 32, pixels.data());
  ImageList_Add(list, b, nullptr);
  ImageList_Add(list, b, nullptr);
  DeleteObject(b);
  return list;
}

class YToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ombrixlib::ResetLibraryDpi();
    // Pins the scale at 96 DPI, so that positions worked out in pixels, such as left 12 for a
    // 16-pixel image in a 40-pixel item, do not depend on the machine's setting.
    ombrixlib::SetLibraryDpi(96);
    skin_ = new ArrowSkin;
    skin_->AttachTo(client_);
    resources_ = new FakeResourceManager;
    resources_->AttachTo(client_);
    // A negative height asks for a character height of 12 pixels, without the internal leading
    // that a positive cell height includes.
    resources_->defaultFont = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    YyxInit(&client_, nullptr);
    g_log = &log_;
    parentWindow_.emplace(&ParentProc,
                          tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 400, .height = 100});
    parent_ = *parentWindow_;
    normal_ = SolidList(0x0000FF);
    hot_ = SolidList(0x00FF00);
    disabled_ = SolidList(0x808080);
  }
  void TearDown() override {
    // The parent goes first, taking any child control still alive with it, while the library is
    // initialised and g_log is set. The image lists are destroyed last, once no window can draw
    // from them.
    DestroyWindow(parent_);
    YyxTerminate();
    g_log = nullptr;
    DeleteObject(resources_->defaultFont);
    skin_->Release();
    resources_->Release();
    for (HIMAGELIST l : {normal_, hot_, disabled_}) ImageList_Destroy(l);
  }
  // Creates the bar as a 300 x 30 child of the parent, with blue, green and grey lists for normal,
  // hot and disabled. CCS_NORESIZE stops the control from choosing its own size. log_.bar is set
  // last, so notifications sent during creation get the default answer.
  void Make(YToolBarEx& bar) {
    RECT place{0, 0, 300, 30};
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, &place, parent_, 5));
    bar.SetHImageList(normal_);
    bar.SetHHotImageList(hot_);
    bar.SetHDisabledImageList(disabled_);
    log_.bar = &bar;
  }
  // Fills the record that a tool bar control would send for one drawing stage; fields not set here
  // are zero. hwndFrom decides whether a bar accepts it, and lItemlParam carries the button data.
  // The default 40 x 30 item puts a centred 16-pixel image at (12, 7).
  NMTBCUSTOMDRAW Draw(HWND from, DWORD stage, UINT state, YIToolBarButtonData* data, HDC dc,
                      RECT rc = RECT{0, 0, 40, 30}) {
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = from;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = rc;
    draw.nmcd.uItemState = state;
    draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(data);
    draw.nHLStringBkMode = TRANSPARENT;
    return draw;
  }
  // Switches item drawing over to the skin. Without this answer the item pre-paint stage returns
  // CDRF_NOTIFYPOSTPAINT and the image is drawn after the control's own button. The tests call it
  // before they create the bar.
  void Skinned() { skin_->answers["HasToolBarSkin"] = true; }

  FakeClient client_;
  ArrowSkin* skin_ = nullptr;
  FakeResourceManager* resources_ = nullptr;
  ParentLog log_;
  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
  HIMAGELIST normal_ = nullptr, hot_ = nullptr, disabled_ = nullptr;
  tw::testing::ScopedTestFont font_;
};

// The bar accepts a record when the code is NM_CUSTOMDRAW and hwndFrom is its own window. A false
// return for the rest is what lets ParentProc offer the same notification to one bar after
// another.
TEST_F(YToolBarTest, StagesAnswerOnlyTheToolBarsOwnCustomDraw) {
  YToolBarEx3 bar;
  Make(bar);
  HDC dc = CreateCompatibleDC(nullptr);
  Button data(1);
  LRESULT result = -1;
  auto pre = Draw(bar.GetHwnd(), CDDS_PREPAINT, 0, nullptr, dc);
  EXPECT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &pre, &result));
  EXPECT_EQ(result, CDRF_NOTIFYITEMDRAW);
  auto item = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &data, dc);
  EXPECT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &item, &result));
  EXPECT_EQ(result, CDRF_NOTIFYPOSTPAINT);  // unskinned: the control draws, the image follows
  // This is the stage after the whole control is painted, which the bar declines; the item
  // post-paint stage is the one it handles.
  auto post = Draw(bar.GetHwnd(), CDDS_POSTPAINT, 0, nullptr, dc);
  EXPECT_FALSE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  auto foreign = Draw(parent_, CDDS_PREPAINT, 0, nullptr, dc);
  EXPECT_FALSE(bar.CustomDraw(NM_CUSTOMDRAW, &foreign, &result));
  EXPECT_FALSE(bar.CustomDraw(NM_CLICK, &pre, &result));
  DeleteDC(dc);
}

// With both shift answers on, a pressed or checked item moves its image by +1 and a hovered one by
// -1, while disabled and idle items stay put and get no background. Pressed wins over hot for
// background and shift. A hot item, for example, has its image at left 12 - 1 = 11 and top 7 - 1 =
// 6.
TEST_F(YToolBarTest, SkinnedItemsTakeTheSkinStateListAndOffsetOfTheirState) {
  Skinned();
  skin_->answers["GetToolBarShiftPressed"] = true;
  skin_->answers["GetToolBarShiftHovered"] = true;
  YToolBarEx bar;
  Make(bar);
  log_.imageAnswer = 0;
  struct Case {
    UINT state;
    long skinState;  // -1: no background
    int offset;
    std::uint32_t colour;
  } cases[] = {
      {CDIS_SELECTED, 256, 1, 0x0000FF},
      {CDIS_SELECTED | CDIS_HOT, 256, 1, 0x00FF00},  // the image list follows the item state
      {CDIS_CHECKED, 4096, 1, 0x0000FF},
      {CDIS_DISABLED, -1, 0, 0x808080},
      {CDIS_HOT, 16, -1, 0x00FF00},
      {0, -1, 0, 0x0000FF},
  };
  for (const Case& c : cases) {
    // Both records grow with each draw. Emptying them makes the expected count of one, and the
    // entry at index 0, belong to this state.
    skin_->calls.clear();
    log_.imageRects.clear();
    Canvas canvas(40, 30, true, 0xFFFFFF);
    Button data(1);
    auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, c.state, &data, canvas.dc);
    LRESULT result = 0;
    ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result)) << c.state;
    EXPECT_EQ(result, CDRF_SKIPDEFAULT);
    auto backgrounds = skin_->CallsOf("DrawToolBarButton");
    if (c.skinState < 0) {
      EXPECT_TRUE(backgrounds.empty()) << c.state;
    } else {
      ASSERT_EQ(backgrounds.size(), 1u) << c.state;
      EXPECT_EQ(backgrounds[0].value, c.skinState);
      EXPECT_EQ(backgrounds[0].rect.right, 40);
    }
    // Item 40 x 30, image 16: x = (40 - 16) / 2, y = 30 / 2 - 16 / 2, both moved by the offset.
    ASSERT_EQ(log_.imageRects.size(), 1u);
    const RECT& at = log_.imageRects[0];
    EXPECT_EQ(at.left, 12 + c.offset) << c.state;
    EXPECT_EQ(at.top, 7 + c.offset) << c.state;
    EXPECT_EQ(at.right - at.left, 16);
    EXPECT_EQ(log_.imageNotes[0], reinterpret_cast<WPARAM>(&draw));
    // The sample is the middle of the 16-pixel image, and the mask drops the unused top byte of
    // the 32-bit pixel.
    EXPECT_EQ(canvas.At(at.left + 8, at.top + 8) & 0xFFFFFF, c.colour) << c.state;
  }
}

TEST_F(YToolBarTest, ParentChosenImageDrawsTheAnsweredIndexOrNothing) {
  Skinned();
  YToolBarEx bar;
  Make(bar);
  Button data(1);
  // CustomDraw returns true for all three answers: an image that cannot be drawn leaves the button
  // blank but handled. A missing list is different and hands the button back to the control, as
  // the last check shows.
  for (LRESULT answer : {LRESULT{-1}, LRESULT{1}, LRESULT{2}}) {
    log_.imageAnswer = answer;
    Canvas canvas(40, 30, true, 0xFFFFFF);
    auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &data, canvas.dc);
    LRESULT result = 0;
    EXPECT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
    // Index 2 is past the list's two images: nothing, as for a refusal.
    EXPECT_EQ(canvas.At(20, 15) & 0xFFFFFF, answer == 1 ? 0x0000FFu : 0xFFFFFFu) << answer;
  }
  // An ordinary index goes straight to the list without asking.
  log_.imageRects.clear();
  // Index 0 lies inside the list, so the parent's answer, still 2 from the loop, plays no part.
  Button fixed(1, 0);
  Canvas canvas(40, 30, true, 0xFFFFFF);
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &fixed, canvas.dc);
  LRESULT result = 0;
  EXPECT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  EXPECT_TRUE(log_.imageRects.empty());
  EXPECT_EQ(canvas.At(20, 15) & 0xFFFFFF, 0x0000FFu);
  // No list for the state: the control is left to draw.
  bar.SetHImageList(nullptr);
  EXPECT_FALSE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
}

// A drop-down button has two skin-drawn pieces, the split part behind the arrow and the arrow
// itself. The split part needs both a state with a background and a real command id. Auto-hide
// removes both pieces unless the client's option says to show them, which is the difference
// between the last two rows.
TEST_F(YToolBarTest, DropDownArrowsWithSplitPartsAndAutoHide) {
  Skinned();
  // The hover shift is left off here, so the hot rows expect a shift of 0, unlike the table of
  // states above.
  skin_->answers["GetToolBarShiftPressed"] = true;
  YToolBarEx bar;
  Make(bar);
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    UINT command;
    UINT state;
    bool autoHide;
    bool clientShows;
    int splits;  // split parts drawn (pressed flag in value)
    int arrows;
    int arrowShift;
  } cases[] = {
      {7, CDIS_SELECTED, false, false, 1, 1, 1},
      {7, CDIS_HOT, false, false, 1, 1, 0},
      {7, 0, false, false, 0, 1, 0},  // no background, no split part
      {kNoCommand, CDIS_HOT, false, false, 0, 1, 0},
      {7, CDIS_HOT, true, false, 0, 0, 0},
      {7, CDIS_HOT, true, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    skin_->calls.clear();
    bar.AutoHideDropDown(c.autoHide);
    EXPECT_EQ(bar.IsAutoHideDropDown(), c.autoHide);
    client_.toolBarOption = c.clientShows;
    Button data(c.command, 0);
    data.SetDropDown(true);
    // The item starts at x = 10, which shows that the arrow's rectangle comes from the item and
    // not from the bar's origin: a pressed button gives left 10 + 1 = 11 and top 0 + 1 = 1.
    auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, c.state, &data, dc, RECT{10, 0, 50, 30});
    LRESULT result = 0;
    ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
    auto splits = skin_->CallsOf("DrawToolBarDropDown");
    auto arrows = skin_->CallsOf("DrawDropDownMark");
    EXPECT_EQ(static_cast<int>(splits.size()), c.splits) << c.command << " " << c.state;
    if (!splits.empty()) {
      EXPECT_EQ(splits[0].value, c.state == CDIS_SELECTED ? 1 : 0);
    }
    ASSERT_EQ(static_cast<int>(arrows.size()), c.arrows) << c.command << " " << c.state;
    if (!arrows.empty()) {
      EXPECT_EQ(skin_->arrowWidths.back(), bar.GetDropDownWidth());
      EXPECT_EQ(arrows[0].rect.left, 10 + c.arrowShift);
      EXPECT_EQ(arrows[0].rect.top, c.arrowShift);
    }
  }
  DeleteDC(dc);
}

// The image is centred in what the arrow leaves over. A plain button gives (40 - 16) / 2 = 12.
// With a drop-down it is (40 - 13 - 16) / 2 = 5, the half pixel being cut by integer division, and
// without a right label it makes no difference whether the button has a split part.
TEST_F(YToolBarTest, DropDownsNarrowTheImageSpace) {
  Skinned();
  YToolBarEx bar;
  Make(bar);
  HDC dc = CreateCompatibleDC(nullptr);
  // Without a theme library: 6 + 7 pixels go to the arrow, 1 more for a split right-label button.
  struct Case {
    bool dropDown;
    bool label;
    UINT command;
    int left;
  } cases[] = {{false, false, 7, 12}, {true, false, 7, 5}, {true, false, kNoCommand, 5}};
  for (const Case& c : cases) {
    log_.imageRects.clear();
    Button data(c.command);
    data.SetDropDown(c.dropDown);
    auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &data, dc);
    LRESULT result = 0;
    ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
    ASSERT_EQ(log_.imageRects.size(), 1u);
    EXPECT_EQ(log_.imageRects[0].left, c.left) << c.dropDown << c.command;
  }
  DeleteDC(dc);
}

// The leftmost and rightmost columns holding text (dark pixels) on a white canvas.
std::pair<int, int> InkColumns(Canvas& canvas) {
  // Columns run left to right, so the first hit is kept and the last one keeps moving; a blank
  // canvas gives -1 for both. The low byte is the blue channel, so pixels of the blue image list
  // (0x0000FF) do not count as ink.
  int first = -1, last = -1;
  for (int x = 0; x < canvas.width; ++x)
    for (int y = 0; y < canvas.height; ++y)
      if ((canvas.At(x, y) & 0xFF) < 0x80) {
        if (first < 0) first = x;
        last = x;
      }
  return {first, last};
}

// Measures with GDI directly, giving the tests a width that does not come from the tool bar code.
// The old font is selected back before the DC is deleted, so the caller's font is not left
// selected; ownership of it stays with the caller.
int TextWidth(HFONT font, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// Image slot and label are centred as one block with 8 pixels of spacing, and the text starts 4
// pixels after the slot. A button with no image keeps a slot of 1. For a 20-pixel label beside an
// image the offset is (100 - 20 - 16 - 8) / 2 = 28, which puts the image at 28 and the text at 28
// + 16 + 4 = 48.
TEST_F(YToolBarTest, RightLabelsAreCentredBesideTheImageSlot) {
  Skinned();
  YToolBarEx3 bar;
  Make(bar);
  const int width = TextWidth(resources_->defaultFont, u"Go");
  struct Case {
    UINT image;
    int itemWidth;
    int slot;
  } cases[] = {{static_cast<UINT>(-1), 100, 1}, {1000, 100, 16}};
  for (const Case& c : cases) {
    Canvas canvas(c.itemWidth, 30, true, 0xFFFFFF);
    Button data(1, c.image);
    data.SetButtonText(u"Go");
    data.SetButtonRightLabel(true);
    // The parent's answer is still -1, so no image is drawn and the text is the sole source of
    // ink. The rectangle is recorded all the same, because the parent is asked before anything is
    // drawn.
    log_.imageRects.clear();
    auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &data, canvas.dc, RECT{0, 0, c.itemWidth, 30});
    LRESULT result = 0;
    ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
    const int offset = (c.itemWidth - width - c.slot - 8) / 2;
    auto [first, last] = InkColumns(canvas);
    EXPECT_GE(first, offset + c.slot + 4) << c.image;
    // Two pixels of tolerance, because a glyph's first dark column can lie slightly to the right
    // of the point where the text is placed.
    EXPECT_LE(first, offset + c.slot + 4 + 2) << c.image;
    EXPECT_LE(last, offset + c.slot + 4 + width) << c.image;
    if (c.image == 1000) {
      ASSERT_EQ(log_.imageRects.size(), 1u);
      EXPECT_EQ(log_.imageRects[0].left, offset);
    } else {
      EXPECT_TRUE(log_.imageRects.empty());  // no image at all
    }
  }
  // Too long for the button: placed 3 pixels in, cut 6 pixels before the right edge.
  Canvas canvas(40, 30, true, 0xFFFFFF);
  // Centring would give a negative offset here: a 200-pixel label, for instance, makes (40 - 200 -
  // 16 - 8) / 2 = -92. The fixed inset takes its place, and the text then starts at 3 + 16 + 4 =
  // 23.
  Button data(1);
  data.SetButtonText(u"A label much wider than its button");
  data.SetButtonRightLabel(true);
  log_.imageRects.clear();
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &data, canvas.dc);
  LRESULT result = 0;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  ASSERT_EQ(log_.imageRects.size(), 1u);
  EXPECT_EQ(log_.imageRects[0].left, 3);
  auto [first, last] = InkColumns(canvas);
  EXPECT_GE(first, 3 + 16 + 4);
  EXPECT_LT(last, 40 - 6);

  // Without the default font the label cannot be placed: the control draws the button.
  HFONT font = resources_->defaultFont;
  resources_->defaultFont = nullptr;
  EXPECT_FALSE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  // TearDown deletes the font through this field, so the handle has to be back before the test
  // ends.
  resources_->defaultFont = font;
}

TEST_F(YToolBarTest, PerStateTextAndBackgroundColoursPaintTheLabel) {
  Skinned();
  YToolBarEx3 bar;
  Make(bar);
  // State 3 is the hot state: the item drawn below with CDIS_HOT is the one that shows these
  // colours.
  bar.SetTextColor(3, RGB(255, 0, 0));
  bar.SetBackgroundColor(3, RGB(0, 0, 255));
  Canvas canvas(100, 30, true, 0xFFFFFF);
  Button data(1, static_cast<UINT>(-1));
  data.SetButtonText(u"WWW");
  data.SetButtonRightLabel(true);
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, CDIS_HOT, &data, canvas.dc, RECT{0, 0, 100, 30});
  // In opaque mode text output also fills the area behind the glyphs, which the blue check below
  // relies on; Draw sets transparent mode by default.
  draw.nHLStringBkMode = OPAQUE;
  LRESULT result = 0;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  // The canvas holds 0xRRGGBB while RGB() puts red in the low byte, so RGB(255, 0, 0) is looked
  // for as 0xFF0000. One pixel of each colour is enough.
  bool red = false, blue = false;
  for (int i = 0; i < 100 * 30; ++i) {
    red = red || (canvas.bits[i] & 0xFFFFFF) == 0xFF0000;
    blue = blue || (canvas.bits[i] & 0xFFFFFF) == 0x0000FF;
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
  EXPECT_EQ(GetTextColor(canvas.dc), 0u);  // put back
}

// SetProperty returns the value it replaces and RemoveProperty the value it takes out, with null
// when there was none. The map keeps bare pointers, here to stack variables, so what they point at
// stays the caller's.
TEST_F(YToolBarTest, PropertyMapKeepsOneValuePerIdAndStatesOneToThree) {
  YToolBarEx3 bar;
  int a = 0, b = 0;
  EXPECT_EQ(bar.SetProperty(42, &a), nullptr);
  EXPECT_EQ(bar.SetProperty(42, &b), &a);
  void* value = nullptr;
  EXPECT_TRUE(bar.GetProperty(42, &value));
  EXPECT_EQ(value, &b);
  EXPECT_EQ(bar.RemoveProperty(42), &b);
  EXPECT_FALSE(bar.GetProperty(42, &value));
  EXPECT_EQ(bar.RemoveProperty(42), nullptr);

  // Starts at 1 so that the expected 0 proves the call wrote something. An unset text colour still
  // succeeds through the colour manager, while an unset background colour further down reports
  // false.
  COLORREF colour = 1;
  EXPECT_TRUE(bar.GetTextColor(1, &colour));
  EXPECT_EQ(colour, 0u);  // the colour manager's answer
  // States outside 1 to 3 are ignored by all three setters, which the loop shows by finding ids 0
  // to 15 empty.
  bar.SetTextColor(4, RGB(1, 2, 3));
  bar.SetBackgroundColor(0, RGB(1, 2, 3));
  // The address of an int serves as a font handle because the bar just stores and returns it here;
  // nothing selects it into a DC.
  bar.SetFont(7, reinterpret_cast<HFONT>(&a));
  for (UINT id = 0; id < 16; ++id) EXPECT_FALSE(bar.GetProperty(id, &value)) << id;
  EXPECT_FALSE(bar.GetTextColor(4, &colour));
  EXPECT_FALSE(bar.GetBackgroundColor(0, &colour));

  bar.SetTextColor(2, RGB(1, 2, 3));
  bar.SetBackgroundColor(2, RGB(4, 5, 6));
  bar.SetFont(2, reinterpret_cast<HFONT>(&a));
  // The per-state settings live in the same map as the caller's properties: text colour,
  // background and font for state 2 fill ids 2, 5 and 8. A property stored under one of those ids
  // would therefore share its place with a state setting.
  EXPECT_TRUE(bar.GetProperty(2, &value));
  EXPECT_TRUE(bar.GetProperty(5, &value));
  EXPECT_TRUE(bar.GetProperty(8, &value));
  EXPECT_TRUE(bar.GetTextColor(2, &colour));
  EXPECT_EQ(colour, RGB(1, 2, 3));
  EXPECT_TRUE(bar.GetBackgroundColor(2, &colour));
  EXPECT_EQ(colour, RGB(4, 5, 6));
  EXPECT_FALSE(bar.GetBackgroundColor(1, &colour));
  // The failed query still writes the output, replacing the RGB(4, 5, 6) read just before.
  EXPECT_EQ(colour, 0u);
  HFONT font = nullptr;
  EXPECT_TRUE(bar.GetFont(2, &font));
  EXPECT_EQ(font, reinterpret_cast<HFONT>(&a));
  EXPECT_FALSE(bar.GetFont(3, &font));
}

// Here a real control paints its buttons and the bar adds the images in the item post-paint stage,
// reached through ParentProc. The lists are set on the control itself with TB_SETIMAGELIST and
// TB_SETHOTIMAGELIST.
TEST_F(YToolBarTest, UnskinnedPostPaintDrawsTheImageOverTheControlsButton) {
  YToolBar bar;
  RECT place{0, 0, 300, 30};
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, &place, parent_, 5));
  log_.plainBar = &bar;
  HWND hwnd = bar.GetHwnd();
  SendMessageW(hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal_));
  SendMessageW(hwnd, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot_));
  Button chosen(1), fixed(2, 1);
  TBBUTTON buttons[2] = {};
  buttons[0].idCommand = 1;
  buttons[0].iBitmap = I_IMAGENONE;  // the control draws no image of its own
  buttons[0].fsState = TBSTATE_ENABLED;
  // The control gives dwData back as lItemlParam in its item notifications, which is how the bar
  // gets from a painted button to its data.
  buttons[0].dwData = reinterpret_cast<DWORD_PTR>(&chosen);
  buttons[1] = buttons[0];
  buttons[1].idCommand = 2;
  buttons[1].dwData = reinterpret_cast<DWORD_PTR>(&fixed);
  SendMessageW(hwnd, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  RECT first{}, second{};
  SendMessageW(hwnd, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(hwnd, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));

  // Painting runs through the parent: image 1000 is asked for at the item moved in by 3.
  log_.imageAnswer = 1;
  Canvas canvas(300, 30, true, 0xFFFFFF);
  // A DC passed in wParam makes the common control paint into it instead of its window, so the
  // result can be read from the canvas as soon as SendMessageW returns.
  SendMessageW(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
  ASSERT_EQ(log_.imageRects.size(), 1u);
  EXPECT_EQ(log_.imageRects[0].left, first.left + 3);
  EXPECT_EQ(log_.imageRects[0].top, first.top + 3);
  EXPECT_EQ(log_.imageRects[0].right, first.left + 19);
  EXPECT_EQ(canvas.At(first.left + 10, 10) & 0xFFFFFF, 0x0000FFu);
  // The other button's image: x = left + (w - 16) / 2 - 1, y = h / 2 - 16 / 2 - 1.
  const int x = second.left + (second.right - second.left - 16) / 2 - 1;
  const int y = (second.bottom - second.top) / 2 - 8 - 1;
  // The image's top left pixel. A 24 x 22 item would give x = left + 3 and y = 11 - 8 - 1 = 2. The
  // white pixel one column further left shows that the image starts exactly at x.
  EXPECT_EQ(canvas.At(x, y) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(canvas.At(x - 1, y + 8) & 0xFFFFFF, 0xFFFFFFu);

  // Pressed or checked, the asked rectangle moves by one; hot takes the hot list.
  log_.imageRects.clear();
  // TB_CHECKBUTTON takes a command id and TB_SETHOTITEM an index, so 1 and 0 both mean the first
  // button. Being checked moves the rectangle from left + 3 to left + 4, and being hot switches
  // the pixel to green.
  SendMessageW(hwnd, TB_CHECKBUTTON, 1, TRUE);
  SendMessageW(hwnd, TB_SETHOTITEM, 0, 0);
  Canvas again(300, 30, true, 0xFFFFFF);
  SendMessageW(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(again.dc), 0);
  ASSERT_EQ(log_.imageRects.size(), 1u);
  EXPECT_EQ(log_.imageRects[0].left, first.left + 4);
  EXPECT_EQ(again.At(first.left + 10, 10) & 0xFFFFFF, 0x00FF00u);
}

// Image type 1 is drawn from the host's list objects instead of the HIMAGELIST ones. The bar holds
// one reference for each list it is given and drops it when the list is replaced by null or the
// bar is destroyed.
TEST_F(YToolBarTest, HostImageListsDrawTypeOneImagesAndAreReferenced) {
  Skinned();
  YToolBarEx bar;
  Make(bar);
  auto* list = new FakeImageListEx;
  auto* hotList = new FakeImageListEx;
  // A side of 20 differs from the 16 of the other lists, so the expected position (10, 5) holds
  // only if the size comes from the list being drawn.
  list->side = hotList->side = 20;
  bar.SetImageListEx(list);
  bar.SetHotImageListEx(hotList);
  EXPECT_EQ(list->refs(), 2u);
  bar.SetImageListEx(list);  // the same list again keeps one reference
  EXPECT_EQ(list->refs(), 2u);
  Button data(1, 3);
  data.SetButtonImageType(1);
  HDC dc = CreateCompatibleDC(nullptr);
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, CDIS_HOT, &data, dc);
  LRESULT result = 0;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  ASSERT_EQ(hotList->drawn.size(), 1u);
  EXPECT_TRUE(list->drawn.empty());
  EXPECT_EQ(hotList->drawn[0].index, 3);
  EXPECT_EQ(hotList->drawn[0].x, (40 - 20) / 2);
  EXPECT_EQ(hotList->drawn[0].y, 15 - 10);
  DeleteDC(dc);
  bar.SetHotImageListEx(nullptr);
  EXPECT_EQ(hotList->refs(), 1u);
  // Ends the reference that came with new; the bar gave up its own on the line before the count
  // was checked.
  hotList->Release();
  {
    // The inner scope runs this bar's destructor before the next count is read, which is what
    // brings it from 3 back to 2.
    YToolBarEx other;
    other.SetDisabledImageListEx(list);
    EXPECT_EQ(list->refs(), 3u);
  }
  EXPECT_EQ(list->refs(), 2u);
  bar.SetImageListEx(nullptr);
  list->Release();
}

// Without a skin, an index chosen by the parent counts in the lists set on the control, not in
// those given to the bar. The skinned drawing tested earlier takes such an index from the bar's
// lists.
TEST_F(YToolBarTest, ParentChosenImagesCountInTheControlsOwnLists) {
  YToolBarEx bar;
  Make(bar);  // the bar's own lists: blue, green, grey
  // Magenta appears in none of the bar's lists, so the sampled pixel tells which list the image
  // came from.
  HIMAGELIST controls = SolidList(0xFF00FF);
  Button chosen(1);
  log_.imageAnswer = 1;
  Canvas canvas(40, 30, true, 0xFFFFFF);
  auto post = Draw(bar.GetHwnd(), CDDS_ITEMPOSTPAINT, 0, &chosen, canvas.dc);
  LRESULT result = -1;
  // The control has no list of its own: nothing to draw the parent's index from.
  EXPECT_FALSE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  SendMessageW(bar.GetHwnd(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(controls));
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  EXPECT_EQ(result, CDRF_DODEFAULT);
  EXPECT_EQ(canvas.At(3 + 8, 3 + 8) & 0xFFFFFF, 0xFF00FFu);
  // The control does not own the list, so it is detached before being destroyed.
  SendMessageW(bar.GetHwnd(), TB_SETIMAGELIST, 0, 0);
  ImageList_Destroy(controls);
}

// A type 1 button on YToolBarEx is drawn from a host list. On the plain class the same type is
// drawn by index 0 of the control's hot list, hence the green pixel.
TEST_F(YToolBarTest, PlainToolBarDrawsEveryImageTypeFromTheControlsLists) {
  Skinned();
  YToolBar bar;
  RECT place{0, 0, 300, 30};
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, &place, parent_, 5));
  SendMessageW(bar.GetHwnd(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal_));
  SendMessageW(bar.GetHwnd(), TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot_));
  Button data(1, 0);
  data.SetButtonImageType(1);  // the host's lists, which a plain tool bar does not keep
  Canvas canvas(40, 30, true, 0xFFFFFF);
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, CDIS_HOT, &data, canvas.dc);
  LRESULT result = 0;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  EXPECT_EQ(result, CDRF_SKIPDEFAULT);
  EXPECT_EQ(canvas.At(20, 15) & 0xFFFFFF, 0x00FF00u);
}

// What reached the control's own procedure under the tool bar object.
std::vector<UINT>* g_reached = nullptr;
// The procedure that was in place before the recorder. Each message is passed on to it, so the
// control keeps working while it is being watched.
WNDPROC g_controlProc = nullptr;
LRESULT RecordingControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The range covers down, up and double-click for the left and right buttons. WM_MOUSEMOVE comes
  // just before it and is not recorded.
  if (g_reached && msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) g_reached->push_back(msg);
  return CallWindowProcW(g_controlProc, hwnd, msg, wParam, lParam);
}

// A click message in the table is swallowed when its key flags show the other mouse button held
// and an item is hot. It then returns 0, does not reach the control and leaves the button's state
// untouched.
TEST_F(YToolBarTest, MixedButtonClicksOverAHotButtonAreSwallowed) {
  HWND control = CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 300, 30, parent_,
                                 nullptr, nullptr, nullptr);
  // The recorder goes in before Install, so the bar's procedure sits in front of it and the
  // recorder sees just what the bar lets through.
  g_controlProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingControlProc)));
  std::vector<UINT> reached;
  g_reached = &reached;
  YToolBarEx bar;
  ASSERT_TRUE(bar.Install(control));
  TBBUTTON button{};
  button.idCommand = 1;
  button.fsState = TBSTATE_ENABLED;
  SendMessageW(control, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  const LPARAM at = MAKELPARAM(5, 5);
  struct Case {
    UINT message;
    WPARAM keys;
  } mixed[] = {{WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON}, {WM_RBUTTONUP, MK_LBUTTON}, {WM_RBUTTONDBLCLK, MK_LBUTTON},
               {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON}, {WM_LBUTTONDBLCLK, MK_RBUTTON}};
  SendMessageW(control, TB_SETHOTITEM, 0, 0);
  for (const Case& c : mixed) EXPECT_EQ(SendMessageW(control, c.message, c.keys, at), 0);
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(SendMessageW(control, TB_GETSTATE, 1, 0), TBSTATE_ENABLED);  // not pressed
  // One button alone, or no hot button, goes through.
  SendMessageW(control, WM_RBUTTONDOWN, MK_RBUTTON, at);
  // An index of -1 clears the hot item. The left click that follows has the same flags as one
  // swallowed above, so the missing hot item is what lets it pass.
  SendMessageW(control, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at);
  EXPECT_EQ(reached, (std::vector<UINT>{WM_RBUTTONDOWN, WM_LBUTTONDOWN}));
  // The vector is local to this test, so the global must let go of it. Uninstall comes before
  // DestroyWindow, taking the bar off the control while the window still exists.
  g_reached = nullptr;
  bar.Uninstall();
  DestroyWindow(control);
}

TEST_F(YToolBarTest, DoubleBufferedPaintDrawsThroughAMemoryDc) {
  YToolBarEx2 bar;
  Make(bar);
  TBBUTTON button{};
  button.idCommand = 1;
  button.fsState = TBSTATE_ENABLED;
  SendMessageW(bar.GetHwnd(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  HDC window = GetDC(bar.GetHwnd());
  RECT all{0, 0, 300, 30};
  // Black marks what has not been painted. The pixel at (150, 10), well to the right of the single
  // button, stays 0 through the erase and takes the button face colour after the paint.
  FillRect(window, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SendMessageW(bar.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(window), 0), 1);
  EXPECT_EQ(GetPixel(window, 150, 10), 0u);  // an erase without a target DC is swallowed
  EXPECT_EQ(SendMessageW(bar.GetHwnd(), WM_PAINT, 0, 0), 1);
  ASSERT_FALSE(log_.drawDcs.empty());
  for (HDC dc : log_.drawDcs) EXPECT_NE(dc, window);
  EXPECT_EQ(GetPixel(window, 150, 10), GetSysColor(COLOR_BTNFACE));  // the buffer came through
  ReleaseDC(bar.GetHwnd(), window);
}

// In this mode the item pre-paint stage draws the image alone and skips the control's drawing,
// even without a skin. An ordinary index is centred as usual, while an image asked of the parent
// sits 3 pixels in: an item at (5, 2) gives (8, 5).
TEST_F(YToolBarTest, CustomizingShowsOnlyTheImages) {
  YToolBarEx2 bar;
  Make(bar);
  bar.SetCustomizing(true);
  Canvas canvas(40, 30, true, 0xFFFFFF);
  Button fixed(1, 0), chosen(1);
  auto draw = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &fixed, canvas.dc);
  LRESULT result = 0;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
  EXPECT_EQ(result, CDRF_SKIPDEFAULT);
  EXPECT_EQ(canvas.At(20, 15) & 0xFFFFFF, 0x0000FFu);
  log_.imageAnswer = -1;
  auto asked = Draw(bar.GetHwnd(), CDDS_ITEMPREPAINT, 0, &chosen, canvas.dc, RECT{5, 2, 45, 32});
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &asked, &result));
  ASSERT_EQ(log_.imageRects.size(), 1u);
  EXPECT_EQ(log_.imageRects[0].left, 8);
  EXPECT_EQ(log_.imageRects[0].top, 5);
  // A pressed button being customized keeps its image where it was.
  asked.nmcd.uItemState = CDIS_SELECTED;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &asked, &result));
  ASSERT_EQ(log_.imageRects.size(), 2u);
  EXPECT_EQ(log_.imageRects[1].left, 8);
  // Post-paint while customizing skips the control's default.
  auto post = Draw(bar.GetHwnd(), CDDS_ITEMPOSTPAINT, 0, &fixed, canvas.dc);
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  EXPECT_EQ(result, CDRF_SKIPDEFAULT);
}

TEST_F(YToolBarTest, GlassModePostPaintBlacksOutTheImageWhileCustomizing) {
  Skinned();
  YToolBarEx2 bar;
  Make(bar);
  bar.SetGlassMode(true, true);
  Canvas canvas(40, 30, true, 0xFFFFFF);
  Button data(1, 0);
  data.SetDropDown(true);
  auto post = Draw(bar.GetHwnd(), CDDS_ITEMPOSTPAINT, 0, &data, canvas.dc);
  LRESULT result = -1;
  // A skin without glass arrows leaves the stage to YToolBarEx: the image over the button.
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  EXPECT_EQ(result, CDRF_DODEFAULT);
  EXPECT_EQ(canvas.At(12, 14) & 0xFFFFFF, 0x0000FFu);

  // With the skin claiming glass arrows and customizing turned on, YToolBarEx2 handles the stage
  // itself: it fills the image's place with black and skips the default.
  skin_->answers["HasToolBarDropDownMarkOnGlass"] = true;
  bar.SetCustomizing(true);
  Canvas black(40, 30, true, 0xFFFFFF);
  post.nmcd.hdc = black.dc;
  ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &post, &result));
  EXPECT_EQ(result, CDRF_SKIPDEFAULT);
  EXPECT_EQ(black.At(3 + 8, 3 + 8) & 0xFFFFFF, 0u);
  // This pixel lies beyond 3 + 16 = 19 in both directions and stays white, so the black covers the
  // image slot and not the whole item.
  EXPECT_EQ(black.At(30, 25) & 0xFFFFFF, 0xFFFFFFu);
  // Glass arrows want a theme library, which a headless platform lacks.
  EXPECT_TRUE(skin_->CallsOf("DrawToolBarDropDownMarkOnGlass").empty());
}

// The width is that of the character "6" in the first symbol font, and it is kept after the first
// call. Removing the font changes nothing until UpdateSysColor discards the stored width; the next
// call then measures afresh and gets less than the 40-pixel font gave. The bar has no window here,
// so measuring does not need one.
TEST_F(YToolBarTest, DropDownWidthIsMeasuredOnceUntilSystemColoursChange) {
  YToolBarEx bar;
  HFONT big = CreateFontW(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  resources_->symbolFonts[0] = big;
  const int width = bar.GetDropDownWidth();
  EXPECT_EQ(width, TextWidth(big, u"6"));
  resources_->symbolFonts[0] = nullptr;
  EXPECT_EQ(bar.GetDropDownWidth(), width);
  bar.UpdateSysColor();
  EXPECT_LT(bar.GetDropDownWidth(), width);
  DeleteObject(big);
}

}  // namespace
