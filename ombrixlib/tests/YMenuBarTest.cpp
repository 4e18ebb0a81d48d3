#include "ombrixlib/YMenuBar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "TestCanvas.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;
using ombrixlib_test::FakeSkinManager;

std::vector<WPARAM> g_textAsked;

// A plain window standing in for the tool bar: answers the button texts.
LRESULT ToolBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TB_GETBUTTONTEXTW) {
    g_textAsked.push_back(wParam);
    const std::u16string text = wParam == 7 ? u"File" : u"";
    if (lParam) std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<WCHAR*>(lParam));
    return static_cast<LRESULT>(text.size());
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

using ombrixlib_test::Canvas;

constexpr COLORREF kPlainText = 0x0000C0;   // colour 1
constexpr COLORREF kHighlight = 0x00C000;   // colour 2
constexpr COLORREF kHotText = 0xC00000;     // colour 3

class YMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_textAsked.clear();
    skin_ = new FakeSkinManager;
    skin_->AttachTo(client_);
    skin_->colors = {{1, kPlainText}, {2, kHighlight}, {3, kHotText}};
    YyxInit(&client_, nullptr);
    toolBarWindow_.emplace(&ToolBarProc, tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .height = 24});
    toolBar_ = *toolBarWindow_;
    bar_.Install(toolBar_);
  }
  void TearDown() override {
    DestroyWindow(toolBar_);
    YyxTerminate();
    skin_->Release();
  }
  NMTBCUSTOMDRAW Record(HDC dc, DWORD stage, UINT itemState) {
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = toolBar_;
    draw.nmcd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = RECT{10, 2, 70, 22};
    draw.nmcd.dwItemSpec = 7;
    draw.nmcd.uItemState = itemState;
    draw.nStringBkMode = TRANSPARENT;
    return draw;
  }
  bool Draw(NMTBCUSTOMDRAW& draw, LRESULT* result) {
    return bar_.CustomDraw(0, reinterpret_cast<LPARAM>(&draw), result);
  }

  FakeClient client_;
  FakeSkinManager* skin_ = nullptr;
  HWND toolBar_ = nullptr;
  std::optional<tw::testing::TestWindow> toolBarWindow_;  // owns toolBar_
  YMenuBar bar_;
};

TEST_F(YMenuBarTest, AnswersOnlyTheInstalledToolBarsPaintStages) {
  Canvas canvas(80, 24);
  LRESULT result = -1;
  NMTBCUSTOMDRAW draw = Record(canvas.dc(), CDDS_PREPAINT, 0);
  EXPECT_TRUE(Draw(draw, &result));
  EXPECT_EQ(result, CDRF_NOTIFYITEMDRAW);
  draw = Record(canvas.dc(), CDDS_ITEMPREPAINT, 0);
  EXPECT_TRUE(Draw(draw, &result));
  EXPECT_EQ(result, CDRF_SKIPDEFAULT);
  EXPECT_EQ(g_textAsked, (std::vector<WPARAM>{7, 7}));  // its length, then the text
  result = -1;
  draw = Record(canvas.dc(), CDDS_POSTPAINT, 0);
  EXPECT_FALSE(Draw(draw, &result));
  draw = Record(canvas.dc(), CDDS_PREPAINT, 0);
  draw.nmcd.hdr.hwndFrom = reinterpret_cast<HWND>(0x1234);
  EXPECT_FALSE(Draw(draw, &result));
  draw = Record(canvas.dc(), CDDS_PREPAINT, 0);
  draw.nmcd.hdr.code = static_cast<UINT>(NM_CLICK);
  EXPECT_FALSE(Draw(draw, &result));
  EXPECT_EQ(result, -1);
  bar_.Uninstall();
  draw = Record(canvas.dc(), CDDS_PREPAINT, 0);
  EXPECT_FALSE(Draw(draw, &result));
}

