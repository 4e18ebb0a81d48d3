#include "ombrixlib/YStatusBar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YStatusBarItemData.h"
#include "ombrixlib/YyxInit.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;
using ombrixlib_test::FakeSkinManager;
using ombrixlib_test::FakeUnknown;

constexpr UINT kClickMessage = WM_APP + 5;
std::vector<YStatusBarClick> g_clicks;

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kClickMessage) g_clicks.push_back(*reinterpret_cast<YStatusBarClick*>(wParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A host picture of 16 by 16 whose icon is a real one.
class FakeImage : public FakeUnknown<YIImage> {
 public:
  int STDMETHODCALLTYPE GetWidth() override { return 16; }
  int STDMETHODCALLTYPE GetHeight() override { return 16; }
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(COLORREF) override { return nullptr; }
  HICON STDMETHODCALLTYPE CreateHIcon() override {
    made = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
    return made;
  }
  bool STDMETHODCALLTYPE Save(int, const WCHAR*) override { return false; }
  void* STDMETHODCALLTYPE GetDrawer() override { return nullptr; }
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }
  HICON made = nullptr;
};

// A pane object that records what it was asked to draw, and the DC's clip box at the time.
class FakePane : public YStatusBarItemData {
 public:
  explicit FakePane(UINT style) : style_(style) {}
  UINT STDMETHODCALLTYPE GetPaneStyle() override { return style_; }
  HICON STDMETHODCALLTYPE GetPaneIconHandle() override { return nullptr; }
  UINT_PTR STDMETHODCALLTYPE Reserved1() override { return 0; }
  void STDMETHODCALLTYPE GetToolTipText(WCHAR** text) override { *text = nullptr; }
  void STDMETHODCALLTYPE OnPaneDraw(HDC dc, RECT* rect) override {
    drawn.push_back(*rect);
    RECT box{};
    clipped.push_back(GetClipBox(dc, &box) == SIMPLEREGION && SameRect(box, *rect));
  }
  std::vector<RECT> drawn;
  std::vector<bool> clipped;

 private:
  UINT style_;
};

// The status-bar item manager that the real host does not have: it hands out the pane objects
// for the parts from 2 on.
class FakeItemManager : public FakeUnknown<YIStatusBarItemManager> {
 public:
  ~FakeItemManager() override {
    for (FakePane* pane : panes) pane->Release();
  }
  int STDMETHODCALLTYPE GetCount() override { return static_cast<int>(panes.size()); }
  YIStatusBarItemData4* STDMETHODCALLTYPE GetItem(int index) override {
    ++asked;
    if (index < 0 || index >= GetCount()) return nullptr;
    panes[index]->AddRef();
    return panes[index];
  }
  std::vector<FakePane*> panes;
  int asked = 0;
};

template <class B>
class OpenBar : public B {
 public:
  using B::m_memDC;
};

class YStatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clicks.clear();
    mainWindow_.emplace(&MainProc, tw::testing::TestWindowOptions{
                                       .style = WS_POPUP | WS_VISIBLE, .x = 20, .y = 30, .width = 400, .height = 300});
    main_ = *mainWindow_;
    client_.mainWindow = main_;
    YyxInit(&client_, nullptr);
    skin_ = new FakeSkinManager;
    skin_->AttachTo(client_);
    skin_->Release();
    skin_->answers["HasStatusBarSkin"] = true;
    auto* resources = new FakeResourceManager;
    resources->defaultFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    resources->AttachTo(client_);
    resources->Release();
  }
  void TearDown() override {
    DestroyWindow(main_);
    YyxTerminate();
  }
  template <class B>
  void Make(B& bar, std::vector<int> edges) {
    RECT place{0, 0, 400, 22};
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, &place, main_, 9));
    bar.SendMessageW(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  }
  // The pane frames the skin was asked to draw during one paint.
  template <class B>
  std::vector<RECT> PaintFrames(B& bar) {
    skin_->calls.clear();
    HDC dc = GetDC(bar.GetHwnd());
    bar.OnPaint(dc);
    ReleaseDC(bar.GetHwnd(), dc);
    std::vector<RECT> frames;
    for (const auto& call : skin_->calls)
      if (call.name == "DrawStatusBarPane") frames.push_back(call.rect);
    return frames;
  }
  RECT Client(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
  }

  FakeClient client_;
  FakeSkinManager* skin_ = nullptr;
  HWND main_ = nullptr;
  std::optional<tw::testing::TestWindow> mainWindow_;  // owns main_
};

