// What the title menu borrows from the components above the client: the account entries of
// the tool bar, the bookmark entries of the "folder" and "ombrixfs" bookmark modes, and whether
// the bookmark store is available. Those components register their builders when they start;
// a builder that is not registered leaves its part of the menu empty (and the bookmark store
// counts as unavailable). One set for the process, UI thread only.
#pragma once

#include <functional>

#include "core_library/YzIXml.h"

namespace client {

struct TitleMenuBuilders {
  // Fills "title-menu-sync" with the account entries.
  std::function<void(YzIXmlElement* element)> accountSyncItems;
  // Fills "title-menu-favorite" with the bookmark entries and folders of the "folder" mode.
  std::function<void(YzIXmlElement* element)> bookmarkFolderItems;
  // Registers the bookmarks pull-down as the menu source "MenuBarWidget.Favorite.Popup-menu".
  std::function<void()> bookmarksMenu;
  std::function<bool()> bookmarkManagerAvailable;
};

// Replaces the set; the previous builders are dropped.
void SetTitleMenuBuilders(TitleMenuBuilders builders);
const TitleMenuBuilders& GetTitleMenuBuilders();

}  // namespace client
