// The drop-down's painting: the result rows with their marks, icons, titles, addresses, fold
// buttons and tree lines, the selected row's background, and the address row below them.
#include <algorithm>

#include "PortalFieldLocalPanel.h"
#include "PortalFieldSkin.h"
#include "core_library/DibImage.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"

namespace portal_field {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(131, 131, 131);
constexpr COLORREF kMatch = RGB(36, 112, 209);
constexpr UINT kLine = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
constexpr BLENDFUNCTION kPerPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
// PaintFoldButton computes its index into this table, so the order counts: four pictures for a
// folded group, then four for an unfolded one, each run going plain, selected, hovered, pressed.
constexpr const char16_t* kFoldImages[] = {
    u"SearchItemExpand.png",     u"SearchItemExpandSelected.png", u"SearchItemExpandSelectedHovered.png",
    u"SearchItemExpandSelectedPressed.png", u"SearchItemFold.png", u"SearchItemFoldSelected.png",
    u"SearchItemFoldSelectedHovered.png",   u"SearchItemFoldSelectedPressed.png"};

int Px(int length) { return ScaleByDpi(length); }

// The selected row's picture from `left` to `right`, centred in the row: its first and last ten
// columns as they are, the columns between them stretched.
void DrawRowBackground(HDC dc, const char16_t* name, LONG left, LONG right, const RECT& row) {
  DibImage picture;
  // The two caps take twenty columns, so a picture must be wider than that to leave a middle to
  // stretch.
  if (FAILED(picture.LoadFile(PortalFieldSkinFile(name).c_str())) || picture.width <= 20 || picture.height <= 0) return;
  const int cap = 10, y = int(row.top + row.bottom) / 2 - picture.height / 2, h = picture.height;
  const int middle = int(right - left) - 2 * cap;
  AlphaBlend(dc, int(left), y, cap, h, picture.dc, 0, 0, cap, h, kPerPixel);
  if (middle > 0)
    AlphaBlend(dc, int(left) + cap, y, middle, h, picture.dc, cap, 0, picture.width - 2 * cap, h, kPerPixel);
  AlphaBlend(dc, int(right) - cap, y, cap, h, picture.dc, picture.width - cap, 0, cap, h, kPerPixel);
}

// The tab group picture holds one square frame per group colour, side by side; a group past the
// last colour takes the colours again from the first.
void DrawTabGroupImage(HDC dc, const RECT& column, int groupIndex) {
  DibImage picture;
  if (FAILED(picture.LoadFile(PortalFieldSkinFile(u"SearchItemTabGroup.png").c_str())) || picture.height <= 0) return;
  // A picture 64 wide and 16 high has 4 frames, so group index 5 takes frame 1. The minimum of one
  // frame avoids a remainder by zero when the picture is narrower than it is high.
  const int side = picture.height, frames = std::max(1, picture.width / side);
  const int frame = std::max(0, groupIndex) % frames;
  AlphaBlend(dc, int(column.left), int(column.top + column.bottom) / 2 - side / 2, side, side, picture.dc, frame * side,
             0, side, side, kPerPixel);
}

void DrawLine(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

void PortalFieldLocalPanel::Paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(RGB(252, 252, 252));
  FillRect(dc, &client, background);
  DeleteObject(background);
  if (!ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) return;
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  // Stays selected for the tree lines of the rows and the separator above the address row. It is
  // deselected again before DeleteObject, since GDI does not delete a pen that is still in a
  // device context.
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(200, 200, 200));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const RECT rows{client.left + Px(1), client.top + Px(10), client.right - Px(1), client.bottom - Px(10)};
  int top = int(rows.top), number = 1;
  for (const auto& group : visible_) {
    // A folded group paints just its head. The numbers run on across groups: an unfolded group of
    // 3 followed by a folded one of 4 gives rows 1 to 3 and row 4, and the address row is told 4
    // rows. Since numbering starts at 1, a selection of 0 or -1 highlights no result row.
    const std::size_t count = group.expanded ? group.shown.size() : std::min<std::size_t>(1, group.shown.size());
    for (std::size_t i = 0; i < count; ++i, ++number, top += rowHeight_)
      PaintRow(dc, group, i, rows, top, number == selection_);
  }
  PaintAddressRow(dc, rows, number - 1);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
}