TEST_F(YMenuBarTest, SkinPicturesDrawPressedCheckedAndHotStates) {
  skin_->answers["HasMenuSkin"] = true;
  struct Case {
    UINT itemState;
    long skinState;  // -1: only the text is drawn
  };
  const Case cases[] = {
      {CDIS_SELECTED, 256},           {CDIS_SELECTED | CDIS_HOT, 256}, {CDIS_CHECKED, 4096},
      {CDIS_CHECKED | CDIS_HOT, 4096}, {CDIS_HOT, 16},                  {CDIS_HOT | CDIS_DISABLED, -1},
      {0, -1},
  };
  for (const Case& c : cases) {
    skin_->calls.clear();
    Canvas canvas(80, 24);
    NMTBCUSTOMDRAW draw = Record(canvas.dc(), CDDS_ITEMPREPAINT, c.itemState);
    LRESULT result = 0;
    ASSERT_TRUE(Draw(draw, &result));
    const auto drawn = skin_->CallsOf("DrawMenuBarItem");
    if (c.skinState < 0) {
      EXPECT_TRUE(drawn.empty()) << c.itemState;
      EXPECT_TRUE(canvas.Has(kPlainText)) << c.itemState;
      EXPECT_FALSE(canvas.Has(kHotText)) << c.itemState;
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u) << c.itemState;
    EXPECT_EQ(drawn[0].value, c.skinState);
    EXPECT_EQ(drawn[0].rect.top, 3);
    EXPECT_EQ(drawn[0].rect.bottom, 21);
    EXPECT_EQ(drawn[0].rect.left, 10);
    EXPECT_TRUE(canvas.Has(kHotText)) << c.itemState;
  }
}

TEST_F(YMenuBarTest, WithoutPicturesTheClassicFrameOrAHighlightIsDrawn) {
  auto* resources = new FakeResourceManager;
  resources->AttachTo(client_);
  HPEN light = CreatePen(PS_SOLID, 1, 0x0000FF);
  HPEN shadow = CreatePen(PS_SOLID, 1, 0xFF0000);
  resources->pens[1] = light;
  resources->pens[3] = shadow;
  client_.menuBarOption = true;
  struct Case {
    UINT itemState;
    COLORREF top, bottom;
  };
  const Case cases[] = {
      {CDIS_HOT, 0x0000FF, 0xFF0000},       // raised
      {CDIS_SELECTED, 0xFF0000, 0x0000FF},  // sunken
      {CDIS_CHECKED, 0xFF0000, 0x0000FF},
  };
  for (const Case& c : cases) {
    Canvas canvas(80, 24);
    NMTBCUSTOMDRAW draw = Record(canvas.dc(), CDDS_ITEMPREPAINT, c.itemState);
    LRESULT result = 0;
    ASSERT_TRUE(Draw(draw, &result));
    EXPECT_EQ(canvas.At(40, 2), c.top) << c.itemState;
    EXPECT_EQ(canvas.At(10, 12), c.top) << c.itemState;
    EXPECT_EQ(canvas.At(40, 21), c.bottom) << c.itemState;
    EXPECT_EQ(canvas.At(69, 12), c.bottom) << c.itemState;
    EXPECT_TRUE(canvas.Has(kPlainText));
    EXPECT_FALSE(canvas.Has(kHotText));
  }

  client_.menuBarOption = false;
  Canvas canvas(80, 24);
  NMTBCUSTOMDRAW draw = Record(canvas.dc(), CDDS_ITEMPREPAINT, CDIS_HOT);
  LRESULT result = 0;
  ASSERT_TRUE(Draw(draw, &result));
  EXPECT_EQ(canvas.At(12, 3), kHighlight);
  EXPECT_EQ(canvas.At(12, 20), kHighlight);
  EXPECT_EQ(canvas.At(12, 2), 0xFFFFFFu);  // one row spared at the top and the bottom
  EXPECT_EQ(canvas.At(12, 21), 0xFFFFFFu);
  EXPECT_TRUE(canvas.Has(kHotText));
  resources->Release();
  DeleteObject(light);
  DeleteObject(shadow);
}

}  // namespace
