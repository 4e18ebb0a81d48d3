#include "ombrixlib/YProgressBar.h"

#include <gtest/gtest.h>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

class YProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YyxInit(&client_, nullptr);
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                              nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    YyxTerminate();
  }
  FakeSkinManager* AttachSkin() {
    auto* skin = new FakeSkinManager;
    skin->AttachTo(client_);
    skin->Release();
    return skin;
  }
  void Repaint(YProgressBar& bar) {
    HDC dc = GetDC(bar.GetHwnd());
    SendMessageW(bar.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(bar.GetHwnd(), dc);
    bar.Invalidate(true);
    UpdateWindow(bar.GetHwnd());
  }
  FakeClient client_;
  HWND parent_ = nullptr;
};

TEST_F(YProgressBarTest, WithoutSkinPicturesTheSystemBarPaintsWithAStaticEdge) {
  YProgressBar bar;
  RECT place{0, 0, 200, 12};
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, &place, parent_, 4));
  EXPECT_FALSE(bar.UseSkin());
  EXPECT_NE(GetWindowLongW(bar.GetHwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  bar.SendMessageW(PBM_SETPOS, 30, 0);
  EXPECT_EQ(bar.SendMessageW(PBM_GETPOS, 0, 0), 30);  // still the system control underneath
  FakeSkinManager* skin = AttachSkin();
  Repaint(bar);
  EXPECT_TRUE(skin->CallsOf("DrawProgressBarIndicator").empty());
}

TEST_F(YProgressBarTest, TheSkinPaintsBackgroundAndThePercentage) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasProgressBarSkin"] = true;
  YProgressBar bar;
  RECT place{0, 0, 200, 12};
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, &place, parent_, 4));
  EXPECT_EQ(GetWindowLongW(bar.GetHwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  bar.SendMessageW(PBM_SETRANGE32, 0, 200);
  bar.SendMessageW(PBM_SETPOS, 50, 0);
  Repaint(bar);
  auto indicator = skin->CallsOf("DrawProgressBarIndicator");
  ASSERT_FALSE(indicator.empty());
  EXPECT_EQ(indicator.back().value, 25);
  EXPECT_EQ(indicator.back().rect.right, 200);
  auto back = skin->CallsOf("DrawProgressBar");
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back().rect.bottom, 12);
  // An empty range shows nothing done, and a range reaching below 0 never hands the skin a
  // share outside 0 to 100.
  struct Case {
    int low, high, pos, percent;
  } cases[] = {{0, 0, 0, 0}, {-100, 100, -50, 0}, {-100, 100, 100, 100}};
  for (const Case& c : cases) {
    bar.SendMessageW(PBM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
    bar.SendMessageW(PBM_SETPOS, static_cast<WPARAM>(c.pos), 0);
    Repaint(bar);
    EXPECT_EQ(skin->CallsOf("DrawProgressBarIndicator").back().value, c.percent) << c.low << " " << c.pos;
  }
}

}  // namespace
