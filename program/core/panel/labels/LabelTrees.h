// The models of the label panel's two tree-tables: the label tree of the file-organiser mode
// (built-in labels, the user's labels and label groups, feed entries under an open feed) and the
// sub-panel's list of one label's bookmarks, with the row builders that turn their elements into
// rows, and the small reads the other parts share (an item's kind, a page's favicon, tool tips).
// UI thread only.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "LabelPanelState.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"

namespace panel_labels {

// The label tree (Part of the panel's bookmark tab).
HRESULT RebuildBookmarkTreeModel(LabelPanelState& state);
void BuildLabelTree(YzIXmlElement* parent, const std::u16string& labelRootId);
void AppendLabelRow(YzIXmlElement* parent, const std::u16string& labelId);
void AppendGroupLabels(YzIXmlElement* parent, const std::u16string& groupId);
void FillItemRow(YzIXmlElement* element, const std::u16string& itemId);
ComPtr<YzIXmlElement> AppendItemRow(YzIXmlElement* parent, const std::u16string& itemId, YzIXmlElement* before);
std::u16string GetItemKind(const std::u16string& itemId);
std::u16string GetFaviconUri(const std::u16string& pageUri, BYTE request);
std::u16string BuildToolTip(const std::u16string& title, const std::u16string& uri, const std::u16string& comment);
int BuildBookmarkTreeRow(YzIXmlElement* row, YzIXmlElement* source);
void UpdateFolderRowIcon(TreeTableWidget& tree, const std::u16string& itemId, bool expanded);
HRESULT OnBookmarksUpdated(LabelPanelState& state);
HRESULT OnFaviconChanged(LabelPanelState& state, YzIStringDictionary* parameters);

// The sub-panel.
void AddSubPanelItems(LabelPanelState& state, const std::vector<std::u16string>& ids);
void ClearSubPanelItems(LabelPanelState& state);
void RebuildBreadcrumbTreeModel(LabelPanelState& state);
std::vector<std::u16string> DropExcludedItems(const std::vector<std::u16string>& ids,
                                              const std::unordered_set<std::u16string>& labels);
void OpenWorkTray(LabelPanelState& state);
HRESULT CollectLabelItems(std::vector<std::u16string>& out, const std::u16string& labelId,
                          const std::u16string& refineLabelId);
void SetBreadcrumbLabel(LabelPanelState& state, const std::u16string& labelId);
HRESULT BuildBreadcrumbRow(const std::u16string& currentLabelId, YzIXmlElement* row, YzIXmlElement* source);
// The sub-panel's tool bar holder under the parent, and the bar "SidePanelToolbar" for the
// label it lists registered anew with the tool bar manager.
void BuildSubPanelToolbar(LabelPanelState& state, YzIXmlElement* parent);

// The entries of a feed under its open folder row.
HRESULT FillFeedEntries(LabelPanelState& state, const std::u16string& feedItemId);

}  // namespace panel_labels
