// The label panel's menus built from the store: the label items with their check marks and
// toggle commands, the book-item menu of a sub-panel bookmark, the sub-panel's label filter
// menu, and the sort settings with their check marks. UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LabelPanelState.h"
#include "core_library/YzIValueObjects.h"

namespace panel_labels {

bool HasLabel(const std::u16string& itemId, const std::u16string& labelId);
void AddLabelMenuItem(YzIXmlElement* parent, const std::u16string& itemId, const std::u16string& labelId, bool withCheck);
HRESULT AddLabelMenuItems(YzIXmlElement* parent, const std::u16string& groupId, const std::u16string& itemId,
                          bool withCheck);
HRESULT BuildBookItemMenu(const std::u16string& itemId);
void CountItemLabels(std::map<std::u16string, int>& counts, const std::vector<std::u16string>& itemIds);
// "menu://" resources read and parsed into a menu document; none when any step fails.
ComPtr<YzIXmlDocument> LoadMenuResource(const std::u16string& address);
bool StoreMenu(const std::u16string& menuId, YzIXmlDocument* document);

// Sorting and the sub-panel's filter.
HRESULT OnSort(YzIStringDictionary* parameters);
HRESULT OnSortConditionChanged(LabelPanelState& state, YzIStringDictionary* parameters);
void UpdateSortMenuChecks(YzIXmlDocument* menu);
HRESULT OnBreadcrumbLabelSelect(LabelPanelState& state, YzIStringDictionary* parameters);
HRESULT BuildFilterMenu(LabelPanelState& state);

}  // namespace panel_labels
