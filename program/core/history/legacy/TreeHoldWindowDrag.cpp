// The history tree's drags and looks: the drop target that the legacy drag-and-drop module
// reports to, the folder that opens under a drag resting on it, and the tree's font and visual
// style, which follow the system's theme.
#include "HistoryPanelModule.h"
#include "modules/dragdropmanager/DragDropManagerModule.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"

namespace history {
namespace {

#ifndef SPI_GETICONTITLELOGFONT
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
#endif

// What the panel allows of the effect the drag offered: the parent's answer is the effect mask.
void Allow(DWORD* effect, LRESULT answer) {
  if (effect) *effect &= DWORD(answer);
}

}  // namespace

DWORD TreeDropTarget::DragEnter(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  const LRESULT answer = window_ ? window_->ReportDrag(kBeginDrag, data, point, effect) : 0;
  Allow(effect, answer);
  return DWORD(answer);
}

void TreeDropTarget::DragLeave(HWND) {
  if (window_) window_->ReportDrag(kDragLeave, nullptr, POINTL{}, nullptr);
}

DWORD TreeDropTarget::DragOver(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect, DWORD) {
  const LRESULT answer = window_ ? window_->ReportDrag(kDragOver, data, point, effect) : 0;
  Allow(effect, answer);
  return DWORD(answer);
}

DWORD TreeDropTarget::DragNotify(HWND, IDataObject* data, POINTL point, DWORD) {
  return window_ ? DWORD(window_->ReportDrag(kDragNotify, data, point, nullptr)) : 0;
}

bool TreeDropTarget::Drop(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  const LRESULT answer = window_ ? window_->ReportDrag(kDrop, data, point, effect) : 0;
  Allow(effect, answer);
  return answer != 0;
}

TreeHoldWindow::~TreeHoldWindow() {
  StopHover();
  if (dropTarget_) dropTarget_->Detach();
  if (font_) ::DeleteObject(font_);
}

void TreeHoldWindow::RegisterDropTarget() {
  dropTarget_ = TreeDropTarget::Make(this);
  if (auto drops = ClientModule<YIDragDropManager>()) drops->RegisterDropTarget(tree_.GetHwnd(), dropTarget_.Get());
}

void TreeHoldWindow::RevokeDropTarget() {
  if (!dropTarget_) return;
  if (auto drops = ClientModule<YIDragDropManager>()) drops->RevokeDropTarget(tree_.GetHwnd());
  dropTarget_->Detach();
  dropTarget_ = nullptr;
}

HTREEITEM TreeHoldWindow::RowAt(POINT screenPoint) {
  ::ScreenToClient(tree_.GetHwnd(), &screenPoint);
  UINT flags = 0;
  HTREEITEM row = tree_.HitTest(screenPoint, &flags);
  return row && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON)) ? row : nullptr;
}

LRESULT TreeHoldWindow::ReportDrag(UINT message, IDataObject* data, POINTL point, DWORD* effect) {
  HWND parent = ::GetParent(GetHwnd());
  const HTREEITEM row = message == kDragLeave ? nullptr : RowAt(POINT{point.x, point.y});
  if (message == kDragOver) {
    if (::GetFocus() != tree_.GetHwnd()) ::SetFocus(GetHwnd());
    HoverOver(row);
  } else if (message == kDragLeave || message == kDrop) {
    StopHover();
  }
  if (!parent) return 0;
  TreeDrag drag{data, row, effect};
  return ::SendMessageW(parent, message, 0, message == kDragLeave ? 0 : LPARAM(&drag));
}

// A drag resting on the same row keeps its timer; another row starts it anew.
void TreeHoldWindow::HoverOver(HTREEITEM row) {
  if (hoverTimer_ && row == hoverRow_) return;
  StopHover();
  if (!row || !tree_.ItemHasChildren(row)) return;
  hoverRow_ = row;
  hoverTimer_ = ::SetTimer(GetHwnd(), kHoverTimer, kHoverMilliseconds, nullptr) != 0;
}

void TreeHoldWindow::StopHover() {
  if (hoverTimer_ && GetHwnd()) ::KillTimer(GetHwnd(), kHoverTimer);
  hoverTimer_ = false;
  hoverRow_ = nullptr;
}

// The row opens only when the drag still rests on it.
void TreeHoldWindow::OnHoverTimer() {
  const HTREEITEM row = hoverRow_;
  StopHover();
  if (row && RowAt([] {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        return cursor;
      }()) == row)
    tree_.Expand(row, TVE_EXPAND);
}

void TreeHoldWindow::ApplyTheme() {
  HWND tree = tree_.GetHwnd();
  LOGFONTW titleFont{};
  // Where the system names no icon title font, the tree keeps the one it has.
  if (::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof titleFont, &titleFont, 0)) {
    if (HFONT made = ::CreateFontIndirectW(&titleFont)) {
      ::SendMessageW(tree, WM_SETFONT, WPARAM(made), TRUE);
      if (font_) ::DeleteObject(font_);
      font_ = made;
    }
  }
  if (TreeThemesLoaded()) {
    if (YThemeManager* themes = YyxGetThemeManager()) themes->SetWindowTheme(tree, u"explorer", nullptr);
    themed_ = true;
    return;
  }
  if (!themed_) return;
  // The classic look comes back without the tree painting in between; an open root is folded
  // and opened again, so that its rows are laid out in the classic metrics.
  ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  HTREEITEM root = tree_.GetRootItem();
  const bool open = root && (tree_.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
  if (open) tree_.Expand(root, TVE_COLLAPSE);
  ::SetWindowTheme(tree, u"", u"");
  if (open) tree_.Expand(root, TVE_EXPAND);
  ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  themed_ = false;
}

// With expand buttons shown, the lines between rows go with visual styles and come back without.
void TreeHoldWnd::OnThemeChanged() {
  inner_.ApplyTheme();
  if (!settings_.showPlus) return;
  HWND tree = inner_.tree().GetHwnd();
  const LONG_PTR style = ::GetWindowLongPtrW(tree, GWL_STYLE);
  ::SetWindowLongPtrW(tree, GWL_STYLE, TreeThemesLoaded() ? style & ~LONG_PTR(TVS_HASLINES) : style | TVS_HASLINES);
}

}  // namespace history
