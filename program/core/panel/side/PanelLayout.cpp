// The side panel's layout, built into the element the widget system hands it: the head with
// the tab buttons and the panel's own buttons, the tool bar row, and the active tab's window.
#include <utility>

#include "PanelSupport.h"
#include "PanelWidget.h"
#include "WidgetElementAccess.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "labels/LabelPanel.h"
#include "platform/user.h"
#include "trees/BookmarkPanelWindow.h"
#include "trees/HistoryPanelWindow.h"

namespace panel {
namespace {

bool IsRegisteredWindow(const std::u16string& name) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  return widgets && !name.empty() && SUCCEEDED(widgets->Find(name.c_str(), found.Put())) && found;
}

const char16_t* TabButtonId(const std::u16string& tabId) {
  if (tabId == kBookmarkTab) return u"Panel-BookmarkButton";
  if (tabId == kHistoryTab) return u"Panel-HistoryButton";
  if (tabId == kFeedReaderTab) return u"Panel-FeedButton";
  return nullptr;
}

void SetWidgetOf(YzIXmlElement* element, const char16_t* cls, int weightX, int weightY) {
  if (cls) element->SetTextByName(u"class", cls);
  element->SetSizeByName(u"weight", weightX, weightY);
}

// A missing plug-in tab is reported once per process.
void ReportMissingTabOnce(const std::u16string& tabId) {
  static bool shown = false;
  if (shown) return;
  shown = true;
  const std::u16string text = u"Widget is not found !!GUID: " + tabId + u"\n";
  MessageBoxW(nullptr, text.c_str(), u"PanelWidget::UpdateLayoutXml", MB_OK);
}

constexpr char16_t kHideDelay[] = u"XmlWidget.MenuHideDelay({'delay-time':'1'})";

// The panel's part keeps the panel's width; the sub-panel's part takes the rest.
void ApplySubPanelSplit(YzIXmlElement* main, YzIXmlElement* sub, std::pair<int, int> widths) {
  sub->SetSizeByName(u"weight", widths.second, 1);
  main->SetSizeByName(u"min-size", widths.first, 1);
  main->SetSizeByName(u"max-size", widths.first, 9999);
}

}  // namespace

STDMETHODIMP PanelWidget::BuildElement(YzIXmlElement* element, INT reserved) {
  if (!element) return E_INVALIDARG;
  const int mode = GetDisplayMode();
  if (widget_access::ChildCount(element) > 0 && !layoutDirty_ && !reserved && mode != kPanelPopup) return S_FALSE;
  ComPtr<YzIXmlDocument> document;
  element->GetDocument(document.Put());
  ComPtr<YzIXmlElement> root = widget_access::Root(document.Get());
  const bool inMainWindow = root && widget_access::OwnBoolByName(root.Get(), u"mainwindow", false);
  // The panel is built only where it shows: never in the main window while it pops up, nor in
  // the popup while it is docked.
  if (inMainWindow ? mode == kPanelPopup : mode == kPanelDocked) return S_FALSE;
  layoutDirty_ = false;
  RemoveChildren(element);
  element->SetTextByName(u"@tagname", u"widget");
  element->SetTextByName(u"id", u"PanelWidget");
  element->SetTextByName(u"onSize", u"PanelWidget.OnSize");
  element->SetTextByName(u"class", u"Panel");
  element->SetTextByName(u"box-orient", u"vertical");
  if (!IsRegisteredWindow(activeTabGuid_) && !activeTabGuid_.empty() && activeTabGuid_ != kBookmarkTab &&
      activeTabGuid_ != kHistoryTab)
    ReportMissingTabOnce(activeTabGuid_);
  if (mode == kPanelHidden) return S_OK;
  if (mode == kPanelPopup) {
    element->SetTextByName(u"nctype", u"resize");
    element->SetRectByName(u"resize-rect", 0, 0, 8, 8);
    // A height of 0 or less leaves the popup its content's height.
    element->SetSizeByName(u"size", ScaleByDpi(popupSize_.cx), popupSize_.cy > 0 ? ScaleByDpi(popupSize_.cy) : -1);
  } else {
    element->SetRectByName(u"margin-rect", 0, -1, 0, 0);
  }
  const bool feed = activeTabGuid_ == kFeedReaderTab;
  const std::u16string suffix = feed ? u"-HLR" : u"";
  if (ComPtr<YzIXmlElement> head = AppendElement(element, u"widget", u"PanelWidget-Head")) {
    const std::u16string cls = (mode == kPanelPopup ? u"PanelHeadFloating" : u"PanelHeadDoking") + suffix;
    SetWidgetOf(head.Get(), cls.c_str(), 1, 0);
    head->SetSizeByName(u"size", -1, feed ? 25 : 50);
    head->SetTextByName(u"box-orient", u"vertical");
    BuildHeader(head.Get());
  }
  if (ComPtr<YzIXmlElement> frame = AppendElement(element, u"widget", u"PanelWidget-Main-Frm")) {
    SetWidgetOf(frame.Get(), nullptr, 1, 1);
    if (ComPtr<YzIXmlElement> main = AppendElement(frame.Get(), u"widget", u"PanelWidget-Main")) {
      const std::u16string cls = (layoutType_ == kLayoutPopupWithSubPanel ? u"PanelMainFloating"
                                  : layoutType_ == kLayoutSubPanelPopup || mode == kPanelDocked
                                      ? u"PanelSingleDocking"
                                      : u"PanelSingleFloating") +
                                 suffix;
      SetWidgetOf(main.Get(), cls.c_str(), 1, 1);
      if (mode == kPanelPopup) {
        main->SetTextByName(u"onMouseUp", kHideDelay);
        main->SetTextByName(u"onRMouseUp", kHideDelay);
      }
      BuildMainPanel(main.Get(), !inMainWindow);
    }
  }
  if (layoutType_ == kLayoutPopupWithSubPanel)
    if (ComPtr<YzIXmlElement> sub = AppendElement(element, u"widget", u"PanelWidget-Sub")) {
      sub->SetTextByName(u"class", u"PanelSubFloating");
      BuildSubPanelContent(sub.Get(), true);
      sub->SetSizeByName(u"weight", PanelWidths().second, 1);
    }
  if (!notifiedFirstLayout_) {
    notifiedFirstLayout_ = true;
    NotifyState();
  }
  return S_OK;
}

