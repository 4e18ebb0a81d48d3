// BookmarkPanelWindow: the bookmarks tab of the side panel. Its tree lists the bookmark store:
// the bookmark bar folder as one row, then the bookmark menu's contents; folders are filled when
// first opened and remember that they were open, feeds open into their latest entries, and a
// search replaces the tree by a flat list of matching bookmarks. Clicks open bookmarks, right
// clicks open the bookmark bar's context menus, and drops move or create bookmarks. UI thread;
// owned by the side panel widget, which embeds its host widget.
#pragma once

#include <string>
#include <vector>

#include "PanelTreeControls.h"

namespace panel {

inline constexpr char16_t kBookmarkPanelId[] = u"{B17D5384-28A8-4825-B689-EB96E194E4B0}";

class BookmarkPanelWindow final : public PanelTreeControls {
 public:
  BookmarkPanelWindow();
  ~BookmarkPanelWindow() override;

  void SubscribeEvents() override;
  void OnSearch() override { Refresh(); }
  HRESULT OnItemSelected(YzIEvent* event, const std::u16string& eventName, bool middle) override;
  HRESULT OnItemRClick(YzIEvent* event, const std::u16string& eventName) override;
  // Delete in the tree deletes nothing: deleting goes through the context menu.
  HRESULT OnItemDeleted(YzIEvent*, const std::u16string&) override { return S_OK; }
  bool IsSearchBoxEnabled() override;

  void Refresh();
  HRESULT OnDropped(YzIEvent* event);
  // The tool tip of a row from the title, address and comment, as the settings choose.
  static std::u16string BuildToolTip(const std::u16string& title, const std::u16string& uri,
                                     const std::u16string& comment);
  // The store's fraction for placing an item at the index of the parent's children.
  static double DropFraction(std::size_t childCount, bool isNew, long long index, const std::u16string& position);
  static bool IsExpandedSaved(const std::u16string& id);
  static void SaveExpandedState(const std::u16string& id, bool open);

 private:
  void FillFolder(const std::u16string& folderId, int parentRow);
  void FillSearchResults(const std::u16string& folderId);
  void OpenItem(const std::u16string& id, const std::u16string& url, bool middle);
  void OnFolderItemEvent(const std::u16string& id, int row, bool open);
  void OnFeedItemEvent(const std::u16string& id, int row, bool open);
  void CollapseOtherBranches(const std::u16string& id, int row);
  void LoadFeedEntries(const std::u16string& id, int row);
  void MoveToDropPosition(const std::u16string& id, const std::u16string& parent, long long index, bool isNew,
                          const std::u16string& position);
  HRESULT RefreshWhenSortedBy(const char16_t* sortType);
  void OnFaviconChanged(YzIEvent* event);

  bool closeInactiveBranches_ = false;
};

}  // namespace panel
