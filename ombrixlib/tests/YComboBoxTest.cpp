/*
 * Drives a YComboBox inside an owner window and checks the notices the owner receives, the text
 * and selection that result, the window placement and the skin drawing. The fixture starts the
 * library, Make builds the owner and the combo and gives each slot its own message, and OwnerProc
 * records what arrives in the Owner that g_owner points to. Input takes two routes: messages sent
 * straight to a window act at once, while injected keys and mouse events wait until Pump runs the
 * message loop, which offers each message to pre-translation before dispatching it. Tests usually
 * clear the recorded notices just before the step under test, so that Slots and Commands show that
 * step alone.
 */
#include "ombrixlib/YComboBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YToolTipCtrl.h"
#include "ombrixlib/YyxInit.h"
#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user/edit_listbox.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

// The hover state a test sets directly.
class TestComboBox : public YComboBox {
 public:
  using YComboBox::m_bDropButtonHot;
  using YComboBox::m_bHot;
  using YComboBox::m_pToolTip;
};

// Notification messages chosen by the owner, one per slot.
constexpr UINT kSlotBase = WM_APP + 100;
// The combo's control id. Its WM_COMMAND reports carry the id in the high word of wParam and the
// code in the low word, the reverse of the usual Windows layout.
constexpr UINT kComboId = 55;

// One message as the owner received it, kept in order of arrival. The text is copied at that
// moment, which lets a test tell a notice sent before the edit changed from one sent after.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::u16string editText;  // the edit's text when the notice came
};

// The owner's memory and its reply. While edit is null the notices are still recorded, with an
// empty text.
struct Owner {
  std::vector<Heard> heard;
  LRESULT answer = 0;  // what slot notices are answered
  HWND edit = nullptr;
};
// A window procedure gets no pointer to the fixture, so it finds the current Owner here. With null
// it records nothing and leaves all messages to DefWindowProcW.
Owner* g_owner = nullptr;

// Records WM_COMMAND and the twelve slot messages, kSlotBase to kSlotBase + 11. Only slot messages
// get the answer a test has set; WM_COMMAND is answered with 0 whatever that answer is.
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_owner && (message == WM_COMMAND || (message >= kSlotBase && message < kSlotBase + 12))) {
    WCHAR text[64] = {};
    if (g_owner->edit) GetWindowTextW(g_owner->edit, text, 64);
    g_owner->heard.push_back({message, wParam, lParam, text});
    return message == WM_COMMAND ? 0 : g_owner->answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class YComboBoxTest : public ::testing::Test {
 protected:
  // The library is given the address of client_, so YyxTerminate has to run while the fixture
  // still exists.
  void SetUp() override {
    YyxInit(&client_, nullptr);
    g_owner = &owner_;
  }
  // The combo goes before its parent window, and g_owner stays set until both are gone because
  // destroying windows can still send messages to OwnerProc. The library is shut down last, after
  // its controls.
  void TearDown() override {
    combo_.reset();
    if (parent_) DestroyWindow(parent_);
    g_owner = nullptr;
    YyxTerminate();
  }
  // A combo of 200 by 24 at (10, 10) in an owner window whose top is at the given screen y.
  void Make(int ownerTop = 100) {
    // A test may call Make more than once, since emplace replaces the previous owner window. It
    // must reset combo_ and destroy the old parent first.
    parentWindow_.emplace(&OwnerProc,
                          tw::testing::TestWindowOptions{
                              .style = WS_POPUP | WS_VISIBLE, .x = 100, .y = ownerTop, .width = 400, .height = 100});
    parent_ = *parentWindow_;
    // A failed ASSERT in a helper leaves only the helper: the test body goes on after Make
    // returns.
    ASSERT_NE(parent_, nullptr);
    combo_ = std::make_unique<TestComboBox>();
    RECT place{10, 10, 210, 34};
    ASSERT_TRUE(combo_->Create(WS_CHILD | WS_VISIBLE, &place, parent_, kComboId));
    // Each slot gets a distinct message, so subtracting kSlotBase from a recorded message gives
    // the slot back. The combo has no slot messages until this loop, so creation cannot produce
    // any slot notice.
    for (UINT slot = 0; slot < 12; ++slot) combo_->SetNotifyMessage(slot, kSlotBase + slot);
    owner_.edit = combo_->GetEditHwnd();
  }
  // Indexes start at 0 on each call, so a second call addresses index 0 again and does not
  // continue after the earlier items.
  void AddItems(std::initializer_list<const char16_t*> items) {
    int i = 0;
    for (const char16_t* item : items) ASSERT_TRUE(combo_->SetItem(i++, item));
  }
  // The host's message loop: pre-translation first, then dispatch.
  static void Pump() {
    // The loop ends as soon as the queue is empty and never waits. A message that pre-translation
    // takes is not dispatched, so the window it was meant for does not see it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (YyxGetGuiManager()->PreTranslateMessage(&msg)) continue;
      DispatchMessageW(&msg);
    }
  }
  // Both the press and the release are queued before the loop runs, so a window that loses the
  // focus on the press does not get the release.
  static void Press(UINT key) {
    tw::InjectKey(key, true);
    tw::InjectKey(key, false);
    Pump();
  }
  // The slot numbers in order of arrival. OwnerProc lets through only WM_COMMAND and the slot
  // range, so the subtraction cannot wrap below zero.
  std::vector<UINT> Slots() const {
    std::vector<UINT> slots;
    for (const Heard& h : owner_.heard)
      if (h.message != WM_COMMAND) slots.push_back(h.message - kSlotBase);
    return slots;
  }
  // The raw wParam values, to be compared with MAKEWPARAM(code, kComboId).
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> commands;
    for (const Heard& h : owner_.heard)
      if (h.message == WM_COMMAND) commands.push_back(h.wParam);
    return commands;
  }
  // Injected mouse events take screen coordinates, while the tests think in the combo's client
  // coordinates.
  POINT ScreenPoint(int x, int y) {
    POINT p{x, y};
    ClientToScreen(combo_->GetHwnd(), &p);
    return p;
  }
  // The buffer starts zeroed, so a window without text gives an empty string. Texts longer than 63
  // characters are cut.
  static std::u16string TextOf(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
  }

  FakeClient client_;
  Owner owner_;
  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
  std::unique_ptr<TestComboBox> combo_;
};

