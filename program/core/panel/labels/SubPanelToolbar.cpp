// The sub-panel's tool bar "SidePanelToolbar": the commands on the label the sub-panel lists,
// as a tool bar document the tool bar manager shows in the holder widget.
#include "BarSupport.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXml.h"

namespace panel_labels {
namespace {

constexpr char16_t kSidePanelToolbar[] = u"SidePanelToolbar";
constexpr char16_t kHideDelay[] = u"XmlWidget.MenuHideDelay({'delay-time':'1'})";

std::u16string Tr(const char16_t* text, int line) { return TranslateText(text, "PanelWidget", line); }

ComPtr<YzIXmlElement> AppendWidget(YzIXmlElement* parent, const char16_t* id) {
  ComPtr<YzIXmlElement> widget = AppendChild(parent);
  if (!widget) return widget;
  SetAttr(widget.Get(), u"@tagname", u"widget");
  SetAttr(widget.Get(), u"id", id);
  SetAttr(widget.Get(), u"type", u"XmlWidget");
  widget->SetSizeByName(u"weight", 1, 0);
  return widget;
}

ComPtr<YzIXmlElement> AppendItem(YzIXmlElement* bar, const char16_t* tag) {
  ComPtr<YzIXmlElement> item = AppendChild(bar);
  if (item) SetAttr(item.Get(), u"@tagname", tag);
  return item;
}

void AppendButton(YzIXmlElement* bar, const std::u16string& text, const char16_t* icon, const std::u16string& command,
                  bool enabled) {
  ComPtr<YzIXmlElement> button = AppendItem(bar, u"button");
  if (!button) return;
  SetAttr(button.Get(), u"text", text);
  SetAttr(button.Get(), u"icon-src-id", icon);
  SetAttr(button.Get(), u"mouse-up", command);
  SetFlag(button.Get(), u"enabled", enabled);
}

std::u16string OpenLabelCommand(const std::u16string& labelId, const std::u16string& refine) {
  std::u16string command = u"BookmarkTreeWidget.OpenURL({'open-type':'new-group', 'item-type':'label', 'bookmark-guid':'" +
                           labelId + u"', 'apply-filter':'true', 'close-panel':'true'";
  if (!refine.empty()) command += u", 'refine':'" + refine + u"'";
  return command + u" })";
}

bool HasButtons(const std::u16string& labelId) { return labelId != kAllItemsViewId && labelId != kNoLabelViewId; }

// The bar's buttons for the label; the two virtual views have none.
void FillSubPanelToolbar(YzIXmlElement* bar, const std::u16string& labelId, bool hasItems, bool ribbonHasItems) {
  if (!HasButtons(labelId)) return;
  AppendButton(bar, Tr(u"すべてを開く", __LINE__), u"skin://widget/Panel/OpenAllN.png", OpenLabelCommand(labelId, u""),
               hasItems);
  AppendButton(bar, Tr(u"リボンを開く", __LINE__), u"skin://widget/Panel/OpenFavoriteLabelN.png",
               OpenLabelCommand(kRibbonId, labelId), ribbonHasItems);
  AppendItem(bar, u"separator");
  if (ComPtr<YzIXmlElement> filter = AppendItem(bar, u"button")) {
    SetAttr(filter.Get(), u"text", Tr(u"絞り込み", __LINE__));
    SetAttr(filter.Get(), u"icon-src-id", u"skin://widget/Panel/filterN.png");
    SetAttr(filter.Get(), u"button-style", u"down-arrow");
    SetAttr(filter.Get(), u"menu-id", u"subpanel-filter-menu");
    SetFlag(filter.Get(), u"menu-eanble-mouseenter", false);
  }
}

}  // namespace

void BuildSubPanelToolbar(LabelPanelState& state, YzIXmlElement* parent) {
  if (!parent) return;
  ComPtr<YzIXmlElement> holder = AppendWidget(parent, u"SubPanelToolbar-R");
  if (!holder) return;
  SetAttr(holder.Get(), u"class", u"Panel-toolbar");
  holder->SetSizeByName(u"size", -1, 29);
  if (!AppendWidget(holder.Get(), kSidePanelToolbar)) return;
  auto store = bookmark_bar::Store();
  const std::u16string& labelId = state.subPanelLabelId;
  const bool hasItems = HasButtons(labelId) && !ItemsOf(store.Get(), labelId).empty();
  const bool ribbonHasItems = HasButtons(labelId) && !ItemsOf(store.Get(), kRibbonId).empty();
  const std::u16string key = labelId + (hasItems ? u"+" : u"-") + (ribbonHasItems ? u"+" : u"-");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  ComPtr<YzIXmlDocument> document;
  // Every layout pass of the sub-panel builds it again: a bar that would show the same keeps its
  // widget, so that the hover and press on its buttons live through the pass.
  ComPtr<YzIXmlDocument> registered;
  const bool exists = bars && SUCCEEDED(bars->GetToolBarDocument(kSidePanelToolbar, registered.Put())) && registered;
  if (exists && key == state.subPanelToolbarKey) return;
  if (!xml || !bars || FAILED(xml->CreateDocument(u"<toolbar/>", document.Put())) || !document) return;
  ComPtr<YzIXmlElement> bar;
  if (FAILED(document->GetRoot(bar.Put())) || !bar) return;
  SetAttr(bar.Get(), u"class", u"ToolBar");
  SetAttr(bar.Get(), u"mouse-up", kHideDelay);
  SetAttr(bar.Get(), u"r-mouse-up", kHideDelay);
  FillSubPanelToolbar(bar.Get(), labelId, hasItems, ribbonHasItems);
  // The manager builds a bar from the document it is registered with: a new document replaces
  // the one before.
  if (exists) bars->RemoveToolBar(kSidePanelToolbar);
  if (SUCCEEDED(bars->RegisterToolBar(kSidePanelToolbar, document.Get()))) state.subPanelToolbarKey = key;
}

}  // namespace panel_labels