TEST_F(YStatusBarTest, TheSkinDrawsTheBackgroundThenAFrameForEachPane) {
  YStatusBar bar;
  Make(bar, {100, 200, -1});
  const RECT client = Client(bar.GetHwnd());
  const std::vector<RECT> frames = PaintFrames(bar);
  ASSERT_FALSE(skin_->calls.empty());
  EXPECT_EQ(skin_->calls.front().name, "DrawStatusBar");
  EXPECT_EQ(skin_->calls.front().rect.right, client.right);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].right, 100);
  EXPECT_EQ(frames[1].left, 102);
  EXPECT_EQ(frames[2].right, client.right - 18);  // room for the size grip

  skin_->answers["GetStatusBarHideFirstPaneFrame"] = true;
  EXPECT_EQ(PaintFrames(bar).size(), 2u);
  skin_->answers["GetStatusBarHideFirstPaneFrame"] = false;

  ShowWindow(main_, SW_MAXIMIZE);
  SetWindowLongW(main_, GWL_STYLE, GetWindowLongW(main_, GWL_STYLE) | WS_MAXIMIZE);
  EXPECT_EQ(PaintFrames(bar).back().right, client.right - 1);
}

TEST_F(YStatusBarTest, TheExtendedBarSkipsPanesOfSevenPixelsOrLess) {
  YStatusBar plain;
  Make(plain, {200, 205, 305});
  EXPECT_EQ(PaintFrames(plain).size(), 3u);
  plain.DestroyWindow();
  YStatusBarEx bar;
  Make(bar, {200, 205, 305});
  const std::vector<RECT> frames = PaintFrames(bar);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].left, 207);
}

TEST_F(YStatusBarTest, PanesFromTwoOnAreDrawnByTheHostsPaneObjects) {
  auto* manager = new FakeItemManager;
  auto* pane = new FakePane(YSBPS_OWNERDRAW);
  pane->AddRef();  // the manager's
  pane->AddRef();  // the test's
  manager->panes.push_back(pane);
  client_.SetModule(__uuidof(YIStatusBarItemManager), manager);
  manager->Release();

  YStatusBarEx bar;
  Make(bar, {100, 200, 300, -1});
  bar.SendMessageW(WM_SIZE, 0, MAKELPARAM(400, 22));  // a memory bitmap as wide as the bar
  const std::vector<RECT> frames = PaintFrames(bar);
  ASSERT_EQ(frames.size(), 4u);
  // Part 2 is the first pane object's, inside its frame and clipped to it; part 3 has no pane
  // object and is not asked for one.
  ASSERT_EQ(pane->drawn.size(), 1u);
  const RECT inner{frames[2].left + 1, frames[2].top + 1, frames[2].right - 1, frames[2].bottom - 1};
  EXPECT_TRUE(SameRect(pane->drawn[0], inner));
  EXPECT_TRUE(pane->clipped[0]);
  EXPECT_EQ(manager->asked, 1);

  YStatusBar plain;
  Make(plain, {100, 200, 300, -1});
  plain.SendMessageW(WM_SIZE, 0, MAKELPARAM(400, 22));
  PaintFrames(plain);
  ASSERT_EQ(pane->drawn.size(), 2u);
  EXPECT_TRUE(SameRect(pane->drawn[1], inner));
  pane->Release();
}

TEST_F(YStatusBarTest, WithoutSkinPicturesTheSystemBarPaints) {
  skin_->answers["HasStatusBarSkin"] = false;
  YStatusBar bar;
  Make(bar, {100, -1});
  skin_->calls.clear();
  bar.Invalidate(true);
  UpdateWindow(bar.GetHwnd());
  EXPECT_TRUE(skin_->CallsOf("DrawStatusBar").empty());
}

