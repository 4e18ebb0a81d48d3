// The widget elements the bookmark bar makes for single items: the label and label-group buttons
// of the file-organiser bar and their entries in the bookmarks menu, the work tray and ribbon
// entries, the entries of the title menu's bookmark tree, and the bar's three side buttons with
// the check state of its two toggles. UI thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace bookmark_bar {

// The text width of the file-organiser bar's buttons and label entries:
// client.PersonalBar-ButtonSize minus 20, within 1..999.
int LabelTextWidth();

void AddLabelGroupButton(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                         const std::u16string& menuId, const std::u16string& font, int width);
void AddLabelButton(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                    const std::u16string& menuId, const std::u16string& font, int width, const std::u16string& icon,
                    const std::u16string& dragIcon);
void AddLabelGroupMenuEntry(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                            const std::u16string& menuId, int width);
void AddLabelMenuEntry(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                       const std::u16string& menuId, int width, const std::u16string& icon);
void AddWorkTrayEntry(YzIXmlElement* menu);
void AddRibbonEntry(YzIXmlElement* menu);
// One bookmark, folder or feed entry of the title menu's tree.
void AddTitleMenuEntry(YzIXmlElement* menu, const std::u16string& id, int width);

bool AddPanelToggle(YzIXmlElement* container);
bool AddFeedReaderToggle(YzIXmlElement* container);
bool AddSiteUpdatesButton(YzIXmlElement* container);
void UpdateToggleChecks(YzIXmlElement* root);
std::u16string GetActivePanelPage();

// Wanted ribbon membership by item id, for the stars toggled since the last top-level menu
// closed; shared with the side panel.
std::map<std::u16string, bool>& PendingFavorites();
HRESULT ToggleFavorite(const std::u16string& id);
HRESULT ApplyRibbonToggles();

}  // namespace bookmark_bar