void PortalFieldLocalPanel::PaintRow(HDC dc, const LocalResultGroup& group, std::size_t index, const RECT& rows,
                                     int top, bool selected) {
  const LocalResultItem& item = group.shown[index];
  const bool head = index == 0;
  LocalPanelRowRects r = GetRowRects(rows, top, rowHeight_, head);
  // More than a default: the title of a selected row and the move-to-tab label read this colour
  // back with GetTextColor.
  SetTextColor(dc, selected ? kWhite : kBlack);
  const int treeX = int(r.title.left) - Px(7);
  if (!head) {
    const std::size_t shown = group.shown.size();
    const bool second = index == 1, last = index + 1 == shown;
    // The sub-rows' pieces join into one vertical line with a 4 pixel gap at each end. With four
    // items, row 1 starts 4 below its top, row 2 runs the full height and row 3 stops 4 above its
    // bottom. With two items the single sub-row has both gaps.
    const int from = int(r.row.top) + (shown < 3 || second ? Px(4) : 0);
    const int to = int(r.row.bottom) - (shown < 3 || (last && !second) ? Px(4) : 0);
    DrawLine(dc, treeX, from, treeX, to);
  }
  const std::size_t typed = text_.size();
  // The text length picks the strength: below three UTF-16 units a strong item looks like any
  // other, exactly three gives the stronger picture, four or more the strongest.
  const bool stronger = item.strong && typed >= 3;
  if (selected) {
    const char16_t* name = !stronger     ? u"SearchResultsSelected.png"
                           : typed == 3 ? u"SearchResultsStrongerSelected.png"
                                        : u"SearchResultsStrongestSelected.png";
    // On a sub-row the background starts just left of the tree line, so it has to be drawn after
    // that line and before the texts.
    DrawRowBackground(dc, name, head ? r.row.left : treeX - Px(3), r.row.right, r.row);
    // Has to run before the address is drawn, because it shortens r.address to make room for the
    // label.
    if (!item.tabId.empty()) PaintMoveToTabLabel(dc, item, &r.address);
  } else if (stronger) {
    DrawImageFileFrame(dc, r.mark,
                       PortalFieldSkinFile(typed == 3 ? u"SearchResultsStronger.png" : u"SearchResultsStrongest.png"), 0);
  }
  if (head && !item.favicon.empty()) DrawIconFileCentered(dc, r.icon, item.favicon, false);
  if (selected)
    DrawTextInColor(dc, item.title, r.title, GetTextColor(dc), kLine);
  else
    DrawTextHighlightingMatches(dc, item.title, text_, r.title, head ? kBlack : kGrey, kMatch);
  HGDIOBJ normal = SelectObject(dc, smallFont_ ? smallFont_ : font_);
  if (selected)
    DrawTextInColor(dc, item.uri, r.address, kWhite, kLine);
  else
    DrawTextHighlightingMatches(dc, item.uri, text_, r.address, kGrey, kMatch);
  SelectObject(dc, normal);
  if (head && group.shown.size() >= 2) PaintFoldButton(dc, group, r.fold, selected);
  if (item.groupIndex != -1) {
    RECT column = r.iconPair;
    // The pair column has two places. The bookmark mark takes the right one, so the group picture
    // moves there only when the item is not bookmarked.
    if (!item.bookmarked) column.left += Px(16);
    DrawTabGroupImage(dc, column, item.groupIndex);
  }
  if (item.bookmarked) {
    RECT column = r.iconPair;
    column.left += Px(16);
    DrawImageFileFrame(dc, column,
                       PortalFieldSkinFile(selected ? u"SearchItemBookmarkedSelected.png" : u"SearchItemBookmarked.png"), 0);
  }
}

