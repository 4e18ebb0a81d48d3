// The self-drawn frame of a widget window: hit tests, cursors, tracking sizes, the client area,
// the system menu and the system commands.
#include <string>

#include "WidgetFrameTestSupport.h"
#include "WidgetWindowFixture.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpMessages;

// Pairs an "nctype" value with the hit-test code expected for it. The same table builds the
// definition and drives the test, so a new row is laid out and checked without further changes.
struct NcCell {
  const char16_t* nctype;
  LRESULT answer;
};
// Every name of the table, and names it does not know (the default answer, HTCLIENT here).
constexpr NcCell kNcCells[] = {
    {u"client", HTCLIENT},     {u"top", HTTOP},
    {u"topleft", HTTOPLEFT},   {u"topright", HTTOPRIGHT},
    {u"left", HTLEFT},         {u"right", HTRIGHT},
    {u"bottom", HTBOTTOM},     {u"bottomleft", HTBOTTOMLEFT},
    {u"bottomright", HTBOTTOMRIGHT}, {u"min", HTMINBUTTON},
    {u"max", HTMAXBUTTON},     {u"close", HTCLOSE},
    {u"caption", HTCAPTION},   {u"sysmenu", HTSYSMENU},
    {u"Caption", HTCLIENT},    {u"resizer", HTCLIENT},
};

// Builds the definitions for the whole test class in one text; a test picks its layout by factory
// id.
std::u16string Definitions() {
  std::u16string text = u"<widgets><XmlWidget factory-id='NcCells' box-orient='horizontal' weight='1,1'>";
  // One 20 by 20 cell for each table row, with an id made of "n-" and the name, by which the test
  // finds it again. The cells stand side by side, so a point in one hits no other.
  for (const NcCell& cell : kNcCells)
    text += u"<widget id='n-" + std::u16string(cell.nctype) + u"' size='20,20' nctype='" + cell.nctype + u"'/>";
  text += u"<widget weight='1,1'/></XmlWidget>";
  // A frame of resize bands round the whole client area.
  text += u"<XmlWidget factory-id='Resizable' min-size='300,200' max-size='900,700' weight='1,1'>"
          u"<widget id='frame' weight='1,1' nctype='resize' resize-rect='4,4,4,4'/></XmlWidget>";
  // The zero width in "min-size" is there for the tracking-size test, which needs a size that is
  // not complete. The nested pair has a cursor name with a capital inside an element with a known
  // one.
  text += u"<XmlWidget factory-id='Cursors' box-orient='horizontal' min-size='0,300' weight='1,1'>"
          u"<widget id='hand' size='40,40' cursor='hand'/>"
          u"<widget id='outer' size='40,40' cursor='sizewe'><widget id='inner' size='20,20' cursor='Hand'/></widget>"
          u"<widget id='plain' size='40,40'/></XmlWidget>";
  // The icon is 24 pixels wide and the title follows it, so the title starts at x 24.
  text += u"<XmlWidget factory-id='Captioned' mainwindow='true' box-orient='horizontal' weight='1,1'>"
          u"<widget id='icon' size='24,24' title-icon='true' nctype='sysmenu'/>"
          u"<widget id='title' weight='1,0' size='0,24' nctype='caption'/></XmlWidget>";
  text += u"</widgets>";
  return text;
}

// Lets a whole rectangle be compared in one check, with its four numbers in the failure message.
std::string Corners(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class XmlWidgetWindowFrameTest : public WidgetFrameTest {
 protected:
  void SetUp() override { services_.AddDefinitions(Definitions().c_str()); }

  // WM_NCHITTEST carries a screen point, so the client point is converted first.
  static LRESULT HitTestAt(XmlWidgetWindow* window, POINT client) {
    ClientToScreen(window->Window(), &client);
    return SendMessageW(window->Window(), WM_NCHITTEST, 0, ScreenLParam(client));
  }
  // WM_SETCURSOR carries no position, so the pointer itself has to be over the element before the
  // message is sent.
  static LRESULT SetCursorOver(XmlWidgetWindow* window, const char16_t* id) {
    SetCursorPos(ScreenMiddleOf(window, id).x, ScreenMiddleOf(window, id).y);
    return SendMessageW(window->Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window->Window()),
                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
  // Counts the WM_SYSCOMMANDs that reach the window's procedure.
  static LRESULT Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) ++sysCommands_;
    // Counting must not change what the window does, so each message goes on to the procedure that
    // was there before.
    return CallWindowProcW(previous_, window, message, wParam, lParam);
  }
  // There is one counter and one saved procedure for the class, so only one window can be counted
  // at a time. Put the saved procedure back before calling this for another window.
  static void CountSysCommands(HWND window) {
    sysCommands_ = 0;
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counting)));
  }
  // Static because a window procedure is a plain function and has no test object to reach.
  static inline int sysCommands_ = 0;
  static inline WNDPROC previous_ = nullptr;
};

