#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/utf16.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

constexpr UINT kRepaint = WM_APP + 1;
constexpr UINT kStall = WM_APP + 2;
constexpr UINT kReport = WM_APP + 4;
constexpr UINT kDeactivate = WM_APP + 5;
constexpr DWORD kChildStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
// A process that has not read its input for this long counts as hung, as Windows judges one.
constexpr std::uint64_t kHungMillis = 5000;

// The peer process and its top-level window, as it prints it once it can be reached.
struct Peer {
  ChildProcess process;
  HWND window = nullptr;

  explicit Peer(std::vector<std::string> arguments = {"child"},
                std::vector<std::pair<std::string, std::string>> environment = {})
      : process(tw::testing::TestProgramFolder() + "/WindowPeer", std::move(arguments),
                {.environment = std::move(environment), .readOutput = true, .writeInput = true}) {
    if (auto line = process.ReadLine()) window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(*line)));
  }
  // Reads the peer's lines until one is `line`; false when the peer ends or the bound passes.
  bool Saw(const std::string& line) {
    while (auto next = process.ReadLine())
      if (*next == line) return true;
    return false;
  }
};

// A top-level window of this process at (100, 50), 400 x 300, whose client area is that whole
// rectangle, painted white.
TestWindowOptions HostOptions() { return {.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 50, .width = 400, .height = 300}; }

void PaintWhite(HWND window) {
  HDC dc = GetDC(window);
  RECT all{0, 0, 400, 300};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(window, dc);
}

// Makes the peer's window a visible child of `host` at (20, 30) (or `at`), 160 x 90, as the
// engine host puts its page windows into the page area.
void Adopt(HWND host, HWND child, POINT at = {20, 30}) {
  ASSERT_NE(SetWindowLongW(child, GWL_STYLE, static_cast<LONG>(kChildStyle)), 0);
  ASSERT_EQ(SetParent(child, host), GetDesktopWindow());
  ASSERT_TRUE(SetWindowPos(child, nullptr, at.x, at.y, 160, 90, SWP_NOZORDER | SWP_NOACTIVATE));
  ShowWindow(child, SW_SHOWNA);
}

// A 32-bit picture of a window as PrintWindow draws it, read as 0xRRGGBB.
class Picture {
 public:
  explicit Picture(HWND window, bool throughBlit = false) {
    RECT r{};
    GetWindowRect(window, &r);
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width_, -height_, 1, 32, BI_RGB};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (throughBlit) {
      HDC source = GetDC(window);
      BitBlt(dc, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
      ReleaseDC(window, source);
    } else {
      PrintWindow(window, dc, PW_RENDERFULLCONTENT);
    }
    int w = 0, h = 0;
    tw::ReadBitmapPixels(bitmap, &w, &h, &pixels_);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

std::string SurfacePath(HWND window) {
  return tw::PlatformRuntimeFolder("user-surfaces") + "/" +
         std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

TEST(UserForeignWindow, AWindowOfAnotherProcessBecomesAChildWithTheWindowTreeRules) {
  TestWindow host(HostOptions());
  TestWindow sibling({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = host});
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  const HWND child = peer.window;
  EXPECT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), nullptr);
  WCHAR name[64];
  EXPECT_EQ(GetClassNameW(child, name, 64), 15);
  EXPECT_EQ(std::u16string(name), u"WindowPeerChild");

  Adopt(host, child);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & ~WS_VISIBLE, kChildStyle);
  EXPECT_EQ(GetParent(child), host.hwnd());
  EXPECT_EQ(GetWindow(host, GW_CHILD), child);
  EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), sibling.hwnd());
  EXPECT_EQ(GetWindow(sibling, GW_HWNDPREV), child);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right, 280);
  EXPECT_EQ(r.bottom, 170);
  ASSERT_TRUE(MoveWindow(child, 5, 6, 150, 80, TRUE));
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 105);
  EXPECT_EQ(r.top, 56);
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(r.bottom, 80);
  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(p.x, 106);
  EXPECT_EQ(p.y, 58);

  // Visibility and place follow the parent chain through both processes, seen from either.
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(host, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
  PostMessageW(child, kReport, 0, 0);
  EXPECT_TRUE(peer.Saw("VISIBLE 0"));
  ShowWindow(host, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(child));
  PostMessageW(child, kReport, 0, 0);
  EXPECT_TRUE(peer.Saw("VISIBLE 1"));
  EXPECT_TRUE(peer.Saw("PLACED 105 56"));

  // Posted messages arrive, and the owner does not wait for them.
  EXPECT_TRUE(PostMessageW(child, WM_MOVE, 0, MAKELPARAM(7, 8)));
  EXPECT_TRUE(PostMessageW(child, WM_ACTIVATE, WA_ACTIVE, 0));
  EXPECT_TRUE(peer.Saw("WM_MOVE 0 7 8"));
  EXPECT_TRUE(peer.Saw("WM_ACTIVATE 1"));

  // Taken out again as the engine's windows are parked: hidden, far away, without a parent.
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_TRUE(SetWindowPos(child, nullptr, 10000, 100000, 0, 0, 0x41D));
  EXPECT_EQ(SetParent(child, nullptr), host.hwnd());
  EXPECT_TRUE(UpdateWindow(child));
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_EQ(GetWindow(host, GW_CHILD), sibling.hwnd());
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 10000);
  EXPECT_EQ(r.top, 100000);
}

