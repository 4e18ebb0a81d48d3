// What the system's controls draw, read back from the pixels of a paint into a memory DC.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/owner_draw.h"

namespace {

using tw::testing::DibCanvas;

// A COLORREF keeps red in its lowest byte, while the pictures hold 0xRRGGBB, so red and blue swap
// places: RGB(255, 0, 0) is 0x0000FF as a COLORREF and becomes 0xFF0000.
std::uint32_t Rgb(COLORREF c) { return (std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
std::uint32_t Sys(int index) { return Rgb(GetSysColor(index)); }

// A control's picture as its WM_PAINT draws it into a memory DC, 0xRRGGBB per pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  // Rows are stored one after another, so in a 120 by 24 picture At(119, 23) reads index 23 * 120
  // + 119 = 2879, the last one. Coordinates are not checked and must lie inside the picture.
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x] & 0xFFFFFF; }
  // How many pixels of the rectangle have exactly this colour.
  int Count(std::uint32_t rgb, RECT r) const {
    // The right and bottom edges are exclusive, as in GDI rectangles: {3, 0, 4, 24} covers a
    // single column.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == rgb;
    return n;
  }
  int Count(std::uint32_t rgb) const { return Count(rgb, RECT{0, 0, width, height}); }
  // Sizes are not compared, so this is meaningful for pictures of controls that have the same
  // dimensions.
  bool operator==(const Picture& other) const { return pixels == other.pixels; }
};

// Hands the control a memory DC in the wParam of WM_PAINT and copies the result out before the
// canvas is destroyed. The message is sent, so the drawing is finished when the pixels are read,
// and the window needs no invalidation first.
Picture Paint(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  DibCanvas canvas(client.right, client.bottom, true, 0x00FF00FF);
  SendMessageW(control, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
  Picture p{client.right, client.bottom, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(canvas.At(x, y) & 0xFFFFFF);
  return p;
}

class UserControlPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.emplace([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // The hook sees each message before the other handlers, with wParam cast to an HDC. That
      // cast is only valid for some messages, so a hook must test the message before using the DC,
      // and return nullopt to let normal handling continue.
      if (colours_) {
        if (auto answer = colours_(m, reinterpret_cast<HDC>(w))) return *answer;
      }
      if (m == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        // Gives each row a different height: items 0, 1 and 2 become 10, 20 and 30 pixels high.
        measure->itemHeight = 10 + 10 * measure->itemID;
        return TRUE;
      }
      if (m == WM_DRAWITEM) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        // The copy outlives the paint, but the DC inside it does not, so tests read just the plain
        // fields afterwards.
        drawn_.push_back(*draw);
        HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 255, 0));
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
      }
      return DefWindowProcW(h, m, w, l);
    }, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 400, .height = 300});
  }
  HWND Make(const char16_t* cls, DWORD style, const char16_t* text = u"", int width = 120, int height = 24,
            DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, *parent_,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
  }

  // Member order matters: parent_ comes last and is therefore destroyed first, while the colours_
  // and drawn_ used by its window procedure still exist. The font is set up before any window and
  // outlasts them all.
  tw::testing::ScopedTestFont font_;
  std::function<std::optional<LRESULT>(UINT, HDC)> colours_;
  std::vector<DRAWITEMSTRUCT> drawn_;
  std::optional<tw::testing::TestWindow> parent_;
};

