// The command layer behind the label panel's rows: clicks, opening bookmarks, labels and groups
// as tabs, the rows' context menus and the preparation of the panel's menus before they open,
// the label menu and hover icons of a sub-panel row, the open-with-group tool bar button, the
// bookmark-editor action and the panel plug-in's small services. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LabelPanelState.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"

namespace panel_labels {

HRESULT OpenUriInTab(const std::u16string& uri, const std::optional<std::u16string>& individual, bool newTab,
                     bool reuseBlank);
HRESULT OpenBookmarkInTab(const std::u16string& itemId, bool newTab, bool reuseBlank);
HRESULT OpenItemsInCurrentGroup(const std::vector<std::u16string>& items);
void UpdateOpenWithGroupButton(LabelPanelState& state, bool enabled, bool isFeed);

HRESULT OnItemClicked(LabelPanelState& state, YzIEvent* event);
HRESULT OnOpenUrl(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnShowItemMenu(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnMenuShow(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnLabelMenuOpen(YzIStringDictionary* parameters);
HRESULT OnSubPanelCellEnter(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnSubPanelCellLeave(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnBookmarkEditorAction(LabelPanelState& state);

// The panel plug-in's services.
HRESULT OnShowInputBox(YzIEvent* event);
HRESULT OnRemoveHistory(YzIStringDictionary* parameters);
HRESULT OnOpenBookmarkDialog(YzIStringDictionary* parameters);
HRESULT OnClientInitialized();

}  // namespace panel_labels