TEST_F(YComboBoxTest, CreationBuildsTheFrameEditAndHiddenTopMostList) {
  Make();
  HWND frame = combo_->GetHwnd();
  WCHAR name[64] = {};
  GetClassNameW(frame, name, 64);
  EXPECT_EQ(std::u16string(name), u"OmbrixComboBoxCtrl");
  EXPECT_EQ(GetParent(combo_->GetEditHwnd()), frame);
  EXPECT_EQ(GetDlgCtrlID(combo_->GetEditHwnd()), 1);
  HWND list = combo_->GetListBoxHwnd();
  ASSERT_NE(list, nullptr);
  // The list window exists from creation on and is only shown and hidden later, so its handle can
  // be read before the first drop.
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_TRUE(GetWindowLongW(list, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // This style makes the list box pass its key presses to its owner, which is how a control can
  // react to keys while the list has the focus.
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & LBS_WANTKEYBOARDINPUT);
  // Arrows and characters are claimed but Tab is not, so in a dialog Tab still moves to the next
  // control.
  EXPECT_EQ(SendMessageW(frame, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  // The object already has its window, so another Install is refused, even for its own frame.
  EXPECT_FALSE(combo_->Install(frame));
  // The setter returns the previous height. The 350 seen here is the height a new combo starts
  // with, and the drop test below counts on it.
  EXPECT_EQ(combo_->SetComboHeight(200), 350);
  EXPECT_EQ(combo_->GetComboHeight(), 200);

  // Items go through the list; errors come back as false.
  AddItems({u"one", u"two"});
  // With two items, index 7 lies past the end. The call fails and the count stays at 2.
  EXPECT_FALSE(combo_->SetItem(7, u"far"));
  EXPECT_EQ(combo_->GetCount(), 2);
  // Selecting by code also copies the item's text into the edit.
  EXPECT_EQ(combo_->SetCurSel(1), 1);
  EXPECT_EQ(combo_->GetEditText().c_str(), std::u16string(u"two"));
  // Deleting item 0 moves "two" from index 1 to index 0, and the selection goes with it.
  EXPECT_TRUE(combo_->DeleteItem(0));
  EXPECT_FALSE(combo_->DeleteItem(5));
  EXPECT_EQ(combo_->GetCurSel(), 0);
}

TEST_F(YComboBoxTest, ListDropsBelowTheFrameOrAboveItNearTheScreenBottom) {
  // The second owner stands 150 pixels above the screen's bottom, so a list 350 high cannot fit
  // below the combo. On a screen 1080 high the frame's top is 930 + 10 = 940 and the list covers
  // 590 to 940. With the owner at 100 the frame covers 110 to 134 and the list 134 to 484.
  for (int ownerTop : {100, GetSystemMetrics(SM_CYSCREEN) - 150}) {
    Make(ownerTop);
    RECT frame{};
    GetWindowRect(combo_->GetHwnd(), &frame);
    combo_->ShowDropWnd();
    ASSERT_TRUE(combo_->IsDropped());
    EXPECT_EQ(YComboBox::m_pActiveComboBox, combo_.get());
    RECT list{};
    GetWindowRect(combo_->GetListBoxHwnd(), &list);
    // The side is chosen by the frame's top against the middle of the screen, not by measuring the
    // room left below.
    const bool above = frame.top > GetSystemMetrics(SM_CYSCREEN) / 2;
    EXPECT_EQ(list.top, above ? frame.top - 350 : frame.bottom) << ownerTop;
    EXPECT_EQ(list.bottom - list.top, 350);
    EXPECT_EQ(list.left, frame.left);
    EXPECT_EQ(list.right, frame.right);
    // The list takes the focus while it is dropped, and closing it gives the focus back to the
    // edit.
    EXPECT_EQ(GetFocus(), combo_->GetListBoxHwnd());
    combo_->ShowDropWnd();  // toggles
    EXPECT_FALSE(combo_->IsDropped());
    EXPECT_EQ(YComboBox::m_pActiveComboBox, nullptr);
    EXPECT_EQ(GetFocus(), combo_->GetEditHwnd());
    // Torn down by hand so that the next round can call Make again. Setting parent_ to null keeps
    // TearDown from destroying a window that is already gone.
    combo_.reset();
    DestroyWindow(parent_);
    parent_ = nullptr;
  }
}

TEST_F(YComboBoxTest, DroppingOneListHidesAnother) {
  Make();
  // This combo lives on the stack and has no slot messages. Its window is destroyed by hand below,
  // before the parent goes in TearDown.
  YComboBox second;
  RECT place{10, 50, 210, 74};
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, &place, parent_, 56));
  combo_->ShowDropWnd();
  second.ShowDropWnd();
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_TRUE(second.IsDropped());
  // The pointer is shared by all combos, so at most one of them counts as the dropped one.
  EXPECT_EQ(YComboBox::m_pActiveComboBox, &second);
  // Destroying a dropped combo has to clear the shared pointer, or it would go on pointing at an
  // object whose life ends with this test.
  second.DestroyWindow();
  EXPECT_EQ(YComboBox::m_pActiveComboBox, nullptr);
}

TEST_F(YComboBoxTest, PickOnlyComboSelectsItsFirstItemAndDropsOnAClickAnywhere) {
  Make();
  // Without edit mode the edit only displays the choice, so it is disabled and cannot take typed
  // text.
  combo_->SetEditMode(false);
  EXPECT_TRUE(GetWindowLongW(combo_->GetEditHwnd(), GWL_STYLE) & WS_DISABLED);
  AddItems({u"first"});
  // The first item was selected by adding it; no SetCurSel came before.
  EXPECT_EQ(combo_->GetCurSel(), 0);
  EXPECT_EQ(TextOf(combo_->GetEditHwnd()), u"first");
  AddItems({u"second"});  // only the first item is chosen for the user
  EXPECT_EQ(TextOf(combo_->GetEditHwnd()), u"first");

  // A press in the middle of the frame, far from the drop button.
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 12));
  EXPECT_TRUE(combo_->IsDropped());
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(60, 12));
  EXPECT_NE(GetCapture(), combo_->GetHwnd());
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 12));  // closes it again
  EXPECT_FALSE(combo_->IsDropped());

  // With the edit on, the same press leaves the list closed: only the drop button drops it.
  combo_->SetEditMode(true);
  // Ends the press that closed the list above, so the next one starts from a released button.
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(60, 12));
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 12));
  EXPECT_FALSE(combo_->IsDropped());
  // The frame is 200 wide: x = 190 falls on the drop button at its right end, and x = 60 does not.
  SendMessageW(combo_->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 12));
  EXPECT_TRUE(combo_->IsDropped());
}