TEST(UserForeignWindow, MovingTheParentCarriesTheChildAndDestroyingItOrphansTheChild) {
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  const HWND child = peer.window;
  {
    TestWindow host(HostOptions());
    Adopt(host, child);
    ASSERT_TRUE(SetWindowPos(host, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 220);
    EXPECT_EQ(r.top, 130);
    PostMessageW(child, kReport, 0, 0);
    EXPECT_TRUE(peer.Saw("PLACED 220 130"));
  }
  // The peer's window outlives the parent that held it, as a window without a parent.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return GetWindowLongW(child, GWLP_HWNDPARENT) == 0; }));
  EXPECT_TRUE(IsWindow(child));
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST(UserForeignWindow, TheFocusMovesIntoTheChildOfAnotherProcessAndItsKeysFollow) {
  TestWindow host(HostOptions());
  TestWindow local({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = host});
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);
  SetFocus(local);
  local.ClearMessages();

  EXPECT_EQ(SetFocus(peer.window), local.hwnd());
  EXPECT_EQ(GetFocus(), peer.window);
  ASSERT_EQ(local.Count(WM_KILLFOCUS), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(local.messages(WM_KILLFOCUS)[0].wParam), peer.window);
  EXPECT_TRUE(peer.Saw("WM_SETFOCUS 0"));
  tw::InjectKey('A', true);
  tw::InjectKey('A', false);
  EXPECT_TRUE(peer.Saw("WM_KEYDOWN 65"));

  EXPECT_EQ(SetFocus(local), peer.window);
  EXPECT_TRUE(peer.Saw("WM_KILLFOCUS 0"));
  EXPECT_EQ(local.Count(WM_SETFOCUS), 1u);
}

// A message posted to the page's window and the keys typed after it reach the window in that
// order, as they left this process: its thread takes them from one stream.
TEST(UserForeignWindow, AMessagePostedToTheChildOfAnotherProcessReachesItBeforeTheKeysAfterIt) {
  TestWindow host(HostOptions());
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);
  SetFocus(peer.window);
  ASSERT_TRUE(peer.Saw("WM_SETFOCUS 0"));
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(PostMessageW(peer.window, kReport, 0, 0));
    tw::InjectKey('A', true);
    tw::InjectKey('A', false);
    std::vector<std::string> seen;
    while (auto line = peer.process.ReadLine()) {
      if (line->rfind("VISIBLE ", 0) == 0 || *line == "WM_KEYDOWN 65") seen.push_back(*line);
      if (*line == "WM_KEYDOWN 65") break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"VISIBLE 1", "WM_KEYDOWN 65"})) << "round " << round;
  }
}

// As in a browser: our host window holds the peer's window, a page's that takes the focus on a
// left press, beside a field of ours; the page had the keyboard, then the field took it.
struct PageBesideField {
  TestWindow host{HostOptions()};
  TestWindow local{TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = host}};
  Peer peer{{"child", "takes-focus"}};

  void SetUp() {
    ASSERT_NE(peer.window, nullptr);
    Adopt(host, peer.window);
    SetFocus(peer.window);
    SetFocus(local);
    ASSERT_TRUE(peer.Saw("WM_KILLFOCUS 0"));
    local.ClearMessages();
  }
};

// A click makes the peer's window take the focus in its own process: the keyboard here follows
// it there, from our window that had it, without our asking the peer for the focus in turn.
TEST(UserForeignWindow, TheFocusFollowsTheChildOfAnotherProcessThatTakesItOnAClick) {
  PageBesideField scene;
  ASSERT_NO_FATAL_FAILURE(scene.SetUp());
  const TestWindow& local = scene.local;
  Peer& peer = scene.peer;

  tw::InjectMouse(WM_LBUTTONDOWN, POINT{127, 89}, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, POINT{127, 89}, 0, 0);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return GetFocus() == peer.window; }));
  ASSERT_EQ(local.Count(WM_KILLFOCUS), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(local.messages(WM_KILLFOCUS)[0].wParam), peer.window);
  tw::InjectKey('A', true);
  tw::InjectKey('A', false);
  int focusGained = 0;
  std::optional<std::string> line;
  while ((line = peer.process.ReadLine()) && *line != "WM_KEYDOWN 65") focusGained += *line == "WM_SETFOCUS 0";
  EXPECT_EQ(line, std::optional<std::string>("WM_KEYDOWN 65"));
  EXPECT_EQ(focusGained, 1);
  EXPECT_EQ(local.Count(WM_KEYDOWN), 0u);
}

