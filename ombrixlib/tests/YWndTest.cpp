#include "ombrixlib/YWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeClient.h"
#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;

// The library running on a fake host, as Core starts it.
class YWndTest : public ::testing::Test {
 protected:
  void SetUp() override { YyxInit(&client_, nullptr); }
  void TearDown() override { YyxTerminate(); }
  FakeClient client_;
};

class RecordingWnd : public YWnd {
 public:
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return YWnd::WndProc(window, message, wParam, lParam);
  }
  bool PreTranslateMessage(MSG*) override {
    ++asked;
    return answer;
  }
  using YWnd::m_bPreTranslate;
  std::vector<UINT> seen;
  int asked = 0;
  bool answer = false;
};

bool Saw(const std::vector<UINT>& seen, UINT message) {
  for (UINT m : seen)
    if (m == message) return true;
  return false;
}

TEST_F(YWndTest, CreatedWindowReachesTheObjectOnlyAfterCreateReturns) {
  RecordingWnd wnd;
  EXPECT_TRUE(wnd.RegisterCustomClass(u"YWndTestPlain", 0));
  EXPECT_FALSE(wnd.RegisterCustomClass(u"YWndTestPlain", 0));  // exists already
  RECT place{10, 20, 110, 70};
  ASSERT_TRUE(wnd.Create(u"YWndTestPlain", u"title", WS_POPUP, &place, nullptr, 42));
  HWND window = wnd.GetHwnd();
  EXPECT_FALSE(Saw(wnd.seen, WM_CREATE));
  EXPECT_FALSE(Saw(wnd.seen, WM_NCCREATE));
  // The whole address, not a truncated 32-bit copy of it.
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&wnd));
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&YWnd::stWndProc));
  EXPECT_EQ(GetDlgCtrlID(window), 42);
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
  EXPECT_NE(GetClassLongPtrW(window, GCLP_HCURSOR), 0u);
  RECT r{};
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 50);
  EXPECT_TRUE(wnd.SetWindowTextW(u"renamed"));
  EXPECT_EQ(std::u16string(wnd.GetWindowTextW().c_str()), u"renamed");
  EXPECT_TRUE(Saw(wnd.seen, WM_SETTEXT));
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(wnd.GetHwnd(), nullptr);
  EXPECT_FALSE(wnd.DestroyWindow());
}