TEST_F(YComboBoxTest, EnterInTheDroppedListChoosesTheItemAndEscapeCancels) {
  Make();
  AddItems({u"alpha", u"beta", u"gamma"});
  // A text that matches none of the items, so the reports below can show which text stood in the
  // edit when each was sent.
  combo_->SetEditText(u"typed");
  combo_->ShowDropWnd();
  // Drops whatever opening the list sent. From here on only the keys count.
  owner_.heard.clear();
  Press(VK_DOWN);  // keyboard input goes to the list while it is dropped
  // Nothing was selected, so the first Down goes to index 0 and the second to index 1. Moving
  // through the list tells the owner nothing and leaves the edit alone.
  Press(VK_DOWN);
  EXPECT_EQ(combo_->GetCurSel(), 1);
  EXPECT_TRUE(owner_.heard.empty());
  Press(VK_RETURN);
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(TextOf(combo_->GetEditHwnd()), u"beta");
  // Slot 9 before the text changes, slot 1 after it, then the report with code 1.
  ASSERT_GE(owner_.heard.size(), 3u);
  // Closing the list also moves the focus, which can send other slots in between, so only the
  // three messages of interest are kept, in their order.
  std::vector<Heard> reports;
  for (const Heard& h : owner_.heard)
    if (h.message == kSlotBase + 9 || h.message == kSlotBase + 1 || h.message == WM_COMMAND) reports.push_back(h);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].message, kSlotBase + 9);
  EXPECT_EQ(reports[0].editText, u"typed");
  EXPECT_EQ(reports[1].message, kSlotBase + 1);
  EXPECT_EQ(reports[1].editText, u"beta");
  EXPECT_EQ(reports[2].message, static_cast<UINT>(WM_COMMAND));
  // Code 1 in the low word and id 55 in the high word, which gives 0x370001.
  EXPECT_EQ(reports[2].wParam, MAKEWPARAM(1, kComboId));
  EXPECT_EQ(reports[2].lParam, reinterpret_cast<LPARAM>(combo_->GetHwnd()));
  EXPECT_EQ(GetFocus(), combo_->GetEditHwnd());
  // Starting from 9 shows that EM_GETSEL really wrote both values. The choice leaves the whole
  // text selected, 0 to 4 for "beta".
  DWORD from = 9, to = 9;
  SendMessageW(combo_->GetEditHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);

  combo_->ShowDropWnd();
  // Moves the selection again without choosing, so Escape has something to abandon.
  Press(VK_DOWN);
  owner_.heard.clear();
  Press(VK_ESCAPE);
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(TextOf(combo_->GetEditHwnd()), u"beta");
  // Closing without a choice is reported with code 3, and neither of the two slots around a text
  // change is sent.
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(3, kComboId)}));
  for (UINT slot : Slots()) EXPECT_TRUE(slot != 9 && slot != 1) << slot;
}

