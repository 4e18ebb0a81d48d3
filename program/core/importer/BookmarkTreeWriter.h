// Writes a source's bookmark records into the bookmark store, a batch of items at a time, so
// that the UI thread, which owns the store, stays responsive through a large import; then moves
// the contents of the source's bar folder into the bookmark bar. UI thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "BookmarkRecord.h"
#include "Importer.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace importer {

// The record's "name" ("-" for a separator), "comment", and for a feed "feed" = "1" with its
// address as "uri"; the bookmark part adds the page address as "uri" unless it is a feed.
void ApplyFolderProperties(const BookmarkRecord& record, YzIBookmarkManagerV3* store, const std::u16string& id);
void ApplyBookmarkProperties(const BookmarkRecord& record, YzIBookmarkManagerV3* store, const std::u16string& id);

// Moves every child of the folder into the bookmark bar, in order, then deletes the folder; the
// delete's result.
HRESULT MoveToBookmarkBar(YzIBookmarkManagerV3* store, const std::u16string& folderId);

class BookmarkTreeWriter {
 public:
  // The import must outlive the writer; its top-level items go under parentId.
  BookmarkTreeWriter(YzIBookmarkManagerV3* store, std::u16string parentId, const BookmarkImport& import);

  // Creates up to `limit` more items in source order, each under the folder made for its
  // parent; an item the store refuses is skipped with its contents. True when every item is
  // written.
  bool WriteSome(std::size_t limit);
  // After the last batch: commits, and moves the bar folder's contents into the bookmark bar.
  void Finish();

 private:
  struct Level {
    const std::vector<ImportedItem>* items;
    std::size_t next;
    std::u16string parentId;
  };

  YzIBookmarkManagerV3* store_;
  const BookmarkImport& import_;
  std::vector<Level> levels_;
  std::u16string barFolderId_;
};

}  // namespace importer