// The peer's window takes the focus on a click while this thread, which holds it, takes no
// messages for longer than a call on it may last (a busy browser): the news waits for the
// thread, and the keyboard here follows once the thread takes its messages again.
TEST(UserForeignWindow, TheFocusFollowsTheChildOfAnotherProcessAlsoAfterItsHolderWasBusyPastTheCallTime) {
  PageBesideField scene;
  ASSERT_NO_FATAL_FAILURE(scene.SetUp());
  const TestWindow& local = scene.local;
  Peer& peer = scene.peer;
  tw::testing::VirtualClock clock;

  tw::InjectMouse(WM_LBUTTONDOWN, POINT{127, 89}, MK_LBUTTON, 0);
  // Its focus call first asks this thread to activate the window that holds it: that call gives
  // up, untaken.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(5000);
  ASSERT_TRUE(peer.Saw("WM_SETFOCUS 0"));
  // The news that its window took the focus waits for this thread until that time passes too.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(5000);
  // What the peer asks next comes behind the news: once that is answered, the news has been
  // dealt with, kept or lost.
  ASSERT_TRUE(PostMessageW(peer.window, kReport, 0, 0));
  ASSERT_TRUE(peer.Saw("VISIBLE 1"));
  EXPECT_EQ(GetFocus(), local.hwnd());

  EXPECT_TRUE(tw::testing::PumpUntil([&] { return GetFocus() == peer.window; }));
  ASSERT_EQ(local.Count(WM_KILLFOCUS), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(local.messages(WM_KILLFOCUS)[0].wParam), peer.window);
  tw::InjectMouse(WM_LBUTTONUP, POINT{127, 89}, 0, 0);
  tw::InjectKey('A', true);
  tw::InjectKey('A', false);
  EXPECT_TRUE(peer.Saw("WM_KEYDOWN 65"));
  EXPECT_EQ(local.Count(WM_KEYDOWN), 0u);
}