TEST_F(YComboBoxTest, ClickingAListItemChoosesIt) {
  Make();
  AddItems({u"alpha", u"beta", u"gamma"});
  combo_->ShowDropWnd();
  HWND list = combo_->GetListBoxHwnd();
  // Rows are 16 high, so the third item covers y = 32 to 47 and the point at y = 36 lies inside
  // it.
  POINT third{5, 2 * 16 + 4};
  ClientToScreen(list, &third);
  tw::InjectMouse(WM_MOUSEMOVE, third, 0, 0);
  Pump();
  EXPECT_EQ(combo_->GetCurSel(), 2);  // the pointer's item is selected as it moves
  tw::InjectMouse(WM_LBUTTONDOWN, third, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, third, 0, 0);
  Pump();
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(TextOf(combo_->GetEditHwnd()), u"gamma");
  // One report for the whole click: the press and the release do not each count as a choice.
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(1, kComboId)}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(YComboBoxTest, APressOutsideTheDroppedListClosesIt) {
  Make();
  AddItems({u"alpha"});
  combo_->ShowDropWnd();
  RECT owner{};
  GetWindowRect(parent_, &owner);
  // The owner covers 100 to 500 by 100 to 200, so this point is (495, 195). That is level with the
  // open list, which spans y = 134 to 484, but to the right of its edge at x = 310.
  tw::InjectMouse(WM_LBUTTONDOWN, POINT{owner.right - 5, owner.bottom - 5}, MK_LBUTTON, 0);
  Pump();
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(YComboBox::m_pActiveComboBox, nullptr);
}