void PanelWidget::BuildHeader(YzIXmlElement* head) {
  ComPtr<YzIXmlElement> back = AppendElement(head, u"layout", u"PanelTabBack");
  if (!back) return;
  back->SetSizeByName(u"weight", 1, 0);
  back->SetTextByName(u"box-orient", u"horizontal");
  int index = 0;
  for (const std::u16string& tabId : tabIds_) {
    const char16_t* buttonId = TabButtonId(tabId);
    if (!buttonId && !IsRegisteredWindow(tabId)) continue;
    ComPtr<YzIXmlElement> button = AppendElement(back.Get(), u"item", tw::WideFormat(u"PanelTab%d", index++));
    if (!button) continue;
    const std::u16string base = buttonId ? buttonId : u"";
    if (tabId == activeTabGuid_) {
      if (buttonId) button->SetTextByName(u"class", (base + u"A").c_str());
    } else {
      if (buttonId) button->SetTextByName(u"class", base.c_str());
      button->SetTextByName(u"onMouseDown", (u"PanelTab.SelectTab({'tab-id':'" + tabId + u"'})").c_str());
    }
  }
  if (layoutType_ != kLayoutSubPanelPopup) BuildSystemButtons(back.Get());
  ComPtr<YzIXmlElement> row = AppendElement(head, u"layout", u"toobar-layout");
  if (!row) return;
  row->SetSizeByName(u"weight", 1, 1);
  row->SetRectByName(u"margin-rect", 4, 1, 4, 1);
  ComPtr<YzIXmlElement> bar = AppendElement(row.Get(), u"widget", u"");
  if (!bar) return;
  bar->SetTextByName(u"type", u"XmlWidget");
  bar->SetSizeByName(u"weight", 1, 0);
  bar->SetRectByName(u"margin-rect", 0, 0, 0, 0);
  const char16_t* id = activeTabGuid_ == kBookmarkTab
                           ? (IsFileOrganiserMode() ? u"OmbrixFSToolbar" : u"BookmarkToolBarNoSync")
                           : activeTabGuid_ == kHistoryTab ? u"HistoryPanelToolBar"
                                                           : u"UnknownToolBar";
  bar->SetTextByName(u"id", id);
  if (std::u16string(id) == u"OmbrixFSToolbar") {
    if (layoutType_ == kLayoutPopupWithSubPanel) bar->SetRectByName(u"padding-rect", 0, 0, 6, 0);
    ComPtr<YzIXmlElement> right = AppendElement(row.Get(), u"layout", u"toolbar-r");
    if (!right) return;
    right->SetSizeByName(u"weight", 1, 0);
    right->SetRectByName(u"margin-rect", 0, 0, 0, 0);
    ApplySubPanelSplit(bar.Get(), right.Get(), PanelWidths());
    if (labelPanel_) labelPanel_->BuildSubPanelToolbar(right.Get());
  } else {
    bar->SetTextByName(u"class", u"Panel-toolbar");
  }
}

