#include "HistoryPanelModule.h"

#include <algorithm>

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "ombrixlib/YyxLoadString.h"

namespace history {
namespace {

constexpr UINT kClickFlag = 16;
constexpr UINT kKeyboardFlag = 16;
constexpr UINT kMouseFlag = 1;
// The system's context-menu request, which the windows of the platform raise for Shift+F10 and
// the menu key.
constexpr UINT kContextMenuRequest = 0x007B;
// Sent by the widget windows to the windows they host when these must paint at once.
constexpr UINT kRedrawHostedWindow = 0x84B1;

}  // namespace

bool TreeHoldWindow::CreateTree(DWORD treeStyle, HWND parent) {
  const RECT one{0, 0, 1, 1};
  if (!YHoldWnd::Create(u"TreeHoldWindow", WS_CHILD | WS_VISIBLE, &one, parent, 0)) return false;
  if (!tree_.Create(treeStyle & ~DWORD(TVS_SINGLEEXPAND), &one, GetHwnd(), 1)) return false;
  RegisterDropTarget();
  Hold(tree_.GetHwnd());
  EnablePreTranslateMessage();
  ApplyTheme();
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

void TreeHoldWindow::OnClick() {
  HTREEITEM row = RowUnderCursor();
  if (!row || !settings_.openItemOnASingleClick) return;
  if (tree_.GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED) {
    tree_.Expand(row, TVE_COLLAPSE);
  } else {
    tree_.SetItemState(row, 0, TVIS_EXPANDEDONCE);
    tree_.Expand(row, TVE_EXPAND);
  }
  ::SendMessageW(::GetParent(GetHwnd()), kActivateRow, kClickFlag, LPARAM(row));
}

// Enter opens the selected row and Delete deletes it; true when the key was used.
bool TreeHoldWindow::OnKeyDown(WORD key) {
  HWND parent = ::GetParent(GetHwnd());
  HTREEITEM row = tree_.GetSelectedItem();
  if (!row) return false;
  if (key == VK_DELETE) return ::SendMessageW(parent, kDeleteRow, 0, LPARAM(row)) != 0;
  if (key != VK_RETURN) return false;
  if (::SendMessageW(parent, kActivateRow, 0, LPARAM(row)) == 0) return false;
  if (tree_.ItemHasChildren(row)) tree_.Expand(row, TVE_TOGGLE);
  else tree_.SelectItem(row);
  return true;
}

LRESULT TreeHoldWindow::OnCustomDraw(NMTVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: {
      HTREEITEM row = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
      const LRESULT answer = ::SendMessageW(::GetParent(GetHwnd()), kDrawRow, WPARAM(draw), LPARAM(row));
      return answer ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
  }
}

// A point of (-1, -1) comes from the keyboard: the menu is the selected row's.
void TreeHoldWindow::ContextMenuAt(LPARAM screenPoint) {
  const bool keyboard = GET_X_LPARAM(screenPoint) == -1 && GET_Y_LPARAM(screenPoint) == -1;
  HTREEITEM row = keyboard ? tree_.GetSelectedItem() : RowUnderCursor();
  ::SendMessageW(::GetParent(GetHwnd()), kContextMenu, keyboard ? kKeyboardFlag : kMouseFlag, LPARAM(row));
}

void TreeHoldWindow::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  HWND parent = ::GetParent(GetHwnd());
  if (!header || header->hwndFrom != tree_.GetHwnd() || !parent) return;
  switch (header->code) {
    case NM_CLICK: OnClick(); break;
    case NM_DBLCLK:
      if (HTREEITEM row = RowUnderCursor(); row && !settings_.openItemOnASingleClick)
        ::SendMessageW(parent, kActivateRow, kClickFlag, LPARAM(row));
      break;
    case NM_RCLICK:
      if (HTREEITEM row = RowUnderCursor()) tree_.SelectItem(row);
      // The tree raises no menu of its own: the click's menu is raised here.
      ContextMenuAt(LPARAM(::GetMessagePos()));
      if (result) *result = 1;
      break;
    case TVN_KEYDOWN:
      if (OnKeyDown(reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey) && result) *result = 1;
      break;
    case TVN_ITEMEXPANDINGW: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      ::SendMessageW(parent, kItemExpanding, change->action, LPARAM(change->itemNew.hItem));
      if (settings_.closeNotActiveTree && change->action == TVE_EXPAND) CollapseExpandedSibling(change->itemNew.hItem);
      break;
    }
    case NM_CUSTOMDRAW:
      if (result) *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
      break;
    case TVN_GETINFOTIPW: ::SendMessageW(parent, kInfoTip, 0, lParam); break;
    default: break;
  }
}