// We ask the page's process to activate its window, which gives that window its keyboard there;
// before it does (its thread busy), the user's click into another program's view that we hold
// gives the view the keyboard, here too. The page's focus, taken late for our older asking,
// leaves the keyboard with the view.
TEST(UserForeignWindow, TheFocusAnActivationWeAskedMakesTheChildTakeLateLeavesTheViewClickedMeanwhile) {
  TestWindow host(HostOptions());
  TestWindow local({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = host});
  Peer page({"child", "holds-press"});
  Peer view({"child", "takes-focus"});
  ASSERT_TRUE(page.window && view.window);
  Adopt(host, page.window);
  Adopt(host, view.window, POINT{200, 30});
  tw::testing::VirtualClock clock;  // our call on the busy page never gives up
  SetFocus(local);
  ASSERT_TRUE(PostMessageW(page.window, kDeactivate, 0, 0));
  ASSERT_TRUE(page.Saw("DEACTIVATED 0"));
  // The page's thread busy until a line comes.
  ASSERT_TRUE(PostMessageW(page.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
  ASSERT_TRUE(page.Saw("PRESS_HELD 0"));

  const DWORD thread = GetCurrentThreadId();
  bool viewHadTheKeyboard = false;
  std::thread user([&] {
    // The click lands on the view while this thread waits on the page.
    PostMessageW(view.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    viewHadTheKeyboard = tw::testing::WaitUntil([&] {
      GUITHREADINFO info{sizeof info};
      return GetGUIThreadInfo(thread, &info) && info.hwndFocus == view.window;
    });
    page.process.Write("go\n");
  });
  SetActiveWindow(page.window);
  user.join();
  ASSERT_TRUE(viewHadTheKeyboard);
  ASSERT_TRUE(page.Saw("WM_SETFOCUS 0"));
  // What the page asks next comes behind the news of its focus: once that is answered, the news
  // waits for this thread, which takes it with its next messages.
  ASSERT_TRUE(PostMessageW(page.window, kReport, 0, 0));
  bool reported = false;
  while (auto line = page.process.ReadLine())
    if ((reported = line->rfind("PLACED ", 0) == 0)) break;
  ASSERT_TRUE(reported);
  tw::testing::PumpMessages();
  EXPECT_EQ(GetFocus(), view.window);
  view.process.CloseInput();
  page.process.CloseInput();
}

// The peer's window handles our focus call on its thread and, before answering, changes its
// parent here: this thread, waiting for the answer, must take that call meanwhile.
TEST(UserForeignWindow, APeerThatCallsBackWhileOurCallWaitsIsAnsweredInTheMeantime) {
  TestWindow host(HostOptions());
  Peer peer({"child", "asks-parent"});
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);

  SetLastError(0);
  SetFocus(peer.window);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(peer.Saw("PARENT_WIDENED 1"));
  RECT r{};
  ASSERT_TRUE(GetWindowRect(host, &r));
  EXPECT_EQ(r.right - r.left, 401);
  peer.process.CloseInput();
}

TEST(UserForeignWindow, TheParentsPicturesShowWhatThePeerPaintedAtTheChildsPlace) {
  TestWindow host(HostOptions());
  PaintWhite(host);
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Picture(host).At(25, 35) == kRed; }));
  const Picture printed(host);
  EXPECT_EQ(printed.At(19, 29), kWhite);
  EXPECT_EQ(printed.At(20, 30), kRed);
  EXPECT_EQ(printed.At(179, 119), kRed);
  EXPECT_EQ(printed.At(180, 120), kWhite);
  EXPECT_EQ(Picture(host, true).At(100, 100), kRed);  // BitBlt from the window's DC

  // A repaint in the peer shows in the next picture.
  PostMessageW(peer.window, kRepaint, RGB(0, 0, 255), 0);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Picture(host).At(25, 35) == kBlue; }));
  const std::string png = tw::PlatformFolder("pictures") + "/host.png";
  ASSERT_TRUE(tw::testing::SaveWindowPng(host, png));
  Gdiplus::Bitmap saved(tw::Utf8ToUtf16(png).c_str());
  Gdiplus::Color colour;
  ASSERT_EQ(saved.GetPixel(100, 100, &colour), Gdiplus::Ok);
  EXPECT_EQ(colour.GetValue() & 0xFFFFFF, kBlue);
  ASSERT_EQ(saved.GetPixel(10, 10, &colour), Gdiplus::Ok);
  EXPECT_EQ(colour.GetValue() & 0xFFFFFF, kWhite);

  // A published picture that does not fit the window, is cut short or has gone draws nothing.
  const std::string surface = SurfacePath(peer.window);
  for (const char* fault : {"small", "cut", "gone"}) {
    ::unlink(surface.c_str());
    if (std::string(fault) != "gone") {
      FILE* f = std::fopen(surface.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      const std::uint32_t head[6] = {0x32535754, std::string(fault) == "small" ? 10u : 160u,
                                     std::string(fault) == "small" ? 10u : 90u, 0, 0, 0};
      std::fwrite(head, sizeof head, 1, f);
      if (std::string(fault) == "small") std::fwrite(std::vector<char>(400).data(), 400, 1, f);
      std::fclose(f);
      ::chmod(surface.c_str(), 0600);
    }
    EXPECT_EQ(Picture(host).At(25, 35), kWhite) << fault;
  }
  // While the next paint is written into the other of its two pictures, the last complete one
  // is drawn: an animating page shows every picture instead of none while it paints.
  ::unlink(surface.c_str());
  FILE* f = std::fopen(surface.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::uint32_t head[6] = {0x32535754, 160u, 90u, 0, 3, 0};  // paint 1 done, paint 2 written
  std::fwrite(head, sizeof head, 1, f);
  const std::vector<std::uint32_t> written(160 * 90, 0x0000FF00), done(160 * 90, kRed);
  std::fwrite(written.data(), written.size() * 4, 1, f);
  std::fwrite(done.data(), done.size() * 4, 1, f);
  std::fclose(f);
  ::chmod(surface.c_str(), 0600);
  EXPECT_EQ(Picture(host).At(25, 35), kRed);
}

TEST(UserForeignWindow, AClickOverTheChildOfAnotherProcessArrivesThereUntilTheButtonIsUp) {
  TestWindow host(HostOptions());
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);
  EXPECT_EQ(WindowFromPoint(POINT{127, 89}), peer.window);

  tw::InjectMouse(WM_LBUTTONDOWN, POINT{127, 89}, MK_LBUTTON, 0);
  EXPECT_TRUE(peer.Saw("WM_LBUTTONDOWN 1 7 9"));
  // Outside the child, but the button went down over it.
  tw::InjectMouse(WM_MOUSEMOVE, POINT{400, 300}, MK_LBUTTON, 0);
  EXPECT_TRUE(peer.Saw("WM_MOUSEMOVE 1 280 220"));
  tw::InjectMouse(WM_LBUTTONUP, POINT{400, 300}, 0, 0);
  EXPECT_TRUE(peer.Saw("WM_LBUTTONUP 0 280 220"));
  host.ClearMessages();
  tw::InjectMouse(WM_MOUSEMOVE, POINT{401, 300}, 0, 0);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return host.Count(WM_MOUSEMOVE) > 0; }));
}

// The press may still wait in the host's queue, its capture not taken, when a drag's moves pass
// over the child: they stay with the host all the same.
TEST(UserForeignWindow, AButtonPressedOverOurWindowKeepsTheDragFromTheChildOfAnotherProcess) {
  TestWindow host(HostOptions());
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);
  host.ClearMessages();

  tw::InjectMouse(WM_LBUTTONDOWN, POINT{110, 60}, MK_LBUTTON, 0);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{127, 89}, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, POINT{127, 89}, 0, 0);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return host.Count(WM_LBUTTONUP) > 0; }));
  ASSERT_EQ(host.Count(WM_MOUSEMOVE), 1u);
  EXPECT_EQ(host.messages(WM_MOUSEMOVE)[0].lParam, MAKELPARAM(27, 39));
  // With the button up the pointer over the child is the child's again; it saw nothing before.
  tw::InjectMouse(WM_MOUSEMOVE, POINT{128, 89}, 0, 0);
  std::optional<std::string> line;
  while ((line = peer.process.ReadLine()) && line->rfind("WM_MOUSEMOVE", 0) != 0 && line->rfind("WM_LBUTTON", 0) != 0) {
  }
  EXPECT_EQ(line, std::optional<std::string>("WM_MOUSEMOVE 0 8 9"));
  peer.process.CloseInput();
}