TEST_F(YWndTest, DestroyingTheObjectGivesTheWindowBackItsProcedure) {
  using tw::testing::TestWindow;
  const tw::testing::TestWindowOptions popup{.style = WS_POPUP, .width = 50, .height = 50};
  TestWindow window(popup);
  ASSERT_NE(window.hwnd(), nullptr);
  const LONG_PTR classProcedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
  auto wnd = std::make_unique<RecordingWnd>();
  EXPECT_TRUE(wnd->Install(window));
  SendMessageW(window, WM_USER + 1, 0, 0);
  EXPECT_TRUE(Saw(wnd->seen, WM_USER + 1));
  EXPECT_EQ(window.Count(WM_USER + 1), 1u);  // the default WndProc forwards
  wnd.reset();
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), classProcedure);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
  SendMessageW(window, WM_USER + 2, 0, 0);
  EXPECT_EQ(window.Count(WM_USER + 2), 1u);

  // Uninstall unbinds but leaves the user data; stWndProc of an object-less window defaults.
  TestWindow second(popup);
  RecordingWnd bound;
  bound.Install(second);
  EXPECT_TRUE(bound.Uninstall());
  EXPECT_EQ(bound.GetHwnd(), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(second, GWLP_WNDPROC), classProcedure);
  EXPECT_EQ(GetWindowLongPtrW(second, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&bound));
  SetWindowLongPtrW(second, GWLP_USERDATA, 0);
  EXPECT_EQ(YWnd::stWndProc(second, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(YWndTest, RectangleConversionsMoveBothCornersAndAlwaysSucceed) {
  YWnd unbound;
  RECT r{1, 2, 3, 4};
  EXPECT_TRUE(unbound.ClientToScreen(&r));
  EXPECT_TRUE(unbound.ScreenToClient(&r));
  // The pointer moves where it is told.
  EXPECT_TRUE(unbound.SetCursorPos(33, 44));
  POINT pointer{};
  EXPECT_TRUE(unbound.GetCursorPos(&pointer));
  EXPECT_EQ(pointer.x, 33);
  EXPECT_EQ(pointer.y, 44);

  YWnd wnd;
  wnd.RegisterCustomClass(u"YWndTestPlain", 0);
  RECT place{100, 200, 300, 300};
  ASSERT_TRUE(wnd.Create(u"YWndTestPlain", u"", WS_POPUP, &place, nullptr, 0));
  RECT inside{5, 6, 15, 16};
  EXPECT_TRUE(wnd.ClientToScreen(&inside));
  RECT frame{};
  wnd.GetWindowRect(&frame);
  POINT origin{0, 0};
  ClientToScreen(wnd.GetHwnd(), &origin);
  EXPECT_EQ(inside.left, origin.x + 5);
  EXPECT_EQ(inside.bottom, origin.y + 16);
  EXPECT_TRUE(wnd.ScreenToClient(&inside));
  EXPECT_EQ(inside.left, 5);
  EXPECT_EQ(inside.bottom, 16);
  wnd.DestroyWindow();
}

TEST_F(YWndTest, AWindowStandsInThePreTranslateChainOnceUntilItIsDestroyed) {
  YGuiManager* gui = YyxGetGuiManager();
  ASSERT_NE(gui, nullptr);
  RecordingWnd wnd;
  wnd.RegisterCustomClass(u"YWndTestPlain", 0);
  ASSERT_TRUE(wnd.Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
  wnd.EnablePreTranslateMessage();
  wnd.EnablePreTranslateMessage();
  MSG msg{};
  gui->PreTranslateMessage(&msg);
  EXPECT_EQ(wnd.asked, 1);
  // WM_DESTROY takes it out although the object still records its handle.
  HWND window = wnd.GetHwnd();
  ::DestroyWindow(window);
  EXPECT_FALSE(wnd.m_bPreTranslate);
  EXPECT_FALSE(gui->RemovePreTransChain(&wnd));
  ASSERT_TRUE(wnd.Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
  wnd.EnablePreTranslateMessage();
  gui->PreTranslateMessage(&msg);
  EXPECT_EQ(wnd.asked, 2);
  wnd.DestroyWindow();
}

TEST_F(YWndTest, ThePreTranslateChainStopsAtTheFirstTakerAndSkipsWindowlessObjects) {
  YGuiManager* gui = YyxGetGuiManager();
  RecordingWnd first, windowless, second, third;
  first.RegisterCustomClass(u"YWndTestPlain", 0);
  for (RecordingWnd* w : {&first, &second, &third}) {
    ASSERT_TRUE(w->Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
  }
  first.EnablePreTranslateMessage();
  windowless.EnablePreTranslateMessage();
  second.EnablePreTranslateMessage();
  third.EnablePreTranslateMessage();
  second.answer = true;
  MSG msg{};
  EXPECT_TRUE(gui->PreTranslateMessage(&msg));
  EXPECT_EQ(first.asked, 1);
  EXPECT_EQ(windowless.asked, 0);
  EXPECT_EQ(second.asked, 1);
  EXPECT_EQ(third.asked, 0);

  // Removing one keeps the others in their order; an absent one changes nothing.
  RecordingWnd stranger;
  EXPECT_FALSE(gui->RemovePreTransChain(&stranger));
  EXPECT_TRUE(gui->RemovePreTransChain(&second));
  EXPECT_FALSE(gui->PreTranslateMessage(&msg));
  EXPECT_EQ(first.asked, 2);
  EXPECT_EQ(third.asked, 1);
  for (RecordingWnd* w : {&first, &second, &third}) w->DestroyWindow();
}

// A window that leaves the chain from its own PreTranslateMessage and one that joins from it.
class ChainChangingWnd : public RecordingWnd {
 public:
  bool PreTranslateMessage(MSG* message) override {
    RecordingWnd::PreTranslateMessage(message);
    if (leave || asked == leaveAtAsk) YyxGetGuiManager()->RemovePreTransChain(this);
    if (alsoLeaving) YyxGetGuiManager()->RemovePreTransChain(alsoLeaving);
    alsoLeaving = nullptr;
    if (join) join->EnablePreTranslateMessage();
    join = nullptr;
    return false;
  }
  bool leave = false;
  int leaveAtAsk = 0;
  RecordingWnd* join = nullptr;
  YWnd* alsoLeaving = nullptr;
};

TEST_F(YWndTest, WindowsThatLeaveOrJoinDuringTheWalkKeepTheOthersAsked) {
  ChainChangingWnd leaver;
  RecordingWnd after, late;
  leaver.RegisterCustomClass(u"YWndTestPlain", 0);
  for (YWnd* w : std::initializer_list<YWnd*>{&leaver, &after, &late}) {
    ASSERT_TRUE(w->Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
  }
  leaver.leave = true;
  leaver.join = &late;
  leaver.EnablePreTranslateMessage();
  after.EnablePreTranslateMessage();
  MSG msg{};
  EXPECT_FALSE(YyxGetGuiManager()->PreTranslateMessage(&msg));
  EXPECT_EQ(leaver.asked, 1);
  EXPECT_EQ(after.asked, 1);
  EXPECT_EQ(late.asked, 1);
  for (YWnd* w : std::initializer_list<YWnd*>{&leaver, &after, &late}) w->DestroyWindow();
}

TEST_F(YWndTest, AWindowTakingItselfAndAnEarlierOneOutLeavesTheRestAsked) {
  // As when a window's handling closes the dialog that holds it and another chained control.
  RecordingWnd earlier, after;
  ChainChangingWnd leaver;
  leaver.RegisterCustomClass(u"YWndTestPlain", 0);
  for (YWnd* w : std::initializer_list<YWnd*>{&earlier, &leaver, &after}) {
    ASSERT_TRUE(w->Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
    w->EnablePreTranslateMessage();
  }
  leaver.leave = true;
  leaver.alsoLeaving = &earlier;
  MSG msg{};
  EXPECT_FALSE(YyxGetGuiManager()->PreTranslateMessage(&msg));
  EXPECT_EQ(earlier.asked, 1);
  EXPECT_EQ(leaver.asked, 1);
  EXPECT_EQ(after.asked, 1);
  for (YWnd* w : std::initializer_list<YWnd*>{&earlier, &leaver, &after}) w->DestroyWindow();
}

// A window that runs a message loop of its own from its PreTranslateMessage, as a modal
// tracking loop does: the chain is walked again inside the walk.
class NestingWnd : public RecordingWnd {
 public:
  bool PreTranslateMessage(MSG* message) override {
    RecordingWnd::PreTranslateMessage(message);
    if (!nested) {
      nested = true;
      YyxGetGuiManager()->PreTranslateMessage(message);
    }
    return false;
  }
  bool nested = false;
};

TEST_F(YWndTest, AWalkInsideTheWalkKeepsBothInPlaceWhenAWindowLeaves) {
  ChainChangingWnd leaver;
  NestingWnd nesting;
  RecordingWnd last;
  nesting.RegisterCustomClass(u"YWndTestPlain", 0);
  for (YWnd* w : std::initializer_list<YWnd*>{&leaver, &nesting, &last}) {
    ASSERT_TRUE(w->Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
    w->EnablePreTranslateMessage();
  }
  leaver.leaveAtAsk = 2;  // leaves during the inner walk, before both walks' places
  MSG msg{};
  EXPECT_FALSE(YyxGetGuiManager()->PreTranslateMessage(&msg));
  EXPECT_EQ(leaver.asked, 2);
  EXPECT_EQ(nesting.asked, 2);
  EXPECT_EQ(last.asked, 2);  // once by each walk
  for (YWnd* w : std::initializer_list<YWnd*>{&leaver, &nesting, &last}) w->DestroyWindow();
}

TEST(YGuiManagerTest, AChainedWindowOutlivingTheLibraryLeavesNoTraceOfTheFreedChain) {
  FakeClient client;
  YyxInit(&client, nullptr);
  ASSERT_NE(YyxGetGuiManager(), nullptr);
  {
    RecordingWnd wnd;
    wnd.RegisterCustomClass(u"YWndTestPlain", 0);
    ASSERT_TRUE(wnd.Create(u"YWndTestPlain", u"", WS_POPUP, nullptr, nullptr, 0));
    wnd.EnablePreTranslateMessage();
    YyxTerminate();
    // The window's destruction and the object's must not reach the chain that went with the manager.
    wnd.DestroyWindow();
  }
  EXPECT_EQ(YyxGetGuiManager(), nullptr);
}

std::vector<UINT> g_previousSeen;
LRESULT RecordingPreviousProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_previousSeen.push_back(message);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(YWndTest, AHoldWindowKeepsItsChildFillingItAndKeepsCommandsToItself) {
  // A class of that name exists already: Create still succeeds, on the existing class. A class
  // of the test's own, since its procedure must see every window of it, not the toolkit's one.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &RecordingPreviousProc;
  wc.lpszClassName = u"YWndTestHold";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  YHoldWnd hold, other;
  RECT place{0, 0, 100, 80};
  ASSERT_TRUE(hold.Create(u"YWndTestHold", WS_POPUP, &place, nullptr, 3));
  ASSERT_TRUE(other.Create(u"YWndTestHold", WS_POPUP, &place, nullptr, 4));
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 5, 5, 10, 10, hold.GetHwnd(), nullptr, nullptr, nullptr);
  hold.Hold(child);
  RECT r{};
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 80);
  hold.MoveWindow(0, 0, 300, 200, false);
  GetWindowRect(child, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(hold.GetHwnd(), &corner);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  hold.Unhold();
  hold.MoveWindow(0, 0, 120, 90, false);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 300);

  g_previousSeen.clear();
  EXPECT_EQ(SendMessageW(hold.GetHwnd(), WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(SendMessageW(hold.GetHwnd(), WM_NOTIFY, 1, 0), 0);
  EXPECT_FALSE(Saw(g_previousSeen, WM_COMMAND));
  EXPECT_FALSE(Saw(g_previousSeen, WM_NOTIFY));
  hold.DestroyWindow();
  other.DestroyWindow();
}

TEST_F(YWndTest, AHoldWindowLetsItsParentEraseAtItsOffset) {
  POINT originDuringErase{-1, -1};
  tw::testing::TestWindow parent(
      [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_ERASEBKGND) return DefWindowProcW(window, message, wParam, lParam);
        GetWindowOrgEx(reinterpret_cast<HDC>(wParam), &originDuringErase);
        return 1;
      },
      tw::testing::TestWindowOptions{.style = WS_POPUP, .width = 200, .height = 200});
  YHoldWnd hold;
  RECT place{30, 40, 130, 140};
  ASSERT_TRUE(hold.Create(u"YWndTestHoldChild", WS_CHILD, &place, parent, 1));
  HDC dc = CreateCompatibleDC(nullptr);
  SetWindowOrgEx(dc, 2, 3, nullptr);
  EXPECT_EQ(SendMessageW(hold.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(originDuringErase.x, 32);
  EXPECT_EQ(originDuringErase.y, 43);
  POINT after{};
  GetWindowOrgEx(dc, &after);
  EXPECT_EQ(after.x, 2);
  EXPECT_EQ(after.y, 3);
  DeleteDC(dc);
  hold.DestroyWindow();
}

}  // namespace
