/*
 * Paints tree rows from skin pictures. The window first calls LoadSkinImages, which also remembers
 * the service core for the separator picture, loaded when the first separator row is drawn; the
 * tab group tiles are loaded by a call of their own. CustomDraw then answers the tree's
 * notifications: it asks for one per item, composes each row in a bitmap from background, icon and
 * title, and copies that to the screen. A picture that could not be loaded stays empty, and its
 * part of the row is left out.
 */
#include "views/TarnwickTreeView.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel/file.h"

namespace {

void LoadSkin(IServiceCoreWrap* serviceCore, const char16_t* url, TPngImage& image) {
  // Emptied first, so a missing path or file leaves no picture from an earlier skin behind.
  image = TPngImage();
  const std::u16string path = serviceCore->GetSkinImagePath(url);
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  try {
    image.LoadFromFile(path);
  } catch (const std::exception&) {
    image = TPngImage();  // an unreadable picture leaves the row without that background
  }
}

void Blend(HDC dc, int x, int y, int width, int height, TBitmap& source, int sx, int sy, int sw, int sh) {
  // Empty pieces are skipped here, so DrawNineGrid can pass its nine cells without checking them.
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  // The constant 255 leaves transparency to the pixels' own alpha; AlphaBlend expects their
  // colours already multiplied by it.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, source.Canvas(), sx, sy, sw, sh, blend);
}

}  // namespace

