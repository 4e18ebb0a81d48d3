/*
 * Drives the built-in Edit and ListBox controls with window messages and checks their text,
 * selection, clipboard effects and notifications. The fixture creates a parent window whose
 * procedure writes what the controls tell it into a record, reached through a global pointer;
 * tests create controls under that parent, send messages straight to them and compare the record
 * with what they expect. SendMessageW returns after the control has handled the message, so
 * results can be read at once without a message loop. The clipboard and the injected key state
 * outlive a single control, so tests set them up or restore them around each use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/stream.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

namespace {

// A parent that records the notifications of its controls and answers WM_VKEYTOITEM.
struct Recorded {
  std::vector<std::pair<WORD, WORD>> commands;  // (id, code)
  // The raw wParam of each question: the key in the low word, the list's current index in the high
  // word.
  std::vector<WPARAM> keyToItem;
  // Returned to the list as is: -1 leaves the key to the list, -2 says the parent has dealt with
  // it, and 0 or more is the item to move to.
  LRESULT keyToItemAnswer = -1;
};
// A window procedure gets no pointer to the fixture, so it finds the record here. Null outside
// SetUp and TearDown, which is why the procedure tests it first.
Recorded* g_recorded = nullptr;

// WM_COMMAND is recorded and still goes on to the default handling, while WM_VKEYTOITEM ends here
// because its return value is the answer the list acts on.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_recorded && msg == WM_COMMAND) g_recorded->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
  if (g_recorded && msg == WM_VKEYTOITEM) {
    g_recorded->keyToItem.push_back(wParam);
    return g_recorded->keyToItemAnswer;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UserControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window exists, so that nothing sent during its creation is missed.
    g_recorded = &recorded_;
    parentWindow_.emplace(&RecordingProc, tw::testing::TestWindowOptions{
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 400, .height = 300});
    parent_ = *parentWindow_;
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    // Destroying the parent takes its child controls with it. The record stays attached until that
    // is done, so a notification sent on the way out still has somewhere to go.
    DestroyWindow(parent_);
    g_recorded = nullptr;
  }
  // For a child window the menu argument carries the control id, here 7 for every control. The
  // height matters to list boxes: with rows of 16, a height of 64 shows four of them.
  HWND Make(const char16_t* cls, DWORD style, int height = 24) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, height, parent_,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
  }
  // Drops the ids and keeps the order, which is enough while a test watches one control at a time.
  std::vector<WORD> Codes() {
    std::vector<WORD> codes;
    for (auto& c : recorded_.commands) codes.push_back(c.second);
    return codes;
  }
  static std::u16string Text(HWND h) {
    WCHAR buffer[256] = {};
    GetWindowTextW(h, buffer, 256);
    return buffer;
  }
  static std::pair<DWORD, DWORD> Sel(HWND h) {
    // 99 is no position in the short texts used here, so an edit that leaves the values unwritten
    // cannot pass for one with its caret at 0.
    DWORD from = 99, to = 99;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  // Sends characters without the key messages that would normally come before them, so each
  // character reaches the edit as one separate change.
  static void Type(HWND h, const char16_t* text) {
    for (; *text; ++text) SendMessageW(h, WM_CHAR, *text, 0);
  }
  static void PutOnClipboard(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The size counts the terminating zero, so "gamma" takes 6 characters or 12 bytes. The
    // clipboard needs a movable block and owns it once SetClipboardData succeeds, hence no
    // GlobalFree here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  // Gives an empty string both when the clipboard cannot be opened and when it holds no Unicode
  // text. The block still belongs to the clipboard, so the text is copied out before unlocking and
  // closing.
  static std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const WCHAR*>(GlobalLock(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
  }

  Recorded recorded_;
  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
};

TEST_F(UserControlsTest, EditSelectionIsClampedOrderedAndReplacedByTyping) {
  HWND edit = Make(u"Edit", 0);
  SetWindowTextW(edit, u"hello world");
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(0), DWORD(0)));  // setting the text puts the caret first
  // An end of -1 means the end of the text, here 11.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(0), DWORD(11)));
  SendMessageW(edit, EM_SETSEL, 11, 6);  // backwards: reported in order
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(6), DWORD(11)));
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(6, 11));
  SendMessageW(edit, EM_SETSEL, 3, 500);  // beyond the end
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(3), DWORD(11)));
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // takes the selection away only
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(11), DWORD(11)));

  SendMessageW(edit, EM_SETSEL, 6, 11);
  recorded_.commands.clear();
  Type(edit, u"there");
  EXPECT_EQ(Text(edit), u"hello there");
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(11), DWORD(11)));
  SendMessageW(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(Text(edit), u"hello ther");
  // Each edit says it is about to show the change, then that it changed.
  std::vector<WORD> expected;
  // Six changes: the five letters of "there" and the backspace. The first letter replaces the
  // selected "world" in one step, so removing the old text brings no extra pair of notifications.
  for (int i = 0; i < 6; ++i) {
    expected.push_back(EN_UPDATE);
    expected.push_back(EN_CHANGE);
  }
  EXPECT_EQ(Codes(), expected);
}

TEST_F(UserControlsTest, EditClipboardCommandsAndOneLevelOfUndo) {
  HWND edit = Make(u"Edit", 0);
  SetWindowTextW(edit, u"alpha beta");
  SendMessageW(edit, EM_SETSEL, 0, 5);
  SendMessageW(edit, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), u"alpha");
  EXPECT_EQ(Text(edit), u"alpha beta");

  // Positions 5 to 10 cover the space as well, so the cut takes " beta" and leaves "alpha" with
  // nothing behind it.
  SendMessageW(edit, EM_SETSEL, 5, 10);
  SendMessageW(edit, WM_CUT, 0, 0);
  EXPECT_EQ(ClipboardText(), u" beta");
  EXPECT_EQ(Text(edit), u"alpha");
  EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  SendMessageW(edit, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), u"alpha beta");
  SendMessageW(edit, WM_UNDO, 0, 0);  // the undo is undone in turn
  EXPECT_EQ(Text(edit), u"alpha");

  // A one-line edit pastes up to the first line break, over the selection.
  PutOnClipboard(u"gamma\r\ndelta");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), u"gamma");
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(5), DWORD(5)));

  // Nothing selected: copying leaves the clipboard as it was.
  SendMessageW(edit, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), u"gamma\r\ndelta");
}

// A key pressed with its modifiers held, as the edit hears it: Ctrl+letters come as their
// control characters, Insert and Delete as keys.
void PressChar(HWND edit, char16_t ch) { SendMessageW(edit, WM_CHAR, ch, 0); }
void PressKey(HWND edit, UINT modifier, UINT key) {
  // The edit looks at the key state while it handles WM_KEYDOWN, so the modifier must be down
  // around the send. Releasing it afterwards keeps it from changing the meaning of later keys.
  tw::InjectKey(modifier, true);
  SendMessageW(edit, WM_KEYDOWN, key, 0);
  tw::InjectKey(modifier, false);
}

// Every case starts from the same state: the text "alpha beta" with "beta" selected at 6 to 10,
// and "gamma" on the clipboard. A copy or cut is then seen by the clipboard turning to "beta", a
// paste by the text ending in "gamma".
TEST_F(UserControlsTest, EditKeyboardCopiesCutsPastesAndUndoesAsTheCommandsDo) {
  struct Case {
    const char* name;
    std::function<void(HWND)> press;
    std::u16string text, clipboard;
    std::pair<DWORD, DWORD> selection;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", [](HWND e) { PressChar(e, 0x03); }, u"alpha beta", u"beta", {6, 10}, false},
      {"Ctrl+Insert", [](HWND e) { PressKey(e, VK_CONTROL, VK_INSERT); }, u"alpha beta", u"beta", {6, 10}, false},
      {"Ctrl+X", [](HWND e) { PressChar(e, 0x18); }, u"alpha ", u"beta", {6, 6}, true},
      {"Shift+Delete", [](HWND e) { PressKey(e, VK_SHIFT, VK_DELETE); }, u"alpha ", u"beta", {6, 6}, true},
      {"Ctrl+V", [](HWND e) { PressChar(e, 0x16); }, u"alpha gamma", u"gamma", {11, 11}, true},
      {"Shift+Insert", [](HWND e) { PressKey(e, VK_SHIFT, VK_INSERT); }, u"alpha gamma", u"gamma", {11, 11}, true},
      // The last change put "beta" over what was there.
      {"Ctrl+Z", [](HWND e) { PressChar(e, 0x1A); }, u"alpha 1234", u"gamma", {6, 10}, true},
  };
  for (const Case& c : cases) {
    HWND edit = Make(u"Edit", 0);
    SetWindowTextW(edit, u"alpha 1234");
    SendMessageW(edit, EM_SETSEL, 6, 10);
    // TRUE makes the replacement undoable, which gives Ctrl+Z its "1234" to bring back. Both words
    // have four letters, so the restored text is selected at 6 to 10 too.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"beta"));
    SendMessageW(edit, EM_SETSEL, 6, 10);
    PutOnClipboard(u"gamma");
    // Cleared after the preparation, so that only what the key press causes is compared.
    recorded_.commands.clear();
    c.press(edit);
    EXPECT_EQ(Text(edit), c.text) << c.name;
    EXPECT_EQ(ClipboardText(), c.clipboard) << c.name;
    EXPECT_EQ(Sel(edit), c.selection) << c.name;
    // A change by the keyboard is told to the parent as typing is; a copy is no change.
    const std::vector<WORD> told = c.changes ? std::vector<WORD>{EN_UPDATE, EN_CHANGE} : std::vector<WORD>();
    EXPECT_EQ(Codes(), told) << c.name;
    DestroyWindow(edit);
  }
}

TEST_F(UserControlsTest, ShiftDeleteWithoutASelectionDeletesTheNextCharacter) {
  HWND edit = Make(u"Edit", 0);
  SetWindowTextW(edit, u"abc");
  PutOnClipboard(u"kept");
  // Setting the text left the caret at 0 with nothing selected, so "a" is removed as by a plain
  // Delete and nothing is cut to the clipboard.
  PressKey(edit, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(Text(edit), u"bc");
  EXPECT_EQ(ClipboardText(), u"kept");
}

TEST_F(UserControlsTest, ReadOnlyEditsCopyByKeyboardButNeitherCutPasteNorUndo) {
  HWND edit = Make(u"Edit", 0);
  SetWindowTextW(edit, u"fixed");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // The same word is typed over itself so that the text still reads "fixed", while an undo that
  // got through would alter it. It has to come before EM_SETREADONLY, which would refuse the
  // typing.
  Type(edit, u"fixed");  // something to undo once the edit is read-only
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  // Typing left only a caret; without a new selection the cut and the copy below would have
  // nothing to take.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  PutOnClipboard(u"other");
  recorded_.commands.clear();
  PressChar(edit, 0x18);
  PressChar(edit, 0x16);
  PressChar(edit, 0x1A);
  PressKey(edit, VK_SHIFT, VK_INSERT);
  PressKey(edit, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(Text(edit), u"fixed");
  EXPECT_EQ(ClipboardText(), u"other");
  EXPECT_TRUE(Codes().empty());
  PressChar(edit, 0x03);
  EXPECT_EQ(ClipboardText(), u"fixed");
}

TEST_F(UserControlsTest, ReadOnlyAndDisabledEditsRefuseChanges) {
  // A disabled window gets no keyboard input from the system, but sent messages still reach it, so
  // in both rounds the refusal has to come from the edit itself.
  for (DWORD style : {DWORD(ES_READONLY), DWORD(WS_DISABLED)}) {
    HWND edit = Make(u"Edit", style);
    SetWindowTextW(edit, u"fixed");  // the program may still set the text
    SendMessageW(edit, EM_SETSEL, 0, -1);
    PutOnClipboard(u"other");
    Type(edit, u"x");
    SendMessageW(edit, WM_PASTE, 0, 0);
    SendMessageW(edit, WM_CUT, 0, 0);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Text(edit), u"fixed") << style;
    // Copying changes nothing in the edit, so the program's command still copies.
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"fixed") << style;
    DestroyWindow(edit);
  }
}

TEST_F(UserControlsTest, CtrlASelectsTheWholeTextWithoutChangingIt) {
  for (DWORD style : {DWORD(0), DWORD(ES_READONLY)}) {
    HWND edit = Make(u"Edit", style);
    SetWindowTextW(edit, u"My garden");
    // A bare caret in the middle, so that the expected 0 to 9 can come from neither the old
    // selection nor the caret position.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    recorded_.commands.clear();
    SendMessageW(edit, WM_CHAR, 0x01, 0);  // what Ctrl+A translates to
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD(0), DWORD(9))) << style;
    EXPECT_EQ(Text(edit), u"My garden") << style;
    EXPECT_TRUE(Codes().empty()) << style;  // a selection is no change of the text
    if (style == 0) {
      Type(edit, u"Garden page 2");
      EXPECT_EQ(Text(edit), u"Garden page 2");
    }
    DestroyWindow(edit);
  }
}

TEST_F(UserControlsTest, PasswordEditsKeepTheirTextOffTheClipboard) {
  HWND edit = Make(u"Edit", ES_PASSWORD);
  // The style alone brings the asterisk; no character was set.
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SetWindowTextW(edit, u"secret");
  PutOnClipboard(u"before");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, WM_CUT, 0, 0);
  EXPECT_EQ(ClipboardText(), u"before");
  EXPECT_EQ(Text(edit), u"secret");  // the program still reads what was typed

  // A character of 0 shows the text again, and the text may then be copied.
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
  // The style bit follows the character in both directions: clearing the character removes
  // ES_PASSWORD, and setting one on the plain edit below adds it.
  EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
  // The selection made before the refused copy and cut still stands, so this copies all of
  // "secret".
  SendMessageW(edit, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), u"secret");

  HWND plain = Make(u"Edit", 0);
  SendMessageW(plain, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), u'#');
  EXPECT_TRUE(GetWindowLongW(plain, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(UserControlsTest, NumbersOnlyEditsRefuseOtherCharactersWithABeep) {
  HWND edit = Make(u"Edit", ES_NUMBER);
  // Beeps are counted from here, as the list may already hold some from earlier.
  const std::size_t beeps = tw::MessageBeepsPlayed().size();
  Type(edit, u"4a2 -7");
  EXPECT_EQ(Text(edit), u"427");
  // One beep for each refused character: "a", the space and the minus sign. The digits 4, 2 and 7
  // go in around them.
  EXPECT_EQ(tw::MessageBeepsPlayed().size(), beeps + 3);
  SendMessageW(edit, WM_CHAR, VK_BACK, 0);  // editing keys still work
  EXPECT_EQ(Text(edit), u"42");

  // A paste with anything but digits in it is refused whole, by the keyboard or the command.
  PutOnClipboard(u"12a");
  PressChar(edit, 0x16);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), u"42");
  // Three from typing plus one for each of the two refused pastes.
  EXPECT_EQ(tw::MessageBeepsPlayed().size(), beeps + 5);
  PutOnClipboard(u"09");
  PressChar(edit, 0x16);
  EXPECT_EQ(Text(edit), u"4209");
}

TEST_F(UserControlsTest, EditKeysMoveTheCaretAndShiftExtendsTheSelection) {
  HWND edit = Make(u"Edit", 0);
  SetWindowTextW(edit, u"abcdef");
  SendMessageW(edit, WM_KEYDOWN, VK_END, 0);
  SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 0);
  // End goes to 6, behind the "f", and Left steps back to 5.
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(5), DWORD(5)));
  tw::InjectKey(VK_SHIFT, true);
  SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 0);
  tw::InjectKey(VK_SHIFT, false);
  // The anchor stays at 5 while the caret goes to 4 and then 3, so "de" is selected and the Delete
  // below removes both letters at once.
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(3), DWORD(5)));
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(edit), u"abcf");
  SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(edit), u"bcf");
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS);
}

TEST_F(UserControlsTest, ListBoxItemsAndErrors) {
  HWND list = Make(u"ListBox", 0, 64);
  // An index of -1 appends; the result is the index of the new item, 0 in an empty list.
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"b")), 0);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 5, reinterpret_cast<LPARAM>(u"z")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 1, 0), 1);
  WCHAR text[8] = {};
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_EQ(std::u16string(text), u"b");
  // Answers with the number of items left, not with an index.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);  // the selection follows its item
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 3, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 3, 0), LB_ERR);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  // LB_ERR is also the answer when -1 clears the selection as asked, so the return value cannot
  // tell this from a failure; LB_GETCURSEL shows the difference.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);  // yet the selection is gone
}

TEST_F(UserControlsTest, ListBoxItemFromPointMarksPointsOutsideTheItems) {
  HWND list = Make(u"ListBox", 0, 64);  // four rows of 16
  for (const char16_t* item : {u"a", u"b", u"c"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The low word is the nearest item and the high word is 1 outside the items. Item 2 covers y
  // from 32 to 47, so y = 50 lies in the empty fourth row and gives item 2 with the mark; x = 250
  // is past the width of 200.
  struct Case {
    int x, y;
    LRESULT expected;
  } cases[] = {{5, 0, MAKELONG(0, 0)},   {5, 20, MAKELONG(1, 0)},  {5, 47, MAKELONG(2, 0)},
               {5, 50, MAKELONG(2, 1)},  {5, 100, MAKELONG(2, 1)}, {250, 5, MAKELONG(0, 1)},
               {5, -3, MAKELONG(0, 1)}};
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(c.x, c.y)), c.expected) << c.x << "," << c.y;
  // Points count from the first visible row, so with item 1 on top y = 0 now hits item 1.
  SendMessageW(list, LB_SETTOPINDEX, 1, 0);
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 0)), MAKELONG(1, 0));
}

TEST_F(UserControlsTest, ListBoxKeyboardAndMouseSelectionNotify) {
  HWND list = Make(u"ListBox", LBS_NOTIFY, 32);  // two rows visible
  for (const char16_t* item : {u"a", u"b", u"c", u"d"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);  // nothing selected: the first item
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  SendMessageW(list, WM_KEYDOWN, VK_UP, 0);  // already at the top: no change, no notice
  SendMessageW(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);  // scrolled into view
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  // Down and End changed the selection; Up at the first item and Down at the last did not, so they
  // stay silent.
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));

  recorded_.commands.clear();
  // Item 3 is already selected, so this click brings the focus notification but no LBN_SELCHANGE.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 20));  // row 1 below top 2
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetCapture(), list);
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 20));  // dragging follows the pointer
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 20));
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // no button: no selection
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  // The focus comes with the first click; the two changes are the click on item 2 and the drag
  // back to item 3.
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(UserControlsTest, ListBoxAsksItsParentForKeysWhenItWantsKeyboardInput) {
  HWND list = Make(u"ListBox", LBS_WANTKEYBOARDINPUT, 64);
  for (const char16_t* item : {u"a", u"b", u"c"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  recorded_.keyToItemAnswer = -2;  // handled by the parent
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(recorded_.keyToItem.size(), 1u);
  // The high word is 1 because item 1 was selected when the key came.
  EXPECT_EQ(recorded_.keyToItem[0], MAKEWPARAM(VK_DOWN, 1));
  recorded_.keyToItemAnswer = 0;  // move there
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  recorded_.keyToItemAnswer = -1;  // the list's own handling
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);

  // A disabled list takes neither keys nor clicks.
  EnableWindow(list, FALSE);
  recorded_.keyToItem.clear();
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  // y = 40 falls on item 2, so a click that was accepted would move the selection away from 1.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(recorded_.keyToItem.empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
