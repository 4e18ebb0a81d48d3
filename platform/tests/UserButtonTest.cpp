/*
 * Drives push buttons through messages and injected mouse and key input, then checks what the
 * parent window is told and which state, focus and capture the button ends up with. ParentProc
 * records owner-draw requests and commands in two globals, which the fixture empties before a test
 * creates its buttons. Sent messages take effect before the call returns, while injected input has
 * to be followed by Pump before anything is checked. Tests that count draws clear g_draws right
 * before the step they measure, so the order of clearing, invalidating and updating matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// A copy of what one WM_DRAWITEM carried. The DRAWITEMSTRUCT belongs to the sender and must not be
// kept after the message returns, so the fields are taken out of it here.
struct DrawRecord {
  UINT type, id, action, state;
  HWND item;
  bool hasDc;
  RECT rect;
  HGDIOBJ font;
};

// Globals because ParentProc is a plain function with no access to the fixture. SetUp clears both
// so that one test's records don't leak into the next.
std::vector<DrawRecord> g_draws;
std::vector<WPARAM> g_commands;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // The font is read while the message is being handled, because the selection in the DC is only
    // meaningful until the handler returns.
    g_draws.push_back({d->CtlType, d->CtlID, d->itemAction, d->itemState, d->hwndItem, d->hDC != nullptr, d->rcItem,
                       GetCurrentObject(d->hDC, OBJ_FONT)});
    return TRUE;
  }
  // Recording a command does not consume it: the message still goes on to DefWindowProcW, unlike
  // WM_DRAWITEM, which is answered with TRUE.
  if (msg == WM_COMMAND) g_commands.push_back(wParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Dispatches whatever is queued for this thread and returns once the queue is empty; it never
// waits for new messages.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

class UserButton : public ::testing::Test {
 protected:
  void SetUp() override {
    g_draws.clear();
    g_commands.clear();
    parentWindow_.emplace(&ParentProc,
                          tw::testing::TestWindowOptions{
                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .text = u"parent"});
    parent_ = *parentWindow_;
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent destroys its child windows too, so a test may leave its buttons alive.
  void TearDown() override { DestroyWindow(parent_); }

  // For a child window the menu argument carries the control's id. The default 7 is the id that
  // Clicks counts, so a button made with another id does not affect that count.
  HWND MakeButton(DWORD style, int id = 7) {
    return CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | style, 10, 10, 80, 24, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // A point inside the button, on the screen.
  POINT Inside(HWND button) {
    POINT p{5, 5};
    ClientToScreen(button, &p);
    return p;
  }
  // WM_COMMAND packs the notification code in the high word and the control id in the low word. A
  // record counts only if both match, so clicks on the buttons with ids 8 or 9 are ignored.
  int Clicks() const {
    int n = 0;
    for (WPARAM c : g_commands)
      if (HIWORD(c) == BN_CLICKED && LOWORD(c) == 7) ++n;
    return n;
  }

  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
};

TEST_F(UserButton, OwnerDrawnButtonAsksItsParentToDrawWhenPaintedAndWhenItsStateChanges) {
  HWND button = MakeButton(BS_OWNERDRAW);
  InvalidateRect(button, nullptr, TRUE);
  // UpdateWindow paints the invalidated button at once, so no Pump is needed before the records
  // are read.
  UpdateWindow(button);
  ASSERT_EQ(g_draws.size(), 1u);
  // Refers into g_draws, so it must not be used after the clear that follows these checks.
  const DrawRecord& whole = g_draws[0];
  EXPECT_EQ(whole.type, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(whole.id, 7u);
  EXPECT_EQ(whole.action, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(whole.state, 0u);
  EXPECT_EQ(whole.item, button);
  EXPECT_TRUE(whole.hasDc);
  EXPECT_EQ(whole.rect.right, 80);
  EXPECT_EQ(whole.rect.bottom, 24);

  g_draws.clear();
  // Three draws are expected from the next four calls: gaining the focus, being pushed and being
  // released. None of them waits for an invalidation or an UpdateWindow.
  SetFocus(button);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);  // no change: nothing to draw
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  ASSERT_EQ(g_draws.size(), 3u);
  EXPECT_EQ(g_draws[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(g_draws[0].state, static_cast<UINT>(ODS_FOCUS));
  EXPECT_EQ(g_draws[1].action, static_cast<UINT>(ODA_SELECT));
  // The focus bit stays set while the button is pushed, so the two states are combined rather than
  // replacing each other.
  EXPECT_EQ(g_draws[1].state, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(g_draws[2].state, static_cast<UINT>(ODS_FOCUS));

  // Keyboard cues hidden, then disabled (which takes the focus away).
  SendMessageW(button, WM_UPDATEUISTATE, MAKEWPARAM(1, 1), 0);
  InvalidateRect(button, nullptr, TRUE);
  // Cleared after the cue change and the invalidation, so that the single draw counted next is the
  // one from UpdateWindow.
  g_draws.clear();
  UpdateWindow(button);
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].state, static_cast<UINT>(ODS_FOCUS | ODS_NOFOCUSRECT));
  EnableWindow(button, FALSE);
  // Drops anything drawn during the disabling itself. There is no InvalidateRect after it, so the
  // one draw expected below shows that EnableWindow left the button needing a repaint.
  g_draws.clear();
  UpdateWindow(button);
  ASSERT_EQ(g_draws.size(), 1u);
  // The focus bit has gone, but the hidden-cue bit remains: it is kept independently of the focus.
  EXPECT_EQ(g_draws[0].state, static_cast<UINT>(ODS_DISABLED | ODS_NOFOCUSRECT));

  // A button that draws itself asks nobody.
  g_draws.clear();
  HWND plain = MakeButton(BS_PUSHBUTTON, 8);
  InvalidateRect(plain, nullptr, TRUE);
  UpdateWindow(plain);
  SendMessageW(plain, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(g_draws.empty());
  // BST_FOCUS is absent because this button was never given the focus, unlike the owner-drawn one
  // above.
  EXPECT_EQ(SendMessageW(plain, BM_GETSTATE, 0, 0), BST_PUSHED);
}

TEST_F(UserButton, ParentDrawsWithTheButtonsFont) {
  HWND button = MakeButton(BS_OWNERDRAW);
  HFONT font = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"Sans");
  // FALSE asks for no redraw, so the test invalidates the button itself before counting draws.
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)), font);
  InvalidateRect(button, nullptr, TRUE);
  UpdateWindow(button);
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].font, font);
  // WM_SETFONT does not hand over ownership of the font. The button goes first so that no window
  // still refers to the font when it is deleted.
  DestroyWindow(button);
  DeleteObject(font);
}

TEST_F(UserButton, InjectedPressAndReleaseOverTheButtonClickIt) {
  HWND button = MakeButton(BS_OWNERDRAW);
  // The point is in screen coordinates, so the press has to find the button by position. Nothing
  // is sent to its handle directly.
  tw::testing::ClickAt(Inside(button));
  Pump();
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(GetFocus(), button);
  EXPECT_EQ(GetCapture(), nullptr);
  // Pushed while the button was down, released before the click was reported.
  std::vector<UINT> selects;
  // The press also brings the focus, which adds records of its own and a focus bit to the state.
  // Filtering on ODA_SELECT and masking with ODS_SELECTED leaves just the push and the release.
  for (const DrawRecord& d : g_draws)
    if (d.action == ODA_SELECT) selects.push_back(d.state & ODS_SELECTED);
  EXPECT_EQ(selects, (std::vector<UINT>{ODS_SELECTED, 0}));
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(UserButton, ReleaseAwayFromTheButtonOrALostCaptureDoesNotClick) {
  HWND button = MakeButton(BS_PUSHBUTTON);
  POINT in = Inside(button);
  // Well outside the 80 by 24 button: an offset of 200 and 100 from a point 5 pixels inside its
  // corner.
  POINT out{in.x + 200, in.y + 100};
  tw::InjectMouse(WM_LBUTTONDOWN, in, MK_LBUTTON, 0);
  Pump();
  // The capture is what lets the button hear about moves and a release that happen outside its
  // rectangle.
  EXPECT_EQ(GetCapture(), button);
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  tw::InjectMouse(WM_MOUSEMOVE, out, MK_LBUTTON, 0);
  Pump();
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);  // the pointer left it
  tw::InjectMouse(WM_MOUSEMOVE, in, MK_LBUTTON, 0);
  Pump();
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);  // and came back
  tw::InjectMouse(WM_MOUSEMOVE, out, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, out, 0, 0);
  Pump();
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(GetCapture(), nullptr);

  tw::InjectMouse(WM_LBUTTONDOWN, in, MK_LBUTTON, 0);
  Pump();
  // Losing the capture must cancel the press immediately, so the state is read without a Pump. The
  // later release is over the button and still must not count as a click.
  ReleaseCapture();
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  tw::InjectMouse(WM_LBUTTONUP, in, 0, 0);
  Pump();
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(UserButton, SpaceBarAndBmClickPressAnEnabledButtonOnly) {
  HWND button = MakeButton(BS_PUSHBUTTON);
  SetFocus(button);
  tw::testing::PressKey(VK_SPACE);
  Pump();
  EXPECT_EQ(Clicks(), 1);
  // BM_CLICK is sent, so its WM_COMMAND has reached the parent by the time the call returns and no
  // Pump is needed.
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(Clicks(), 2);

  EnableWindow(button, FALSE);
  SendMessageW(button, BM_CLICK, 0, 0);
  // Sending the messages directly bypasses the input routing that keeps mouse and keyboard input
  // from a disabled window, so the button's own handling has to refuse them.
  SendMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(button, WM_KEYUP, VK_SPACE, 0);
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Clicks(), 2);

  // BM_CLICK moves the focus, so a dialog learns which button was chosen.
  EnableWindow(button, TRUE);
  // Id 9 keeps this click out of Clicks; the focus is what is checked here.
  HWND other = MakeButton(BS_PUSHBUTTON, 9);
  SendMessageW(other, BM_CLICK, 0, 0);
  EXPECT_EQ(GetFocus(), other);
}

TEST_F(UserButton, DialogCodeTellsDefaultAndOtherButtonsApart) {
  struct Case {
    DWORD style;
    LRESULT code;
  };
  // All the codes share 0x2000. The plain push button adds 0x20, the default one 0x10 and the
  // radio button 0x40, while the check box and the owner-drawn button add nothing.
  const Case cases[] = {
      {BS_PUSHBUTTON, 0x2020}, {BS_DEFPUSHBUTTON, 0x2010}, {BS_AUTORADIOBUTTON, 0x2040},
      {BS_AUTOCHECKBOX, 0x2000}, {BS_OWNERDRAW, 0x2000},
  };
  for (const Case& c : cases) {
    HWND button = MakeButton(c.style, 20);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(button);
  }
}

}  // namespace