void DrawNineGrid(HDC dc, const RECT& rect, const TPngImage& image, int border) {
  TBitmap* bitmap = image.Bitmap();
  if (!bitmap || image.Empty()) return;
  const int w = image.Width(), h = image.Height();
  // The border is cut to half the picture: one 4 pixels wide gets 2 instead of 3, its middle
  // column has no width and Blend skips it.
  const int bx = std::min(border, w / 2), by = std::min(border, h / 2);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // A rectangle too small for both borders, such as 5 pixels wide with borders of 3, gets the
  // whole picture stretched, as the cells would overlap.
  if (width < 2 * bx || height < 2 * by) return image.StretchDraw(dc, rect);
  // Four edges on each axis bound three cells. For a 24 by 24 picture and a rectangle 100 wide
  // from 0, the source edges are 0, 3, 21, 24 and the target edges 0, 3, 97, 100: the corners keep
  // their size and the middle 18 pixels stretch to 94.
  const int xs[] = {0, bx, w - bx, w}, ys[] = {0, by, h - by, h};
  const int xd[] = {int(rect.left), int(rect.left) + bx, int(rect.right) - bx, int(rect.right)};
  const int yd[] = {int(rect.top), int(rect.top) + by, int(rect.bottom) - by, int(rect.bottom)};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      Blend(dc, xd[column], yd[row], xd[column + 1] - xd[column], yd[row + 1] - yd[row], *bitmap, xs[column], ys[row],
            xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
}

void TTarnwickTreeViewLook::LoadSkinImages(IServiceCoreWrap* serviceCore) {
  FServiceCore = serviceCore;
  // A null service core keeps the pictures loaded before, but LoadSeparator then has nothing to
  // load from.
  if (!serviceCore) return;
  LoadSkin(serviceCore, u"skin://widget/common/Active_24.png", FHoverImage);
  LoadSkin(serviceCore, u"skin://widget/common/Select_24.png", FSelectImage);
  LoadSkin(serviceCore, u"skin://widget/common/SelectActive_24.png", FSelectActiveImage);
  LoadSkin(serviceCore, u"skin://widget/common/ActiveNoFocus_24.png", FHoverImage_NoFocus);
  LoadSkin(serviceCore, u"skin://widget/common/SelectNoFocus_24.png", FSelectImage_NoFocus);
  LoadSkin(serviceCore, u"skin://widget/common/SelectActiveNoFocus_24.png", FSelectActiveImage_NoFocus);
}

void TTarnwickTreeViewLook::LoadSeparator() {
  if (FSeparatorLoaded || !FServiceCore) return;
  // Set before loading, so a missing picture is not looked for again at every separator row.
  FSeparatorLoaded = true;
  LoadSkin(FServiceCore, u"skin://widget/common/TreeSeparator.png", FSeparatorImage);
}

void TTarnwickTreeViewLook::LoadTabGroupIcons(IServiceCoreWrap* serviceCore) {
  if (FTabGroupIconsLoaded || !serviceCore) return;
  // Also set before loading: a strip that fails to load leaves no tiles, and later calls do not
  // retry.
  FTabGroupIconsLoaded = true;
  TPngImage strip;
  LoadSkin(serviceCore, u"skin://widget/module/RecoveryManager/TabGroupIcon.png", strip);
  if (strip.Empty()) return;
  const int side = ScaleForDpi(16);
  const int tile = std::min(side, strip.Width());
  // Only whole tiles are cut: with a side of 16, a strip 90 wide gives five, and the last 10
  // pixels are dropped. The test for a positive tile keeps the loop from standing still.
  for (int x = 0; tile > 0 && x + tile <= strip.Width(); x += tile) {
    auto bitmap = std::make_unique<TBitmap>(tile, strip.Height());
    for (int row = 0; row < strip.Height(); ++row)
      std::copy_n(strip.Bitmap()->ScanLine(row) + x, tile, bitmap->ScanLine(row));
    auto icon = std::make_unique<TPngImage>();
    icon->Assign(std::move(bitmap));
    FTabGroupIcons.push_back(std::move(icon));
  }
}

LRESULT TTarnwickTreeViewLook::CustomDraw(HWND tree, const NMTVCUSTOMDRAW& draw, const TRow& row,
                                          ITarnwickImageCacheManager* cache, HFONT font) {
  // Without this answer at the start of a paint cycle the tree would send no item notifications
  // and draw the rows itself.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  // A row without a node is left to the control's own drawing.
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT || !row.node) return CDRF_DODEFAULT;
  const RECT rc = draw.nmcd.rc;
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return CDRF_SKIPDEFAULT;
  const auto item = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
  const UINT state = UINT(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(item), TVIS_SELECTED | TVIS_EXPANDED));
  const bool selected = state & TVIS_SELECTED, expanded = state & TVIS_EXPANDED;
  const bool hot = draw.nmcd.uItemState & CDIS_HOT;
  const bool focused = GetFocus() == tree;
  const int indent = int(SendMessageW(tree, TVM_GETINDENT, 0, 0));
  const int level = draw.iLevel;

  // Everything below is drawn in the bitmap's coordinates, from 0; the row's place in the tree
  // comes in only at the final copy.
  TBitmap off(width, height);
  HDC dc = off.Canvas();
  RECT whole{0, 0, width, height};
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  if (!row.separator) {
    const auto pick = [&](const TPngImage& withFocus, const TPngImage& without) -> const TPngImage& {
      // Without the keyboard focus the paler picture is used, unless it is missing; then the
      // focused one stands in.
      return !focused && !without.Empty() ? without : withFocus;
    };
    // The combined state is tested first, as either single test would also take a row that is both
    // selected and hot.
    if (selected && hot) DrawNineGrid(dc, whole, pick(FSelectActiveImage, FSelectActiveImage_NoFocus));
    else if (hot) DrawNineGrid(dc, whole, pick(FHoverImage, FHoverImage_NoFocus));
    else if (selected) DrawNineGrid(dc, whole, pick(FSelectImage, FSelectImage_NoFocus));
  }
  if (row.separator) {
    LoadSeparator();
    if (!FSeparatorImage.Empty()) {
      const int top = (height - FSeparatorImage.Height()) / 2;
      FSeparatorImage.StretchDraw(dc, RECT{level * indent, top, width - 2, top + FSeparatorImage.Height()});
    }
  } else {
    const int side = ScaleForDpi(16);
    // At level 2 with an indent of 19 and an offset of 4, the icon starts at 42; a 16-pixel side
    // then ends at 58.
    const int left = level * indent + (level == 0 ? RootNodeLeftOffset : NodeLeftOffset);
    const RECT icon{left, (height - side) / 2, left + side, (height - side) / 2 + side};
    bool drawn = false;
    // An index outside the loaded tiles, -1 included, goes on to the node's own icon.
    if (row.groupIcon >= 0 && row.groupIcon < TabGroupIconCount()) {
      const TPngImage& tile = *FTabGroupIcons[row.groupIcon];
      tile.Draw(dc, icon.left + (side - tile.Width()) / 2, icon.top + (side - tile.Height()) / 2);
      drawn = true;
    } else if (const auto holder = NodeIcon(row.node, expanded, cache)) {
      if (TBitmap* graphic = holder->GetGraphic()) {
        Blend(dc, icon.left + (side - graphic->Width()) / 2, icon.top + (side - graphic->Height()) / 2, graphic->Width(),
              graphic->Height(), *graphic, 0, 0, graphic->Width(), graphic->Height());
        drawn = true;
      }
    }
    // Follows the icon by 2 pixels when one was drawn (60 in the example above); otherwise the
    // title moves left into the icon's place, to 40.
    RECT text{drawn ? icon.right + 2 : level * indent + 2, 0, width, height};
    const std::u16string title = row.node->DisplayName();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next letter.
    DrawTextW(dc, title.c_str(), int(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // Takes the caller's font out of the bitmap's device context before that goes away, since a
  // selected font cannot be deleted.
  SelectObject(dc, oldFont);
  BitBlt(draw.nmcd.hdc, rc.left, rc.top, width, height, dc, 0, 0, SRCCOPY);
  // Tells the tree that the row is complete, so it does not paint its own over it.
  return CDRF_SKIPDEFAULT;
}
