// The tree's own painting through the control's custom-draw stages: each row's background,
// hover or selection, icon and title, the separator rows, and the insertion line of a drag.
#include <algorithm>

#include "PanelTreeView.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace panel {
namespace {

constexpr COLORREF kSeparatorColor = 0xC1C1C0;
// The hover and selection look when no visual style draws the tree's hot item.
constexpr COLORREF kHotFill = RGB(229, 243, 251);
constexpr COLORREF kHotFrame = RGB(112, 192, 231);

// Draws nothing without a picture or with an empty rectangle. The blend uses each pixel's own
// alpha, which AlphaBlend expects to be already multiplied into the colours.
void DrawImage(HDC dc, int x, int y, int width, int height, DibImage* image, int sx, int sy, int sw, int sh) {
  if (!image || !image->dc || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, image->dc, sx, sy, sw, sh, blend);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

// Every failure ends in an empty path, for which ImageFor returns null, so callers have just one
// case to check.
std::u16string ResolveSkinPath(const char16_t* address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath(address, path.Put(), 0)) || !path) return {};
  return tab::TextOf(path.Get());
}

void DrawImagePart(HDC dc, const RECT& to, DibImage* image, int sx, int sy, int sw, int sh) {
  DrawImage(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, image, sx, sy, sw, sh);
}

// The returned pointer is borrowed from images_, which owns the picture; callers must not delete
// it.
DibImage* PanelTreeView::ImageFor(const std::u16string& path) {
  if (path.empty()) return nullptr;
  auto found = images_.find(path);
  if (found != images_.end()) return found->second.get();
  auto image = std::make_unique<DibImage>();
  // A file that does not decode is remembered as missing, so a repaint does not read it again.
  if (FAILED(image->LoadFileDirect(path.c_str()))) image.reset();
  return (images_[path] = std::move(image)).get();
}

// An expanded row uses openIcon if it has one. An empty path, an unknown favicon or a file that
// does not decode all lead to default.ico; null comes back only when that cannot be had either.
DibImage* PanelTreeView::RowImage(const PanelTreeItem& item, bool expanded) {
  const std::u16string& given = expanded && !item.openIcon.empty() ? item.openIcon : item.icon;
  std::u16string source = given;
  // Folders carry picture files, and a link row the favicon file found when it was added; the
  // other rows carry the page whose favicon is drawn.
  if (item.kind != PanelTreeItemKind::Folder && item.kind != PanelTreeItemKind::LinkItem) {
    StringPtr path;
    source.clear();
    if (favicons_ && SUCCEEDED(favicons_->GetPageFaviconPath(given.c_str(), path.Put())) && path)
      source = tab::TextOf(path.Get());
  }
  if (DibImage* image = ImageFor(source)) return image;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  StringPtr folder;
  if (!directories || FAILED(directories->GetPath(u"user.setting.client", folder.Put())) || !folder) return nullptr;
  return ImageFor(tab::JoinPath(tab::TextOf(folder.Get()), {u"favicon", u"default.ico"}));
}

LRESULT PanelTreeView::OnCustomDraw(NMTVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    // The control sends the row stage and the final stage only because they are asked for here;
    // without these flags neither PaintRow nor PaintIndicator would run.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT: {
      const int index = IndexOf(reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec));
      if (index >= 0) PaintRow(draw->nmcd.hdc, index, draw->nmcd.uItemState);
      // Keeps the control from drawing its own text and selection over the row just painted.
      return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT: PaintIndicator(draw->nmcd.hdc); return CDRF_DODEFAULT;
    default: return CDRF_SKIPDEFAULT;
  }
}