TEST_F(YComboBoxTest, EditKeysReachTheirSlotsAndClipboardChordsTheEdit) {
  Make();
  HWND edit = combo_->GetEditHwnd();
  // A key message built by hand and passed straight to PreTranslateMessage. The lParam 0x1234 is a
  // mark that shows whether the owner gets the value unchanged.
  auto keyMessage = [&](UINT key) { return MSG{edit, WM_KEYDOWN, key, 0x1234, 0, {}}; };
  // In the rows with a slot the owner's answer decides: nonzero means the combo takes the key,
  // zero lets it go on to the edit. Down alone asks slot 6, but with Alt held it goes to slot 11
  // like an ordinary key. Ctrl+C is taken without asking the owner.
  struct Case {
    std::vector<UINT> modifiers;
    UINT key;
    LRESULT answer;  // the owner's answer to a slot notice
    bool handled;
    int slot;  // -1: no slot notice
  } cases[] = {
      {{}, VK_DOWN, 1, true, 6},
      {{}, VK_DOWN, 0, false, 6},
      {{}, VK_UP, 1, true, 10},
      {{VK_MENU}, VK_DOWN, 0, false, 11},
      {{}, 'Q', 1, true, 11},
      {{}, 'Q', 0, false, 11},
      // Ctrl with Shift is no clipboard chord: it goes on to the edit.
      {{VK_CONTROL, VK_SHIFT}, 'C', 0, false, 11},
      {{VK_CONTROL}, 'C', 0, true, -1},
  };
  for (const Case& c : cases) {
    owner_.heard.clear();
    owner_.answer = c.answer;
    // Modifiers are not part of a key message, so they have to be down in the keyboard state while
    // the message is examined.
    for (UINT m : c.modifiers) tw::InjectKey(m, true);
    MSG msg = keyMessage(c.key);
    EXPECT_EQ(combo_->PreTranslateMessage(&msg), c.handled) << c.key << " " << c.answer;
    for (UINT m : c.modifiers) tw::InjectKey(m, false);
    // Empties the queue of the modifier keys before the notices are counted, so they cannot spill
    // into the next row.
    Pump();
    if (c.slot < 0) {
      EXPECT_TRUE(owner_.heard.empty());
      continue;
    }
    ASSERT_EQ(owner_.heard.size(), 1u) << c.key;
    EXPECT_EQ(owner_.heard[0].message, kSlotBase + c.slot);
    // Slot 11 serves many keys, so the key and its lParam must come along with the notice.
    if (c.slot == 11) {
      EXPECT_EQ(owner_.heard[0].wParam, c.key);
      EXPECT_EQ(owner_.heard[0].lParam, 0x1234);
    }
  }
  // Without a message for the slot nothing is asked and the key goes on.
  combo_->SetNotifyMessage(6, 0);
  owner_.heard.clear();
  MSG down = keyMessage(VK_DOWN);
  EXPECT_FALSE(combo_->PreTranslateMessage(&down));
  EXPECT_TRUE(owner_.heard.empty());
  // Slots past the table are ignored.
  combo_->SetNotifyMessage(12, WM_USER);

  // The clipboard chords act on the edit.
  SetWindowTextW(edit, u"copied");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // Ctrl stays down through all five chords below.
  tw::InjectKey(VK_CONTROL, true);
  MSG copy = keyMessage('C');
  EXPECT_TRUE(combo_->PreTranslateMessage(&copy));
  MSG cut = keyMessage('X');
  EXPECT_TRUE(combo_->PreTranslateMessage(&cut));
  EXPECT_EQ(TextOf(edit), u"");
  MSG paste = keyMessage('V');
  EXPECT_TRUE(combo_->PreTranslateMessage(&paste));
  EXPECT_EQ(TextOf(edit), u"copied");
  // Undo takes back the last step only, the paste, which leaves the edit empty again.
  MSG undo = keyMessage('Z');
  EXPECT_TRUE(combo_->PreTranslateMessage(&undo));
  EXPECT_EQ(TextOf(edit), u"");
  MSG all = keyMessage('A');
  EXPECT_TRUE(combo_->PreTranslateMessage(&all));
  tw::InjectKey(VK_CONTROL, false);

  // Enter posts slot 0 and is always taken.
  owner_.heard.clear();
  MSG enter = keyMessage(VK_RETURN);
  // The owner's answer is still 0 from the last row of the table, yet Enter is taken. Being
  // posted, its notice is heard only once Pump has run.
  EXPECT_TRUE(combo_->PreTranslateMessage(&enter));
  EXPECT_TRUE(owner_.heard.empty());
  Pump();
  EXPECT_EQ(Slots(), std::vector<UINT>{0});

  // F4 drops the list; keys of other windows are not the combo's.
  MSG f4 = keyMessage(VK_F4);
  EXPECT_TRUE(combo_->PreTranslateMessage(&f4));
  EXPECT_TRUE(combo_->IsDropped());
  combo_->Drop(false);
  MSG elsewhere{parent_, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_FALSE(combo_->PreTranslateMessage(&elsewhere));
}

TEST_F(YComboBoxTest, EditUpdatesAndFocusChangesReachTheirSlots) {
  Make();
  HWND edit = combo_->GetEditHwnd();
  owner_.heard.clear();
  SetFocus(edit);
  SendMessageW(edit, WM_CHAR, 'x', 0);
  SetFocus(parent_);
  // Slot 7 comes with the focus, slot 4 with the typed character and slot 8 when the focus leaves.
  EXPECT_EQ(Slots(), (std::vector<UINT>{7, 4, 8}));
}

TEST_F(YComboBoxTest, IconClickModesAndTheirNotices) {
  Make();
  HWND frame = combo_->GetHwnd();
  // Click mode 1: a press on the icon is a click.
  owner_.heard.clear();
  // The icon area starts at (3, 4) and is 16 by 16, so (8, 8) lies on it and x = 2 misses it by a
  // pixel.
  SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
  EXPECT_EQ(Slots(), std::vector<UINT>{2});
  SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 8));  // left of the icon area
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(2, 8));
  EXPECT_EQ(Slots(), std::vector<UINT>{2});

  // Click mode 16: a press and release without movement sends nothing and keeps no capture.
  combo_->SetIconClickMode(16);
  owner_.heard.clear();
  SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  // The capture keeps the moves coming to the frame even when the pointer leaves it during a drag.
  EXPECT_EQ(GetCapture(), frame);
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
  EXPECT_TRUE(owner_.heard.empty());
  EXPECT_EQ(GetCapture(), nullptr);

  // A move within 2 pixels is no drag; a farther move and one more are.
  SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 9));
  EXPECT_TRUE(owner_.heard.empty());
  // Six pixels from the press at x = 8, beyond the limit of 2, but this move alone sends nothing.
  // The next one sends slot 3 and ends the capture.
  SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(14, 8));
  EXPECT_TRUE(owner_.heard.empty());
  SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 8));
  EXPECT_EQ(Slots(), std::vector<UINT>{3});
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(20, 8));

  // A double click on the icon reports only with an icon handle set.
  owner_.heard.clear();
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 8));
  EXPECT_TRUE(owner_.heard.empty());
  // Not a real icon, just a handle that is not null. It is taken away again at the end of the
  // test.
  combo_->SetIcon(reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x1)));
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 8));
  EXPECT_EQ(Slots(), std::vector<UINT>{5});

  // In a pick-only combo the icon lies in the drop area: the double click drops the list and
  // still reaches the icon.
  combo_->SetEditMode(false);
  owner_.heard.clear();
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 8));
  EXPECT_TRUE(combo_->IsDropped());
  SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
  EXPECT_EQ(Slots(), std::vector<UINT>{5});
  combo_->SetIcon(nullptr);
}

