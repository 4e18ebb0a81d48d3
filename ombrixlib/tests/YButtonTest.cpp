/*
 * Drives an owner-drawn button through DRAWITEMSTRUCTs and window messages, then checks canvas
 * pixels or the calls that fakes recorded. The fixture starts the library on a fake client and
 * opens an owner window whose procedure hands WM_DRAWITEM to the button through g_routed and notes
 * WM_ERASEBKGND in g_erase. These two globals link the window procedure to the tests, so SetUp
 * resets them. A test that needs a skin, pens or images attaches the fake before the drawing it
 * checks; with no skin attached the classic drawing is what gets checked. The last two tests cover
 * hover and double click.
 */
#include "ombrixlib/YButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "FakeClient.h"
#include "TestCanvas.h"
#include "FakeHostModules.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"


namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;
using ombrixlib_test::FakeImageListEx;
using ombrixlib_test::FakeSkinManager;
using ombrixlib_test::FakeUnknown;

// A button whose hover state and messages a test can see.
class TestButton : public YButtonEx {
 public:
  using YButtonEx::m_bHot;
  using YButtonEx::m_bTimer;
  // Records before forwarding, so when the base class answers a double click with a press of its
  // own, seen still holds the two in order of arrival.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) seen.push_back(message);
    return YButtonEx::WndProc(window, message, wParam, lParam);
  }
  std::vector<UINT> seen;
};

using ombrixlib_test::Canvas;

// The count grows until a test resets it; origin keeps the value from the latest erase only.
struct EraseSeen {
  int count = 0;
  POINT origin{};
};
EraseSeen g_erase;
// Not owned. MakeButton points it at the test's local button; while it is null, WM_DRAWITEM goes
// on to DefWindowProcW.
YButtonEx* g_routed = nullptr;