void PanelTreeView::PaintRow(HDC dc, int index, UINT itemState) {
  const PanelTreeItem item = items_[std::size_t(index)];
  RECT client{}, text{};
  GetClientRect(window_, &client);
  HTREEITEM handle = item.handle;
  std::memcpy(&text, &handle, sizeof handle);
  if (!SendMessageW(window_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) return;
  // The text rectangle supplies only the height; the row reaches across the whole client width, so
  // background and highlight do too.
  const RECT row{client.left, text.top, client.right, text.bottom};
  FillSolid(dc, row, backgroundColor_);
  // A title of "-" makes the row a separator: with top 40 and bottom 60 it gets a line one pixel
  // high at 50, and no highlight, icon or text.
  if (item.title == u"-") {
    const int middle = (row.top + row.bottom) / 2;
    FillSolid(dc, RECT{row.left, middle, row.right, middle + 1}, kSeparatorColor);
    return;
  }
  // A drop into a folder is shown by highlighting its row like a hot one; a drop above or below a
  // row gets the insertion line instead.
  const bool dropInside = index == hoveredIndex_ && insertPosition_ == InsertPosition::Folder;
  COLORREF color = textColor_;
  if ((itemState & (CDIS_SELECTED | CDIS_HOT)) || dropInside) {
    HTHEME theme = OpenThemeData(window_, u"TREEVIEW");
    if (!theme || FAILED(DrawThemeBackground(theme, dc, 1, 2, &row, nullptr))) {
      FillSolid(dc, row, kHotFill);
      HBRUSH frame = CreateSolidBrush(kHotFrame);
      FrameRect(dc, &row, frame);
      DeleteObject(frame);
    }
    if (theme) CloseThemeData(theme);
    color = GetSysColor(COLOR_BTNTEXT);
  }
  // The icon is centred in the row's height: 16 pixels in a row of 24 leave 4 above and below.
  const int iconSize = ScaleByDpi(16);
  if (DibImage* image = RowImage(item, IsExpanded(index)))
    DrawImage(dc, text.left, text.top + (text.bottom - text.top - iconSize) / 2, iconSize, iconSize, image, 0, 0,
              image->width, image->height);
  HFONT font = CreateMenuFont(false, false, false);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, color);
  RECT title{text.left + ScaleByDpi(16) + ScaleByDpi(4), row.top + 1, client.right, row.bottom - 1};
  DrawTextW(dc, item.title.c_str(), static_cast<int>(item.title.size()), &title,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  // The font is made anew for each row, and GDI does not delete one that is still selected, so the
  // old font goes back first.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // Only the line's place is noted here, because a row painted later would cover half of it. With
  // a row top of 40 and a picture 6 high, the line starts at 37 and straddles the border.
  if (index == hoveredIndex_ && insertPosition_ != InsertPosition::Folder) {
    if (DibImage* line = ImageFor(ResolveSkinPath(u"skin://widget/common/cursor_v.png")))
      indicatorTop_ = (insertPosition_ == InsertPosition::Top ? row.top : row.bottom) - line->height / 2;
  }
}

// Runs after all rows, so the line lies over them. The picture's two ends keep their width and a
// middle piece is stretched between them: a picture 30 wide in a client area of 200 gives ends of
// 10 and a middle of 180.
void PanelTreeView::PaintIndicator(HDC dc) {
  if (indicatorTop_ < 0) return;
  RECT client{};
  GetClientRect(window_, &client);
  if (DibImage* line = ImageFor(ResolveSkinPath(u"skin://widget/common/cursor_v.png"))) {
    const int edge = std::min(10, line->width / 2);
    DrawImage(dc, client.left, indicatorTop_, edge, line->height, line, 0, 0, edge, line->height);
    DrawImage(dc, client.right - edge, indicatorTop_, edge, line->height, line, line->width - edge, 0, edge,
              line->height);
    DrawImage(dc, client.left + edge, indicatorTop_, client.right - client.left - 2 * edge, line->height, line, edge,
              0, std::min(10, line->width - 2 * edge), line->height);
  }
  // The place holds for one paint only; the next paint shows a line only if a hovered row notes it
  // again.
  indicatorTop_ = -1;
}

}  // namespace panel