TEST_F(YComboBoxTest, AClickThatFocusesTheEditSelectsAllOfIt) {
  Make();
  HWND edit = combo_->GetEditHwnd();
  SetWindowTextW(edit, u"hello world");
  // The edit must not have the focus beforehand, because the first click behaves differently from
  // later ones.
  SetFocus(parent_);
  auto selection = [&] {
    DWORD from = 99, to = 99;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return std::make_pair(from, to);
  };
  const auto all = std::make_pair(DWORD(0), DWORD(11));
  RECT place{};
  GetWindowRect(edit, &place);
  const POINT inside{place.left + 20, (place.top + place.bottom) / 2};
  tw::InjectMouse(WM_LBUTTONDOWN, inside, MK_LBUTTON, 0);
  Pump();
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(selection(), all);
  // The capture is held until the release, so the move in between cannot turn the full selection
  // into a drag selection.
  EXPECT_EQ(GetCapture(), edit);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{inside.x + 40, inside.y}, MK_LBUTTON, 0);  // no drag selection
  tw::InjectMouse(WM_LBUTTONUP, POINT{inside.x + 40, inside.y}, 0, 0);
  Pump();
  EXPECT_EQ(selection(), all);
  EXPECT_EQ(GetCapture(), nullptr);

  // Once focused, a click puts the caret down; a double click selects everything again.
  tw::InjectMouse(WM_LBUTTONDOWN, inside, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, inside, 0, 0);
  Pump();
  // Equal ends mean a bare caret with nothing selected.
  EXPECT_EQ(selection().first, selection().second);
  SendMessageW(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 5));
  EXPECT_EQ(selection(), all);
  // A right press with the caret at the start selects everything for the context menu.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 5));
  EXPECT_EQ(selection(), all);

  // Pasting over a selection leaves the caret after the pasted text.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Two characters and the terminating zero that CF_UNICODETEXT requires.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(WCHAR));
  std::memcpy(GlobalLock(block), u"XY", 3 * sizeof(WCHAR));
  GlobalUnlock(block);
  // After a successful call the clipboard owns the block, so the test must not free it.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  // Characters 6 to 11 are "world". Replacing them with "XY" leaves 8 characters, and the caret
  // stands at 8.
  SendMessageW(edit, EM_SETSEL, 6, 11);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(edit), u"hello XY");
  EXPECT_EQ(selection(), std::make_pair(DWORD(8), DWORD(8)));
}