TEST(UserForeignWindow, TheWindowOfAPeerThatEndsVanishesFromItsParent) {
  TestWindow host(HostOptions());
  PaintWhite(host);
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  const HWND child = peer.window;
  Adopt(host, child);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Picture(host).At(25, 35) == kRed; }));
  tw::testing::PumpMessages();
  host.ClearMessages();

  const std::string surface = SurfacePath(child);
  ASSERT_EQ(::access(surface.c_str(), F_OK), 0) << "the picture the peer published";
  peer.process.Kill();
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return GetWindow(host, GW_CHILD) == nullptr; }));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_NE(::access(surface.c_str(), F_OK), 0) << "a killed peer's picture stays in memory";
  SetLastError(0);
  EXPECT_FALSE(SetWindowPos(child, nullptr, 0, 0, 10, 10, SWP_NOZORDER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return host.Count(WM_PAINT) > 0; }));
  EXPECT_EQ(Picture(host).At(25, 35), kWhite);
}

TEST(UserForeignWindow, OurWindowsPictureGoesWithTheWindowAlsoAfterItsHolderEnded) {
  std::string surface;
  {
    TestWindow mine({.style = WS_POPUP | WS_VISIBLE, .x = 500, .y = 500, .width = 160, .height = 90});
    surface = SurfacePath(mine);
    ChildProcess holder = ChildProcess::InMode("foreign_host", {std::to_string(reinterpret_cast<std::uintptr_t>(HWND(mine)))},
                                               {.readOutput = true, .writeInput = true});
    auto adopted = std::async(std::launch::async, [&] { return holder.ReadLine(); });
    ASSERT_TRUE(tw::testing::PumpUntil(
        [&] { return adopted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_EQ(adopted.get(), "adopted");
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      HDC dc = GetDC(mine);
      RECT all{0, 0, 160, 90};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      ReleaseDC(mine, dc);
      return ::access(surface.c_str(), F_OK) == 0;
    })) << "published for the holder";
    holder.Kill();
    ASSERT_TRUE(holder.Wait().has_value());
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return GetParent(mine) == nullptr; }));
  }
  EXPECT_NE(::access(surface.c_str(), F_OK), 0);
}

TEST(UserForeignWindow, ACallOnAPeerThatStoppedAnsweringFailsAfterFiveSeconds) {
  TestWindow host(HostOptions());
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  const HWND child = peer.window;
  ASSERT_TRUE(PostMessageW(child, kStall, 0, 0));
  ASSERT_TRUE(peer.Saw("STALLED 0"));
  // Posting never waits, even now.
  EXPECT_TRUE(PostMessageW(child, WM_ACTIVATE, WA_ACTIVE, 0));

  tw::testing::VirtualClock clock;
  auto call = std::async(std::launch::async, [child] {
    SetLastError(0);
    const BOOL moved = SetWindowPos(child, nullptr, 1, 2, 3, 4, SWP_NOZORDER | SWP_NOACTIVATE);
    return std::make_pair(moved, GetLastError());
  });
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(4999);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(call.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  clock.Advance(1);
  ASSERT_EQ(call.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto [moved, error] = call.get();
  EXPECT_FALSE(moved);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
  peer.process.CloseInput();
}

TEST(UserForeignWindow, BadHandlesAndParentLoopsAreRefusedAndChangeNothing) {
  TestWindow host(HostOptions());
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  Adopt(host, peer.window);

  // The host inside its own child, across the two processes.
  SetLastError(0);
  EXPECT_EQ(SetParent(host, peer.window), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetParent(host), nullptr);
  EXPECT_EQ(GetParent(peer.window), host.hwnd());

  // A handle that no process owns.
  const HWND nobodys = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFE0000));
  SetLastError(0);
  EXPECT_FALSE(SetWindowPos(nobodys, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageW(nobodys, WM_NULL, 0, 0));
  EXPECT_FALSE(IsWindow(nobodys));

  // A dialog owned by the child of another process belongs to the host; one owned by a window
  // of another process that no window here holds, to none.
  TestWindow owned({.style = WS_POPUP, .width = 10, .height = 10, .parent = peer.window});
  EXPECT_EQ(GetWindow(owned, GW_OWNER), host.hwnd());
  Peer loose;
  ASSERT_NE(loose.window, nullptr);
  TestWindow ownerless({.style = WS_POPUP, .width = 10, .height = 10, .parent = loose.window});
  ASSERT_NE(ownerless.hwnd(), nullptr);
  EXPECT_EQ(GetWindow(ownerless, GW_OWNER), nullptr);
}

// The chain of parents and owners goes on through a window of another process: a window of
// ours inside the peer's has its root and its root owner where the peer's window has them.
TEST(UserForeignWindow, AWindowInsideAPeersWindowHasItsRootAndRootOwnerThere) {
  Peer peer;
  ASSERT_NE(peer.window, nullptr);
  TestWindow parking({.style = WS_POPUP, .width = 10, .height = 10});
  TestWindow inner({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = parking});
  ASSERT_EQ(SetParent(inner, peer.window), parking.hwnd());
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), peer.window);
  EXPECT_EQ(GetAncestor(inner, GA_ROOTOWNER), peer.window);

  TestWindow owner({.style = WS_POPUP, .width = 10, .height = 10});
  TestWindow host({.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 50, .width = 400, .height = 300, .parent = owner});
  Adopt(host, peer.window);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), host.hwnd());
  EXPECT_EQ(GetAncestor(inner, GA_ROOTOWNER), owner.hwnd()) << "the host's owner, through the peer's window";
}

