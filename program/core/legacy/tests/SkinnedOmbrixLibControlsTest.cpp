// OmbrixLib's tool bar and owner-drawn menu as the host runs them: the skin they ask for is the
// skin manager module itself, with its definition file and pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LegacyModuleFixture.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YOwnerDrawMenu.h"
#include "ombrixlib/YToolBar.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "platform/commctrl.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/TestWindow.h"

namespace {

using legacy_testing::LegacyModuleTest;
using legacy_testing::PixelTable;
using tw::testing::DibCanvas;
using tw::testing::TestWindow;

constexpr IID kSkinModuleId = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");
constexpr std::uint32_t kPaper = 0xFFFFFF;

class Button : public YToolBarButtonDataEx {
 public:
  Button() {
    m_bDeleteOnRelease = false;  // lives on the test's stack
    SetButtonImageIndex(1000);
  }
  LONG STDMETHODCALLTYPE Execute() override { return 0; }
  UINT STDMETHODCALLTYPE GetCommandId() override { return 1; }
};

// Cells of one colour each, side by side.
PixelTable SolidCells(int cellWidth, int height, std::initializer_list<std::uint32_t> colours) {
  PixelTable table{cellWidth * int(colours.size()), height, {}};
  for (int y = 0; y < height; ++y)
    for (std::uint32_t colour : colours) table.pixels.insert(table.pixels.end(), std::size_t(cellWidth), colour);
  return table;
}

class SkinnedOmbrixLibControlsTest : public LegacyModuleTest {
 protected:
  void StartSkin(const std::string& file) {
    WriteSkinFile(file);
    skin_ = Module<YISkinManager>(kSkinModuleId);
    ASSERT_TRUE(skin_);
    skin_->InitializePlugin();
  }
  ComPtr<YISkinManager> skin_;
};

TEST_F(SkinnedOmbrixLibControlsTest, ToolBarButtonsDrawTheCellOfTheirStateFromTheSkinPicture) {
  WritePicture(WidgetFile("common/toolbar.png"), SolidCells(26, 26, {0xFF0000, 0x00FF00, 0x0000FF}));
  StartSkin("[Controls]\nToolBarSkin=toolbar.png\n");
  TestWindow parent(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 400, .height = 100});
  YToolBarEx bar;
  RECT place{0, 0, 300, 30};
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, &place, parent.hwnd(), 5));
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  std::vector<std::uint32_t> black(16 * 16, 0);
  HBITMAP icon = CreateBitmap(16, 16, 1, 32, black.data());
  ImageList_Add(images, icon, nullptr);
  DeleteObject(icon);
  bar.SetHImageList(images);
  bar.SetHHotImageList(images);
  bar.SetHDisabledImageList(images);
  struct Case {
    UINT state;
    std::uint32_t corner;  // beside the image slot: the background alone
  } cases[] = {{CDIS_HOT, 0x00FF00}, {CDIS_SELECTED, 0x0000FF}, {0, kPaper}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    DibCanvas canvas(40, 30, true, kPaper);
    Button data;
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = bar.GetHwnd();
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = canvas.dc;
    draw.nmcd.rc = RECT{0, 0, 40, 30};
    draw.nmcd.uItemState = c.state;
    draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(&data);
    draw.nHLStringBkMode = TRANSPARENT;
    LRESULT result = 0;
    ASSERT_TRUE(bar.CustomDraw(NM_CUSTOMDRAW, &draw, &result));
    EXPECT_EQ(LRESULT(CDRF_SKIPDEFAULT), result);
    EXPECT_EQ(c.corner, canvas.At(3, 15) & 0xFFFFFF);
  }
  bar.DestroyWindow();
  ImageList_Destroy(images);
}

TEST_F(SkinnedOmbrixLibControlsTest, MenuItemsTakeTheSkinsHighlightPictureAndRowColour) {
  WritePicture(WidgetFile("common/highlight.png"), SolidCells(8, 8, {0x804020}));
  StartSkin(
      "[Controls]\nMenuItemHighlight=highlight.png\nMenuItemSkinType=stretch\n"
      "[Colors]\nMenuItemBkgnd1=#00FF00\nMenuItemText1=#000000\n");
  // The menu keeps the skin it first found for the process: this test's module.
  YOwnerDrawMenu::OnSkinChanged();
  TestWindow owner;
  HMENU popup = CreatePopupMenu();
  {
    YOwnerDrawMenu menu(owner.hwnd(), popup, nullptr, nullptr);
    for (UINT state : {UINT(0), UINT(ODS_SELECTED)}) {
      SCOPED_TRACE(state);
      YOwnerDrawItem item;
      item.m_strText = u"Item";
      item.m_dwParam = 1;  // an odd row
      DibCanvas canvas(120, 24, true, kPaper);
      DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(popup), canvas.dc,
                          RECT{0, 0, 120, 24}, reinterpret_cast<ULONG_PTR>(&item)};
      ASSERT_TRUE(menu.OnDrawItem(&draw));
      EXPECT_EQ(state ? 0x804020u : 0x00FF00u, canvas.At(115, 2) & 0xFFFFFF);
    }
  }
  DestroyMenu(popup);
}

}  // namespace