LRESULT TreeHoldWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kContextMenuRequest: ContextMenuAt(lParam); return 0;
    case WM_SETFOCUS: ::SetFocus(tree_.GetHwnd()); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_TIMER:
      if (wParam != kHoverTimer) break;
      OnHoverTimer();
      return 0;
    case WM_DESTROY:
      StopHover();
      RevokeDropTarget();
      break;
    default: break;
  }
  return YHoldWnd::WndProc(window, message, wParam, lParam);
}

bool TreeHoldWindow::PreTranslateMessage(MSG* message) {
  if (!message || message->hwnd != tree_.GetHwnd()) return false;
  if (message->message == WM_MBUTTONDOWN) {
    ::SendMessageW(::GetParent(GetHwnd()), kMiddleClick, 0, LPARAM(RowUnderCursor()));
    return true;
  }
  // Alt+Enter belongs to the panel, which has nothing to show for it.
  return message->message == WM_SYSKEYDOWN && message->wParam == VK_RETURN && tree_.GetSelectedItem();
}

TreeHoldWnd::TreeHoldWnd(const HistoryPanelSettings& settings)
    : settings_(settings), subscriptions_(EventSubscriptions::Make()) {
  // Imported history shows once the import is over.
  importListener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
    if (tab::EventParameter(event, u"timing") != u"after" || !category_) return S_OK;
    category_->Clear();
    Rebuild();
    return S_OK;
  }));
  if (subscriptions_ && importListener_) subscriptions_->Add(u"V2ActionImport.DoImport", importListener_.Get(), 0);
}

TreeHoldWnd::~TreeHoldWnd() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

bool TreeHoldWnd::CreatePanel(HWND parent) {
  const RECT one{0, 0, 1, 1};
  if (!YHoldWnd::Create(u"YHistoryPanelTreeHoldWnd", WS_CHILD | WS_VISIBLE, &one, parent, 1)) return false;
  DWORD style = WS_CHILD | WS_VISIBLE | TVS_SHOWSELALWAYS | TVS_INFOTIP | TVS_NOHSCROLL;
  // Visual styles draw the expand buttons without lines between the rows.
  if (settings_.showPlus) style |= TreeThemesLoaded() ? TVS_HASBUTTONS : TVS_HASBUTTONS | TVS_HASLINES;
  if (settings_.useRowStyleLinks) style |= TVS_TRACKSELECT | TVS_FULLROWSELECT;
  inner_.SetFlags(settings_);
  if (!inner_.CreateTree(style, GetHwnd())) return false;
  if (auto resources = ClientModule<YIResourceManager>()) {
    void* images = nullptr;
    if (SUCCEEDED(resources->QueryInterface(__uuidof(YISkinImages), &images)) && images)
      skinImages_ = ComPtr<YISkinImages>::Adopt(static_cast<YISkinImages*>(images));
  }
  category_ = std::make_unique<YTreeCategoryHistory>(inner_.tree());
  LoadImageLists();
  Rebuild();
  ApplyColours();
  Hold(inner_.GetHwnd());
  return true;
}

