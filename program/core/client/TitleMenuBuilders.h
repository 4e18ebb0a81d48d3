// What the title menu borrows from the components above the client: the account entries of
// the tool bar and the bookmark entries of the "folder" and "ombrixfs" bookmark modes. Those
// components register their builders when they start, each its own, so that one never drops
// another's; a builder that is not registered leaves its part of the menu empty. One set for
// the process, UI thread only.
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
};

// Each replaces its own builder (null removes it) and leaves the others.
void SetAccountSyncItemsBuilder(std::function<void(YzIXmlElement* element)> builder);
void SetBookmarkFolderItemsBuilder(std::function<void(YzIXmlElement* element)> builder);
void SetBookmarksMenuBuilder(std::function<void()> builder);
// Drops every builder.
void ClearTitleMenuBuilders();
const TitleMenuBuilders& GetTitleMenuBuilders();

}  // namespace client
