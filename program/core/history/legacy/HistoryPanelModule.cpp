#include "HistoryPanelModule.h"

#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"

namespace history {
namespace {

constexpr UINT kClickFlag = 16;

}  // namespace

bool TreeHoldWindow::CreateTree(DWORD treeStyle, HWND parent) {
  const RECT one{0, 0, 1, 1};
  if (!YHoldWnd::Create(u"TreeHoldWindow", WS_CHILD | WS_VISIBLE, &one, parent, 0)) return false;
  if (!tree_.Create(treeStyle & ~DWORD(TVS_SINGLEEXPAND), &one, GetHwnd(), 1)) return false;
  Hold(tree_.GetHwnd());
  return true;
}

HTREEITEM TreeHoldWindow::RowUnderCursor() {
  POINT point{};
  ::GetCursorPos(&point);
  ::ScreenToClient(tree_.GetHwnd(), &point);
  UINT flags = 0;
  HTREEITEM row = tree_.HitTest(point, &flags);
  // The expand button is never the row; without whole-row links only the label and icons are.
  if (!row || (flags & TVHT_ONITEMBUTTON)) return nullptr;
  if (!settings_.useRowStyleLinks && !(flags & TVHT_ONITEM)) return nullptr;
  return row;
}

void TreeHoldWindow::CollapseExpandedSibling(HTREEITEM row) {
  auto expanded = [&](HTREEITEM item) { return tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED; };
  for (HTREEITEM item = tree_.GetPrevSiblingItem(row); item; item = tree_.GetPrevSiblingItem(item))
    if (expanded(item)) return void(tree_.Expand(item, TVE_COLLAPSE));
  for (HTREEITEM item = tree_.GetNextSiblingItem(row); item; item = tree_.GetNextSiblingItem(item))
    if (expanded(item)) return void(tree_.Expand(item, TVE_COLLAPSE));
}

void TreeHoldWindow::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  HWND parent = ::GetParent(GetHwnd());
  if (!header || header->hwndFrom != tree_.GetHwnd() || !parent) return;
  switch (header->code) {
    case NM_CLICK:
      if (HTREEITEM row = RowUnderCursor(); row && settings_.openItemOnASingleClick) {
        const bool open = tree_.GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED;
        if (open) {
          tree_.Expand(row, TVE_COLLAPSE);
        } else {
          tree_.SetItemState(row, 0, TVIS_EXPANDEDONCE);
          tree_.Expand(row, TVE_EXPAND);
        }
        ::SendMessageW(parent, kActivateRow, kClickFlag, LPARAM(row));
      }
      break;
    case NM_DBLCLK:
      if (HTREEITEM row = RowUnderCursor(); row && !settings_.openItemOnASingleClick)
        ::SendMessageW(parent, kActivateRow, kClickFlag, LPARAM(row));
      break;
    case NM_RETURN:
      if (HTREEITEM row = tree_.GetSelectedItem()) {
        if (::SendMessageW(parent, kActivateRow, 0, LPARAM(row)) == 0) break;
        if (tree_.ItemHasChildren(row)) tree_.Expand(row, TVE_TOGGLE);
        else tree_.SelectItem(row);
        if (result) *result = 1;
      }
      break;
    case TVN_ITEMEXPANDINGW: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      ::SendMessageW(parent, kItemExpanding, change->action, LPARAM(change->itemNew.hItem));
      if (settings_.closeNotActiveTree && change->action == TVE_EXPAND) CollapseExpandedSibling(change->itemNew.hItem);
      break;
    }
    default: break;
  }
}

bool TreeHoldWnd::CreatePanel(HWND parent) {
  const RECT one{0, 0, 1, 1};
  if (!YHoldWnd::Create(u"YHistoryPanelTreeHoldWnd", WS_CHILD | WS_VISIBLE, &one, parent, 1)) return false;
  DWORD style = WS_CHILD | WS_VISIBLE | TVS_SHOWSELALWAYS | TVS_INFOTIP | TVS_NOHSCROLL;
  if (settings_.showPlus) style |= TVS_HASBUTTONS | TVS_HASLINES;
  if (settings_.useRowStyleLinks) style |= TVS_TRACKSELECT | TVS_FULLROWSELECT;
  inner_.SetFlags(settings_);
  if (!inner_.CreateTree(style, GetHwnd())) return false;
  category_ = std::make_unique<YTreeCategoryHistory>(inner_.tree());
  Rebuild();
  Hold(inner_.GetHwnd());
  return true;
}

void TreeHoldWnd::Rebuild() {
  YTreeCtrl& tree = inner_.tree();
  const char16_t* label = TranslateText(u"インターネットの履歴", "panel\\history_panel\\TreeHoldWnd", 447);
  HTREEITEM root = tree.InsertItem(label, 2, 2, TVI_ROOT, TVI_LAST);
  category_->SetRoot(root);
  category_->Build();
  tree.Expand(root, TVE_EXPAND);
  tree.SelectItem(root);
}

LRESULT TreeHoldWnd::OnRowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HTREEITEM row = reinterpret_cast<HTREEITEM>(lParam);
  // A row of another top-level tree has no category here.
  if (!row || !category_ || category_->GetTopLevelItem(row) != category_->GetRoot()) return 0;
  switch (message) {
    case kActivateRow: return category_->Activate(row, int(wParam)) ? 1 : 0;
    case kItemExpanding: category_->ItemExpanding(row, UINT(wParam)); return 1;
    case kDeleteRow: category_->DeleteRow(row); return 1;
    case kMiddleClick: category_->MiddleClick(row); return 1;
    default: return 0;
  }
}

LRESULT TreeHoldWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kActivateRow:
    case kItemExpanding:
    case kDeleteRow:
    case kMiddleClick: return OnRowMessage(message, wParam, lParam);
    default: return YHoldWnd::WndProc(window, message, wParam, lParam);
  }
}

bool HistoryPanelModule::InitializePlugin() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto flag = [&](const char16_t* key, bool fallback) {
    return properties ? ReadSettingFlag(properties.Get(), key, fallback) : fallback;
  };
  settings_.openItemOnASingleClick = flag(u"client.HistoryPanelSetting-OpenItemOnASingleClick", true);
  settings_.closeNotActiveTree = flag(u"client.HistoryPanelSetting-CloseNotActiveTree", true);
  settings_.useRowStyleLinks = flag(u"client.HistoryPanelSetting-UseRowStyleLinksForTreeControl", true);
  settings_.showPlus = flag(u"client.HistoryPanelSetting-ShowPlusInTreeControl", false);
  settings_.showTitleInToolTip = flag(u"client.HistoryPanelSetting-ShowTitleInToolTip", false);
  settings_.showUriInToolTip = flag(u"client.HistoryPanelSetting-ShowUriInToolTip", false);
  return true;
}

HWND HistoryPanelModule::CreateWindow(HWND parent) {
  window_ = std::make_unique<TreeHoldWnd>(settings_);
  if (!window_->CreatePanel(parent)) {
    window_.reset();
    return nullptr;
  }
  return window_->GetHwnd();
}

void HistoryPanelModule::DestroyWindow() {
  if (window_) window_->DestroyWindow();
  window_.reset();
}

void HistoryPanelModule::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(TranslateText(u"履歴", "panel\\history_panel\\Panel", 355));
}

void HistoryPanelModule::GetIcon(WCHAR** icon) {
  if (icon) *icon = CopyStringToYyxAlloc(u"panel\\HistoryPanel.png");
}

}  // namespace history

IUnknown* CreateHistoryPanelModule() { return MakeLegacyModule<history::HistoryPanelModule>(); }
