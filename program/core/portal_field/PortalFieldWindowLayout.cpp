// Where the field window and its companions go, and how the window draws itself.
#include "PortalFieldWindow.h"

#include "PortalFieldBackdrop.h"
#include "PortalFieldSkin.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
int S(int length) { return ScaleByDpi(length); }

// The picture in three slices over the rectangle: ends `end` wide taken from x = left and
// x = right of the picture, its middle stretched between them.
void DrawThreeSlices(HDC dc, const RECT& r, const char16_t* name, int end, int left, int right) {
  DibImage picture;
  const std::u16string file = PortalFieldSkinFile(name);
  if (file.empty() || FAILED(picture.LoadFileDirect(file.c_str()))) return;
  const int height = r.bottom - r.top, sourceHeight = std::min(picture.height, height);
  AlphaBlend(dc, r.left, r.top, end, height, picture.dc, left, 0, end, sourceHeight, kPerPixelAlpha);
  AlphaBlend(dc, r.left + end, r.top, r.right - r.left - 2 * end, height, picture.dc, left + end, 0,
             std::max(1, right - left - end), sourceHeight, kPerPixelAlpha);
  AlphaBlend(dc, r.right - end, r.top, end, height, picture.dc, right, 0, end, sourceHeight, kPerPixelAlpha);
}

void FillColor(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The tool bar's band behind the field: a column of the left picture at the left edge, then the
// fill picture tiled to the right; a flat colour while the pictures are missing.
void PaintTopBand(HDC dc, const RECT& band) {
  FillColor(dc, band, RGB(232, 236, 241));
  DibImage left, fill;
  const int height = band.bottom - band.top;
  if (SUCCEEDED(left.LoadFileDirect(PortalFieldSkinFile(u"FieldStretchedBackgroundLeft.png").c_str())))
    AlphaBlend(dc, band.left, band.top, 1, height, left.dc, std::min(S(19), left.width - 1), 0, 1, left.height,
               kPerPixelAlpha);
  if (FAILED(fill.LoadFileDirect(PortalFieldSkinFile(u"FieldStretchedBackgroundFill.png").c_str())) || fill.width <= 0)
    return;
  for (int x = band.left + 1; x < band.right; x += fill.width)
    AlphaBlend(dc, x, band.top, std::min<int>(fill.width, band.right - x), height, fill.dc, 0, 0,
               std::min<int>(fill.width, band.right - x), fill.height, kPerPixelAlpha);
}

}  // namespace