TEST_F(XmlWidgetWindowFrameTest, HitTestAnswersTheNcTypeOfTheElementUnderThePoint) {
  XmlWidgetWindow* window = MakeShown(u"CellsWindow", u"NcCells");
  ASSERT_TRUE(window);
  for (const NcCell& cell : kNcCells) {
    const std::u16string id = u"n-" + std::u16string(cell.nctype);
    const POINT point = ScreenMiddleOf(window, id.c_str());
    // "n-caption" and "n-Caption" differ only in case and expect different answers, so the lookup
    // by id has to tell them apart as well.
    EXPECT_EQ(SendMessageW(window->Window(), WM_NCHITTEST, 0, ScreenLParam(point)), cell.answer)
        << tw::Utf16ToUtf8(cell.nctype);
  }
}

TEST_F(XmlWidgetWindowFrameTest, ResizeElementAnswersItsBorderBandsAndClientInside) {
  XmlWidgetWindow* window = MakeShown(u"ResizeWindow", u"Resizable");
  ASSERT_TRUE(window);
  const RECT frame = RectOf(window, u"frame");
  ASSERT_GT(frame.right, 20);
  // Taking right and bottom as width and height relies on the frame element starting at the client
  // area's origin.
  const int w = frame.right, h = frame.bottom, midX = w / 2, midY = h / 2;
  // With bands of 4 pixels, the right one covers w-4 to w-1, so w-4 answers HTRIGHT and w-5 is
  // client; on the other side 4 is the first client pixel. In the corners, the right side answers
  // a diagonal, while the left side answers plain top or bottom.
  struct Case {
    POINT at;
    LRESULT answer;
  } cases[] = {
      {{2, 2}, HTTOP},            {{midX, 3}, HTTOP},         {{w - 2, 2}, HTTOPRIGHT},
      {{2, midY}, HTLEFT},        {{w - 4, midY}, HTRIGHT},   {{w - 5, midY}, HTCLIENT},
      {{midX, h - 1}, HTBOTTOM},  {{2, h - 2}, HTBOTTOM},     {{w - 1, h - 1}, HTBOTTOMRIGHT},
      {{4, 4}, HTCLIENT},         {{midX, midY}, HTCLIENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestAt(window, c.at), c.answer) << c.at.x << "," << c.at.y;
}

TEST_F(XmlWidgetWindowFrameTest, CursorIsTheFirstKnownNameUnderThePointer) {
  XmlWidgetWindow* window = MakeShown(u"CursorWindow", u"Cursors");
  ASSERT_TRUE(window);
  EXPECT_EQ(SetCursorOver(window, u"hand"), 1);
  // The system hands out the same shared handle for a standard cursor each time it is loaded, so
  // handles can be compared.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // "Hand" is no cursor name: the element round it decides.
  EXPECT_EQ(SetCursorOver(window, u"inner"), 1);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
}

TEST_F(XmlWidgetWindowFrameTest, CursorShowsAHiddenPointerAndWaitsWhileBookmarksMerge) {
  XmlWidgetWindow* window = MakeShown(u"CursorWindow", u"Cursors");
  ASSERT_TRUE(window);
  // Lowers the display count below zero, which hides the pointer. Handling the message has to
  // bring it back to showing.
  ShowCursor(FALSE);
  SetCursorOver(window, u"hand");
  CURSORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, DWORD(CURSOR_SHOWING));

  // The key has to be spelled just as the code under test reads it. While it is true the message
  // is answered with 0 instead of 1, and the element's own cursor is not used.
  properties_->SetValue(u"Bookmark.Marging", u"true");
  EXPECT_EQ(SetCursorOver(window, u"hand"), 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_APPSTARTING));
}