void PortalFieldLocalPanel::PaintFoldButton(HDC dc, const LocalResultGroup& group, const RECT& column, bool selected) {
  // The index adds up from the states: an unfolded group on the selected row with the pointer on
  // the button and the mouse button down gives 4 + 1 + 1 + 1 = 7, the last picture. The mouse
  // button is read at paint time, so a press shows only after a repaint.
  int image = group.expanded ? 4 : 0;
  if (selected) image += 1 + (toggleHot_ ? 1 : 0) + (IsLeftButtonDown(true) ? 1 : 0);
  DrawImageFileFrame(dc, column, PortalFieldSkinFile(kFoldImages[std::min(image, 7)]), 0);
}

void PortalFieldLocalPanel::PaintMoveToTabLabel(HDC dc, const LocalResultItem& item, RECT* address) {
  const std::u16string label = TranslateText(u"タブに移動", "PortalFieldLocalPanel", 559);
  HGDIOBJ normal = SelectObject(dc, smallFont_ ? smallFont_ : font_);
  RECT measured{0, 0, 0, 0};
  // Measured with the small font already selected, as the label is drawn in it.
  DrawTextW(dc, label.data(), int(label.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
  const LONG width = measured.right - measured.left;
  RECT place{address->right - width, address->top, address->right, address->bottom};
  // At 100% scaling, with the address ending at 500 and a label 60 wide, the label takes 440 to
  // 500 and the address then ends at 435. A group picture without a bookmark moves the label to
  // 452 to 512 and the address end to 447; with a bookmark as well they become 436 to 496 and 431.
  if (item.groupIndex != -1) OffsetRect(&place, item.bookmarked ? -Px(4) : Px(12), 0);
  address->right = place.left - Px(5);
  DrawTextInColor(dc, label, place, GetTextColor(dc), kLine);
  SelectObject(dc, normal);
}

void PortalFieldLocalPanel::PaintAddressRow(HDC dc, const RECT& rows, int rowCount) {
  // With three rows of 30 the separator lies 95 below the top of the rows and the address row
  // starts at 105. Without groups there is no separator and the row starts at the top. Either way
  // it takes all the height that is left.
  int y0 = int(rows.top) + rowHeight_ * rowCount + (rowCount > 0 ? Px(5) : 0);
  if (!visible_.empty()) {
    DrawLine(dc, int(rows.left) - Px(4), y0, int(rows.right) + Px(4), y0);
    y0 += Px(10);
  }
  const RECT row{rows.left, y0, rows.right, rows.bottom};
  const RECT icon{row.left + Px(14), row.top, row.left + Px(34), row.bottom};
  const RECT label{icon.right, row.top, icon.right + Px(120), row.bottom};
  const RECT address{label.right, row.top, row.right, row.bottom};
  const std::u16string labelText = TranslateText(u"アドレスとして開く", "PortalFieldLocalPanel", 740);
  const std::u16string addressText = AddressRowText(text_);
  if (selection_ == kAddressRow) {
    DrawRowBackground(dc, u"SearchResultsSelected.png", row.left, row.right, row);
    DrawIconFileCentered(dc, icon, PortalFieldSkinFile(u"FieldSearchGlobeHovered.png"), false);
    DrawTextInColor(dc, labelText, label, kWhite, kLine);
    DrawTextInColor(dc, addressText, address, kWhite, kLine);
    return;
  }
  DrawIconFileCentered(dc, icon, PortalFieldSkinFile(u"FieldSearchGlobe.png"), false);
  SetTextColor(dc, kBlack);
  // DrawTextW wants a rectangle it may write to, so it gets a copy.
  RECT box = label;
  DrawTextW(dc, labelText.data(), int(labelText.size()), &box, DT_SINGLELINE | DT_VCENTER);
  DrawTextHighlightingMatches(dc, addressText, text_, address, kGrey, kMatch);
}

}  // namespace portal_field
