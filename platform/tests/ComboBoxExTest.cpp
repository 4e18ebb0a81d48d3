// The extended combo box: items with images, indents and values; the selected item drawn with its
// image in the closed field; the child's notifications reaching the parent as the box's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

namespace {

// Passed as the child's menu argument, which for a child window is its control id, and expected
// back in the low word of WM_COMMAND.
constexpr int kBoxId = 31;

// An image list of 16 x 16 squares, one per colour.
HIMAGELIST Squares(const std::vector<COLORREF>& colours) {
  // Room for one image per colour, growing by one. The caller owns the list and destroys it after
  // the box that draws from it.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, int(colours.size()), 1);
  for (COLORREF colour : colours) {
    tw::testing::DibCanvas square(16, 16, true, 0);
    RECT all{0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(square.dc, &all, brush);
    DeleteObject(brush);
    // The canvas goes away at the end of each turn, so the list must hold its own copy of the
    // pixels.
    ImageList_Add(list, square.bitmap, nullptr);
  }
  return list;
}

class ComboBoxEx : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parent records the notifications it gets and still passes each message on to the default
    // procedure. The lambda writes to commands_ through this, so the fixture must stay where it is
    // while the window lives.
    parent_.emplace([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND) commands_.push_back({LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l)});
      return DefWindowProcW(h, m, w, l);
    }, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 400, .height = 300});
    box_ = CreateWindowExW(0, WC_COMBOBOXEXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 160, 120, *parent_,
                           reinterpret_cast<HMENU>(kBoxId), nullptr, nullptr);
    // A fatal failure here keeps the test body from running with a null box.
    ASSERT_TRUE(box_);
  }
  LRESULT Insert(INT_PTR at, const char16_t* text, int image, LPARAM value, int indent = 0) {
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM | CBEIF_INDENT;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    // Both images are the same, so an item looks alike whether or not it is the selected one.
    item.iImage = item.iSelectedImage = image;
    item.lParam = value;
    item.iIndent = indent;
    return SendMessageW(box_, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  std::u16string TextAt(INT_PTR index) {
    WCHAR text[32] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = 32;
    return SendMessageW(box_, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? std::u16string(text) : u"<none>";
  }

  struct Command {
    WORD id, code;
    HWND from;
  };
  // Declared before parent_, so it is in place before SetUp makes the windows and is destroyed
  // after the parent.
  tw::testing::ScopedTestFont font_;
  std::optional<tw::testing::TestWindow> parent_;
  HWND box_ = nullptr;
  std::vector<Command> commands_;
};

// The list grows as Red; Red, Blue; Red, Green, Blue; Black, Red, Green, Blue. Each item takes the
// place it was given as its image index and 100 plus that place as its value, so later shifts can
// be told from the stored data.
TEST_F(ComboBoxEx, ItemsKeepTheirTextsImagesAndValuesInTheirPlaces) {
  struct Step {
    INT_PTR at;
    const char16_t* text;
    LRESULT placed;
  };
  // -1 and any place past the end append; a place inside inserts there.
  for (const Step& s : {Step{-1, u"Red", 0}, Step{5, u"Blue", 1}, Step{1, u"Green", 1}, Step{0, u"Black", 0}})
    EXPECT_EQ(Insert(s.at, s.text, int(s.placed), 100 + s.placed), s.placed) << s.placed;
  EXPECT_EQ(SendMessageW(box_, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ((std::vector<std::u16string>{TextAt(0), TextAt(1), TextAt(2), TextAt(3), TextAt(4)}),
            (std::vector<std::u16string>{u"Black", u"Red", u"Green", u"Blue", u"<none>"}));
  // Item 2 is Green, inserted at place 1 with the value 101. Black then pushed it down, and the
  // value moved along with it.
  EXPECT_EQ(SendMessageW(box_, CB_GETITEMDATA, 2, 0), 101);
  EXPECT_EQ(SendMessageW(box_, CB_GETITEMDATA, 9, 0), CB_ERR);

  // A text cut to the caller's room; a changed text shows in the child.
  WCHAR cut[3] = {};
  // Three characters of room hold two letters and the terminator, so "Green" comes back as "Gr".
  COMBOBOXEXITEMW item{CBEIF_TEXT | CBEIF_IMAGE, 2, cut, 3};
  ASSERT_TRUE(SendMessageW(box_, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(cut), u"Gr");
  EXPECT_EQ(item.iImage, 1);
  // The mask names the text alone, so the other fields of this structure are not offered as
  // changes.
  COMBOBOXEXITEMW renamed{CBEIF_TEXT, 2, const_cast<LPWSTR>(u"Lime")};
  ASSERT_TRUE(SendMessageW(box_, CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(&renamed)));
  HWND combo = reinterpret_cast<HWND>(SendMessageW(box_, CBEM_GETCOMBOCONTROL, 0, 0));
  WCHAR shown[16] = {};
  SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(shown));
  EXPECT_EQ(std::u16string(shown), u"Lime");

  // The answer is the count after the removal, 4 - 1 = 3, not the index removed. Red then moves up
  // to place 0.
  EXPECT_EQ(SendMessageW(box_, CBEM_DELETEITEM, 0, 0), 3) << "the items left";
  EXPECT_EQ(TextAt(0), u"Red");
  EXPECT_EQ(SendMessageW(box_, CBEM_DELETEITEM, 7, 0), CB_ERR);
}

TEST_F(ComboBoxEx, TheClosedFieldShowsTheSelectedItemsImageAndKeysReachTheParent) {
  HIMAGELIST images = Squares({RGB(255, 0, 0), RGB(0, 0, 255)});
  // The answer is the list set before, and a new box has none.
  EXPECT_EQ(SendMessageW(box_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
  Insert(-1, u"Red", 0, 0);
  Insert(-1, u"Blue", 1, 0);
  Insert(-1, u"Plain", -1, 0, 2);
  HWND combo = reinterpret_cast<HWND>(SendMessageW(box_, CBEM_GETCOMBOCONTROL, 0, 0));
  ASSERT_TRUE(combo);
  // Paints the inner combo box into a canvas and counts the pixels of one colour in its leftmost
  // 40 columns, where the item's image belongs.
  auto colourInField = [&](COLORREF colour) {
    RECT client{};
    GetClientRect(combo, &client);
    tw::testing::DibCanvas canvas(client.right, client.bottom, true, 0x00FF00FF);
    SendMessageW(combo, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
    // A COLORREF keeps red in its low byte while the canvas pixel keeps blue there, so the
    // channels are swapped: RGB(0, 0, 255) is 0x00FF0000 as a COLORREF and 0x000000FF as a pixel.
    // The top byte is masked off before comparing.
    const std::uint32_t wanted = (std::uint32_t(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int n = 0;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < 40 && x < client.right; ++x) n += (canvas.At(x, y) & 0xFFFFFF) == wanted;
    return n;
  };
  SendMessageW(box_, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), 1);
  // A full square is 16 x 16 = 256 pixels. Asking for more than 100 leaves room for clipping by
  // the field.
  EXPECT_GT(colourInField(RGB(0, 0, 255)), 100) << "the blue square beside its text";
  EXPECT_EQ(colourInField(RGB(255, 0, 0)), 0);
  // An item without an image draws none.
  SendMessageW(box_, CB_SETCURSEL, 2, 0);
  // Counts cannot be negative, so a sum of 0 means both colours are absent.
  EXPECT_EQ(colourInField(RGB(0, 0, 255)) + colourInField(RGB(255, 0, 0)), 0);

  // Up in the child selects the item above; its parent hears it from the extended box.
  commands_.clear();
  SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), 1);
  // Fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(commands_.empty());
  // The id and the window are those of the extended box, not of the inner combo box that took the
  // key.
  EXPECT_EQ(commands_.back().id, kBoxId);
  EXPECT_EQ(commands_.back().code, CBN_SELCHANGE);
  EXPECT_EQ(commands_.back().from, box_);
  // The box goes first, so that no window still refers to the image list when it is destroyed.
  DestroyWindow(box_);
  ImageList_Destroy(images);
}

}  // namespace