TEST_F(XmlWidgetWindowFrameTest, CursorWithoutSettingsIsLeftAlone) {
  XmlWidgetWindow* window = MakeShown(u"CursorWindow", u"Cursors");
  ASSERT_TRUE(window);
  services_.core.Remove("PropertyService");
  // A cross is a cursor that no element in this layout names, so finding it afterwards proves that
  // nothing was set. The message is still answered with 1.
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  EXPECT_EQ(SetCursorOver(window, u"hand"), 1);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_CROSS));
}

// The definition's sizes are for the client area, so the frame is added to both axes and the
// caption to the height. With a frame width of 4 and a caption of 20, a minimum of 300 by 200
// would become 308 by 228. The horizontal frame metric serves for both axes.
TEST_F(XmlWidgetWindowFrameTest, TrackingSizesComeFromTheRootWithTheSystemFrameAdded) {
  const int frame = 2 * GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  XmlWidgetWindow* sized = Make(u"ResizeWindow", u"Resizable");
  ASSERT_TRUE(sized);
  MINMAXINFO info{};
  // Values that no layout would give, so a field left untouched can be told from one that was set.
  info.ptMinTrackSize = POINT{11, 12};
  info.ptMaxTrackSize = POINT{13, 14};
  EXPECT_EQ(SendMessageW(sized->Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.ptMinTrackSize.x, 300 + frame);
  EXPECT_EQ(info.ptMinTrackSize.y, 200 + frame + caption);
  EXPECT_EQ(info.ptMaxTrackSize.x, 900 + frame);
  EXPECT_EQ(info.ptMaxTrackSize.y, 700 + frame + caption);

  // A size with a zero in it sets nothing.
  XmlWidgetWindow* unsized = Make(u"CursorWindow", u"Cursors");
  ASSERT_TRUE(unsized);
  // "min-size" is "0,300" here: the zero keeps the height of 300 from being used too. There is no
  // "max-size", so that pair stays as well.
  info.ptMinTrackSize = POINT{11, 12};
  info.ptMaxTrackSize = POINT{13, 14};
  SendMessageW(unsized->Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 11);
  EXPECT_EQ(info.ptMinTrackSize.y, 12);
  EXPECT_EQ(info.ptMaxTrackSize.x, 13);
}

TEST_F(XmlWidgetWindowFrameTest, MainWindowClientAreaReachesOverTheTopAndRightFrame) {
  XmlWidgetWindow* window = Make(u"MainWindow", u"Captioned");
  ASSERT_TRUE(window);
  RECT rect{0, 0, 800, 600};
  // With FALSE, the message takes a single rectangle, the window's on the way in and the client
  // area's on the way out. From 800 by 600, the top moves up by 1 and the right edge out by 2,
  // while left and bottom stay.
  EXPECT_EQ(SendMessageW(window->Window(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect)), 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, -1);
  EXPECT_EQ(rect.right, 802);
  EXPECT_EQ(rect.bottom, 600);
}

// Failing calls must leave the caller's rectangle as it was; odd starting numbers make a change
// visible. That holds without a main window and for an unknown id, and a null id fails the same
// way.
TEST_F(XmlWidgetWindowFrameTest, TheMainWindowsElementRectanglesAreReadByTheirIds) {
  RECT rect{1, 2, 3, 4};
  EXPECT_EQ(GetMainWindowWidgetRect(u"title", &rect), E_POINTER) << "no main window yet";
  EXPECT_EQ(Corners(rect), "1,2,3,4");
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Captioned");
  ASSERT_TRUE(window);
  PumpMessages();
  ASSERT_EQ(GetMainWindowWidgetRect(u"title", &rect), S_OK);
  // After the 24-pixel icon, as tall as the caption.
  EXPECT_EQ(rect.left, 24);
  EXPECT_EQ(rect.bottom - rect.top, 24);
  RECT kept{5, 6, 7, 8};
  EXPECT_EQ(GetMainWindowWidgetRect(u"no-such-element", &kept), E_POINTER);
  EXPECT_EQ(Corners(kept), "5,6,7,8");
  EXPECT_EQ(GetMainWindowWidgetRect(nullptr, &kept), E_POINTER);
}

// For SC_KEYMENU the last parameter is the key that was pressed. Both keys are answered with 1, so
// the answer does not tell them apart; the events around the menu do.
TEST_F(XmlWidgetWindowFrameTest, AltSpaceOpensTheSystemMenuAndOtherMenuKeysNothing) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Captioned");
  ASSERT_TRUE(window);
  EventRecorder shown;
  services_.Listen(u"XmlWidget.ShowSystemMenu", shown);
  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_KEYMENU, 'f'), 1);
  EXPECT_TRUE(shown.records.empty());
  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE), 1);
  ASSERT_EQ(shown.records.size(), 2u);
  EXPECT_EQ(shown.records[0].parameters[u"timing"], u"before");
  EXPECT_EQ(shown.records[1].parameters[u"timing"], u"after");
  EXPECT_EQ(shown.records[0].parameters[u"window-id"], u"MainWindow");
}

