// The label panel's editing commands on bookmarks, folders, labels and label groups: making
// labels and groups, the label dialog request, renaming, deleting, colours, attaching and
// detaching labels, the ribbon marks kept until the next commit, copying and the property
// dialog. Each takes the event's parameters. UI thread only.
#pragma once

#include <string>

#include "LabelPanelState.h"
#include "core_library/YzIValueObjects.h"

namespace panel_labels {

HRESULT RequestLabelDialog(LabelPanelState& state, const std::u16string& itemId, const std::u16string& selectGroupId);
HRESULT OnCreateNewLabel(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnChangeItem(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnRenameItem(YzIStringDictionary* parameters);
HRESULT OnDeleteItem(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT OnColor(YzIStringDictionary* parameters);
// Checks the "ColorChange" entry of the menu that stands for the label's colour.
void UpdateColorMenuChecks(YzIXmlDocument* menu, const std::u16string& labelId);
HRESULT OnFavoriteLabel(LabelPanelState& state, YzIStringDictionary* parameters);
// Writes the ribbon marks chosen in the panel to the store and forgets them.
void CommitRibbonMarks();
HRESULT OnMoveItem(YzIStringDictionary* parameters);
HRESULT OnArchiveItem(YzIStringDictionary* parameters);
HRESULT OnToggleLabel(YzIStringDictionary* parameters);
HRESULT OnCopyItemToClipboard(YzIStringDictionary* parameters);
HRESULT OnShowProperty(LabelPanelState& state, YzIStringDictionary* parameters);

}  // namespace panel_labels
