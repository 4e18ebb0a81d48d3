// Where the field window and its companions go, and how the window draws itself.
#include "PortalFieldWindow.h"

#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
int S(int length) { return ScaleByDpi(length); }

std::u16string SkinFile(const char16_t* name) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return {};
  StringPtr path;
  const std::u16string address = std::u16string(u"skin://widget/toolbar/PortalField/") + name;
  if (FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0))) return {};
  return tab::TextOf(path.Get());
}

// The picture in three slices over the rectangle: ends `end` wide taken from x = left and
// x = right of the picture, its middle stretched between them.
void DrawThreeSlices(HDC dc, const RECT& r, const char16_t* name, int end, int left, int right) {
  DibImage picture;
  const std::u16string file = SkinFile(name);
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

}  // namespace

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
  RECT place{screen.right - S(622), screen.top, screen.right, screen.top + height};
  if (mode == 2) {
    RECT element{};
    if (SUCCEEDED(GetMainWindowWidgetRect(u"PortalFieldWidget-layout", &element))) {
      MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&element), 2);
      place.left = element.left - S(25);
      place.right = element.right + S(7);
    }
  }
  SetWindowPos(Window(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT c{};
  GetClientRect(Window(), &c);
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
    SetWindowPos(panel, nullptr, place.left, place.bottom + S(20), place.right - place.left, panel_->GetHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ShowWindow(panel, SW_HIDE);
  }
}

void PortalFieldWindow::Paint(HDC dc, const RECT& client) {
  FillColor(dc, client, RGB(252, 252, 252));
  HGDIOBJ oldFont = SelectObject(dc, normalFont_);
  SetBkMode(dc, TRANSPARENT);
  FillColor(dc, RECT{client.left, client.top, client.right, client.top + S(54)}, RGB(232, 236, 241));
  DrawThreeSlices(dc, fieldFrame_, u"FieldSearchFocusedBlue.png", S(8), S(1), S(26));
  DrawIconFileCentered(dc, RECT{fieldFrame_.left + S(7), fieldFrame_.top, fieldFrame_.left + S(23), fieldFrame_.bottom},
                       SkinFile(u"SearchIconS.png"), true);
  if (!text_.empty() && mode != 1)
    DrawImageFileFrame(dc, RECT{fieldFrame_.right - S(24), fieldFrame_.top, fieldFrame_.right, fieldFrame_.bottom},
                       SkinFile(u"FieldSearchClear.png"), 0);
  if (!idleView_ && !text_.empty()) {
    const RECT row = SearchRow(client);
    const bool selected = cursor_ == kSearchRow;
    if (selected) FillColor(dc, row, RGB(36, 112, 209));
    const std::u16string label =
        service_.kind == SearchServiceEntry::kEngine
            ? tw::WideFormat(u"\"%s\" を %s で 検索", text_.c_str(), service_.displayName.c_str())
            : tw::WideFormat(u"\"%s\" を 検索", text_.c_str());
    RECT textArea{row.left + S(40), row.top, row.right - S(12), row.bottom};
    DrawIconFileCentered(dc, RECT{row.left + S(12), row.top, row.left + S(32), row.bottom},
                         SkinFile(selected ? u"SearchIconSelected.png" : u"SearchIcon.png"), true);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (selected)
      DrawTextInColor(dc, label, textArea, RGB(255, 255, 255), format);
    else
      DrawTextHighlightingMatches(dc, label, typedText_.empty() ? text_ : typedText_, textArea, RGB(78, 78, 78),
                                  RGB(36, 112, 209));
  }
  if (!idleView_ && !text_.empty()) {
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