void PanelWidget::BuildSystemButtons(YzIXmlElement* parent) {
  if (IsFullScreen()) return;
  if (ComPtr<YzIXmlElement> space = AppendElement(parent, u"layout", u"PanelSystemButton-sp"))
    space->SetSizeByName(u"weight", 999, 1);
  const int mode = GetDisplayMode();
  const bool feed = activeTabGuid_ == kFeedReaderTab;
  struct Button {
    bool wanted;
    const char16_t* id;
    const char16_t* cls;
    const char16_t* action;
  };
  const Button buttons[] = {
      {mode == kPanelPopup && !feed, u"PanelSystemButton-dock", u"Panel-dock-button", u"Panel.ShowChanged({'show':'dock'})"},
      {mode == kPanelDocked && !feed, u"PanelSystemButton-float", u"Panel-popup-button",
       u"Panel.RequestPopup({'show':'popup'})"},
      {true, u"PanelSystemButton-hide", u"Panel-hide-button", u"Panel.ShowChanged({'show':'hide'})"},
  };
  for (const Button& button : buttons) {
    if (!button.wanted) continue;
    ComPtr<YzIXmlElement> made = AppendElement(parent, u"widget", button.id);
    if (!made) continue;
    made->SetTextByName(u"type", u"XmlWidget");
    made->SetTextByName(u"factory-id", u"PanelButton");
    made->SetTextByName(u"class", button.cls);
    made->SetTextByName(u"onMouseUp", button.action);
  }
}

void PanelWidget::BuildMainPanel(YzIXmlElement* main, bool inPopup) {
  const int mode = GetDisplayMode();
  if (activeTabGuid_ == kBookmarkTab) {
    // The file-organiser mode shows the label panel's label tree; the folder mode the bookmark
    // panel window.
    if (IsFileOrganiserMode()) return BuildLabelTree(main, inPopup);
    const int m = mode == kPanelDocked ? 5 : 6;
    AppendTabWindow(main, kBookmarkTab, RECT{m, 1, 6, m}, u"Panel-panel");
  } else if (activeTabGuid_ == kHistoryTab) {
    if (mode == kPanelPopup && !inPopup) return;
    AppendTabWindow(main, kHistoryTab, mode == kPanelPopup ? RECT{6, 1, 5, 7} : RECT{5, 1, 5, 7}, u"Panel-panel");
  } else if (!activeTabGuid_.empty()) {
    AppendTabWindow(main, activeTabGuid_, RECT{0, 0, 0, 0},
                    activeTabGuid_ == kFeedReaderTab ? u"Panel-panel-HLR" : u"Panel-panel");
  }
}

void PanelWidget::AppendTabWindow(YzIXmlElement* main, const std::u16string& tabId, const RECT& margin,
                                  const char16_t* cls) {
  const bool known = tabId == kBookmarkTab || tabId == kHistoryTab;
  if (known && !IsRegisteredWindow(tabId)) MakeTabWindow(tabId);
  ComPtr<YzIXmlElement> widget = AppendElement(main, u"widget", tabId);
  if (!widget) return;
  widget->SetTextByName(u"class", cls);
  widget->SetTextByName(u"type", u"WindowWidget");
  widget->SetTextByName(u"widget-id", tabId.c_str());
  widget->SetSizeByName(u"weight", 1, 1);
  if (known) widget->SetRectByName(u"margin-rect", margin.left, margin.top, margin.right, margin.bottom);
}

void PanelWidget::MakeTabWindow(const std::u16string& tabId) {
  std::unique_ptr<PanelTreeControls>& slot = tabId == kBookmarkTab ? bookmarkWindow_ : historyWindow_;
  if (slot) return;
  if (tabId == kBookmarkTab) {
    slot = std::make_unique<BookmarkPanelWindow>();
  } else {
    slot = std::make_unique<HistoryPanelWindow>();
  }
  slot->Create();
  slot->RegisterWidget();
}

void PanelWidget::BuildLabelTree(YzIXmlElement* main, bool inPopup) {
  if (!labelPanel_) return;
  ComPtr<YzIXmlElement> panel = AppendElement(main, u"layout", u"PanelMainPanel");
  if (!panel) return;
  panel->SetSizeByName(u"weight", 1, 1);
  if (GetDisplayMode() == kPanelPopup) {
    panel->SetRectByName(u"padding-rect", 8, 2, 7, 8);
  } else {
    panel->SetRectByName(u"padding-rect", 6, 2, 7, 7);
  }
  panel_labels::TreeTableWidget& tree = labelPanel_->BookmarkTree();
  tree.SetHostWindowId(inPopup ? kPanelPopupMenu : u"MainWindow");
  // The label tree is read from the store when it first shows; the store's changes rebuild it.
  if (!tree.RowsDocument()) labelPanel_->RebuildLabelTree();
  if (ComPtr<YzIXmlElement> holder = AppendElement(panel.Get(), u"layout", u"PanelMainPanel-Tree"))
    tree.BuildLayout(holder.Get());
}