TEST_F(XmlWidgetWindowFrameTest, MaximizeAndRestoreCommandsChangeTheStateOnceAndRestoreOfANormalWindowNothing) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Captioned");
  ASSERT_TRUE(window);
  // A child at the same place in both states, as the tab strip in the caption line is.
  const HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 60, 4, 200, 24, window->Window(), nullptr,
                                     nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  RECT before{};
  GetWindowRect(window->Window(), &before);
  // Restoring a window that is in its normal state is answered with 0 like the others but must not
  // move or resize it.
  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_RESTORE, 0), 0);
  RECT after{};
  GetWindowRect(window->Window(), &after);
  EXPECT_EQ(Corners(before), Corners(after));
  EXPECT_FALSE(IsZoomed(window->Window()));

  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
  EXPECT_TRUE(IsZoomed(window->Window()));
  // The window covers the work area, and its client area is all of it: nothing shifted down.
  MONITORINFO info{sizeof(info)};
  // The work area is the monitor without its taskbars, and a maximized window must cover exactly
  // that, frame included.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window->Window(), MONITOR_DEFAULTTONEAREST), &info));
  RECT maximized{}, client{};
  GetWindowRect(window->Window(), &maximized);
  GetClientRect(window->Window(), &client);
  EXPECT_EQ(Corners(maximized), Corners(info.rcWork));
  // A client rectangle always starts at 0, 0, so its right and bottom are the size. The screen
  // position of the client's origin is checked apart, since the right size alone could still sit
  // too low.
  EXPECT_EQ(client.right, info.rcWork.right - info.rcWork.left);
  EXPECT_EQ(client.bottom, info.rcWork.bottom - info.rcWork.top);
  POINT origin{0, 0};
  ClientToScreen(window->Window(), &origin);
  EXPECT_EQ(origin.y, info.rcWork.top);
  EXPECT_TRUE(IsWindowVisible(child)) << "hidden for the size change and never shown again";
  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_RESTORE, 0), 0);
  EXPECT_FALSE(IsZoomed(window->Window()));
  GetWindowRect(window->Window(), &after);
  // The place and size from before maximizing have to come back exactly.
  EXPECT_EQ(Corners(before), Corners(after));
  EXPECT_TRUE(IsWindowVisible(child));
  DestroyWindow(child);
}