void TreeHoldWnd::LoadImageLists() {
  YTreeCtrl& tree = inner_.tree();
  drawnImages_.Reset();
  plainImages_.Destroy();
  if (skinImages_) {
    // The resource manager draws the images itself; the tree keeps only their room.
    drawnImages_ = ComPtr<YIImageListEx>::Adopt(skinImages_->CreateImageList());
    if (drawnImages_) {
      drawnImages_->SetImageSize(16, 16);
      drawnImages_->AddSkinImage(u"Panel\\HistoryTree.png");
      drawnImages_->AddSkinImage(u"Panel\\HistoryPanel.png");
      tree.SetImageList(YImageList::GetDummyHandleForCustomDraw(), TVSIL_NORMAL);
    }
  }
  if (!drawnImages_ && plainImages_.Create(16, 16)) {
    if (auto resources = ClientModule<YIResourceManager>())
      if (HIMAGELIST* strip = resources->GetDefaultImageList(); strip && *strip) plainImages_.Add(*strip);
    tree.SetImageList(plainImages_.GetSafeHandle(), TVSIL_NORMAL);
  }
  if (category_) category_->SetImageList(drawnImages_.Get());
}

// The widgets' ".Window" style colours the tree: RRGGBB texts, white and black when missing.
void TreeHoldWnd::ApplyColours() {
  auto widgets = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  ComPtr<YzIStringDictionary> style;
  if (!widgets) return;
  if (FAILED(widgets->GetStyle(u".Window", style.Put()))) style.Reset();
  auto colour = [&](const char16_t* key, unsigned fallback) -> COLORREF {
    const std::u16string text = EntryText(style.Get(), key);
    unsigned long long value = 0;
    for (char16_t c : text) {
      const int digit = c >= u'0' && c <= u'9' ? c - u'0' : (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - u'a' + 10 : -1;
      if (digit < 0 || value > 0xFFFFFF) return RGB((fallback >> 16) & 0xFF, (fallback >> 8) & 0xFF, fallback & 0xFF);
      value = value * 16 + unsigned(digit);
    }
    const unsigned rgb = text.empty() || value > 0xFFFFFF ? fallback : unsigned(value);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  };
  // Straight to the control: the library's tree class leaves its colours alone.
  HWND tree = inner_.tree().GetHwnd();
  ::SendMessageW(tree, TVM_SETBKCOLOR, 0, LPARAM(colour(u"background-color", 0xFFFFFF)));
  ::SendMessageW(tree, TVM_SETTEXTCOLOR, 0, LPARAM(colour(u"text-color", 0)));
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
  if (message == kInfoTip) {
    auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(lParam);
    if (!tip || !category_ || !tip->hItem || category_->GetTopLevelItem(tip->hItem) != category_->GetRoot()) return 0;
    category_->GetInfoTip(&infoTip_, tip->hItem, settings_.showTitleInToolTip, settings_.showUriInToolTip);
    if (tip->pszText && tip->cchTextMax > 0) {
      const std::size_t n = std::min<std::size_t>(infoTip_.size(), std::size_t(tip->cchTextMax) - 1);
      std::copy_n(infoTip_.data(), n, tip->pszText);
      tip->pszText[n] = 0;
    }
    return 1;
  }
  HTREEITEM row = reinterpret_cast<HTREEITEM>(lParam);
  // A row of another top-level tree has no category here.
  if (!row || !category_ || category_->GetTopLevelItem(row) != category_->GetRoot()) return 0;
  switch (message) {
    case kActivateRow: return category_->Activate(row, int(wParam)) ? 1 : 0;
    case kContextMenu: return category_->ShowContextMenu(row, int(wParam)) ? 1 : 0;
    case kItemExpanding: category_->ItemExpanding(row, UINT(wParam)); return 1;
    case kDeleteRow: category_->DeleteRow(row); return 1;
    case kDrawRow: return category_->DrawRowIcon(row, reinterpret_cast<NMTVCUSTOMDRAW*>(wParam));
    case kMiddleClick: category_->MiddleClick(row); return 1;
    default: return 0;
  }
}

// Nothing is dragged from the history or dropped on it: the answer allows no effect. A drag
// that moves on, leaves or drops takes the insertion mark with it.
LRESULT TreeHoldWnd::OnDragMessage(UINT message) {
  if (message == kDragLeave || message == kDragOver || message == kDrop) inner_.tree().SetInsertMark(nullptr, false);
  return 0;
}

LRESULT TreeHoldWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kBeginDrag:
    case kDragLeave:
    case kDragOver:
    case kDragNotify:
    case kDrop: return OnDragMessage(message);
    case kActivateRow:
    case kContextMenu:
    case kItemExpanding:
    case kDeleteRow:
    case kDrawRow:
    case kMiddleClick:
    case kInfoTip: return OnRowMessage(message, wParam, lParam);
    case WM_ERASEBKGND: return 0;
    case WM_SETFOCUS: ::SetFocus(inner_.tree().GetHwnd()); return 0;
    case WM_THEMECHANGED: OnThemeChanged(); return 0;
    case kRedrawHostedWindow:
      ::RedrawWindow(inner_.tree().GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASENOW | RDW_NOFRAME);
      return 0;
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
  // Once for the module's life: the sink stays registered after its window goes.
  if (!sinkAdded_) {
    if (auto events = ClientModule<YIEventManager>()) sinkAdded_ = events->AddSink(static_cast<YISkinEventSink*>(this));
  }
  return window_->GetHwnd();
}

