// The sub-panel's list of one label's bookmarks, its row builder, and a feed folder's entries.
#include <algorithm>

#include "BarMenus.h"
#include "BarSupport.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIRssManager.h"
#include "core_library/YzIServices.h"

namespace panel_labels {
namespace {

// Keeps the ids listed in the sub-panel, builds the list's model from them and turns its elements
// into rows; it also fills an open feed folder in the label tree. The ids gather in
// LabelPanelState, and RebuildBreadcrumbTreeModel filters and sorts them into elements that
// BuildBreadcrumbRow draws. To change the list, clear the ids, set the label with
// SetBreadcrumbLabel if it differs, add the new ids and rebuild last, since adding and clearing
// alone draw nothing.
constexpr char16_t kRowPrefix[] = u"BreadcrumbTree-";

std::u16string Translated(const char16_t* text, int line) { return TranslateText(text, "PanelWidget", line); }

// An empty id stands for no current label and is no user label.
bool IsUserLabel(const std::u16string& id) { return !id.empty() && !IsSpecialLabel(id); }

// Purple, brown, navy, grey and black chips carry white text.
bool HasLightText(int color) { return color == 5 || color == 9 || color == 11 || color == 12 || color == 13; }

// Gives the row's small buttons their common attributes; the caller adds icon and margins. The
// result is null if the element can't be made, so callers test it first.
ComPtr<YzIXmlElement> AddButton(YzIXmlElement* row, const std::u16string& id, const std::u16string& click,
                                const std::u16string& tip) {
  ComPtr<YzIXmlElement> button = AppendChild(row);
  if (!button) return button;
  SetAttr(button.Get(), u"id", id);
  SetAttr(button.Get(), u"@tagname", u"widget");
  SetAttr(button.Get(), u"type", u"XmlWidget");
  SetAttr(button.Get(), u"factory-id", u"IconButton");
  button->SetSizeByName(u"min-size", 16, 16);
  SetAttr(button.Get(), u"button-click", click);
  SetAttr(button.Get(), u"tooltip", tip);
  return button;
}

// Draws a chip for each further label of the bookmark. The current label is left out because
// FillCell marks it separately, and special labels get no chip.
void AddChips(YzIXmlElement* cell, const std::u16string& itemId, const std::u16string& currentLabelId) {
  auto store = bookmark_bar::Store();
  for (const std::u16string& label : LabelsOf(store.Get(), itemId)) {
    if (label.empty() || IsSpecialLabel(label) || label == currentLabelId) continue;
    ComPtr<YzIXmlElement> chip = AppendChild(cell);
    if (!chip) continue;
    SetAttr(chip.Get(), u"@tagname", u"layout");
    SetAttr(chip.Get(), u"method", u"drawbox");
    SetAttr(chip.Get(), u"box-align", u"center");
    SetAttr(chip.Get(), u"src-id", BookmarkFacadeV3::GetLabelModuleIconUri(label.c_str()));
    chip->SetSizeByName(u"size", -1, 18);
    chip->SetRectByName(u"src-rect", 0, 2, 16, 14);
    chip->SetRectByName(u"border-rect", 4, 4, 4, 4);
    chip->SetRectByName(u"padding-rect", 4, 0, 4, 0);
    ComPtr<YzIXmlElement> text = AppendChild(chip.Get());
    // If the text element can't be made the chip stays without a name and the next label is tried.
    if (!text) continue;
    const int color = ParseDecimal(StoreText(store.Get(), label, u"color"));
    SetAttr(text.Get(), u"@tagname", u"item");
    SetAttr(text.Get(), u"method", u"drawstring");
    SetAttr(text.Get(), u"text", StoreText(store.Get(), label, u"_displayname"));
    // Colour 5 is among the dark ones and gets white text (0xffffff); colour 6 is not and gets
    // black.
    SetAttr(text.Get(), u"font-id", HasLightText(color) ? u",0,0xffffff," : u",0,0x000000,");
  }
}

// Fills the middle part of a row: favicon, mark of the current label, chips of the other labels,
// then the title. The order of the appended children is the order of these parts.
void FillCell(YzIXmlElement* cell, YzIXmlElement* source, const std::u16string& currentLabelId) {
  const std::u16string id = Attr(source, u"id"), uri = Attr(source, u"uri"), name = Attr(source, u"name");
  const std::u16string favicon = Attr(source, u"favicon");
  // The cell has the bare row id, such as BreadcrumbTree-42, while the layout around it adds
  // "-Outer", so the two can be told apart.
  SetAttr(cell, u"id", kRowPrefix + id);
  SetAttr(cell, u"@tagname", u"layout");
  SetAttr(cell, u"class", u"TreeTableItem");
  SetAttr(cell, u"tooltip", BuildToolTip(name, uri, Attr(source, u"comment")));
  cell->SetSizeByName(u"weight", 9999, 0);
  SetAttr(cell, u"onMouseUp", u"BookmarkTree.ItemClicked({'target-id':'" + id + u"'})");
  SetAttr(cell, u"onRMouseUp", u"OmbrixFSItem.ShowMenu");
  SetFlag(cell, u"event-relay", true);
  // Just bookmarks react to the middle button, which forces a new tab; other kinds get no
  // middle-click action.
  if (Attr(source, u"@tagname") == u"item")
    SetAttr(cell, u"onMMouseUp", u"BookmarkTree.ItemClicked({'target-id':'" + id + u"','force-new-tab':'true'})");
  SetAttr(cell, u"drag-icon-src", favicon);
  cell->SetSizeByName(u"drag-icon-offsett", -8, -8);
  SetAttr(cell, u"text", name);
  // The same drag values as on a label tree row, so the drop code handles a row from either list
  // alike.
  SetAttr(cell, u"drag-text", uri);
  SetAttr(cell, u"drag-title", name);
  SetAttr(cell, u"drag-uri", uri);
  SetAttr(cell, u"drag-object", u"bookmark://" + id);
  if (ComPtr<YzIXmlElement> icon = AppendChild(cell)) {
    SetAttr(icon.Get(), u"@tagname", u"item");
    SetAttr(icon.Get(), u"method", u"drawicon");
    SetAttr(icon.Get(), u"src-id", favicon.empty() ? u"skin://widget/common/page.ico" : favicon);
    icon->SetSizeByName(u"size", 16, 16);
    icon->SetRectByName(u"margin-rect", 4, 0, 4, 0);
  }
  // Without a user label as the current one, as in the list OpenWorkTray sets up, there is no
  // mark.
  if (IsUserLabel(currentLabelId)) {
    if (ComPtr<YzIXmlElement> mark = AppendChild(cell)) {
      SetAttr(mark.Get(), u"@tagname", u"layout");
      SetAttr(mark.Get(), u"method", u"drawbox");
      SetAttr(mark.Get(), u"src-id", BookmarkFacadeV3::GetLabelModuleIconUri(currentLabelId.c_str()));
      mark->SetSizeByName(u"size", 18, 18);
      mark->SetRectByName(u"src-rect", 0, 2, 16, 14);
      mark->SetRectByName(u"border-rect", 4, 4, 4, 4);
    }
  }
  AddChips(cell, id, currentLabelId);
  if (ComPtr<YzIXmlElement> text = AppendChild(cell)) {
    SetAttr(text.Get(), u"@tagname", u"item");
    SetAttr(text.Get(), u"method", u"drawstring");
    SetAttr(text.Get(), u"text", name);
    SetAttr(text.Get(), u"text-layout", u"flow");
    text->SetSizeByName(u"weight", 99, 1);
  }
}

// Adds a row that shows a message or a line in the feed folder. It has no id and no uri, so it
// stands for no entry.
void AppendNotice(YzIXmlElement* parent, const char16_t* tag, const std::u16string& name, bool withFavicon) {
  ComPtr<YzIXmlElement> row = AppendChild(parent);
  if (!row) return;
  SetAttr(row.Get(), u"@tagname", tag);
  SetAttr(row.Get(), u"name", name);
  if (withFavicon) SetAttr(row.Get(), u"favicon", u"");
}

}  // namespace

// Appends without looking for duplicates and without redrawing; RebuildBreadcrumbTreeModel makes
// the new ids visible.
void AddSubPanelItems(LabelPanelState& state, const std::vector<std::u16string>& ids) {
  state.subPanelItemIds.insert(state.subPanelItemIds.end(), ids.begin(), ids.end());
}

void ClearSubPanelItems(LabelPanelState& state) {
  state.subPanelItemIds.clear();
  // Exclusions belong to the list being shown, so they end with it.
  state.excludedLabels.clear();
}

// Keeps the order of the ids and leaves out those that are children of an excluded label. From a,
// b, c with b under an excluded label, a and c remain; with no excluded labels all of them do.
std::vector<std::u16string> DropExcludedItems(const std::vector<std::u16string>& ids,
                                              const std::unordered_set<std::u16string>& labels) {
  std::vector<std::u16string> kept;
  for (const std::u16string& id : ids) {
    const bool excluded = std::any_of(labels.begin(), labels.end(), [&](const std::u16string& label) {
      return BookmarkFacadeV3::IsChildOf(id.c_str(), label.c_str());
    });
    if (!excluded) kept.push_back(id);
  }
  return kept;
}

void RebuildBreadcrumbTreeModel(LabelPanelState& state) {
  // The filter works on a copy and the ids in the state stay complete, so a bookmark returns on
  // the next rebuild once its label is no longer excluded.
  const std::vector<std::u16string> kept = DropExcludedItems(state.subPanelItemIds, state.excludedLabels);
  if (state.breadcrumbTreeModel) {
    state.breadcrumbTreeModel->Clear();
  } else {
    auto xml = ServiceByName<YzIXmlService>("XmlService");
    if (!xml || FAILED(xml->CreateDocument(u"", state.breadcrumbTreeModel.Put()))) return;
  }
  ComPtr<YzIXmlElement> root;
  if (FAILED(state.breadcrumbTreeModel->GetRoot(root.Put())) || !root) return;
  // Sorting comes after filtering, and the elements are made in the sorted order.
  for (const std::u16string& id : BookmarkFacadeV3::SortItemsForOmbrixFS(kept)) AppendItemRow(root.Get(), id, nullptr);
  // The rows may belong to another label than before, so the list starts from the top again.
  state.breadcrumbTree.ResetScroll();
  state.breadcrumbTree.SetSource(state.breadcrumbTreeModel.Get());
  state.breadcrumbTree.Refresh(0);
  state.host.SetLayoutDirty();
  state.breadcrumbTree.RequestUpdate();
}

// Shows the work tray in the sub-panel: resets the list and its label, selects the tray's row in
// the label tree, then fills and redraws.
void OpenWorkTray(LabelPanelState& state) {
  ClearSubPanelItems(state);
  state.subPanelLabelId = state.subPanelItemId = kWorkTrayId;
  // Set before the rebuild below, so the new rows are already built for the empty label, with no
  // mark of a current one.
  SetBreadcrumbLabel(state, u"");
  auto store = bookmark_bar::Store();
  ComPtr<YzIStringArray> children;
  // If the tray can't be read, the work ends before the selection or the drawn rows change.
  if (!store || FAILED(store->GetChildren(kWorkTrayId, u"_children", children.Put()))) return;
  state.bookmarkTree.ClearSelection();
  // The row id carries the label tree's prefix, not the one of this list.
  state.bookmarkTree.SelectRow(std::u16string(u"BookmarkTree-") + kWorkTrayId);
  AddSubPanelItems(state, ItemsOf(store.Get(), kWorkTrayId));
  RebuildBreadcrumbTreeModel(state);
}

// Adds to out and does not empty it, so calls for several labels can collect into one list without
// duplicates. If out holds a, the label lists a, b, c, and the refining label is on a and b, the
// result is a, b.
HRESULT CollectLabelItems(std::vector<std::u16string>& out, const std::u16string& labelId,
                          const std::u16string& refineLabelId) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  for (const std::u16string& id : BookmarkFacadeV3::SortItemsForOmbrixFS(ItemsOf(store.Get(), labelId))) {
    // An empty refining label switches this test off; otherwise a bookmark must carry both labels.
    if (!refineLabelId.empty()) {
      const auto labels = LabelsOf(store.Get(), id);
      if (std::find(labels.begin(), labels.end(), refineLabelId) == labels.end()) continue;
    }
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return S_OK;
}

void SetBreadcrumbLabel(LabelPanelState& state, const std::u16string& labelId) {
  // The label is captured by value because the builder runs later, when the caller's string may be
  // gone. Rows already drawn keep the former label until they are built again.
  state.breadcrumbTree.SetRowBuilder([labelId](YzIXmlElement* row, YzIXmlElement* source, int, int) {
    // The tree expects a number from its builder: 0 for a row that was built, -1 for one that
    // failed.
    return SUCCEEDED(BuildBreadcrumbRow(labelId, row, source)) ? 0 : -1;
  });
}

// Lays out one row from left to right: ribbon button, cell, archive button in the work tray alone,
// and label button. Fails when there is no store.
HRESULT BuildBreadcrumbRow(const std::u16string& currentLabelId, YzIXmlElement* row, YzIXmlElement* source) {
  const std::u16string id = Attr(source, u"id");
  // The suffixes -Outer, -ribbon, -archive and -label keep the ids apart that are made from one
  // bookmark.
  SetAttr(row, u"id", kRowPrefix + id + u"-Outer");
  SetAttr(row, u"@tagname", u"layout");
  SetAttr(row, u"box-align", u"center");
  row->SetSizeByName(u"weight", 1, 0);
  row->SetRectByName(u"padding-rect", 2, 0, 4, 0);
  SetAttr(row, u"onMouseEnter", u"TreeWidget.SubPanelCellEnter({'bookmark-guid':'" + id + u"'})");
  SetAttr(row, u"onMouseLeave", u"TreeWidget.SubPanelCellLeave({'bookmark-guid':'" + id + u"'})");
  if (!bookmark_bar::Store()) return E_FAIL;
  if (auto ribbon = AddButton(row, kRowPrefix + id + u"-ribbon",
                              u"BookmarkTreeWidget.FavoriteLabel({'bookmark-guid':'" + id + u"'})",
                              Translated(u"リボンを付ける", 5131)))
    SetAttr(ribbon.Get(), u"icon-src-id",
            bookmark_bar::IsRibbonItem(id) ? u"skin://widget/module/LabelBookmark/FavoriteChecked.png"
                                           : u"skin://widget/module/LabelBookmark/FavoriteCheck.png");
  if (ComPtr<YzIXmlElement> cell = AppendChild(row)) FillCell(cell.Get(), source, currentLabelId);
  const bool workTray = currentLabelId == kWorkTrayId;
  if (workTray) {
    if (auto archive = AddButton(row, kRowPrefix + id + u"-archive",
                                 u"BookmarkTreeWidget.ArchiveItem({'bookmark-guid':'" + id + u"'})",
                                 Translated(u"アーカイブ", 5245))) {
      archive->SetRectByName(u"margin-rect", 5, 0, 0, 0);
      archive->SetRectByName(u"icon-src-rect", 0, 0, 1, 1);
    }
  }
  if (auto label = AddButton(row, kRowPrefix + id + u"-label",
                             u"PanelWidget.LabelMenuOpen({'bookmark-guid':'" + id + u"'})",
                             Translated(u"ラベルを付ける", 5259)))
    label->SetRectByName(u"margin-rect", workTray ? 3 : 5, 0, 5, 0);
  return S_OK;
}

// Replaces the children of a feed's element in the label tree's model with the feed's present
// entries. Fails if the feed has no element there, so the model must be built first.
HRESULT FillFeedEntries(LabelPanelState& state, const std::u16string& feedItemId) {
  ComPtr<YzIXmlElement> feed = FindById(state.bookmarkTreeModel.Get(), feedItemId);
  if (!feed) return E_FAIL;
  // Elements are removed through their document. The loop takes child 0 each time, because the
  // remaining ones move up after a removal.
  ComPtr<YzIXmlDocument> document;
  if (FAILED(feed->GetDocument(document.Put())) || !document) return E_FAIL;
  while (ComPtr<YzIXmlElement> child = ChildAt(feed.Get(), 0)) document->RemoveElement(child.Get());
  const std::u16string uri = BookmarkFacadeV3::GetFeedUri(feedItemId.c_str());
  INT status = 0;
  // Stays null when the feed manager or the feed's uri is missing. The folder is then left empty,
  // without even a notice.
  ComPtr<YzIArray> entries;
  if (auto feeds = PluginByName<YzIRssManager>("RssManager"); feeds && !uri.empty())
    feeds->GetFeed(uri.c_str(), &status, entries.Put());
  const std::u16string individual = BookmarkFacadeV3::GetIndividualSettings(feedItemId.c_str());
  if (!ServiceByName<YzIGraphicResourceService>("GraphicResourceService") ||
      !ServiceByName<YzIPropertyService>("PropertyService"))
    return E_FAIL;
  const int width = bookmark_bar::MaxMenuWidth();
  if (entries) {
    // Status 1 puts a notice and a separator above the entries that are already there.
    if (status == 1) {
      AppendNotice(feed.Get(), u"item", Translated(u"通信中...", 5937), true);
      AppendNotice(feed.Get(), u"separator", u"-", false);
    }
    const std::vector<bookmark_bar::FeedEntry> list = bookmark_bar::FeedEntries(entries.Get());
    for (size_t i = 0; i < list.size(); ++i) {
      ComPtr<YzIXmlElement> row = AppendChild(feed.Get());
      if (!row) continue;
      SetAttr(row.Get(), u"@tagname", u"rssitem");
      // The id is built from the position: feed 42 gives 42-0, 42-1 and so on. It names a place in
      // the list and not a certain entry, which may change with the next fill.
      SetAttr(row.Get(), u"id", feedItemId + u"-" + DecimalText(static_cast<long long>(i)));
      SetAttr(row.Get(), u"name", bookmark_bar::Ellipsize(list[i].title, width));
      SetAttr(row.Get(), u"uri", list[i].link);
      SetAttr(row.Get(), u"favicon", bookmark_bar::ResolveImage(u"favicon://" + list[i].link, 0));
      SetAttr(row.Get(), u"individual", individual);
    }
    // Without this row an empty feed would open to nothing. It can follow the status notice above.
    if (list.empty()) AppendNotice(feed.Get(), u"item", Translated(u"アイテムなし", 5969), true);
  }
  state.bookmarkTree.SetSource(state.bookmarkTreeModel.Get());
  state.host.SetLayoutDirty();
  // PanelTarget picks the popup or the plain panel, so the update goes to the one in use.
  FireWidgetUpdate(PanelTarget(state), u"", false);
  return S_OK;
}

}  // namespace panel_labels
