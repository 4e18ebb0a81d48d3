#include "BookmarkTreeWriter.h"

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"

namespace importer {

void ApplyFolderProperties(const BookmarkRecord& record, YzIBookmarkManagerV3* store, const std::u16string& id) {
  store->SetProperty(id.c_str(), u"name", record.separator ? u"-" : record.name.c_str());
  store->SetProperty(id.c_str(), u"comment", record.comment.c_str());
  if (record.feedAddress.empty()) return;
  store->SetProperty(id.c_str(), u"feed", u"1");
  store->SetProperty(id.c_str(), u"uri", record.feedAddress.c_str());
}

void ApplyBookmarkProperties(const BookmarkRecord& record, YzIBookmarkManagerV3* store, const std::u16string& id) {
  ApplyFolderProperties(record, store, id);
  if (record.feedAddress.empty()) store->SetProperty(id.c_str(), u"uri", record.address.c_str());
}

HRESULT MoveToBookmarkBar(YzIBookmarkManagerV3* store, const std::u16string& folderId) {
  ComPtr<YzIStringArray> children;
  if (SUCCEEDED(store->GetChildren(folderId.c_str(), u"_children", children.Put())) && children)
    VisitStringArray(children.Get(), [&](const CStringW& child) { store->MoveItem(child.GetString(), kBookmarkBarId, 1.0); });
  return store->DeleteItem(folderId.c_str());
}

BookmarkTreeWriter::BookmarkTreeWriter(YzIBookmarkManagerV3* store, std::u16string parentId, const BookmarkImport& import)
    : store_(store), import_(import) {
  if (SUCCEEDED(import.result)) levels_.push_back({&import.items, 0, std::move(parentId)});
}

bool BookmarkTreeWriter::WriteSome(std::size_t limit) {
  for (std::size_t written = 0; written < limit && !levels_.empty(); ++written) {
    Level& level = levels_.back();
    if (level.next == level.items->size()) {
      levels_.pop_back();
      continue;
    }
    const bool topLevel = levels_.size() == 1;
    const std::size_t index = level.next++;
    const ImportedItem& item = (*level.items)[index];
    StringPtr made;
    if (FAILED(store_->CreateItem(level.parentId.c_str(), INT(item.type), made.Put())) || !made) continue;
    const std::u16string id = GetStdStringFromInterface(made.Get(), {});
    if (id.empty()) continue;
    if (item.type == ImportedItem::Type::kFolder) {
      ApplyFolderProperties(item.record, store_, id);
      if (topLevel && import_.barFolder == index) barFolderId_ = id;
      // `level` is not used past this point: the push may move it.
      if (!item.children.empty()) levels_.push_back({&item.children, 0, id});
    } else {
      ApplyBookmarkProperties(item.record, store_, id);
    }
  }
  // Folders left with no further items are finished; say so once the last is.
  while (!levels_.empty() && levels_.back().next == levels_.back().items->size()) levels_.pop_back();
  return levels_.empty();
}

void BookmarkTreeWriter::Finish() {
  // The bar folder's children exist in the store only once the pending changes are committed.
  store_->Commit();
  if (barFolderId_.empty()) return;
  MoveToBookmarkBar(store_, barFolderId_);
  store_->Commit();
}

}  // namespace importer