bool HistoryPanelModule::OnSkinChanged() {
  if (window_) window_->LoadImageLists();
  return true;
}

YIPluginInfo* HistoryPanelModule::GetInfo() {
  AddRef();
  return static_cast<YIPluginInfo*>(this);
}

void HistoryPanelModule::GetId(WCHAR** id) {
  if (id) *id = CopyStringToYyxAlloc(u"HistoryPanel");
}

void HistoryPanelModule::GetDisplayName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(YyxLoadString(u"HistoryPanel.ini", u"HistoryPanelInfoName").c_str());
}

void HistoryPanelModule::Clear() {
  if (window_ && window_->category()) window_->category()->RemoveAllHistory();
}

void HistoryPanelModule::GetToolTipText(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(YyxLoadString(u"HistoryPanel.ini", u"ToolTipText").c_str());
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

void HistoryPanelModule::GetNormalBitmap(WCHAR** path) {
  if (path) *path = CopyStringToYyxAlloc(u"panel\\HistoryToolBarN.bmp");
}

void HistoryPanelModule::GetHotBitmap(WCHAR** path) {
  if (path) *path = CopyStringToYyxAlloc(u"panel\\HistoryToolBarH.bmp");
}

void HistoryPanelModule::GetButtonText(int index, WCHAR** text) {
  if (!text || (index != 0 && index != 1)) return;
  const char16_t* key = index == 0 ? u"HistoryPanelShowButton" : u"HistoryPanelSearchButton";
  *text = CopyStringToYyxAlloc(YyxLoadString(u"HistoryPanel.ini", key).c_str());
}

void HistoryPanelModule::GetSearchDescription(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(YyxLoadString(u"HistoryPanel.ini", u"PanelSearchDescription").c_str());
}

bool HistoryPanelModule::Search(const WCHAR* query) {
  // Mode 1 with the default engine, as the old search items open their pages.
  YIClient* client = YyxGetClient();
  if (!client) return true;
  const std::u16string address = u"tarnwick-search://history/" + std::u16string(query ? query : u"");
  ComPtr<YIWindow> opened = ComPtr<YIWindow>::Adopt(client->Navigate(u"auto", address.c_str(), 1));
  return true;
}

}  // namespace history

IUnknown* CreateHistoryPanelModule() { return MakeLegacyModule<history::HistoryPanelModule>(); }