TEST(UserForeignWindow, AWindowOfAnotherUsersProcessIsRefusedWithNothingSent) {
  TestWindow host(HostOptions());  // starts this process's window server
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  Peer peer({"child", "other-user"});
  ASSERT_NE(peer.window, nullptr);
  SetLastError(0);
  EXPECT_FALSE(SetWindowPos(peer.window, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(peer.window, WM_MOVE, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetParent(peer.window, host), nullptr);
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
}

HWND g_hookedHost = nullptr, g_hookedChild = nullptr;
int g_keptButtons = 0;

// Keeps the first left press and release from their window, saying where the hook saw them:
// "kept 513 child" for a press on the peer's window held here.
LRESULT KeepFirstClick(int code, WPARAM message, LPARAM info) {
  const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(info);
  if (code != HC_ACTION || (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) || g_keptButtons >= 2)
    return CallNextHookEx(nullptr, code, message, info);
  ++g_keptButtons;
  const bool child = mouse->hwnd == g_hookedChild && IsChild(g_hookedHost, mouse->hwnd) &&
                     GetAncestor(mouse->hwnd, GA_ROOTOWNER) == g_hookedHost && WindowFromPoint(mouse->pt) == g_hookedChild;
  std::printf("kept %u %s\n", static_cast<unsigned>(message), child ? "child" : "other");
  std::fflush(stdout);
  return 1;
}

// A window of this process on the X server that takes the peer's window (its handle the first
// argument) as its child, painted white around it; says "adopted", then pumps until its input
// closes. With the second argument "hook" its thread's mouse hook keeps the first click; with
// "field" a window of ours beside the child (FieldProc) holds the focus; with "clocked" the
// child holds the focus and the process runs on a virtual clock, which each line "advance" on
// its input moves on by five seconds once its window's thread waits on it ("advanced"); there
// "hold" keeps the window's thread busy elsewhere, not pumping ("holding"), until "release"
// moves the clock on by five seconds and lets it go, and "parked" says so once the thread waits
// on the clock.
// The host window says "host WM_KEYDOWN 65" for the keys it gets.
// The field of foreign_host: it says "field WM_KEYDOWN 65" for its keys and "field WM_KILLFOCUS"
// when it loses the focus.
LRESULT FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) std::printf("field WM_KEYDOWN %u\n", static_cast<unsigned>(wParam));
  if (message == WM_KILLFOCUS) std::printf("field WM_KILLFOCUS\n");
  std::fflush(stdout);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The hold of foreign_host's window thread, let go by its input thread.
constexpr UINT kHold = WM_APP + 6;
std::mutex g_holdLock;
std::condition_variable g_holdEnded;
bool g_holding = false;

TW_CHILD_MODE(foreign_host) {
  if (arguments.empty() || arguments.size() > 2) return 2;
  const bool hooked = arguments.size() == 2 && arguments[1] == "hook";
  const bool withField = arguments.size() == 2 && arguments[1] == "field";
  const bool clocked = arguments.size() == 2 && arguments[1] == "clocked";
  const HWND child = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(arguments[0])));
  TestWindow host(
      [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_KEYDOWN) {
          std::printf("host WM_KEYDOWN %u\n", static_cast<unsigned>(wParam));
          std::fflush(stdout);
        }
        if (message == kHold) {
          std::unique_lock<std::mutex> guard(g_holdLock);
          g_holding = true;
          std::printf("holding\n");
          std::fflush(stdout);
          g_holdEnded.wait(guard, [] { return !g_holding; });
          return 0;
        }
        if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT all{0, 0, 400, 300};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
      },
      HostOptions());
  UpdateWindow(host);
  SetWindowLongW(child, GWL_STYLE, static_cast<LONG>(kChildStyle));
  if (!SetParent(child, host) || !SetWindowPos(child, nullptr, 20, 30, 160, 90, SWP_NOZORDER | SWP_NOACTIVATE)) return 3;
  ShowWindow(child, SW_SHOWNA);
  std::optional<TestWindow> field;
  if (withField) {
    field.emplace(&FieldProc, TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .x = 300, .y = 200, .width = 60,
                                                .height = 60, .parent = host});
    SetFocus(*field);
  }
  if (hooked) {
    g_hookedHost = host;
    g_hookedChild = child;
    SetWindowsHookExW(WH_MOUSE, &KeepFirstClick, nullptr, GetCurrentThreadId());
  }
  std::optional<tw::testing::VirtualClock> clock;
  if (clocked) {
    SetFocus(child);
    clock.emplace();
  }
  std::printf("adopted\n");
  std::fflush(stdout);
  const DWORD thread = GetCurrentThreadId();
  const HWND hostWindow = host;
  std::thread([thread, hostWindow, &clock] {
    std::string line;
    char c = 0;
    while (::read(0, &c, 1) > 0) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line == "advance" && clock) {
        // Moved only once the thread has parked on the clock, in its wait for the peer.
        clock->WaitForSleepers(1, thread);
        clock->Advance(kHungMillis);
        std::printf("advanced\n");
        std::fflush(stdout);
      } else if (line == "hold" && clock) {
        PostMessageW(hostWindow, kHold, 0, 0);
      } else if (line == "release" && clock) {
        clock->Advance(kHungMillis);
        std::lock_guard<std::mutex> guard(g_holdLock);
        g_holding = false;
        g_holdEnded.notify_all();
      } else if (line == "parked" && clock) {
        clock->WaitForSleepers(1, thread);
        std::printf("parked\n");
        std::fflush(stdout);
      }
      line.clear();
    }
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
  }).detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