TEST_F(YComboBoxTest, HoverFollowsThePointerOverTheFrameAndItsDropButton) {
  // Created before the combo, so that the hover timer already runs on this clock.
  tw::testing::VirtualClock clock;
  Make();
  // The first Pump delivers the move, and the second delivers the timer message that falls due
  // once the clock has advanced. The timer is needed to notice the pointer leaving, since moves
  // outside the frame go to another window.
  auto moveTo = [&](POINT screen) {
    tw::InjectMouse(WM_MOUSEMOVE, screen, 0, 0);
    Pump();
    clock.Advance(10);
    Pump();
  };
  moveTo(ScreenPoint(60, 12));
  EXPECT_TRUE(combo_->m_bHot);
  EXPECT_FALSE(combo_->m_bDropButtonHot);
  moveTo(ScreenPoint(190, 12));
  EXPECT_TRUE(combo_->m_bDropButtonHot);
  moveTo(ScreenPoint(60, 60));  // below the frame, over the owner
  EXPECT_FALSE(combo_->m_bHot);
  EXPECT_FALSE(combo_->m_bDropButtonHot);
  // The timer stopped with the pointer gone; coming back starts it again.
  moveTo(ScreenPoint(60, 12));
  EXPECT_TRUE(combo_->m_bHot);
}