// The owner: routes WM_DRAWITEM to the button and records background erases.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // DrawItem returns false for an item that is not the button's, and the message then falls
  // through to the default handling.
  if (msg == WM_DRAWITEM && g_routed && g_routed->DrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
    return TRUE;
  if (msg == WM_ERASEBKGND) {
    ++g_erase.count;
    GetWindowOrgEx(reinterpret_cast<HDC>(wParam), &g_erase.origin);
    // Nonzero says the background is done although nothing was painted, so a canvas erased this
    // way keeps its own colour.
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class YButtonTest : public ::testing::Test {
 protected:
  // YyxInit receives the address of client_, which as a fixture member lives on until TearDown has
  // called YyxTerminate. A failed assertion here makes gtest skip the test body but still run
  // TearDown.
  void SetUp() override {
    g_erase = EraseSeen{};
    g_routed = nullptr;
    YyxInit(&client_, nullptr);
    ownerWindow_.emplace(&OwnerProc,
                         tw::testing::TestWindowOptions{
                             .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .text = u"owner"});
    owner_ = *ownerWindow_;
    ASSERT_NE(owner_, nullptr);
  }
  // The owner window, with child windows it still has, is destroyed while the library is up; the
  // library is shut down last.
  void TearDown() override {
    DestroyWindow(owner_);
    YyxTerminate();
  }
  // Release gives up the reference that came with new, so the client's registration keeps the skin
  // alive and the returned pointer is borrowed. Tests set answers and read calls through it and
  // must not release it again.
  FakeSkinManager* AttachSkin() {
    auto* skin = new FakeSkinManager;
    skin->AttachTo(client_);
    skin->Release();
    return skin;
  }
  // Ownership is as in AttachSkin, but pens put into the fake stay the test's to delete.
  FakeResourceManager* AttachResources() {
    auto* resources = new FakeResourceManager;
    resources->AttachTo(client_);
    resources->Release();
    return resources;
  }
  // The button is 80 by 24 at (10, 10) in the owner with id 7; Item and the erase origin checks
  // rely on these numbers. A failed ASSERT leaves only this helper, not the calling test, and
  // g_routed is then not set.
  void MakeButton(TestButton& button, const WCHAR* caption) {
    RECT place{10, 10, 90, 34};
    ASSERT_TRUE(button.Create(caption, WS_CHILD | WS_VISIBLE, &place, owner_, 7));
    g_routed = &button;
  }
  // The owner's request to draw the whole button with the given item state.
  DRAWITEMSTRUCT Item(TestButton& button, HDC dc, UINT state, RECT rect = RECT{0, 0, 80, 24}) {
    // Zeroed first, so the fields not set below have a defined value.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 7;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = button.GetHwnd();
    item.hDC = dc;
    item.rcItem = rect;
    return item;
  }

  FakeClient client_;
  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
};

// Follows a button from creation through direct and routed drawing to Uninstall, which must take
// both theme entries away again.
TEST_F(YButtonTest, CreatedButtonIsOwnerDrawnWithBothThemesOpenAndDrawsOnlyItsOwnItems) {
  TestButton button;
  MakeButton(button, u"OK");
  HWND hwnd = button.GetHwnd();
  // BS_OWNERDRAW is 0xB, several bits at once, so the masked style is compared with the whole
  // value. A mere nonzero test would also pass for BS_DEFPUSHBUTTON, which is 1.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & BS_OWNERDRAW, BS_OWNERDRAW);
  EXPECT_EQ(YyxGetThemeManager()->GetThemeCount(hwnd), 2);
  // Visual styles are absent: the theme entries hold no handle.
  EXPECT_FALSE(button.IsThemeEnabled());

  Canvas canvas(80, 24);
  DRAWITEMSTRUCT other = Item(button, canvas.dc(), 0);
  // Id and type still match the button, so the refusal can come only from the window handle.
  other.hwndItem = owner_;
  EXPECT_FALSE(button.DrawItem(7, &other));
  DRAWITEMSTRUCT mine = Item(button, canvas.dc(), 0);
  EXPECT_TRUE(button.DrawItem(7, &mine));

  // The platform's painting reaches the button through the owner.
  FakeSkinManager* skin = AttachSkin();
  // The skin arrives after the direct draws above, so the single DrawButton call counted below
  // comes from the window's own painting.
  skin->answers["HasButtonSkin"] = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sends WM_PAINT at once, without a message loop. The owner-drawn control then sends WM_DRAWITEM
  // to its parent, and OwnerProc passes it to DrawItem.
  UpdateWindow(hwnd);
  EXPECT_EQ(skin->CallsOf("DrawButton").size(), 1u);
  button.Uninstall();
  EXPECT_EQ(YyxGetThemeManager()->GetThemeCount(hwnd), 0);
}

TEST_F(YButtonTest, SkinDrawsTheButtonWithItsStateWordOverTheParentsBackground) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasButtonSkin"] = true;
  TestButton button;
  MakeButton(button, u"");
  struct Case {
    UINT itemState;
    bool hot;
    long word;
  };
  // The rows fix which state wins when several are set. Pressed gives 256 even when hot or
  // disabled, disabled gives 0x10000 even when hot and focused, hot gives 16 even when focused,
  // and focus alone gives 4096.
  const Case cases[] = {
      {0, false, 0},
      {ODS_SELECTED, true, 256},
      {ODS_SELECTED | ODS_DISABLED, false, 256},
      {ODS_DISABLED | ODS_FOCUS, true, 0x10000},
      {ODS_FOCUS, true, 16},
      {ODS_FOCUS, false, 4096},
  };
  Canvas canvas(80, 24);
  for (const Case& c : cases) {
    // Both records accumulate, so without a reset the checks for exactly one call and one erase
    // would fail from the second row on.
    skin->calls.clear();
    g_erase = EraseSeen{};
    // Hover is the button's own state and not part of the item, so it is set directly instead of
    // moving the pointer.
    button.m_bHot = c.hot;
    DRAWITEMSTRUCT item = Item(button, canvas.dc(), c.itemState);
    ASSERT_TRUE(button.DrawItem(7, &item));
    auto drawn = skin->CallsOf("DrawButton");
    ASSERT_EQ(drawn.size(), 1u) << c.itemState;
    EXPECT_EQ(drawn[0].value, c.word) << c.itemState << " hot " << c.hot;
    EXPECT_EQ(drawn[0].rect.right, 80);
    // The parent painted under the button, its origin moved to the button's place.
    EXPECT_EQ(g_erase.count, 1);
    // With the window origin at (10, 10), the parent's point (10, 10) lands on the canvas's (0,
    // 0), so the parent paints just the part that lies beneath the button.
    EXPECT_EQ(g_erase.origin.x, 10);
    EXPECT_EQ(g_erase.origin.y, 10);
  }
  // The moved origin must be put back after drawing, or whatever is drawn next on the same DC
  // would be shifted by ten pixels.
  POINT origin{};
  GetWindowOrgEx(canvas.dc(), &origin);
  EXPECT_EQ(origin.x, 0);
}

TEST_F(YButtonTest, SkinDecidesWhetherTheFocusRectangleIsStillDrawn) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasButtonSkin"] = true;
  TestButton button;
  MakeButton(button, u"");
  for (const bool callerDrawsFocus : {false, true}) {
    skin->answers["GetButtonDrawFocus"] = callerDrawsFocus;
    // The fake skin paints nothing, so only a focus rectangle can ink the picture.
    Canvas canvas(80, 24);
    DRAWITEMSTRUCT item = Item(button, canvas.dc(), ODS_FOCUS);
    ASSERT_TRUE(button.DrawItem(7, &item));
    bool inked = false;
    // The focus rectangle is dotted and its top edge lies in row 3, so the whole row is searched
    // for any changed pixel. Probing a single one could hit a gap.
    for (int x = 0; x < 80; ++x)
      if (canvas.At(x, 3) != RGB(255, 255, 255)) inked = true;
    EXPECT_EQ(inked, callerDrawsFocus);
    // Row 0 stays white in both rounds: with a skin in charge the button adds no frame of its own.
    EXPECT_EQ(canvas.At(40, 0), RGB(255, 255, 255));
  }
}