// The host process of foreign_host on the X server, holding the peer's window.
ChildProcess StartHost(tw::testing::XvfbServer& server, const Peer& peer, std::vector<std::string> more) {
  std::vector<std::string> arguments{std::to_string(reinterpret_cast<std::uintptr_t>(peer.window))};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return ChildProcess::InMode("foreign_host", arguments,
                              {.environment = server.ChildEnvironment(), .readOutput = true, .writeInput = true});
}

TEST(UserForeignWindowOnXvfb, TheScreenShowsThePeersPixelsInItsParentAndAClickThereReachesThePeer) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  Peer peer({"child"}, server.ChildEnvironment());
  ASSERT_NE(peer.window, nullptr);
  ChildProcess host = StartHost(server, peer, {});
  ASSERT_EQ(host.ReadLine(), "adopted");

  EXPECT_TRUE(server.WaitForPixel(125, 85, 0xFF0000)) << "the peer's pixels at the child's place";
  EXPECT_TRUE(server.WaitForPixel(110, 60, 0xFFFFFF)) << "the parent's around it";
  EXPECT_TRUE(server.WaitForPixel(510, 510, 0x000000)) << "the peer's window is no longer a window of its own";
  PostMessageW(peer.window, kRepaint, RGB(0, 0, 255), 0);
  EXPECT_TRUE(server.WaitForPixel(125, 85, 0x0000FF)) << "a repaint in the peer reaches the screen";

  EXPECT_TRUE(server.Xdotool({"mousemove", "127", "89", "click", "1"}));
  EXPECT_TRUE(peer.Saw("WM_LBUTTONDOWN 1 7 9"));
  EXPECT_TRUE(peer.Saw("WM_LBUTTONUP 0 7 9"));
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);
}

// Pointer input over the peer's window passes this process's mouse hooks first, as input for
// the process's own windows does: what a hook keeps never reaches the peer.
TEST(UserForeignWindowOnXvfb, ThePointerOverThePeersWindowPassesTheHostsMouseHooksFirst) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  Peer peer({"child"}, server.ChildEnvironment());
  ASSERT_NE(peer.window, nullptr);
  ChildProcess host = StartHost(server, peer, {"hook"});
  ASSERT_EQ(host.ReadLine(), "adopted");
  ASSERT_TRUE(server.WaitForPixel(125, 85, 0xFF0000));

  EXPECT_TRUE(server.Xdotool({"mousemove", "127", "89", "click", "1"}));
  EXPECT_EQ(host.ReadLine(), "kept 513 child");
  EXPECT_EQ(host.ReadLine(), "kept 514 child");
  EXPECT_TRUE(server.Xdotool({"mousemove", "130", "95", "click", "1"}));
  // The first click never came: the peer's first press is the second click's.
  std::optional<std::string> line;
  while ((line = peer.process.ReadLine()) && line->rfind("WM_LBUTTON", 0) != 0) {
  }
  EXPECT_EQ(line, std::optional<std::string>("WM_LBUTTONDOWN 1 10 15"));
  EXPECT_TRUE(peer.Saw("WM_LBUTTONUP 0 10 15"));
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);
}

