// The list's rows as it draws them: each row into an off-screen bitmap copied in one go, so that
// a row never flickers.
#include <algorithm>

#include "editor/BookmarkListView.h"
#include "platform/commctrl/listview.h"
#include "platform/gdi.h"
#include "views/TarnwickTreeView.h"

namespace {

constexpr int kIconLeft = 4, kIconSide = 16, kSeparatorInset = 2;

void Line(HDC dc, int y, int width) {
  RECT line{0, y, width, y + 1};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

bool TBookmarkListView::DrawItem(const DRAWITEMSTRUCT& draw) {
  const int row = int(draw.itemID);
  const RECT rc = draw.rcItem;
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return true;
  IBookmarkItem* item = Item(row);
  TBitmap off(width, height);
  HDC dc = off.Canvas();
  const RECT whole{0, 0, width, height};
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, FFont ? FFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  if (item) DrawRowBackground(dc, whole, row, item);
  if (item && item->IsSeparator()) {
    if (!FSeparatorLoaded) FSeparatorImage = LoadSkinPicture(FServiceCore, u"skin://widget/common/TreeSeparator.png");
    FSeparatorLoaded = true;
    const int top = (height - FSeparatorImage.Height()) / 2;
    FSeparatorImage.StretchDraw(dc, RECT{ScaleForDpi(kSeparatorInset), top, width - ScaleForDpi(kSeparatorInset),
                                         top + FSeparatorImage.Height()});
  } else if (item) {
    const int side = ScaleForDpi(kIconSide), left = ScaleForDpi(kIconLeft);
    const RECT box{left, (height - side) / 2, left + side, (height - side) / 2 + side};
    bool iconDrawn = false;
    DrawRowIcon(dc, box, item, iconDrawn);
    for (TBookmarkColumn column : {bcName, bcUrl, bcComment}) {
      if (Editing() && FEditItem == row && FEditColumn == column) continue;  // the editor shows this cell
      RECT cell{GetColumnLeft(column), 0, 0, height};
      cell.right = cell.left + int(SendMessageW(FWindow, LVM_GETCOLUMNWIDTH, int(column), 0));
      if (column == bcName) cell.left = iconDrawn ? box.right + 2 : 2;
      const std::u16string text = CellText(item, column);
      DrawTextW(dc, text.c_str(), int(text.size()), &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  DrawInsertionMark(dc, row, width, height);
  SelectObject(dc, oldFont);
  BitBlt(draw.hDC, rc.left, rc.top, width, height, dc, 0, 0, SRCCOPY);
  return true;
}

// Hover and choice as the skin draws them, stronger while the list (or its editor) has the
// keyboard; a separator shows them only where separators may be chosen.
void TBookmarkListView::DrawRowBackground(HDC dc, const RECT& whole, int row, IBookmarkItem* item) {
  if (item->IsSeparator() && !SeparatorSelectable) return;
  const bool hot = row == FHoverItemIndex;
  const bool selected = SendMessageW(FWindow, LVM_GETITEMSTATE, row, LVIS_SELECTED) != 0;
  const bool focused = GetFocus() == FWindow || Editing();
  const auto pick = [&](const TPngImage& withFocus, const TPngImage& without) -> const TPngImage& {
    return !focused && !without.Empty() ? without : withFocus;
  };
  // A line between rows shows where a drag drops; the row under it is not lit as well.
  const bool canDrawHover = FInsertion.index < 0 || FInsertion.mode == bimFolder;
  if (selected && hot) DrawNineGrid(dc, whole, pick(FSelectActiveImage, FSelectActiveImage_NoFocus));
  else if (hot && canDrawHover) DrawNineGrid(dc, whole, pick(FHoverImage, FHoverImage_NoFocus));
  else if (selected) DrawNineGrid(dc, whole, pick(FSelectImage, FSelectImage_NoFocus));
}

// The item's cached icon, else the one its address names (kept with the item), else for a
// bookmark the default page icon.
void TBookmarkListView::DrawRowIcon(HDC dc, const RECT& box, IBookmarkItem* item, bool& drawn) {
  ComPtr<INodeIconGraphicHolder> holder;
  if (ComPtr<IUnknown> cached = item->Get_FaviconCache(false))
    cached->QueryInterface(__uuidof(INodeIconGraphicHolder), holder.PutVoid());
  if (holder && !holder->GetGraphic()) {
    item->Set_FaviconCache(false, nullptr);
    holder = nullptr;
  }
  ITarnwickImageCacheManager* cache = OnGetCacheManager ? OnGetCacheManager() : nullptr;
  if (!holder && cache) {
    const std::u16string path = item->GetIconPath(false);
    if (!path.empty()) holder = cache->GetImage(path);
    if (!holder && item->IsBookmark()) holder = cache->GetImage(u"favicon://default.ico");
    if (holder) item->Set_FaviconCache(false, holder.Get());
  }
  TBitmap* graphic = holder ? holder->GetGraphic() : nullptr;
  if (!graphic) return;
  const int side = box.right - box.left;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, box.left + (side - graphic->Width()) / 2, box.top + (side - graphic->Height()) / 2, graphic->Width(),
             graphic->Height(), graphic->Canvas(), 0, 0, graphic->Width(), graphic->Height(), blend);
  drawn = true;
}

// A line between two rows: along the top of the row at the insertion index and the bottom of the
// row before it, two pixels thick at the list's ends.
void TBookmarkListView::DrawInsertionMark(HDC dc, int row, int width, int height) {
  if (FInsertion.index < 0 || FInsertion.mode != bimInsert) return;
  const int count = int(SendMessageW(FWindow, LVM_GETITEMCOUNT, 0, 0));
  if (row == FInsertion.index) {
    Line(dc, 0, width);
    if (row == 0) Line(dc, 1, width);
  }
  if (row == FInsertion.index - 1) {
    Line(dc, height - 1, width);
    if (row == count - 1) Line(dc, height - 2, width);
  }
}