TEST_F(YButtonTest, WithoutSkinOrThemeTheClassicFaceIsDrawn) {
  TestButton button;
  MakeButton(button, u"");
  Canvas canvas(80, 24);
  // Focused and pressed: a black outer frame, the shadow frame inside it, the face within.
  DRAWITEMSTRUCT item = Item(button, canvas.dc(), ODS_FOCUS | ODS_SELECTED | ODS_NOFOCUSRECT);
  // ODS_NOFOCUSRECT keeps the dotted line away, which would otherwise cross row 12 near both ends
  // and break the plain face check below.
  ASSERT_TRUE(button.DrawItem(7, &item));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(79, 23), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(1, 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(canvas.At(78, 12), GetSysColor(COLOR_BTNSHADOW));
  // No caption and no image: nothing but the frame and the face.
  for (int x = 2; x < 78; ++x) ASSERT_EQ(canvas.At(x, 12), GetSysColor(COLOR_BTNFACE)) << x;
}

TEST_F(YButtonTest, ClassicButtonHasThePushFrameAndTheFocusRectangleWhenAsked) {
  TestButton button;
  MakeButton(button, u"");
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Looks along the top edge of a focus rectangle set in by 3 pixels: row 3, columns 3 to 76 of an
  // 80 pixel wide canvas. One pixel unlike the face is enough, as the line is dotted.
  auto focusLineInked = [&](const Canvas& canvas) {
    for (int x = 3; x < 77; ++x)
      if (canvas.At(x, 3) != face) return true;
    return false;
  };
  Canvas unfocused(80, 24);
  DRAWITEMSTRUCT item = Item(button, unfocused.dc(), 0);
  button.DrawItem(7, &item);
  // The raised push frame: light top-left, dark bottom-right, the face within.
  EXPECT_NE(unfocused.At(0, 0), unfocused.At(79, 23));
  EXPECT_EQ(unfocused.At(79, 23), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(unfocused.At(40, 12), face);
  EXPECT_FALSE(focusLineInked(unfocused));

  Canvas focused(80, 24);
  item = Item(button, focused.dc(), ODS_FOCUS);
  button.DrawItem(7, &item);
  // Focus replaces the light corner of the push frame with black.
  EXPECT_EQ(focused.At(0, 0), RGB(0, 0, 0));
  EXPECT_TRUE(focusLineInked(focused));

  Canvas hidden(80, 24);
  item = Item(button, hidden.dc(), ODS_FOCUS | ODS_NOFOCUSRECT);
  // The button still has the focus here; only the dotted line is suppressed.
  button.DrawItem(7, &item);
  EXPECT_FALSE(focusLineInked(hidden));
}

// A 16 by 16 image of one colour.
HBITMAP SolidBitmap(COLORREF color) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC because a fresh memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap must leave the DC before the DC is deleted and the caller uses it elsewhere. The
  // caller owns the result and deletes it.
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

TEST_F(YButtonTest, IconAndImageListEntriesAreCentredWithoutACaption) {
  TestButton button;
  MakeButton(button, u"");
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = SolidBitmap(red);
  info.hbmMask = CreateBitmap(16, 16, 1, 1, nullptr);
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  HBITMAP entry = SolidBitmap(green);
  // ImageList_Add returns the index of the new image, or -1 on failure; index 0 is what
  // SetImageList is given below.
  ASSERT_EQ(ImageList_Add(list, entry, nullptr), 0);

  const RECT rect{0, 0, 100, 30};
  button.SetIcon(icon);
  Canvas withIcon(100, 30);
  DRAWITEMSTRUCT item = Item(button, withIcon.dc(), 0, rect);
  button.DrawItem(7, &item);
  // Centring 16 by 16 in 100 by 30 gives x = (100 - 16) / 2 = 42 and y = (30 - 16) / 2 = 7. The
  // image covers columns 42 to 57 and rows 7 to 22, so columns 41 and 58 show the face.
  EXPECT_EQ(withIcon.At(42, 7), red);
  EXPECT_EQ(withIcon.At(57, 22), red);
  EXPECT_EQ(withIcon.At(41, 15), GetSysColor(COLOR_BTNFACE));

  // The icon is not cleared first, so green at (42, 7) also shows that the image list entry is
  // drawn in its place.
  button.SetImageList(list, 0);
  Canvas withEntry(100, 30);
  item = Item(button, withEntry.dc(), 0, rect);
  button.DrawItem(7, &item);
  EXPECT_EQ(withEntry.At(42, 7), green);
  EXPECT_EQ(withEntry.At(58, 23), GetSysColor(COLOR_BTNFACE));

  ImageList_Destroy(list);
  DestroyIcon(icon);
  // The icon and the image list hold copies, so the three source bitmaps remain the test's to
  // delete.
  for (HBITMAP b : {info.hbmColor, info.hbmMask, entry}) DeleteObject(b);
}

TEST_F(YButtonTest, FlatButtonFramesOnlyWhenPressedOrHot) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasFlatButtonSkin"] = true;
  TestButton button;
  MakeButton(button, u"");
  button.SetFlatStyle(true);
  EXPECT_TRUE(button.IsFlatStyle());
  Canvas canvas(80, 24);
  struct Case {
    UINT itemState;
    bool hot;
    std::vector<long> words;
  };
  // Focus alone draws no frame, so its list is empty; pressed gives 256 and hot gives 16.
  // Comparing whole lists also catches a second call.
  const Case cases[] = {
      {ODS_FOCUS, false, {}},
      {ODS_SELECTED, false, {256}},
      {0, true, {16}},
  };
  for (const Case& c : cases) {
    skin->calls.clear();
    button.m_bHot = c.hot;
    DRAWITEMSTRUCT item = Item(button, canvas.dc(), c.itemState);
    button.DrawItem(7, &item);
    std::vector<long> words;
    for (const auto& call : skin->CallsOf("DrawFlatButton")) words.push_back(call.value);
    EXPECT_EQ(words, c.words) << c.itemState;
    // In flat style the ordinary button part must not be requested, not even alongside the flat
    // one.
    EXPECT_TRUE(skin->CallsOf("DrawButton").empty());
  }
  // The background of a flat button is the parent's.
  g_erase = EraseSeen{};
  EXPECT_TRUE(button.OnEraseBkgnd(canvas.dc()));
  EXPECT_EQ(g_erase.count, 1);
  button.SetFlatStyle(false);
  // Without flat style the button returns false and does not ask the parent, so the count stays at
  // 1.
  EXPECT_FALSE(button.OnEraseBkgnd(canvas.dc()));
  EXPECT_EQ(g_erase.count, 1);
}

TEST_F(YButtonTest, ClassicFlatFrameIsRaisedWhenHotAndSunkenWhenPressed) {
  FakeResourceManager* resources = AttachResources();
  const COLORREF light = RGB(255, 0, 0), shadow = RGB(0, 0, 255);
  // Red and blue occur nowhere else in the picture, so a pixel tells which pen drew the edge: pen
  // 1 the light sides, pen 3 the shadow sides.
  resources->pens[1] = CreatePen(PS_SOLID, 1, light);
  resources->pens[3] = CreatePen(PS_SOLID, 1, shadow);
  TestButton button;
  MakeButton(button, u"");
  button.SetFlatStyle(true);
  struct Case {
    UINT itemState;
    bool hot;
    COLORREF top, bottom;
  };
  const COLORREF white = RGB(255, 255, 255);
  // Hot puts light on the top and left, pressed swaps the two pens, and focus alone leaves the
  // canvas white.
  const Case cases[] = {
      {0, true, light, shadow},
      {ODS_SELECTED, false, shadow, light},
      {ODS_FOCUS, false, white, white},
  };
  for (const Case& c : cases) {
    // A new canvas for each row, since a frame left from the row before would hide that the focus
    // row draws none.
    Canvas canvas(80, 24);
    button.m_bHot = c.hot;
    DRAWITEMSTRUCT item = Item(button, canvas.dc(), c.itemState);
    button.DrawItem(7, &item);
    // The four probes sit mid-edge, away from the corners where two pens meet.
    EXPECT_EQ(canvas.At(40, 0), c.top) << c.itemState;
    EXPECT_EQ(canvas.At(0, 12), c.top) << c.itemState;
    EXPECT_EQ(canvas.At(40, 23), c.bottom) << c.itemState;
    EXPECT_EQ(canvas.At(79, 12), c.bottom) << c.itemState;
  }
  DeleteObject(resources->pens[1]);
  DeleteObject(resources->pens[3]);
}

TEST_F(YButtonTest, ImageStandsLeftOfTheCaptionOrCentredWithoutOne) {
  FakeSkinManager* skin = AttachSkin();
  auto* images = new FakeImageListEx;
  TestButton button;
  MakeButton(button, u"Go");
  button.SetImageListEx(images, 3);
  // One reference is the test's and one the button's.
  EXPECT_EQ(images->refs(), 2u);

  const RECT rect{0, 0, 100, 30};
  Canvas plain(100, 30);
  DRAWITEMSTRUCT item = Item(button, plain.dc(), 0, rect);
  button.DrawItem(7, &item);
  EXPECT_TRUE(images->drawn.empty());  // the skin does not ask for images beside a caption
  // Both pictures hold the same caption, so the difference between their first text columns is the
  // shift alone, whatever the font.
  const int plainText = plain.FirstColumnOf(GetSysColor(COLOR_BTNTEXT));
  ASSERT_GE(plainText, 0);

  skin->answers["GetButtonDrawIcon"] = true;
  Canvas withImage(100, 30);
  item = Item(button, withImage.dc(), 0, rect);
  button.DrawItem(7, &item);
  ASSERT_EQ(images->drawn.size(), 1u);
  EXPECT_EQ(images->drawn[0].index, 3);
  // The image starts 6 pixels from the left edge and is centred vertically: (30 - 16) / 2 = 7.
  EXPECT_EQ(images->drawn[0].x, 6);
  EXPECT_EQ(images->drawn[0].y, 7);
  // The caption is centred in what is right of the image: (6 + 16 + 6 + 100) / 2 against 50.
  EXPECT_EQ(withImage.FirstColumnOf(GetSysColor(COLOR_BTNTEXT)) - plainText, 11);

  // Pressed, the image moves one pixel right and down; without a caption it is centred.
  images->drawn.clear();
  Canvas pressed(100, 30);
  item = Item(button, pressed.dc(), ODS_SELECTED, rect);
  button.DrawItem(7, &item);
  button.SetWindowTextW(u"");
  // The skin refuses images again, yet two drawings are expected below: its answer counts only
  // beside a caption.
  skin->answers["GetButtonDrawIcon"] = false;
  Canvas alone(100, 30);
  item = Item(button, alone.dc(), 0, rect);
  button.DrawItem(7, &item);
  ASSERT_EQ(images->drawn.size(), 2u);
  // Pressed is (6 + 1, 7 + 1); alone is ((100 - 16) / 2, 7).
  EXPECT_EQ(std::make_pair(images->drawn[0].x, images->drawn[0].y), std::make_pair(7, 8));
  EXPECT_EQ(std::make_pair(images->drawn[1].x, images->drawn[1].y), std::make_pair(42, 7));

  // Setting null makes the button give back its reference, which leaves the test's own for the
  // last Release.
  button.SetImageListEx(nullptr, -1);
  EXPECT_EQ(images->refs(), 1u);
  images->Release();
}

TEST_F(YButtonTest, ClassicCaptionIsEmbossedWhenDisabledAndMovesWhenPressed) {
  TestButton button;
  MakeButton(button, u"Save");
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // What the caption inked inside the frame: its bounds and whether a pixel of the colour is there.
  struct Ink {
    // Starts inside out, so the first inked pixel sets all four sides. If nothing is inked, left
    // stays 100 and right -1, Has loops over nothing, and the ASSERT_GE below fails.
    RECT bounds{100, 100, -1, -1};
    bool Has(const Canvas& canvas, COLORREF color) const {
      for (int x = bounds.left; x <= bounds.right; ++x)
        for (int y = bounds.top; y <= bounds.bottom; ++y)
          if (canvas.At(x, y) == color) return true;
      return false;
    }
  };
  auto inkOf = [&](const Canvas& canvas) {
    Ink ink;
    // Columns 3 to 76 and rows 3 to 20 leave out three pixels on each side, so the frame is not
    // taken for caption ink.
    for (int x = 3; x < 77; ++x)
      for (int y = 3; y < 21; ++y)
        if (canvas.At(x, y) != face) {
          ink.bounds.left = std::min<LONG>(ink.bounds.left, x);
          ink.bounds.top = std::min<LONG>(ink.bounds.top, y);
          ink.bounds.right = std::max<LONG>(ink.bounds.right, x);
          ink.bounds.bottom = std::max<LONG>(ink.bounds.bottom, y);
        }
    return ink;
  };
  auto draw = [&](Canvas& canvas, UINT state) {
    DRAWITEMSTRUCT item = Item(button, canvas.dc(), state);
    ASSERT_TRUE(button.DrawItem(7, &item));
  };

  Canvas normal(80, 24), disabled(80, 24), pressed(80, 24);
  draw(normal, 0);
  draw(disabled, ODS_DISABLED);
  draw(pressed, ODS_SELECTED);
  const Ink plain = inkOf(normal), grey = inkOf(disabled), down = inkOf(pressed);
  ASSERT_GE(plain.bounds.right, plain.bounds.left);
  EXPECT_TRUE(plain.Has(normal, GetSysColor(COLOR_BTNTEXT)));

  // Disabled: the shadow at the caption's place and the highlight one pixel right and down.
  EXPECT_FALSE(grey.Has(disabled, GetSysColor(COLOR_BTNTEXT)));
  EXPECT_TRUE(grey.Has(disabled, GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_TRUE(grey.Has(disabled, GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(grey.bounds.left, plain.bounds.left);
  EXPECT_EQ(grey.bounds.top, plain.bounds.top);
  // The highlight copy lies one pixel further right and down, so it stretches only these two
  // sides.
  EXPECT_EQ(grey.bounds.right, plain.bounds.right + 1);
  EXPECT_EQ(grey.bounds.bottom, plain.bounds.bottom + 1);
  // The lowest row is the highlight's alone: lighter than the face wherever it is inked.
  for (int x = grey.bounds.left; x <= grey.bounds.right; ++x) {
    const COLORREF pixel = disabled.At(x, grey.bounds.bottom);
    if (pixel != face) {
      // Greater rather than equal, so a smoothed edge pixel between face and highlight colour
      // passes too.
      EXPECT_GT(GetRValue(pixel), GetRValue(face)) << x;
    }
  }

  // Pressed: the caption moves one pixel right and down.
  EXPECT_EQ(down.bounds.left, plain.bounds.left + 1);
  EXPECT_EQ(down.bounds.top, plain.bounds.top + 1);
}

TEST_F(YButtonTest, HoverFollowsThePointerThroughTheTimer) {
  tw::testing::VirtualClock clock;
  TestButton button;
  MakeButton(button, u"OK");
  // Lets time pass and then empties the thread's queue. Timer messages come only when nothing else
  // waits, so a tick started by one pump is expected in the next.
  auto pump = [&] {
    clock.Advance(10);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  POINT inside{10, 10};
  ClientToScreen(button.GetHwnd(), &inside);
  // Client point (160, 110), well outside the 80 by 24 button.
  const POINT outside{inside.x + 150, inside.y + 100};

  tw::InjectMouse(WM_MOUSEMOVE, inside, 0, 0);
  pump();
  // The first pump delivers the move, which starts the timer; the second lets it tick, and that
  // turns the button hot.
  EXPECT_TRUE(button.m_bTimer);
  pump();
  EXPECT_TRUE(button.m_bHot);

  // Away while the button holds the capture: no longer hot, but still followed.
  SetCapture(button.GetHwnd());
  tw::InjectMouse(WM_MOUSEMOVE, outside, 0, 0);
  pump();
  pump();
  EXPECT_FALSE(button.m_bHot);
  EXPECT_TRUE(button.m_bTimer);
  ReleaseCapture();
  // With the capture gone and the pointer outside, one more tick stops the timer.
  pump();
  EXPECT_FALSE(button.m_bTimer);
}

TEST_F(YButtonTest, DoubleClickActsAsASecondPress) {
  TestButton button;
  MakeButton(button, u"OK");
  // SendMessageW calls the window procedure directly, so both messages have been recorded when it
  // returns.
  SendMessageW(button.GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(button.seen, (std::vector<UINT>{WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
  // The second press takes the capture as a first one does; it is released below so that it does
  // not reach into later tests.
  EXPECT_EQ(GetCapture(), button.GetHwnd());
  ReleaseCapture();
}

}  // namespace
