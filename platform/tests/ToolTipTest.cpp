/*
 * Tests a tool tip control that serves tools inside an owner window. The fixture creates both
 * windows for each test, and tools are registered with the tip by owner handle and id. Pointer
 * moves are either relayed to the tip directly or injected as mouse input. Time passes only when
 * Wait moves the virtual clock and then pumps the queue, so delays can be checked to the
 * millisecond. OwnerProc logs the tip's notifications in g_notified and supplies callback texts
 * from g_callbackText; SetUp resets both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"

namespace {

// The tool owner: records the tool tip notifications and answers text requests.
std::vector<UINT> g_notified;
// The answer to text requests. A test may change it between two reads.
std::u16string g_callbackText = u"asked";

// Each notification is logged and answered with 0. For a text request at most 79 characters go
// into the record's own 80-character buffer, and the terminator follows the last one copied:
// "asked" puts it at index 5.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    g_notified.push_back(hdr->code);
    if (hdr->code == TTN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      g_callbackText.copy(info->szText, 79);
      info->szText[std::min<std::size_t>(g_callbackText.size(), 79)] = 0;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notified.clear();
    g_callbackText = u"asked";
    ownerWindow_.emplace(&OwnerProc, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                                    .x = 100,
                                                                    .y = 100,
                                                                    .width = 400,
                                                                    .height = 300,
                                                                    .text = u"Owner"});
    owner = *ownerWindow_;
    // The tip gets the owner as its owner window, so it is destroyed together with it.
    tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
  }
  void TearDown() override {
    // A test may have destroyed the tip already, directly or through its owner.
    if (IsWindow(tip)) DestroyWindow(tip);
    DestroyWindow(owner);
  }

  // Builds the record that the tool messages take. The owner handle and id name the tool; text is
  // input for the messages that set something and the receiving buffer for those that read.
  TOOLINFOW Info(UINT_PTR id, LPWSTR text = nullptr, RECT rect = {}, UINT flags = 0) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = owner;
    ti.uId = id;
    ti.rect = rect;
    ti.lpszText = text;
    return ti;
  }
  bool Add(UINT_PTR id, const char16_t* text, RECT rect, UINT flags = 0) {
    TOOLINFOW ti = Info(id, const_cast<LPWSTR>(text), rect, flags);
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  }
  // The buffer starts with a filler text, so an empty result for an unknown tool proves that the
  // control wrote to it.
  std::u16string Text(UINT_PTR id) {
    WCHAR buf[260] = u"unchanged";
    TOOLINFOW ti = Info(id, buf);
    SendMessageW(tip, TTM_GETTEXTW, 260, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }
  // Hands the tip a mouse move in the owner's client coordinates, without passing through the
  // queue or the owner's handler.
  void MoveOver(int x, int y) {
    MSG m{owner, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {}};
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // The clock moves first, so that timers that have come due are dispatched by the pump.
  void Wait(std::uint64_t millis) {
    clock.Advance(millis);
    Pump();
  }

  // Declared ahead of the window object, so it is in place before any window exists and outlives
  // that object.
  tw::testing::VirtualClock clock;
  HWND owner = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner
  HWND tip = nullptr;
};

TEST_F(ToolTipTest, ToolsAreAddedReadChangedAndRemovedByWindowAndId) {
  ASSERT_TRUE(Add(1, u"First", RECT{0, 0, 50, 20}));
  ASSERT_TRUE(Add(2, u"Second", RECT{50, 0, 100, 20}));
  TOOLINFOW bad{};
  bad.cbSize = 8;  // too small to be a tool record
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(Text(1), u"First");
  EXPECT_EQ(Text(2), u"Second");
  EXPECT_EQ(Text(3), u"");

  TOOLINFOW update = Info(2, const_cast<LPWSTR>(u"Renamed"));
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&update));
  // Carries no text: this message changes only the rectangle, and the new name is still there when
  // the tool is read back.
  TOOLINFOW rect = Info(2, nullptr, RECT{60, 5, 90, 15});
  SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&rect));
  WCHAR buf[80] = {};
  TOOLINFOW got = Info(2, buf);
  ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(std::u16string(buf), u"Renamed");
  EXPECT_EQ(got.rect.left, 60);
  EXPECT_EQ(got.rect.bottom, 15);

  // Unlike the two updates above, this replaces the whole record: text, rectangle, flags and
  // lParam.
  TOOLINFOW replaced = Info(1, const_cast<LPWSTR>(u"Whole"), RECT{0, 0, 10, 10}, TTF_CENTERTIP);
  replaced.lParam = 77;
  SendMessageW(tip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&replaced));
  // Enumeration goes by the index in wParam, so the id 0 given here is overwritten with that of
  // the first tool. With two tools, index 2 is past the end.
  TOOLINFOW first = Info(0, buf);
  ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&first)));
  EXPECT_EQ(first.uId, 1u);
  EXPECT_EQ(first.uFlags, static_cast<UINT>(TTF_CENTERTIP));
  EXPECT_EQ(first.lParam, 77);
  EXPECT_EQ(std::u16string(buf), u"Whole");
  EXPECT_FALSE(SendMessageW(tip, TTM_ENUMTOOLSW, 2, reinterpret_cast<LPARAM>(&first)));

  TOOLINFOW del = Info(1);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&del));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The same record still names the deleted tool, and the lookup now fails.
  EXPECT_FALSE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&del)));
}

TEST_F(ToolTipTest, TextsAreCutToTheCallersBuffer) {
  const std::u16string longText(120, u'x');
  ASSERT_TRUE(Add(1, longText.c_str(), RECT{0, 0, 10, 10}));
  WCHAR small[8];
  TOOLINFOW ti = Info(1, small);
  SendMessageW(tip, TTM_GETTEXTW, 8, reinterpret_cast<LPARAM>(&ti));
  // Eight units hold seven characters and the terminator.
  EXPECT_EQ(std::u16string(small), std::u16string(7, u'x'));
  // Records without a size receive at most the classic 80 characters.
  std::vector<WCHAR> big(200, u'-');
  TOOLINFOW info = Info(1, big.data());
  SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(big.data()).size(), 79u);
  // 79 characters and a terminator fill the first 80 units, so the filler further on must be
  // untouched.
  EXPECT_EQ(big[100], u'-');
}

TEST_F(ToolTipTest, CallbackTextsAreAskedOfTheToolWindow) {
  // This special pointer value stands for "ask the owner" and is not a text. The tip asks anew at
  // each read, so the changed answer shows at once and two reads make two requests.
  ASSERT_TRUE(Add(5, LPSTR_TEXTCALLBACKW, RECT{0, 0, 10, 10}));
  EXPECT_EQ(Text(5), u"asked");
  g_callbackText = u"again";
  EXPECT_EQ(Text(5), u"again");
  EXPECT_EQ(std::count(g_notified.begin(), g_notified.end(), TTN_GETDISPINFOW), 2);
}

TEST_F(ToolTipTest, HoveringShowsTheTipAfterTheInitialDelayAndPopsItLater) {
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);
  ASSERT_TRUE(Add(1, u"Back", RECT{0, 0, 50, 20}));
  // Starts the initial delay of 400 milliseconds. It is split into 399 and 1 to show that the tip
  // appears neither early nor late.
  MoveOver(10, 10);
  Wait(399);
  EXPECT_FALSE(IsWindowVisible(tip));
  MoveOver(12, 10);  // still the same tool: the delay keeps running
  Wait(1);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(g_notified, (std::vector<UINT>{TTN_SHOW}));
  WCHAR buf[80] = {};
  TOOLINFOW cur = Info(0, buf);
  ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&cur)));
  EXPECT_EQ(cur.uId, 1u);
  EXPECT_EQ(std::u16string(buf), u"Back");
  RECT r{};
  GetWindowRect(tip, &r);
  // The owner's left edge at 100 plus the pointer's 12. The first move to 10 would have given 110.
  EXPECT_EQ(r.left, 112);  // under the last pointer position, in screen coordinates
  EXPECT_GT(r.right - r.left, 6);
  // The auto-pop time runs from the moment the tip is shown.
  Wait(3000);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(g_notified, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
  EXPECT_FALSE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, 0));
}

TEST_F(ToolTipTest, LeavingTheToolClickingOrDeactivatingKeepsTheTipAway) {
  ASSERT_TRUE(Add(1, u"Back", RECT{0, 0, 50, 20}));
  MoveOver(10, 10);
  MoveOver(80, 80);  // off every tool before the delay
  // Twice the default initial delay of 500, so a timer left running would have shown the tip.
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));

  MoveOver(10, 10);
  // Exactly the default initial delay.
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  MSG click{owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), 0, {}};
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&click));
  EXPECT_FALSE(IsWindowVisible(tip));

  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  // Leaving and entering again would normally start a new delay, so only the deactivation keeps
  // the tip hidden.
  MoveOver(80, 80);
  MoveOver(10, 10);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTipTest, SubclassedToolsSeeTheMouseWithoutRelaying) {
  // With TTF_SUBCLASS the tip watches the owner's messages itself, so the test never relays one.
  ASSERT_TRUE(Add(1, u"Sub", RECT{0, 0, 50, 20}, TTF_SUBCLASS));
  // Screen coordinates: the owner sits at 100, 100, so this is 10, 10 inside it and within the
  // tool.
  POINT screen{110, 110};
  tw::InjectMouse(WM_MOUSEMOVE, screen, 0, 0);
  Pump();
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
  // Once the tool is gone the window is no longer watched.
  TOOLINFOW del = Info(1);
  // Removing the tool that is on display also hides the tip.
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&del));
  EXPECT_FALSE(IsWindowVisible(tip));
  // Lies in the same place but lacks TTF_SUBCLASS, so an injected move that nobody relays must
  // have no effect.
  ASSERT_TRUE(Add(2, u"Plain", RECT{0, 0, 50, 20}));
  tw::InjectMouse(WM_MOUSEMOVE, POINT{112, 110}, 0, 0);
  Pump();
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTipTest, WindowToolsCoverTheirWholeClientArea) {
  tw::testing::TestWindow childWindow(
      &OwnerProc, {.style = WS_CHILD | WS_VISIBLE, .x = 200, .y = 10, .width = 40, .height = 30, .parent = owner});
  HWND child = childWindow;
  // TTF_IDISHWND makes the id a window handle, and the tool's area is that window's client area.
  // The empty rectangle is not used.
  TOOLINFOW ti = Info(reinterpret_cast<UINT_PTR>(child), const_cast<LPWSTR>(u"Child"), {}, TTF_IDISHWND);
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  TTHITTESTINFOW hit{};
  hit.hwnd = child;
  // The last point inside a client area of 40 by 30. One pixel further, x = 40 is already outside.
  hit.pt = POINT{39, 29};
  hit.ti.cbSize = sizeof(TOOLINFOW);
  ASSERT_TRUE(SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
  EXPECT_EQ(hit.ti.uId, reinterpret_cast<UINT_PTR>(child));
  hit.pt = POINT{40, 5};
  EXPECT_FALSE(SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
  hit.hwnd = owner;
  // This spot lies over the child, but the hit test goes by the window named in the record, and no
  // tool is registered for the owner's own area.
  hit.pt = POINT{210, 20};  // the owner's own area is no tool
  EXPECT_FALSE(SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
}

TEST_F(ToolTipTest, TrackedToolsShowWhereTheyAreToldUntilDeactivated) {
  // TTF_TRACK leaves showing and hiding to the program, and TTF_ABSOLUTE puts the tip exactly at
  // the given screen point.
  ASSERT_TRUE(Add(9, u"Tracked", {}, TTF_TRACK | TTF_ABSOLUTE));
  // Set before activation, so the tip first appears in the right place. While it is shown, a new
  // position moves it at once.
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 250));
  TOOLINFOW ti = Info(9);
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT r{};
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 260));
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 320);
  Wait(60000);  // no auto-pop while tracking
  EXPECT_TRUE(IsWindowVisible(tip));
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(g_notified, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
}

TEST_F(ToolTipTest, SettingsAreKeptAndAnswered) {
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 100);
  // The automatic setting derives the other delays from one value: auto-pop is ten times it, 2000,
  // and reshow a fifth, 40. The defaults above have the same ratios: 500, 5000 and 100.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 200);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 40);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, -1);  // back to the default
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);

  EXPECT_EQ(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(GetSysColor(COLOR_INFOBK)));
  SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
  SendMessageW(tip, TTM_SETTIPTEXTCOLOR, RGB(4, 5, 6), 0);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTIPTEXTCOLOR, 0, 0), static_cast<LRESULT>(RGB(4, 5, 6)));
  // Returns the previous width, where -1 means that no limit was set.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);

  RECT margin{1, 2, 3, 4}, got{};
  SendMessageW(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
  SendMessageW(tip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.bottom, 4);
  RECT r{10, 10, 20, 20};
  // TRUE turns a text rectangle into the window rectangle around it and FALSE goes back, so both
  // together must restore the start values, with the margins set above included.
  ASSERT_TRUE(SendMessageW(tip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  ASSERT_TRUE(SendMessageW(tip, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 20);

  EXPECT_TRUE(SendMessageW(tip, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<LPARAM>(u"Heads up")));
  // Room for four characters and the terminator, so the title is cut to "Head".
  WCHAR title[5];
  TTGETTITLE gt{sizeof gt, 0, 5, title};
  SendMessageW(tip, TTM_GETTITLE, 0, reinterpret_cast<LPARAM>(&gt));
  EXPECT_EQ(gt.uTitleBitmap, static_cast<UINT>(TTI_WARNING));
  EXPECT_EQ(std::u16string(title), u"Head");

  ASSERT_TRUE(Add(1, u"Wide text", RECT{0, 0, 10, 10}));
  TOOLINFOW ti = Info(1);
  // The size comes packed, with the width in the low word and the height in the high word.
  const LRESULT bubble = SendMessageW(tip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_GT(LOWORD(bubble), 10);
  EXPECT_GT(HIWORD(bubble), 6);
}

TEST_F(ToolTipTest, DestroyingTheOwnerTakesTheToolTipWithIt) {
  // The tip watches the owner through TTF_SUBCLASS here, so the owner goes away while it is being
  // watched.
  ASSERT_TRUE(Add(1, u"x", RECT{0, 0, 10, 10}, TTF_SUBCLASS));
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(tip));
}

}  // namespace