// Keys typed at once after a click on the peer's window, which its busy thread handles only once
// they have all been typed: they all go, in order, where the click put the keyboard (the peer's
// window when it takes the focus, our field when it does not).
TEST(UserForeignWindowOnXvfb, KeysTypedRightAfterAClickOnThePeersWindowGoWhereTheClickPutTheKeyboard) {
  // Typed slowly (three keys 700 ms apart), the peer's press stays unanswered past 2 s, longer
  // than any time limit on its answer would be, and the peer still gets every key.
  const struct {
    const char* peerTakes;
    const char* typingDelay;
    bool peerGetsKeys;
  } cases[] = {{"takes-focus", "30", true}, {"no-focus", "30", false}, {"takes-focus", "700", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.peerTakes) + " typed " + c.typingDelay + " ms apart");
    tw::testing::XvfbServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    Peer peer({"child", c.peerTakes, "holds-press"}, server.ChildEnvironment());
    ASSERT_NE(peer.window, nullptr);
    ChildProcess host = StartHost(server, peer, {"field"});
    ASSERT_EQ(host.ReadLine(), "adopted");
    ASSERT_TRUE(server.WaitForPixel(125, 85, 0xFF0000));

    EXPECT_TRUE(server.Xdotool({"mousemove", "127", "89", "click", "1", "type", "--delay", c.typingDelay, "abc"}));
    // The keys are typed while the peer's thread is still busy with the press: it goes on now.
    ASSERT_TRUE(peer.Saw("PRESS_HELD 0"));
    ASSERT_TRUE(peer.process.Write("release\n"));
    std::vector<std::string> keys;
    ChildProcess& reader = c.peerGetsKeys ? peer.process : host;
    const std::string prefix = c.peerGetsKeys ? "WM_KEYDOWN " : "field WM_KEYDOWN ";
    while (keys.size() < 3) {
      auto line = reader.ReadLine();
      if (!line) break;
      if (line->rfind(prefix, 0) == 0) keys.push_back(line->substr(prefix.size()));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"65", "66", "67"}));
    host.CloseInput();
    std::vector<std::string> hostSaid;
    while (auto line = host.ReadLine()) hostSaid.push_back(*line);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(std::count(hostSaid.begin(), hostSaid.end(), "field WM_KILLFOCUS"), c.peerGetsKeys ? 1 : 0);
    if (c.peerGetsKeys) {
      EXPECT_EQ(std::count_if(hostSaid.begin(), hostSaid.end(),
                              [](const std::string& l) { return l.rfind("field WM_KEYDOWN", 0) == 0; }),
                0);
    }
  }
}

// The page's process stops reading its input while it has the keyboard: the keys typed then wait
// for it until it counts as hung, then go to the window that holds it, in order; the one it was
// sent before stays in its queue and reaches it once it reads again.
TEST(UserForeignWindowOnXvfb, KeysForAHungPeersWindowGoToItsHolderAndNoneIsLost) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  Peer peer({"child"}, server.ChildEnvironment());
  ASSERT_NE(peer.window, nullptr);
  ChildProcess host = StartHost(server, peer, {"clocked"});
  ASSERT_EQ(host.ReadLine(), "adopted");
  ASSERT_TRUE(peer.Saw("WM_SETFOCUS 0"));
  ASSERT_TRUE(server.WaitForPixel(125, 85, 0xFF0000));
  ASSERT_TRUE(PostMessageW(peer.window, kStall, 0, 0));
  ASSERT_TRUE(peer.Saw("STALLED 0"));

  EXPECT_TRUE(server.Xdotool({"mousemove", "110", "60", "type", "--delay", "30", "abc"}));
  ASSERT_TRUE(host.Write("advance\n"));
  EXPECT_EQ(host.ReadLine(), "advanced");
  EXPECT_EQ(host.ReadLine(), "host WM_KEYDOWN 66");
  EXPECT_EQ(host.ReadLine(), "host WM_KEYDOWN 67");
  host.CloseInput();
  std::vector<std::string> hostSaid;
  while (auto line = host.ReadLine()) hostSaid.push_back(*line);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(std::count(hostSaid.begin(), hostSaid.end(), "host WM_KEYDOWN 65"), 0);
  // Reading again, the peer takes the key that was its own.
  peer.process.CloseInput();
  EXPECT_TRUE(peer.Saw("WM_KEYDOWN 65"));
}

// The holder's thread is busy elsewhere, not taking what is sent to it, for as long as a peer may
// stay silent, while the peer has input of it unanswered (a page that must ask its holder before
// it answers could not have answered then): that time is not held against the peer. The key
// typed next waits for the peer's answer once the holder waits for it, and reaches the peer.
TEST(UserForeignWindowOnXvfb, TimeTheHolderSpentBusyElsewhereDoesNotMakeItsPeerHung) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  Peer peer({"child", "holds-press"}, server.ChildEnvironment());
  ASSERT_NE(peer.window, nullptr);
  ChildProcess host = StartHost(server, peer, {"clocked"});
  ASSERT_EQ(host.ReadLine(), "adopted");
  ASSERT_TRUE(peer.Saw("WM_SETFOCUS 0"));
  ASSERT_TRUE(server.WaitForPixel(125, 85, 0xFF0000));
  // The press stays unanswered while the peer holds it.
  EXPECT_TRUE(server.Xdotool({"mousemove", "125", "85", "mousedown", "1"}));
  ASSERT_TRUE(peer.Saw("PRESS_HELD 0"));
  ASSERT_TRUE(host.Write("hold\n"));
  ASSERT_EQ(host.ReadLine(), "holding");
  ASSERT_TRUE(host.Write("release\n"));
  EXPECT_TRUE(server.Xdotool({"key", "b"}));
  ASSERT_TRUE(host.Write("parked\n"));
  EXPECT_EQ(host.ReadLine(), "parked") << "the peer was given up without being waited for";
  ASSERT_TRUE(peer.process.Write("\n"));
  EXPECT_TRUE(peer.Saw("WM_KEYDOWN 66"));
  EXPECT_TRUE(server.Xdotool({"mouseup", "1"}));
  host.CloseInput();
  std::vector<std::string> hostSaid;
  while (auto line = host.ReadLine()) hostSaid.push_back(*line);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(std::count(hostSaid.begin(), hostSaid.end(), "host WM_KEYDOWN 66"), 0);
  peer.process.CloseInput();
}

}  // namespace
