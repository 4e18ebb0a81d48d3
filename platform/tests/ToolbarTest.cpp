/*
 * Tests a tool bar control as the child of a popup window, by sending it messages and by injecting
 * mouse input. ParentProc copies each notification and command the popup receives into the
 * fixture's Parent record, reached through g_parent, and returns what the answer function says.
 * Tests set that function to steer custom drawing, hot tracking and drop-downs, then read the
 * record to see which events came and in what order. Painting is checked by pixel on off-screen
 * canvases. SetUp sets g_parent before the windows exist, and TearDown clears it after they are
 * gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

using tw::testing::DibCanvas;

// A flat copy of one notification, because the structure behind lParam is valid only during the
// message. Fields that do not belong to the notification's code stay zero.
struct Seen {
  UINT code = 0;
  DWORD stage = 0;
  RECT rc{};
  DWORD_PTR item = 0;
  UINT state = 0;
  LPARAM param = 0;
  int idOld = 0, idNew = 0;
  DWORD flags = 0;
  int dropItem = 0;
  RECT dropRect{};
};

// What the tool bar told its parent, and the parent's answers.
struct Parent {
  std::vector<Seen> notes;
  std::vector<WPARAM> commands;
  // While this is empty, notifications are answered with 0, which selects the control's default
  // behaviour.
  std::function<LRESULT(const NMHDR*)> answer;
};
// The window procedure is a plain function without access to the fixture, so it finds the current
// record here. When null, nothing is recorded.
Parent* g_parent = nullptr;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_parent && msg == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    Seen seen;
    seen.code = header->code;
    if (header->code == NM_CUSTOMDRAW) {
      // The larger structure may be read because the notification code was checked first; all of
      // these structures begin with an NMHDR.
      const auto* cd = reinterpret_cast<const NMTBCUSTOMDRAW*>(lParam);
      seen.stage = cd->nmcd.dwDrawStage;
      seen.rc = cd->nmcd.rc;
      seen.item = cd->nmcd.dwItemSpec;
      seen.state = cd->nmcd.uItemState;
      seen.param = cd->nmcd.lItemlParam;
    } else if (header->code == TBN_HOTITEMCHANGE) {
      const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lParam);
      seen.idOld = hot->idOld;
      seen.idNew = hot->idNew;
      seen.flags = hot->dwFlags;
    } else if (header->code == TBN_DROPDOWN) {
      const auto* drop = reinterpret_cast<const NMTOOLBARW*>(lParam);
      seen.dropItem = drop->iItem;
      seen.dropRect = drop->rcButton;
    }
    // Recorded before the answer runs, so the note is kept even if the answer destroys the bar.
    g_parent->notes.push_back(seen);
    return g_parent->answer ? g_parent->answer(header) : 0;
  }
  // Commands are only noted and still get default handling.
  if (g_parent && msg == WM_COMMAND) g_parent->commands.push_back(wParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Builds an enabled button. iString carries a pointer to the text, or 0 for none. A separator is
// given the command id 0, which lets messages that go by command reach it too.
TBBUTTON Btn(int image, int id, BYTE style = BTNS_BUTTON, DWORD_PTR data = 0, const char16_t* text = nullptr) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  b.dwData = data;
  b.iString = reinterpret_cast<INT_PTR>(text);
  return b;
}

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_parent = &parent_;
    ownerWindow_.emplace(&ParentProc,
                         tw::testing::TestWindowOptions{
                             .style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 400, .height = 100});
    owner_ = *ownerWindow_;
    bar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0, 300, 30,
                           owner_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // Tells the control the size of the button records and has to come before any buttons are
    // added.
    SendMessageW(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    images_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
    hot_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
    // The two lists differ only in colour, so a painted pixel tells which of them an image came
    // from.
    AddSolid(images_, 0x0000FF);
    AddSolid(hot_, 0x00FF00);
  }
  void TearDown() override {
    // The windows go first, while the lists they may still refer to exist. The bar does not own
    // its lists, so the fixture destroys them.
    DestroyWindow(owner_);
    ImageList_Destroy(images_);
    ImageList_Destroy(hot_);
    g_parent = nullptr;
  }
  static void AddSolid(HIMAGELIST list, std::uint32_t pixel) {
    std::vector<std::uint32_t> pixels(16 * 16, pixel);
    HBITMAP b = CreateBitmap(16, 16, 1, 32, pixels.data());
    ImageList_Add(list, b, nullptr);
    // The list keeps its own copy of the image, so the bitmap can go.
    DeleteObject(b);
  }
  // Taken by value, so the array stays alive and writable until the message returns.
  void Add(std::vector<TBBUTTON> buttons) {
    SendMessageW(bar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  }
  // The rectangle stays all zero if the bar has none to give, as for a hidden button.
  RECT ItemRect(int index) {
    RECT r{};
    SendMessageW(bar_, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // A client point of the tool bar as the pointer would reach it, delivered through the queue.
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    POINT pt{x, y};
    ClientToScreen(bar_, &pt);
    tw::InjectMouse(message, pt, keys, 0);
    Pump();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // Picks the notes of one code and keeps the order in which they arrived.
  std::vector<Seen> Notes(UINT code) const {
    std::vector<Seen> out;
    for (const Seen& s : parent_.notes)
      if (s.code == code) out.push_back(s);
    return out;
  }

  Parent parent_;
  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
  HWND bar_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HIMAGELIST hot_ = nullptr;
};

TEST_F(ToolbarTest, ButtonsAreKeptAsGivenAndFoundByCommand) {
  Add({Btn(0, 10, BTNS_BUTTON, 0xAB, u"Back"), Btn(0, 0, BTNS_SEP), Btn(1, 30, BTNS_CHECK)});
  // Goes in before the separator, so the command ids then run 10, 20, 0, 30.
  TBBUTTON inserted = Btn(2, 20);
  EXPECT_TRUE(SendMessageW(bar_, TB_INSERTBUTTONW, 1, reinterpret_cast<LPARAM>(&inserted)));
  EXPECT_EQ(SendMessageW(bar_, TB_BUTTONCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(bar_, TB_COMMANDTOINDEX, 20, 0), 1);
  EXPECT_EQ(SendMessageW(bar_, TB_COMMANDTOINDEX, 99, 0), -1);

  TBBUTTON got{};
  ASSERT_TRUE(SendMessageW(bar_, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.idCommand, 10);
  EXPECT_EQ(got.dwData, 0xABu);
  WCHAR text[16] = {};
  EXPECT_EQ(SendMessageW(bar_, TB_GETBUTTONTEXTW, 10, reinterpret_cast<LPARAM>(text)), 4);
  EXPECT_EQ(std::u16string(text), u"Back");
  // Without a buffer the call only reports the length. An unknown command gives -1, which sets it
  // apart from an empty text.
  EXPECT_EQ(SendMessageW(bar_, TB_GETBUTTONTEXTW, 10, 0), 4);
  EXPECT_EQ(SendMessageW(bar_, TB_GETBUTTONTEXTW, 99, 0), -1);

  EXPECT_TRUE(SendMessageW(bar_, TB_CHECKBUTTON, 30, TRUE));
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 30, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
  // Checked and enabled are separate bits: disabling the button leaves its check in place.
  EXPECT_TRUE(SendMessageW(bar_, TB_ENABLEBUTTON, 30, FALSE));
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 30, 0), TBSTATE_CHECKED);
  // Setting the state replaces all bits at once, so the check is lost.
  EXPECT_TRUE(SendMessageW(bar_, TB_SETSTATE, 30, MAKELONG(TBSTATE_ENABLED, 0)));
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 30, 0), TBSTATE_ENABLED);
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 99, 0), -1);

  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_IMAGE | TBIF_LPARAM | TBIF_TEXT;
  info.iImage = 5;
  info.lParam = 0xCD;
  info.pszText = const_cast<LPWSTR>(u"Forward");
  // Names the button by command id and changes just the fields in the mask.
  EXPECT_TRUE(SendMessageW(bar_, TB_SETBUTTONINFOW, 20, reinterpret_cast<LPARAM>(&info)));
  TBBUTTONINFOW read{};
  WCHAR buffer[4] = {};
  read.cbSize = sizeof read;
  read.dwMask = TBIF_IMAGE | TBIF_LPARAM | TBIF_COMMAND | TBIF_TEXT | TBIF_BYINDEX;
  read.pszText = buffer;
  read.cchText = 4;
  // With TBIF_BYINDEX wParam is a position instead of a command id. The result is the button's
  // index, so 1 is no mere success flag.
  EXPECT_EQ(SendMessageW(bar_, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&read)), 1);
  EXPECT_EQ(read.idCommand, 20);
  EXPECT_EQ(read.iImage, 5);
  EXPECT_EQ(read.lParam, 0xCDu);
  EXPECT_EQ(std::u16string(buffer), u"For");  // cut to the buffer

  EXPECT_TRUE(SendMessageW(bar_, TB_DELETEBUTTON, 0, 0));
  // Three buttons are left after the first deletion, so index 3 is out of range.
  EXPECT_FALSE(SendMessageW(bar_, TB_DELETEBUTTON, 3, 0));
  EXPECT_EQ(SendMessageW(bar_, TB_COMMANDTOINDEX, 20, 0), 0);
}

TEST_F(ToolbarTest, LayoutFollowsButtonSizeSeparatorsAndDropDownArrows) {
  SendMessageW(bar_, TB_SETBUTTONSIZE, 0, MAKELONG(30, 26));
  Add({Btn(0, 1), Btn(0, 0, BTNS_SEP), Btn(0, 2, BTNS_DROPDOWN)});
  RECT first = ItemRect(0), sep = ItemRect(1), drop = ItemRect(2);
  EXPECT_EQ(first.right - first.left, 30);
  EXPECT_EQ(first.bottom - first.top, 26);
  EXPECT_EQ(sep.left, 30);
  // Separators do not take the button width. This one covers 30 to 38, and the drop-down button
  // begins at 38.
  EXPECT_EQ(sep.right - sep.left, 8);
  EXPECT_EQ(drop.right - drop.left, 30);
  SendMessageW(bar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  EXPECT_GT(ItemRect(2).right - ItemRect(2).left, 30);  // room for the arrow
  RECT byCommand{};
  // TB_GETRECT goes by command id, TB_GETITEMRECT by index. Both are 2 for the drop-down button
  // here.
  EXPECT_TRUE(SendMessageW(bar_, TB_GETRECT, 2, reinterpret_cast<LPARAM>(&byCommand)));
  EXPECT_EQ(byCommand.left, ItemRect(2).left);

  POINT onFirst{5, 5}, onSep{33, 5}, outside{290, 5};
  EXPECT_EQ(SendMessageW(bar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onFirst)), 0);
  // On a separator the answer is its negated index: x = 33 lies in the one at index 1, hence -1.
  // Points off the buttons give a negative number as well.
  EXPECT_EQ(SendMessageW(bar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onSep)), -1);
  EXPECT_LT(SendMessageW(bar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&outside)), 0);

  SendMessageW(bar_, TB_HIDEBUTTON, 0, TRUE);  // the separator has command id 0
  // The button after the hidden separator closes the gap and moves from 38 to 30. The hidden item
  // has no rectangle any more.
  EXPECT_EQ(ItemRect(2).left, 30);
  EXPECT_FALSE(SendMessageW(bar_, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&first)));
}

TEST_F(ToolbarTest, ImageListsAreKeptAndSizeTheButtons) {
  // Setting a list returns the one it replaces: nothing the first time, images_ when it is taken
  // out further down.
  EXPECT_EQ(SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_)), 0);
  EXPECT_EQ(SendMessageW(bar_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot_)), 0);
  EXPECT_EQ(SendMessageW(bar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(hot_)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(bar_, TB_GETIMAGELIST, 0, 0)), images_);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(bar_, TB_GETHOTIMAGELIST, 0, 0)), hot_);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(bar_, TB_GETDISABLEDIMAGELIST, 0, 0)), hot_);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(bar_, TB_SETIMAGELIST, 0, 0)), images_);
  SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  Add({Btn(0, 1)});
  // The button grows around its 16 by 16 image to 24 by 23.
  EXPECT_EQ(ItemRect(0).right, 24);
  EXPECT_EQ(ItemRect(0).bottom, 23);
  // The bar only stores this handle, so another window does for the check.
  SendMessageW(bar_, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(owner_), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(bar_, TB_GETTOOLTIPS, 0, 0)), owner_);
}

TEST_F(ToolbarTest, PaintingRunsTheCustomDrawStagesThePrepaintAnswerAsksFor) {
  SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  // The four items cover the plain, separator, checked and disabled cases, each button with its
  // own data value to recognise it by.
  Add({Btn(0, 10, BTNS_BUTTON, 0x111), Btn(0, 0, BTNS_SEP), Btn(0, 20, BTNS_CHECK, 0x222), Btn(0, 30, 0, 0x333)});
  SendMessageW(bar_, TB_CHECKBUTTON, 20, TRUE);
  SendMessageW(bar_, TB_ENABLEBUTTON, 30, FALSE);
  SendMessageW(bar_, TB_SETHOTITEM, 0, 0);
  // Drops the notes from the setup, so that only those of the paint are counted.
  parent_.notes.clear();
  // The prepaint answer asks for item notices and a final one; each item's answer asks for a
  // notice after that item.
  parent_.answer = [](const NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    DWORD stage = reinterpret_cast<const NMCUSTOMDRAW*>(h)->dwDrawStage;
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (stage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYPOSTPAINT;
    return 0;
  };
  DibCanvas canvas(300, 30);
  // With a device context in wParam the bar paints there straight away.
  SendMessageW(bar_, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
  auto draws = Notes(NM_CUSTOMDRAW);
  ASSERT_EQ(draws.size(), 8u);  // pre, three buttons with post each, post; no separator
  EXPECT_EQ(draws[0].stage, static_cast<DWORD>(CDDS_PREPAINT));
  EXPECT_EQ(draws[0].rc.right, 300);
  struct Expected {
    DWORD_PTR id;
    LPARAM data;
    UINT state;
  } expected[] = {{10, 0x111, CDIS_HOT}, {20, 0x222, CDIS_CHECKED}, {30, 0x333, CDIS_DISABLED}};
  for (int i = 0; i < 3; ++i) {
    // Notes come in pairs after the opening one: button 0 has indexes 1 and 2, button 1 has 3 and
    // 4, button 2 has 5 and 6. Index 7 closes the paint.
    const Seen& pre = draws[1 + 2 * i];
    const Seen& post = draws[2 + 2 * i];
    EXPECT_EQ(pre.stage, static_cast<DWORD>(CDDS_ITEMPREPAINT));
    EXPECT_EQ(post.stage, static_cast<DWORD>(CDDS_ITEMPOSTPAINT));
    EXPECT_EQ(pre.item, expected[i].id);
    EXPECT_EQ(pre.param, expected[i].data);
    EXPECT_EQ(pre.state, expected[i].state);
    // The separator sits at index 1 and is not announced, so the second and third buttons are at 2
    // and 3.
    RECT r = ItemRect(i == 0 ? 0 : i + 1);
    EXPECT_EQ(pre.rc.left, r.left);
    EXPECT_EQ(pre.rc.right, r.right);
  }
  EXPECT_EQ(draws[7].stage, static_cast<DWORD>(CDDS_POSTPAINT));

  // Without CDRF_NOTIFYITEMDRAW the buttons go unannounced; CDRF_SKIPDEFAULT ends the paint.
  for (LRESULT prepaint : {LRESULT{CDRF_DODEFAULT}, LRESULT{CDRF_SKIPDEFAULT}}) {
    parent_.notes.clear();
    parent_.answer = [prepaint](const NMHDR*) { return prepaint; };
    SendMessageW(bar_, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
    EXPECT_EQ(Notes(NM_CUSTOMDRAW).size(), 1u);
  }
}

TEST_F(ToolbarTest, DefaultDrawingTakesTheImageOfTheStatesListUnlessSkipped) {
  SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  SendMessageW(bar_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot_));
  Add({Btn(0, 10), Btn(0, 20)});
  // Takes an index, not a command id: this is the button with command 20.
  SendMessageW(bar_, TB_SETHOTITEM, 1, 0);
  DibCanvas canvas(300, 30, true, 0x777777);
  SendMessageW(bar_, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
  // The middle of the first button of 24 by 23, well inside its image. The second button's middle
  // lies 24 further right.
  EXPECT_EQ(canvas.At(12, 11) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(canvas.At(24 + 12, 11) & 0xFFFFFF, 0x00FF00u);  // the hot button's hot image

  DibCanvas skipped(300, 30, true, 0x777777);
  parent_.answer = [](const NMHDR* h) -> LRESULT {
    DWORD stage = reinterpret_cast<const NMCUSTOMDRAW*>(h)->dwDrawStage;
    // Item notices are asked for first, and the drawing of each item is then refused.
    return stage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_SKIPDEFAULT;
  };
  SendMessageW(bar_, WM_PAINT, reinterpret_cast<WPARAM>(skipped.dc), 0);
  // The canvas still has its fill colour, so neither the image nor a background was drawn there.
  EXPECT_EQ(skipped.At(12, 11) & 0xFFFFFF, 0x777777u);

  // The window's own paint erases with the button face first.
  parent_.answer = nullptr;
  InvalidateRect(bar_, nullptr, TRUE);
  UpdateWindow(bar_);
  HDC dc = GetDC(bar_);
  // The two buttons end at 48, so x = 100 shows bare background.
  EXPECT_EQ(GetPixel(dc, 100, 5), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(bar_, dc);
}

TEST_F(ToolbarTest, MouseMovesTrackTheHotButtonAndTheParentMayRefuse) {
  Add({Btn(0, 10), Btn(0, 20), Btn(0, 30)});
  SendMessageW(bar_, TB_ENABLEBUTTON, 30, FALSE);
  // The buttons are 24 wide, so x = 5, 30 and 55 fall on the first, second and third.
  Mouse(WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), 0);
  Mouse(WM_MOUSEMOVE, 30, 5);
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), 1);
  Mouse(WM_MOUSEMOVE, 55, 5);  // disabled: nothing hot
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), -1);
  auto changes = Notes(TBN_HOTITEMCHANGE);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].idNew, 10);
  // Entering is flagged when no button was hot before, leaving when none is hot afterwards. In the
  // change between two buttons both ids are filled in.
  EXPECT_EQ(changes[0].flags, static_cast<DWORD>(HICF_MOUSE | HICF_ENTERING));
  EXPECT_EQ(changes[1].idOld, 10);
  EXPECT_EQ(changes[1].idNew, 20);
  EXPECT_EQ(changes[2].flags, static_cast<DWORD>(HICF_MOUSE | HICF_LEAVING));

  // A nonzero answer to the change refuses it, and the hot item stays at none.
  parent_.answer = [](const NMHDR* h) -> LRESULT { return h->code == TBN_HOTITEMCHANGE; };
  Mouse(WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), -1);
  parent_.answer = nullptr;
  // The same point again: the refusal left no trace, and the button becomes hot now.
  Mouse(WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), 0);
  Mouse(WM_MOUSEMOVE, 5, 50);  // below the bar, over its parent
  EXPECT_EQ(SendMessageW(bar_, TB_GETHOTITEM, 0, 0), -1);
  EXPECT_EQ(Notes(TBN_HOTITEMCHANGE).back().flags, static_cast<DWORD>(HICF_MOUSE | HICF_LEAVING));
}

TEST_F(ToolbarTest, PressAndReleaseOverOneButtonPostsItsCommandAndTogglesChecks) {
  Add({Btn(0, 10), Btn(0, 20, BTNS_CHECK)});
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 10, 0), TBSTATE_ENABLED | TBSTATE_PRESSED);
  // The bar captures the mouse during a press, so it also sees a release outside its area.
  EXPECT_EQ(GetCapture(), bar_);
  Mouse(WM_LBUTTONUP, 6, 6);
  // The command goes out on release and exactly once, with the button's id in the low word and
  // BN_CLICKED in the high word.
  EXPECT_EQ(parent_.commands, std::vector<WPARAM>{MAKEWPARAM(10, BN_CLICKED)});
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 10, 0), TBSTATE_ENABLED);
  EXPECT_EQ(GetCapture(), nullptr);

  // Released over another button: no command.
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 30, 5);
  EXPECT_EQ(parent_.commands.size(), 1u);

  Mouse(WM_LBUTTONDOWN, 30, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 30, 5);
  // Each full click flips the check, and both clicks also send the command.
  EXPECT_EQ(SendMessageW(bar_, TB_ISBUTTONCHECKED, 20, 0), TRUE);
  Mouse(WM_LBUTTONDOWN, 30, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 30, 5);
  EXPECT_EQ(SendMessageW(bar_, TB_ISBUTTONCHECKED, 20, 0), FALSE);
  EXPECT_EQ(parent_.commands.back(), MAKEWPARAM(20, BN_CLICKED));
}

TEST_F(ToolbarTest, DropDownButtonsAskTheParentOnTheirArrow) {
  Add({Btn(0, 10, BTNS_DROPDOWN)});
  // Without drawn arrows the whole button drops down.
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 5, 5);
  // The parent is asked on the press. The button neither sends a command nor stays pressed.
  auto drops = Notes(TBN_DROPDOWN);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].dropItem, 10);
  EXPECT_EQ(drops[0].dropRect.right, ItemRect(0).right);
  EXPECT_TRUE(parent_.commands.empty());
  EXPECT_EQ(SendMessageW(bar_, TB_GETSTATE, 10, 0), TBSTATE_ENABLED);

  // With drawn arrows only the arrow part drops down; the rest is an ordinary button.
  SendMessageW(bar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  // Measured after the style change, because the arrow makes the button wider.
  RECT r = ItemRect(0);
  Mouse(WM_LBUTTONDOWN, 3, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 3, 5);
  EXPECT_EQ(Notes(TBN_DROPDOWN).size(), 1u);
  EXPECT_EQ(parent_.commands.size(), 1u);
  // Three pixels from the right edge is on the arrow, while x = 3 above was on the button's main
  // part.
  Mouse(WM_LBUTTONDOWN, r.right - 3, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, r.right - 3, 5);
  EXPECT_EQ(Notes(TBN_DROPDOWN).size(), 2u);
  EXPECT_EQ(parent_.commands.size(), 1u);

  // TBDDRET_TREATPRESSED turns the drop-down into a press.
  parent_.answer = [](const NMHDR* h) -> LRESULT { return h->code == TBN_DROPDOWN ? TBDDRET_TREATPRESSED : 0; };
  Mouse(WM_LBUTTONDOWN, r.right - 3, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, r.right - 3, 5);
  // The press is now treated as an ordinary one, so the release sends the command that the arrow
  // withheld before.
  EXPECT_EQ(parent_.commands.size(), 2u);
}

TEST_F(ToolbarTest, ABarDestroyedByItsParentDuringADropDownEndsThePressWithoutCapture) {
  Add({Btn(0, 10, BTNS_DROPDOWN)});
  parent_.answer = [this](const NMHDR* h) -> LRESULT {
    if (h->code != TBN_DROPDOWN) return 0;
    // Destroys the bar while it is still waiting for the answer to its own notification, and the
    // return value then asks it to go on with the press.
    DestroyWindow(bar_);
    return TBDDRET_TREATPRESSED;
  };
  Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  EXPECT_FALSE(IsWindow(bar_));
  EXPECT_EQ(GetCapture(), nullptr);  // the press carried on, but a gone window takes no capture
  Mouse(WM_LBUTTONUP, 5, 5);
  // The note survives because it was stored before the answer ran. The later release finds no
  // button to click.
  EXPECT_EQ(Notes(TBN_DROPDOWN).size(), 1u);
  EXPECT_TRUE(parent_.commands.empty());
}

}  // namespace