TEST_F(YComboBoxTest, SkinDrawsTheFrameAndDropButtonInTheirStates) {
  auto* skin = new FakeSkinManager;
  skin->answers["HasComboBoxSkin"] = true;
  // The skin must be attached before Make so that the combo has it from its creation on.
  skin->AttachTo(client_);
  Make();
  HWND frame = combo_->GetHwnd();
  HDC dc = GetDC(frame);
  // Returns the state of the last frame drawing, or -1 if the skin was not asked to draw. 0 cannot
  // stand for that, because it is the plain state.
  auto frameState = [&] {
    skin->calls.clear();
    SendMessageW(frame, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    auto drawn = skin->CallsOf("DrawComboBox");
    return drawn.empty() ? -1L : drawn.back().value;
  };
  // The pressed state is passed in, while the hover state comes from the combo's own flags.
  auto buttonState = [&](bool pressed) {
    skin->calls.clear();
    RECT drop{};
    combo_->GetDropRect(&drop);
    combo_->DrawDropDown(dc, &drop, pressed, false);
    auto drawn = skin->CallsOf("DrawComboBoxDropDown");
    EXPECT_EQ(drawn.size(), 1u);
    if (drawn.empty()) return -1L;
    EXPECT_EQ(drawn.back().rect.right - drawn.back().rect.left, 25);  // the skin's button part
    return drawn.back().value;
  };
  SetFocus(parent_);
  EXPECT_EQ(frameState(), 0);
  combo_->m_bHot = true;
  EXPECT_EQ(frameState(), 16);
  SetFocus(combo_->GetEditHwnd());
  // The hot flag is still set here, so the focus wins over hover for the frame.
  EXPECT_EQ(frameState(), 4096);

  EXPECT_EQ(buttonState(true), 256);
  EXPECT_EQ(buttonState(false), 0);  // a hot frame lights the button only if the skin asks
  skin->answers["GetComboBoxHoverBoth"] = true;
  EXPECT_EQ(buttonState(false), 16);
  combo_->m_bHot = false;
  combo_->m_bDropButtonHot = true;
  // The pointer on the button itself is enough, without the frame being hot.
  EXPECT_EQ(buttonState(false), 16);
  ReleaseDC(frame, dc);
  skin->Release();
}

TEST_F(YComboBoxTest, IconToolTipTextsComeByStringIdAndShowOverTheIcon) {
  Make();
  HWND frame = combo_->GetHwnd();
  SendMessageW(frame, WM_MOUSEMOVE, 0, MAKELPARAM(8, 8));  // no tool tip yet: nothing to show
  EXPECT_EQ(combo_->m_pToolTip, nullptr);
  // The message carries a number and not a pointer to the text, so each text is first registered
  // for an id.
  const int search = YyxGetStringIdManager()->StringToId(u"Search options");
  const int pick = YyxGetStringIdManager()->StringToId(u"Pick an engine");
  SendMessageW(frame, WM_APP + 1, 1, search);
  ASSERT_NE(combo_->m_pToolTip, nullptr);
  EXPECT_EQ(std::u16string(combo_->m_pToolTip->GetText(1)), u"Search options");
  SendMessageW(frame, WM_APP + 1, 1, pick);  // the tool is replaced
  EXPECT_EQ(std::u16string(combo_->m_pToolTip->GetText(1)), u"Pick an engine");
  EXPECT_EQ(combo_->m_pToolTip->GetToolCount(), 1);
  SendMessageW(frame, WM_APP + 1, 3, search);  // past the three texts
  EXPECT_EQ(combo_->m_pToolTip->GetToolCount(), 1);

  // Over the icon the tool covers the icon; elsewhere the tip is taken down.
  SendMessageW(frame, WM_MOUSEMOVE, 0, MAKELPARAM(8, 8));
  RECT tool{};
  UINT flags = 0;
  WCHAR text[64] = {};
  ASSERT_TRUE(combo_->m_pToolTip->GetToolInfo(1, &flags, &tool, text));
  EXPECT_EQ(tool.left, 3);
  EXPECT_EQ(tool.top, 4);
  EXPECT_EQ(tool.right, 16 + 3);
  EXPECT_EQ(tool.bottom, 16 + 4);
  EXPECT_EQ(std::u16string(text), u"Pick an engine");
  SendMessageW(frame, WM_MOUSEMOVE, 0, MAKELPARAM(100, 8));
  EXPECT_FALSE(combo_->m_pToolTip->IsWindowVisible());
}

// Answers "skin" addresses with a fixed path and records them.
class SkinPaths final : public tw::OwnedComObject<YzIGraphicResourceHandler> {
 public:
  // The address is recorded before the answer is decided, so failed requests appear in the lists
  // too. On failure the path is left unwritten.
  STDMETHODIMP Resolve(LPCWSTR url, YzIString** path, BYTE flag) override {
    urls.emplace_back(url);
    flags.push_back(flag);
    if (!answer) return E_FAIL;
    *path = YziString::FromChars(u"/skins/search/icon.png");
    return S_OK;
  }
  bool answer = true;
  std::vector<std::u16string> urls;
  std::vector<BYTE> flags;
};

TEST_F(YComboBoxTest, IconPathIsResolvedByTheGraphicResourceService) {
  tw::testing::ScriptedBoxes boxes;  // Core's one-time notices take their default answers
  Make();
  auto service = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  ASSERT_TRUE(service);
  SkinPaths paths;
  ASSERT_EQ(service->RegisterSchemeHandler(u"skin", &paths), S_OK);
  combo_->SetIconPath(u"search\\engine\\icon.png");
  ASSERT_FALSE(paths.urls.empty());
  // Backslashes become slashes and the scheme and "widget" are put in front before the handler is
  // asked.
  EXPECT_EQ(paths.urls.back(), u"skin://widget/search/engine/icon.png");
  EXPECT_EQ(paths.flags.back(), 0);
  EXPECT_EQ(std::u16string(combo_->GetIconPath().c_str()), u"/skins/search/icon.png");
  paths.answer = false;
  combo_->SetIconPath(u"missing.png");
  // A failed lookup empties the path, so the icon of the previous call does not stay behind.
  EXPECT_TRUE(combo_->GetIconPath().IsEmpty());
  // The handler lives on the stack, so it is unregistered before this function ends.
  service->UnregisterSchemeHandler(u"skin");
}

}  // namespace