TEST_F(UserControlPaint, AnEditShowsItsTextBorderSelectionAndCaret) {
  HWND edit = Make(u"Edit", WS_BORDER | ES_AUTOHSCROLL, u"Hello");
  Picture idle = Paint(edit);
  EXPECT_EQ(idle.At(0, 0), Sys(COLOR_WINDOWFRAME));  // the border
  EXPECT_EQ(idle.At(119, 23), Sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(idle.At(100, 12), Sys(COLOR_WINDOW));  // right of the text
  const RECT textArea{3, 2, 60, 22};
  // The area is 57 by 20, or 1140 pixels. Staying below 1100 background pixels means that more
  // than 40 were touched by the text.
  const int background = idle.Count(Sys(COLOR_WINDOW), textArea);
  EXPECT_LT(background, 57 * 20 - 40) << "the text is drawn";
  EXPECT_EQ(idle.Count(Sys(COLOR_HIGHLIGHT)), 0) << "no selection shows without the focus";

  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Picture selected = Paint(edit);
  EXPECT_GT(selected.Count(Sys(COLOR_HIGHLIGHT), textArea), 100) << "the whole text highlighted";

  // An empty edit with the focus shows only its caret: one column of the text colour.
  SetWindowTextW(edit, u"");
  Picture caret = Paint(edit);
  // If the count over the whole picture equals the count in column 3, nothing else uses the text
  // colour. The next check keeps this from passing with no caret at all.
  EXPECT_EQ(caret.Count(Sys(COLOR_WINDOWTEXT)), caret.Count(Sys(COLOR_WINDOWTEXT), RECT{3, 0, 4, 24}));
  EXPECT_GE(caret.Count(Sys(COLOR_WINDOWTEXT), RECT{3, 0, 4, 24}), 10);
  SetFocus(*parent_);
  EXPECT_EQ(Paint(edit).Count(Sys(COLOR_WINDOWTEXT)), 0) << "no caret without the focus";
}

TEST_F(UserControlPaint, ControlsPaintInTheColoursTheirParentChooses) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  UINT asked = 0;
  // Captures the locals asked and red by reference, so it has to be removed from colours_ before
  // the test ends.
  colours_ = [&](UINT m, HDC dc) -> std::optional<LRESULT> {
    if (m != WM_CTLCOLOREDIT && m != WM_CTLCOLORSTATIC && m != WM_CTLCOLORLISTBOX) return std::nullopt;
    asked = m;
    SetTextColor(dc, RGB(0, 0, 255));
    // Without this, the text's own background could cover the parent's brush behind the letters.
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(red);
  };
  struct Case {
    const char16_t* cls;
    DWORD style;
    UINT message;
  } cases[] = {{u"Edit", 0, WM_CTLCOLOREDIT},
               {u"Edit", ES_READONLY, WM_CTLCOLORSTATIC},
               {u"Static", SS_LEFT, WM_CTLCOLORSTATIC},
               {u"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
               {u"ListBox", 0, WM_CTLCOLORLISTBOX}};
  for (const Case& c : cases) {
    HWND control = Make(c.cls, c.style, u"Text");
    // A list box does not show its window text, so it needs an item before there is any text to
    // colour.
    if (std::u16string_view(c.cls) == u"ListBox") SendMessageW(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Text"));
    // Reset after the control has been created and filled, so that a match proves the question
    // came from this paint.
    asked = 0;
    Picture p = Paint(control);
    EXPECT_EQ(asked, c.message) << int(c.style);
    // Near the top right corner, away from the short text, so the pixel shows background alone.
    EXPECT_EQ(p.At(118, 2), 0xFF0000u) << "the parent's brush";
    EXPECT_GT(p.Count(0x0000FFu), 5) << "the parent's text colour";
    DestroyWindow(control);
  }
  // The test owns the brush, and deletes it once the last control that painted with it is gone.
  DeleteObject(red);

  // A parent that answers nothing gets the system's colours: the window face for an edit.
  colours_ = nullptr;
  HWND edit = Make(u"Edit", 0, u"");
  EXPECT_EQ(Paint(edit).At(60, 12), Sys(COLOR_WINDOW));
}

TEST_F(UserControlPaint, APasswordEditShowsOnlyItsPasswordCharacters) {
  HWND secret = Make(u"Edit", ES_PASSWORD, u"abc");
  HWND stars = Make(u"Edit", 0, u"***");
  // Neither edit has the focus, so no caret or selection can make the two pictures differ.
  EXPECT_TRUE(Paint(secret) == Paint(stars));
  HWND plain = Make(u"Edit", 0, u"abc");
  EXPECT_FALSE(Paint(secret) == Paint(plain));
}

TEST_F(UserControlPaint, ALongLineScrollsToKeepTheCaretInView) {
  HWND edit = Make(u"Edit", ES_AUTOHSCROLL, u"", 60);
  SetFocus(edit);
  // Typed one character at a time so that the caret moves along with the text; 26 letters are
  // meant to overflow a box 60 pixels wide.
  for (char16_t c : std::u16string(u"abcdefghijklmnopqrstuvwxyz")) SendMessageW(edit, WM_CHAR, c, 0);
  Picture end = Paint(edit);
  // The caret is drawn inside the box, not past its right edge.
  EXPECT_GT(end.Count(Sys(COLOR_WINDOWTEXT), RECT{2, 0, 58, 24}), 0);
  // Home brings the caret back to the first letter, so the view must scroll back and the picture
  // must change.
  SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0);
  Picture start = Paint(edit);
  EXPECT_FALSE(start == end);
}

TEST_F(UserControlPaint, CheckBoxesAndRadioButtonsShowTheirState) {
  for (DWORD style : {DWORD(BS_AUTOCHECKBOX), DWORD(BS_AUTORADIOBUTTON)}) {
    HWND button = Make(u"Button", style, u"Save");
    const Picture off = Paint(button);
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    const Picture on = Paint(button);
    // A 13 pixel square centred in the 24 pixel height: (24 - 13) / 2 gives 5 as its top, and 18
    // as its bottom.
    const RECT box{0, 5, 13, 18};
    EXPECT_GT(on.Count(Sys(COLOR_WINDOWTEXT), box), off.Count(Sys(COLOR_WINDOWTEXT), box)) << style;
    // The region is 43 pixels wide and 24 high, so a count below 43 * 24 means something other
    // than the button face was drawn there.
    EXPECT_LT(off.Count(Sys(COLOR_BTNFACE), RECT{17, 0, 60, 24}), 43 * 24) << "the text beside the box";
    DestroyWindow(button);
  }
  HWND group = Make(u"Button", BS_GROUPBOX, u"Group", 120, 60);
  EXPECT_NE(Paint(group).At(60, 58), Sys(COLOR_BTNFACE)) << "the frame's bottom line";
}

TEST_F(UserControlPaint, AStaticFramesAndCentresAsItsStyleSays) {
  HWND line = Make(u"Static", SS_ETCHEDHORZ, u"", 100, 2);
  Picture p = Paint(line);
  // A control two pixels high leaves one row for the shadow and one for the highlight below it.
  EXPECT_EQ(p.At(50, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(p.At(50, 1), Sys(COLOR_BTNHIGHLIGHT));
  HWND centred = Make(u"Static", SS_CENTERIMAGE, u"Mid", 120, 60);
  Picture mid = Paint(centred);
  // The control is 60 high, so text centred vertically sits around row 30: the first 15 rows stay
  // plain and the band from 20 to 40 does not.
  EXPECT_EQ(mid.Count(Sys(COLOR_BTNFACE), RECT{0, 0, 120, 15}), 120 * 15) << "nothing in the top band";
  EXPECT_LT(mid.Count(Sys(COLOR_BTNFACE), RECT{0, 20, 120, 40}), 120 * 20);
}

TEST_F(UserControlPaint, AListHighlightsItsSelectedRow) {
  HWND list = Make(u"ListBox", WS_BORDER, u"", 120, 50);
  for (const char16_t* item : {u"one", u"two"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  Picture p = Paint(list);
  EXPECT_EQ(p.At(0, 0), Sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(p.At(100, 8), Sys(COLOR_WINDOW));       // row 0 at 1..17
  // The sample at x = 100 lies to the right of the short text, so the highlight has to fill the
  // row's width and not just sit behind the letters.
  EXPECT_EQ(p.At(100, 24), Sys(COLOR_HIGHLIGHT));   // row 1 at 17..33
  EXPECT_EQ(p.At(100, 40), Sys(COLOR_WINDOW));      // below the rows
}

TEST_F(UserControlPaint, AVariableOwnerDrawnListMeasuresEachRowAndHasItsParentDrawIt) {
  HWND list = Make(u"ListBox", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_MULTIPLESEL | LBS_NOTIFY, u"", 120, 80);
  for (const char16_t* item : {u"a", u"b", u"c"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The height comes from the parent's WM_MEASUREITEM answer for item 1: 10 + 10 * 1.
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 1, 0), 20);
  SendMessageW(list, LB_SETSEL, TRUE, 1);
  const Picture p = Paint(list);
  ASSERT_EQ(drawn_.size(), 3u);
  // Each row starts where the one before it ends: heights 10, 20 and 30 give tops of 0, 10 and 30.
  // The rows end at 60 in a list 80 high, which leaves y = 70 as bare background.
  const RECT expected[] = {{0, 0, 120, 10}, {0, 10, 120, 30}, {0, 30, 120, 60}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn_[i].CtlType, UINT(ODT_LISTBOX));
    EXPECT_EQ(drawn_[i].itemID, UINT(i));
    const RECT& r = drawn_[i].rcItem;
    EXPECT_TRUE(r.left == expected[i].left && r.top == expected[i].top && r.right == expected[i].right &&
                r.bottom == expected[i].bottom)
        << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ((drawn_[i].itemState & ODS_SELECTED) != 0, i == 1) << i;
  }
  EXPECT_EQ(p.At(60, 20), 0x0000FFu);  // the selected row as the parent drew it
  EXPECT_EQ(p.At(60, 70), Sys(COLOR_WINDOW));
  // A click in the third row (30..60) finds it by its own height.
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 45)), MAKELONG(2, 0));
}

TEST_F(UserControlPaint, AMultipleSelectionListKeepsEachItemsSelection) {
  // The steps run in order on one list, so each expected selection builds on the one before. With
  // rows 16 pixels high, a click at y = 5 hits item 0 and one at y = 40 hits item 2. That second
  // click also leaves the caret on item 2, so Down followed by Space flips item 3. An index of -1
  // addresses all the items.
  struct Step {
    const char* what;
    std::function<void(HWND)> act;
    std::vector<int> selected;
  } steps[] = {
      {"set one", [](HWND l) { SendMessageW(l, LB_SETSEL, TRUE, 2); }, {2}},
      {"a click adds", [](HWND l) { SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); SendMessageW(l, WM_LBUTTONUP, 0, 0); }, {0, 2}},
      {"a second click removes", [](HWND l) { SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40)); SendMessageW(l, WM_LBUTTONUP, 0, 0); }, {0}},
      {"the space bar flips the caret's", [](HWND l) { SendMessageW(l, WM_KEYDOWN, VK_DOWN, 0); SendMessageW(l, WM_KEYDOWN, VK_SPACE, 0); }, {0, 3}},
      {"all", [](HWND l) { SendMessageW(l, LB_SETSEL, TRUE, -1); }, {0, 1, 2, 3}},
      {"none", [](HWND l) { SendMessageW(l, LB_SETSEL, FALSE, -1); }, {}},
  };
  HWND list = Make(u"ListBox", LBS_MULTIPLESEL | LBS_NOTIFY, u"", 120, 80);
  for (const char16_t* item : {u"a", u"b", u"c", u"d"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (const Step& step : steps) {
    step.act(list);
    int items[8] = {};
    const auto count = SendMessageW(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    // The count, the list of indices and the per-item query are checked against the same
    // expectation, so they cannot drift apart unnoticed.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), count) << step.what;
    EXPECT_EQ(std::vector<int>(items, items + count), step.selected) << step.what;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(SendMessageW(list, LB_GETSEL, i, 0) > 0,
                std::find(step.selected.begin(), step.selected.end(), i) != step.selected.end())
          << step.what;
  }
  // Index 9 is past the four items. The single-selection list below refuses these messages even
  // for an item that exists.
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 9), LB_ERR);
  HWND single = Make(u"ListBox", 0, u"", 120, 80);
  SendMessageW(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
  EXPECT_EQ(SendMessageW(single, LB_SETSEL, TRUE, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(UserControlPaint, AClosedComboBoxShowsItsSelectedTextAndArrow) {
  // Made as high as its list, the closed box is one line high.
  HWND combo = Make(u"ComboBox", CBS_DROPDOWNLIST, u"", 120, 120);
  RECT client{};
  GetClientRect(combo, &client);
  // A height of 120 was asked for, but the client area must come out between 16 and 40.
  EXPECT_GT(client.bottom, 16);
  EXPECT_LT(client.bottom, 40);
  for (const char16_t* item : {u"Red", u"Green"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Painted with items added but none selected, as the baseline: choosing "Green" must then leave
  // fewer background pixels in the field.
  const Picture empty = Paint(combo);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  const Picture chosen = Paint(combo);
  const RECT field{4, 4, 90, client.bottom - 4}, arrow{100, 2, 118, client.bottom - 2};
  EXPECT_GT(empty.Count(Sys(COLOR_WINDOW), field), chosen.Count(Sys(COLOR_WINDOW), field));
  EXPECT_GT(chosen.Count(Sys(COLOR_BTNFACE), arrow), 100) << "the arrow's button";
  // Up moves the selection from item 1 to item 0 without the test having opened the list.
  SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
}

}  // namespace