void PanelWidget::BuildSubPanelContent(YzIXmlElement* element, bool inPopup) {
  element->SetTextByName(u"onMouseUp", kHideDelay);
  element->SetTextByName(u"onRMouseUp", kHideDelay);
  if (!labelPanel_) return;
  panel_labels::TreeTableWidget& list = labelPanel_->BreadcrumbTree();
  list.SetHostWindowId(inPopup ? kPanelPopupMenu : kSubPanelPopupMenu);
  ComPtr<YzIXmlElement> holder = AppendElement(element, u"layout", u"PanelSubPanel");
  if (!holder) return;
  holder->SetSizeByName(u"min-size", 32, 1);
  holder->SetRectByName(u"padding-rect", 0, 2, 7, inPopup ? 8 : 7);
  list.BuildLayout(holder.Get());
}

void PanelWidget::ResizeLabelTrees(int width, int height) {
  if (!labelPanel_ || !IsFileOrganiserMode()) return;
  labelPanel_->BookmarkTree().Resize(width, height - 56);
  labelPanel_->BreadcrumbTree().Resize(PanelWidths().second, height - 55);
}

STDMETHODIMP SubPanelPopupWidget::BuildElement(YzIXmlElement* element, INT) {
  return element ? E_NOTIMPL : E_INVALIDARG;
}

// The sub-panel beside the docked panel: a head as high as the panel's with its buttons, and the
// label's list under it.
STDMETHODIMP SubPanelPopupWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> made;
  if (!xml || FAILED(xml->CreateDocument(u"<widget/>", made.Put())) || !made) return E_FAIL;
  ComPtr<YzIXmlElement> root = widget_access::Root(made.Get());
  if (!root) return E_FAIL;
  root->SetTextByName(u"id", u"SubPanelPopup");
  root->SetTextByName(u"class", u"PanelSubDocking");
  root->SetSizeByName(u"weight", 1, 1);
  root->SetTextByName(u"onSize", u"SubPanelWidget.OnSize");
  root->SetTextByName(u"box-orient", u"vertical");
  root->SetTextByName(u"nctype", u"resize");
  root->SetRectByName(u"resize-rect", 0, 0, 8, 0);
  // The popup takes its content's size: the sub-panel's width, and the panel's height, since it
  // opens beside the panel at the panel's top and ends where the panel ends.
  const int height = DockedPanelHeight();
  root->SetSizeByName(u"size", ScaleByDpi(panel_->PanelWidths().second), height > 0 ? height : -1);
  if (ComPtr<YzIXmlElement> head = AppendElement(root.Get(), u"widget", u"SubPanelWidget-Head")) {
    head->SetTextByName(u"class", u"PanelHeadDoking");
    head->SetSizeByName(u"size", -1, 50);
    head->SetSizeByName(u"weight", 1, 0);
    head->SetTextByName(u"box-orient", u"vertical");
    if (ComPtr<YzIXmlElement> back = AppendElement(head.Get(), u"layout", u"SubPanelTabBack"))
      back->SetSizeByName(u"weight", 1, 1);
    if (ComPtr<YzIXmlElement> row = AppendElement(head.Get(), u"layout", u"subpane-toobar-layout")) {
      row->SetSizeByName(u"weight", 1, 1);
      row->SetRectByName(u"margin-rect", 0, -3, 4, 0);
      row->SetTextByName(u"box-orient", u"horizontal");
      // The bar at the left takes the room before the buttons: the bar builds its buttons for
      // the width it is given, so a spacer that took that room would leave it none to build in.
      if (panel_->labelPanel_) panel_->labelPanel_->BuildSubPanelToolbar(row.Get());
      panel_->BuildSystemButtons(row.Get());
      ComPtr<YzIXmlElement> space;
      if (SUCCEEDED(made->FindElementById(u"PanelSystemButton-sp", space.Put())) && space)
        space->SetSizeByName(u"weight", 0, 1);
    }
  }
  if (ComPtr<YzIXmlElement> main = AppendElement(root.Get(), u"widget", u"SubPanelWidget-Main")) {
    main->SetTextByName(u"class", u"PanelSubDockingExpand");
    main->SetSizeByName(u"weight", 1, 1);
    panel_->BuildSubPanelContent(main.Get(), false);
  }
  *document = made.Detach();
  return S_OK;
}

STDMETHODIMP SubPanelPopupWidget::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

}  // namespace panel