TEST_F(YStatusBarTest, ClicksReportThePaneTheButtonAndTheScreenRectangle) {
  YStatusBar bar;
  Make(bar, {100, 200, -1});
  bar.SendMessageW(WM_LBUTTONDOWN, 0, MAKELPARAM(150, 5));
  EXPECT_TRUE(g_clicks.empty());  // no message chosen yet
  bar.SetNotifyMessage(kClickMessage);

  POINT screen{150, 5};
  ClientToScreen(bar.GetHwnd(), &screen);
  tw::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONUP, screen, 0, 0);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  ASSERT_EQ(g_clicks.size(), 1u);
  EXPECT_EQ(g_clicks[0].nPane, 1);
  EXPECT_EQ(g_clicks[0].nButton, 1);
  RECT pane{};
  bar.SendMessageW(SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane));
  MapWindowPoints(bar.GetHwnd(), nullptr, reinterpret_cast<POINT*>(&pane), 2);
  EXPECT_EQ(g_clicks[0].rcPane.left, pane.left);
  EXPECT_EQ(g_clicks[0].rcPane.top, pane.top);
  EXPECT_EQ(g_clicks[0].rcPane.right, pane.right);

  HICON icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
  bar.SetIcon(icon);
  struct Case {
    UINT message;
    int x;
    int pane;
    int button;
  } cases[] = {
      {WM_LBUTTONDOWN, 5, -1, 1},   // the icon's area
      {WM_LBUTTONDOWN, 25, 0, 1},   // past it
      {WM_LBUTTONDBLCLK, 5, -1, 1},
      {WM_RBUTTONDOWN, 5, 0, 0},    // right clicks name the pane
      {WM_RBUTTONDBLCLK, 250, 2, 0},
  };
  for (const Case& c : cases) {
    g_clicks.clear();
    EXPECT_EQ(bar.SendMessageW(c.message, 0, MAKELPARAM(c.x, 5)), 0);
    ASSERT_EQ(g_clicks.size(), 1u) << c.x;
    EXPECT_EQ(g_clicks[0].nPane, c.pane) << c.x;
    EXPECT_EQ(g_clicks[0].nButton, c.button) << c.x;
  }
  g_clicks.clear();
  const RECT client = Client(bar.GetHwnd());
  bar.SendMessageW(WM_LBUTTONDOWN, 0, MAKELPARAM(client.right - 5, 5));  // the grip belongs to no pane
  EXPECT_TRUE(g_clicks.empty());
  bar.SetIcon(nullptr);
  DestroyIcon(icon);
}

TEST_F(YStatusBarTest, TheMemoryBitmapGrowsWithRoomToSpare) {
  OpenBar<YStatusBar> bar;
  EXPECT_EQ(bar.m_memDC.GetWidth(), 10);
  Make(bar, {-1});
  bar.SendMessageW(WM_SIZE, 0, MAKELPARAM(310, 20));
  EXPECT_EQ(bar.m_memDC.GetWidth(), 360);
  EXPECT_EQ(bar.m_memDC.GetHeight(), 70);
  bar.SendMessageW(WM_SIZE, 0, MAKELPARAM(300, 20));
  EXPECT_EQ(bar.m_memDC.GetWidth(), 360);  // never shrinks
}

TEST_F(YStatusBarTest, TheExtendedBarHoldsItsImageOrTakesItsIcon) {
  auto* image = new FakeImage;
  HICON own = nullptr;
  {
    YStatusBarEx bar;
    Make(bar, {100, -1});
    bar.SetImage(image);
    EXPECT_EQ(image->refs(), 2u);  // kept for painting with the skin
    EXPECT_EQ(bar.SendMessageW(SB_GETICON, 0, 0), 0);
    bar.SetNotifyMessage(kClickMessage);
    bar.SendMessageW(WM_LBUTTONDOWN, 0, MAKELPARAM(30, 5));  // within the image's width + 20
    ASSERT_EQ(g_clicks.size(), 1u);
    EXPECT_EQ(g_clicks[0].nPane, -1);
    bar.SetIcon(nullptr);
    EXPECT_EQ(image->refs(), 1u);

    skin_->answers["HasStatusBarSkin"] = false;
    bar.SetImage(image);
    EXPECT_EQ(image->refs(), 1u);  // the system bar shows the image's icon instead
    ASSERT_NE(image->made, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(bar.SendMessageW(SB_GETICON, 0, 0)), image->made);
    own = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
    bar.SetIcon(own);
    EXPECT_FALSE(DestroyIcon(image->made));  // the icon it made from the image went with it
    bar.SetIcon(own);  // the same icon again stays alive
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(own, &info));
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  EXPECT_FALSE(DestroyIcon(own));  // the bar destroyed the icon it owned
  image->Release();
}

TEST_F(YStatusBarTest, OwnerDrawnPartsOfOtherWindowsAreLeftAlone) {
  YStatusBarEx bar;
  Make(bar, {100, -1});
  DRAWITEMSTRUCT item{};
  item.hwndItem = main_;
  EXPECT_FALSE(bar.DrawItem(&item));
  HDC dc = GetDC(bar.GetHwnd());
  item.hwndItem = bar.GetHwnd();
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 100, 20};
  EXPECT_FALSE(bar.DrawItem(&item));  // drawn, and the default drawing still runs
  ReleaseDC(bar.GetHwnd(), dc);
}

}  // namespace