// The field opened empty: the recent search words, a line under them, and the hint of what can
// be typed in the rest.
void PortalFieldWindow::PaintIdleView(HDC dc, const RECT& client) {
  const int rowHeight = textHeight_ + S(6);
  int y = S(54) + S(11);
  for (std::size_t k = 0; k < recentSearches_.size(); ++k, y += rowHeight) {
    const RECT row{client.left + S(1), y, client.right - S(1), y + rowHeight};
    const bool selected = recentCursor_ == int(k);
    if (selected) FillColor(dc, row, RGB(36, 112, 209));
    DrawIconFileCentered(dc, RECT{row.left + S(12), row.top, row.left + S(32), row.bottom},
                         PortalFieldSkinFile(u"SearchIconS.png"), true);
    DrawTextInColor(dc, recentSearches_[k], RECT{row.left + S(40), row.top, row.right - S(12), row.bottom},
                    selected ? RGB(255, 255, 255) : GetTextColor(dc),
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (!recentSearches_.empty()) {
    y += rowHeight / 3;
    FillColor(dc, RECT{client.left + S(12), y, client.right - S(12), y + 1}, RGB(197, 197, 197));
  }
  const std::u16string hint =
      TranslateText(u"検索、ブックマーク、前に見たページ、アドレスなど\n開きたいページを入力できます", "PortalFieldWindow", 2160);
  RECT area{client.left + S(12), y + 1, client.right - S(12), client.bottom - S(4)};
  RECT measured = area;
  DrawTextW(dc, hint.c_str(), int(hint.size()), &measured, DT_CALCRECT | DT_CENTER | DT_NOPREFIX | DT_WORDBREAK);
  const int textHeight = measured.bottom - measured.top;
  area.top += std::max(0, (area.bottom - area.top - textHeight) / 2);
  area.bottom = area.top + textHeight;
  DrawTextInColor(dc, hint, area, RGB(128, 128, 128), DT_CENTER | DT_NOPREFIX | DT_WORDBREAK);
}

// The address-editing badge at the right end of the frame, its clear button at its right.
void PortalFieldWindow::PaintBadge(HDC dc) {
  const RECT badge{fieldFrame_.right - S(4) - S(108), fieldFrame_.top + S(4), fieldFrame_.right - S(4),
                   fieldFrame_.bottom - S(4)};
  DrawThreeSlices(dc, badge, u"FieldAddressEditing.png", S(8), 0, S(24));
  HGDIOBJ old = SelectObject(dc, secondFont_ ? secondFont_ : normalFont_);
  RECT label{badge.left + S(8), badge.top, badge.right - S(22), badge.bottom};
  DrawTextInColor(dc, TranslateText(u"アドレスを編集中", "PortalFieldWindow", 2017), label, RGB(255, 255, 255),
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  DrawImageFileFrame(dc, RECT{badge.right - S(20), badge.top, badge.right, badge.bottom},
                     PortalFieldSkinFile(u"FieldAddressEditClear.png"), 0);
}

RECT PortalFieldWindow::SearchRow(const RECT& c) const {
  return RECT{c.left + S(1) + S(6), S(54) + S(11), c.right - S(1) - S(6), S(54) + S(11) + S(46)};
}

void PortalFieldWindow::Layout() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (!Window() || !main) return;
  RECT screen{};
  GetWindowRect(main, &screen);
  if (IsZoomed(main))
    InflateRect(&screen, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
  const int rowHeight = textHeight_ + S(6);
  const int height = idleView_ ? S(121) + int(recentSearches_.size()) * rowHeight +
                                     (recentSearches_.empty() ? 0 : rowHeight)
                               : S(122) + int(suggestions_.size()) * rowHeight;
  RECT anchor = anchorRect_;
  MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  RECT place = FieldWindowPlace(screen, anchor, height);
  if (mode == 2) {
    RECT element{};
    if (SUCCEEDED(GetMainWindowWidgetRect(u"PortalFieldWidget-layout", &element))) {
      MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&element), 2);
      place.left = element.left - S(25);
      place.right = element.right + S(7);
      // The inline field's frame lies over the resting face on the tool bar's row, as its left
      // and right follow the face: the frame is S(22) below the window's top and S(5) taller
      // than the face, so it stands out by about half of that above and below. Placed by the
      // row above instead, the frame came down over the bookmark bar as a second field.
      place.top = element.top - S(22) - S(2);
      place.bottom = place.top + height;
    }
  }
  SetWindowPos(Window(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (backdrop_ && backdrop_->Window()) {
    const LONG backdropLeft = std::max<LONG>(screen.left, place.left - S(25));
    SetWindowPos(backdrop_->Window(), nullptr, backdropLeft, place.top, place.right - backdropLeft,
                 place.bottom - place.top + S(25), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT c{};
  GetClientRect(Window(), &c);
  SetFieldRegion(c, place.left - screen.left, anchor.bottom - place.top);
  fieldFrame_ = RECT{c.left + S(12), c.top + S(22), c.right - S(4), c.top + S(22) + S(30)};
  const RECT inner{fieldFrame_.left + S(4), fieldFrame_.top, fieldFrame_.right - S(4), fieldFrame_.bottom - S(6)};
  const int editRight = inner.right - S(22) - (mode == 1 ? S(108) : 0);
  MoveWindow(edit_, inner.left + S(22), inner.bottom - textHeight_, editRight - inner.left - S(22), textHeight_, TRUE);
  if (HWND strip = services_->Window()) {
    if (mode == 0 && !idleView_) {
      SetWindowPos(strip, nullptr, c.left + S(347), c.top + S(65), c.right - S(8) - (c.left + S(347)), S(46),
                   SWP_NOZORDER | SWP_NOACTIVATE | (IsWindowVisible(strip) ? 0 : SWP_SHOWWINDOW));
    } else {
      ShowWindow(strip, SW_HIDE);
    }
  }
  HWND panel = panel_->Window();
  if (!panel) return;
  if (mode == 0 && !idleView_ && !text_.empty() && IsWindowVisible(Window())) {
    // The drop-down waits for the backdrop to have faded in.
    const bool show = IsWindowVisible(panel) || BackdropFadedIn();
    SetWindowPos(panel, nullptr, place.left, place.bottom + S(20), place.right - place.left, panel_->GetHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown as ShowWindow shows it, so that the panel hears of it and brings its frame along.
    if (show && !IsWindowVisible(panel)) ShowWindow(panel, SW_SHOWNA);
  } else {
    ShowWindow(panel, SW_HIDE);
  }
}

bool PortalFieldWindow::BackdropFadedIn() const {
  return backdrop_ && backdrop_->Window() && IsWindowVisible(backdrop_->Window()) && backdrop_->FadedIn();
}

RECT FieldWindowPlace(const RECT& main, const RECT& anchor, int height) {
  const bool laidOut = anchor.right > anchor.left && anchor.bottom > anchor.top;
  const LONG top = laidOut ? std::clamp<LONG>(anchor.top, main.top, std::max(main.top, main.bottom - 1)) : main.top;
  // A window narrower than the field keeps it inside: it would spill over the desktop at the left.
  return RECT{std::max<LONG>(main.left, main.right - S(622)), top, main.right, top + height};
}

// fieldLeft: the field window's left in the main window's coordinates; anchorBottom: the
// address button's bottom in the field window's coordinates.
void PortalFieldWindow::SetFieldRegion(const RECT& c, int fieldLeft, LONG anchorBottom) {
  if (mode == 2) {
    SetWindowRgn(Window(), CreateRectRgnIndirect(&fieldFrame_), TRUE);
    return;
  }
  // The field leaves the tool bar right of the address button's left edge uncovered down to the
  // button's bottom; until the backdrop has faded in it is only its top band.
  const int y0 = c.top + S(1), x0 = c.left + S(1);
  const int yB = mode != 0 || !BackdropFadedIn() ? S(54) : c.bottom - S(4);
  const int xA = std::clamp<int>(anchorRect_.left - fieldLeft - S(2), x0, c.right);
  const int yA = std::clamp<int>(y0 + anchorBottom - S(4), y0, yB);
  HRGN region = CreateRectRgn(x0, y0, xA, yB);
  HRGN right = CreateRectRgn(xA, yA, c.right, yB);
  CombineRgn(region, region, right, RGN_OR);
  DeleteObject(right);
  SetWindowRgn(Window(), region, TRUE);
}

void PortalFieldWindow::Paint(HDC dc, const RECT& client) {
  FillColor(dc, client, RGB(252, 252, 252));
  HGDIOBJ oldFont = SelectObject(dc, normalFont_);
  SetBkMode(dc, TRANSPARENT);
  PaintTopBand(dc, RECT{client.left, client.top, client.right, client.top + S(54)});
  DrawThreeSlices(dc, fieldFrame_, u"FieldSearchFocusedBlue.png", S(8), S(1), S(26));
  DrawIconFileCentered(dc, RECT{fieldFrame_.left + S(7), fieldFrame_.top, fieldFrame_.left + S(23), fieldFrame_.bottom},
                       PortalFieldSkinFile(u"SearchIconS.png"), true);
  if (mode == 1)
    PaintBadge(dc);
  else if (!text_.empty())
    DrawImageFileFrame(dc, RECT{fieldFrame_.right - S(24), fieldFrame_.top, fieldFrame_.right, fieldFrame_.bottom},
                       PortalFieldSkinFile(clearHover_ ? u"FieldSearchClearPressed.png" : u"FieldSearchClear.png"), 0);
  if (idleView_) PaintIdleView(dc, client);
  if (!idleView_ && !text_.empty()) {
    const RECT row = SearchRow(client);
    const bool selected = cursor_ == kSearchRow;
    if (selected) FillColor(dc, row, RGB(36, 112, 209));
    const std::u16string label =
        service_.kind == SearchServiceEntry::kEngine
            ? tw::WideFormat(TranslateText(u"\"%s\" を %s で 検索", "PortalFieldWindow", 210), text_.c_str(),
                             service_.displayName.c_str())
            : tw::WideFormat(TranslateText(u"\"%s\" を 検索", "PortalFieldWindow", 211), text_.c_str());
    RECT textArea{row.left + S(40), row.top, row.right - S(12), row.bottom};
    DrawIconFileCentered(dc, RECT{row.left + S(12), row.top, row.left + S(32), row.bottom},
                         PortalFieldSkinFile(selected ? u"SearchIconSelected.png" : u"SearchIcon.png"), true);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (selected)
      DrawTextInColor(dc, label, textArea, RGB(255, 255, 255), format);
    else
      DrawTextHighlightingMatches(dc, label, typedText_.empty() ? text_ : typedText_, textArea, RGB(78, 78, 78),
                                  RGB(36, 112, 209));
  }
  if (!idleView_ && !text_.empty()) {
    if (secondFont_) SelectObject(dc, secondFont_);
    const int rowHeight = textHeight_ + S(6);
    for (std::size_t k = 0; k < suggestions_.size(); ++k) {
      const int top = S(54) + S(57) + int(k) * rowHeight;
      RECT row{client.left + S(1), top, client.right - S(1) - S(6), top + rowHeight};
      const bool selected = cursor_ == kFirstSuggestionRow + int(k);
      if (selected) FillColor(dc, row, RGB(36, 112, 209));
      RECT textArea{row.left + S(40), row.top, row.right - S(12), row.bottom};
      if (selected)
        DrawTextInColor(dc, suggestions_[k], textArea, RGB(255, 255, 255), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      else
        DrawTextHighlightingMatches(dc, suggestions_[k], typedText_.empty() ? text_ : typedText_, textArea,
                                    RGB(78, 78, 78), RGB(36, 112, 209));
    }
  }
  SelectObject(dc, oldFont);
}

}  // namespace portal_field