// The difference is between posted and sent messages: a posted one passes through the message
// queue, where the hook can take it, while a sent one goes straight to the procedure. The counter
// tells who handled it: 0 means the hook, 1 the procedure.
TEST_F(XmlWidgetWindowFrameTest, PostedRestoreOfTheMainWindowIsDoneByTheHookUnlessItIsMaximized) {
  XmlWidgetWindow* main = Make(u"MainWindow", u"Captioned");
  XmlWidgetWindow* other = Make(u"CellsWindow", u"NcCells");
  ASSERT_TRUE(main && other);
  ShowAndLayOut(main);
  const HWND window = main->Window();
  CountSysCommands(window);

  PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_EQ(sysCommands_, 0);  // normal: nothing to do, and the procedure never sees it

  ShowWindow(window, SW_MINIMIZE);
  PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_EQ(sysCommands_, 0);
  // The command did its work although the procedure never saw it: the window is no longer
  // minimized.
  EXPECT_FALSE(IsIconic(window));

  SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // The maximize command just sent went through the counting procedure too, so the count starts
  // again from 0.
  sysCommands_ = 0;
  PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_EQ(sysCommands_, 1);  // the procedure restores a maximised window itself
  EXPECT_FALSE(IsZoomed(window));

  // Another window's restore is its own.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  CountSysCommands(other->Window());
  PostMessageW(other->Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_EQ(sysCommands_, 1);
  SetWindowLongPtrW(other->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
}

TEST_F(XmlWidgetWindowFrameTest, SystemMenuDismissedByTheSecondClickOfADoubleClickClosesTheWindow) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Captioned");
  ASSERT_TRUE(window);
  // Time moves only when the test advances it, so the limit can be hit to the millisecond however
  // slow the machine is.
  tw::testing::VirtualClock clock;
  const POINT icon = ScreenMiddleOf(window, u"icon");
  // The limit itself still counts: after 500 ms the dismissal closes the window, after 501 it does
  // not. Even at 0 ms, a menu ended by Escape or a pointer that has moved closes nothing.
  struct Case {
    const char* what;
    UINT openMs;
    bool escape;
    bool moved;
    bool closes;
  } cases[] = {
      {"at once", 0, false, false, true},
      {"within the double-click time", 500, false, false, true},
      {"after it", 501, false, false, false},
      {"by Escape", 0, true, false, false},
      {"with the pointer moved", 0, false, true, false},
  };
  for (const Case& c : cases) {
    SetCursorPos(icon.x, icon.y);
    // The script runs while the menu is open and has to end it, because the press message below
    // returns only after the menu is gone.
    tw::SetMenuScript([&](const tw::PopupMenuInfo&) {
      clock.Advance(c.openMs);
      // The icon is 24 pixels wide, so 30 pixels to the right of its middle is outside it.
      if (c.moved) SetCursorPos(icon.x + 30, icon.y);
      if (c.escape)
        tw::InjectKey(VK_ESCAPE, true);
      else
        EndMenu();
    });
    EXPECT_EQ(SendMessageW(window->Window(), WM_NCLBUTTONDOWN, HTSYSMENU, ScreenLParam(icon)), 0) << c.what;
    // The script refers to this turn's case by reference, so it must not outlast the turn.
    tw::SetMenuScript(nullptr);
    MSG message{};
    // The close is posted, not carried out at once. Taking it out of the queue here gives the
    // answer and keeps the window alive for the next case.
    EXPECT_EQ(PeekMessageW(&message, window->Window(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE, c.closes) << c.what;
    // Lets the key go again, so that the next case does not start with Escape held down.
    if (c.escape) tw::InjectKey(VK_ESCAPE, false);
  }
  // The system's own command for a click on the icon takes the same path.
  tw::SetMenuScript([](const tw::PopupMenuInfo&) { EndMenu(); });
  // The last case moved the pointer off the icon, and a pointer elsewhere would keep the window
  // from closing.
  SetCursorPos(icon.x, icon.y);
  EXPECT_EQ(SendMessageW(window->Window(), WM_SYSCOMMAND, SC_MOUSEMENU, ScreenLParam(icon)), 1);
  tw::SetMenuScript(nullptr);
  MSG message{};
  EXPECT_TRUE(PeekMessageW(&message, window->Window(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

using WidgetWindowSystemMenuTest = XmlWidgetWindowFixture;

TEST_F(WidgetWindowSystemMenuTest, SystemMenuIsResetForTheWindowStateAndAnnouncedAroundItsShowing) {
  XmlWidgetWindow* window = Make(u"TestWindow");
  ShowWindow(window->Window(), SW_SHOW);
  EventRecorder shown;
  services_.Listen(u"XmlWidget.ShowSystemMenu", shown);
  // The call returns the chosen command, and 0 when the menu ends without one.
  EXPECT_EQ(window->Frame().ShowSystemMenu(-1, -1), 0u);  // nobody picks a command here
  ASSERT_EQ(shown.records.size(), 2u);
  EXPECT_EQ(shown.records[0].parameters.at(u"timing"), u"before");
  EXPECT_EQ(shown.records[1].parameters.at(u"timing"), u"after");
  EXPECT_EQ(shown.records[1].parameters.at(u"window-id"), u"TestWindow");
  // With FALSE, the system returns the window's own menu as it now stands, not a fresh one, so the
  // states set for the showing can still be read.
  HMENU menu = GetSystemMenu(window->Window(), FALSE);
  // The window is in its normal state, so there is nothing to restore and that entry is grayed,
  // while moving is possible.
  EXPECT_TRUE(GetMenuState(menu, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED);
}

}  // namespace
