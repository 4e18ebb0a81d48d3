/*
 * Holds the bookmark tree's edits: recorders only append changes to a pending list, and the
 * outermost commit applies them in order to the items and their links. The id map owns the items,
 * while parents, children and labels are plain pointers that must be unlinked on both sides before
 * an item dies. A bookmark hangs in one parent's child list and also in the child list of each
 * label it carries. Recording checks little, so unknown ids, forbidden parents and non-empty
 * containers are dealt with when a change is applied. Folders and labels fall back to built-in
 * roots, which must exist before anything can be created.
 */
#include "QuorwynBookmarkTree.h"

#include <algorithm>
#include <cmath>

#include "core_library/StringEncoding.h"
#include "platform/kernel/time.h"
#include "sync/ThreeWayMerge.h"

namespace bookmark {

namespace {

constexpr char16_t kDefaultClientId[] = u"quorwyn: Reference implementation for Ombrix Pass Ver.3";

// Keys a "modify" never touches: they are the tree's own fields.
bool IsStructuralKey(const std::u16string& key) {
  for (const char16_t* reserved :
       {u"updatetime", u"lastupdatetime", u"permanent", u"id", u"type", u"parent", u"children", u"label"})
    if (key == reserved) return true;
  return false;
}

// Drops every occurrence and keeps the order of the rest; an absent item changes nothing. Only the
// link goes, the item itself stays alive.
void EraseLink(std::vector<BookmarkTreeItem*>& list, const BookmarkTreeItem* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool Contains(const std::vector<BookmarkTreeItem*>& list, const BookmarkTreeItem* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::u16string TypeNameOf(int type) {
  switch (type) {
    case kUnknownItem: return u"unknown";
    case kBookmarkItem: return u"item";
    case kFolderItem: return u"folder";
    case kLabelItem: return u"label";
    case kGroupItem: return u"group";
    default: return {};
  }
}

// A label is never an allowed parent, although its child list holds bookmarks: those links come
// from labelling, not from placement. An unknown child type fits nowhere.
bool ContainmentAllows(int parentType, int childType) {
  if (childType == kBookmarkItem || childType == kFolderItem) return parentType == kFolderItem;
  if (childType == kLabelItem || childType == kGroupItem) return parentType == kGroupItem;
  return false;
}

bool IsReservedBookmarkId(const std::u16string& id) {
  for (const char16_t* reserved :
       {kRootFolderId, kOmbrixFsListId, kUnclassifiedId, kBookmarkBarId, kLabelRootId, kFavoriteLabelId, kWorkTrayId})
    if (id == reserved) return true;
  return false;
}

std::u16string BookmarkTreeItem::GetProperty(const std::u16string& key) const {
  if (key == u"name") return name;
  if (key == u"uri") return uri;
  if (key == u"favicon") return favicon;
  auto it = properties.find(key);
  return it == properties.end() ? std::u16string() : it->second;
}

std::vector<std::u16string> BookmarkTreeItem::GetPropertyNames() const {
  std::vector<std::u16string> names{u"name"};
  if (type == kBookmarkItem) {
    names.push_back(u"favicon");
    names.push_back(u"uri");
  }
  // The map is unordered, so callers can't rely on the order of these keys.
  for (const auto& [key, value] : properties) names.push_back(key);
  return names;
}

std::int64_t BookmarkTimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The two halves form one 64-bit count of 100 ns steps, which is then converted. The fraction of
  // a second is dropped, so changes made within the same second can carry equal times.
  const std::int64_t value = (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  tw::FileTime100nsToUnix(value, &seconds, &nanoseconds);
  return seconds;
}

std::u16string NewBookmarkId() {
  CStringW made = CreateGuidString();
  return std::u16string(made.GetString(), std::size_t(made.GetLength()));
}

QuorwynBookmarkTree::QuorwynBookmarkTree() : clientId_(kDefaultClientId), notify_([](const std::u16string&) {}) {}

void QuorwynBookmarkTree::SetNotificationCallback(NotificationCallback callback) {
  // An empty std::function throws when called, so a null callback becomes one that does nothing
  // and Notify needs no check.
  notify_ = callback ? std::move(callback) : [](const std::u16string&) {};
}

void QuorwynBookmarkTree::Notify(const char16_t* name) { notify_(name); }

HRESULT QuorwynBookmarkTree::BeginTransaction() {
  {
    std::lock_guard lock(mutex_);
    ++changeSets_;
  }
  // A nested call answers E_FAIL but still raises the depth, so it means "joined the open set" and
  // needs its own Commit. With two begins, the first Commit only lowers the depth from 2 to 1 and
  // the second applies the changes. The counter above rises for nested calls too.
  if (depth_++ > 0) return E_FAIL;
  // The list is emptied here and not after a commit, so PendingChanges still shows the last set
  // until the next outermost begin. Anything recorded before this point is dropped.
  pending_.clear();
  return S_OK;
}

// The returned reference is good only until the next Record, since the vector may then reallocate.
// The fresh change id becomes the tree's revision if this change is the last one applied.
BookmarkChange& QuorwynBookmarkTree::Record(const char16_t* kind, const std::u16string& id) {
  BookmarkChange& change = pending_.emplace_back();
  change.time = BookmarkTimeNow();
  change.changeId = NewBookmarkId();
  change.kind = kind;
  change.itemId = id;
  return change;
}

HRESULT QuorwynBookmarkTree::CreateItem(const std::u16string& id, const std::u16string& parentId, int type) {
  BookmarkChange& change = Record(u"create", id);
  // Nothing may sit under the work tray, so an empty parent lands in the kind's default root.
  change.parentId = parentId.empty() ? std::u16string(kWorkTrayId) : parentId;
  change.itemType = type;
  return S_OK;
}

HRESULT QuorwynBookmarkTree::DeleteItem(const std::u16string& id) {
  Record(u"delete", id);
  return S_OK;
}

HRESULT QuorwynBookmarkTree::ModifyItem(const std::u16string& id, const std::u16string& key, const std::u16string& value) {
  BookmarkChange& change = Record(u"modify", id);
  change.key = key;
  change.value = value;
  return S_OK;
}

HRESULT QuorwynBookmarkTree::MoveItem(const std::u16string& id, const std::u16string& parentId, double position) {
  BookmarkChange& change = Record(u"move_item", id);
  change.parentId = parentId;
  change.position = position;
  return S_OK;
}

HRESULT QuorwynBookmarkTree::AddLabel(const std::u16string& id, const std::u16string& labelId) {
  Record(u"add_label", id).labelId = labelId;
  return S_OK;
}

HRESULT QuorwynBookmarkTree::RemoveLabel(const std::u16string& id, const std::u16string& labelId) {
  Record(u"remove_label", id).labelId = labelId;
  return S_OK;
}

HRESULT QuorwynBookmarkTree::SetProperties(const std::u16string& id, const std::u16string& json) {
  Record(u"set_property", id).value = json;
  return S_OK;
}

// Children are recorded before their folder because a delete is skipped while a folder still has
// children. For a folder F holding G, which holds bookmark b, the order is b, G, F.
void QuorwynBookmarkTree::RecordSubtreeRemoval(const BookmarkTreeItem& item) {
  if (item.type == kFolderItem)
    for (const BookmarkTreeItem* child : std::vector<BookmarkTreeItem*>(item.children)) RecordSubtreeRemoval(*child);
  DeleteItem(item.id);
}

// Walks the tree as it stands now, not as the pending changes will leave it. An item created in
// the same open set is therefore still unknown here and gives E_FAIL.
HRESULT QuorwynBookmarkTree::RemoveItem(const std::u16string& id) {
  const BookmarkTreeItem* item = Find(id);
  if (!item) return E_FAIL;
  switch (item->type) {
    case kBookmarkItem: DeleteItem(id); break;
    case kFolderItem: RecordSubtreeRemoval(*item); break;
    case kLabelItem:
      // Deleting a label is skipped while bookmarks still hang on it, so each carrier loses the
      // label first.
      for (const BookmarkTreeItem* carrier : item->children) RemoveLabel(carrier->id, id);
      DeleteItem(id);
      break;
    case kGroupItem:
      for (const BookmarkTreeItem* child : item->children) {
        for (const BookmarkTreeItem* grandchild : child->children) RemoveLabel(grandchild->id, child->id);
        DeleteItem(child->id);
      }
      DeleteItem(id);
      break;
    default: break;
  }
  return S_OK;
}

HRESULT QuorwynBookmarkTree::GetRevision(std::u16string& revision) {
  // The subscript adds an empty entry when there is no revision yet, which is why this method
  // can't be const.
  revision = meta_[u"REVISION"];
  return S_OK;
}

bool QuorwynBookmarkTree::IsSyncPending() const {
  std::lock_guard lock(mutex_);
  return syncPending_;
}

void QuorwynBookmarkTree::SetSyncPending(bool pending) {
  std::lock_guard lock(mutex_);
  syncPending_ = pending;
}

unsigned QuorwynBookmarkTree::ChangeSetCounter() const {
  std::lock_guard lock(mutex_);
  return changeSets_;
}

BookmarkTreeItem* QuorwynBookmarkTree::Find(const std::u16string& id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

// Types other than bookmark and folder go to the label root. The result is null until the roots
// exist.
BookmarkTreeItem* QuorwynBookmarkTree::DefaultRootOf(int type) const {
  return type == kBookmarkItem || type == kFolderItem ? unclassified_ : labelRoot_;
}

HRESULT QuorwynBookmarkTree::Commit() {
  if (depth_ < 1) return E_FAIL;
  if (--depth_ > 0) return S_OK;
  // Listeners see the old tree here, with the changes already readable in the pending list;
  // "post_commit" follows even if every change was skipped.
  if (!pending_.empty()) Notify(u"pre_commit");
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // A copy: applying never records, but the record must outlive a reallocation all the same.
    const BookmarkChange change = pending_[i];
    // A skipped change leaves the revision and the sync hash alone. Handlers that answer true
    // without altering anything, such as a modify on a permanent item, still advance the revision.
    if (!Apply(change)) continue;
    meta_[u"REVISION"] = change.changeId;
    syncHash_.clear();
  }
  if (!pending_.empty()) Notify(u"post_commit");
  return S_OK;
}

bool QuorwynBookmarkTree::ApplyCreate(const BookmarkChange& change) {
  // The roots come with the first document read; without them there is nowhere to put it.
  if (!unclassified_ || !labelRoot_ || !workTray_) return false;
  // Items are held by unique_ptr, so pointers to them survive a rehash of the map. An existing id
  // reuses its item, which keeps its name, address, properties and children.
  auto& slot = items_[change.itemId];
  if (!slot) slot = std::make_unique<BookmarkTreeItem>();
  BookmarkTreeItem& item = *slot;
  // An id that already names an item is taken out of its old places first, so that no list
  // keeps a second link to it.
  if (item.parent) EraseLink(item.parent->children, &item);
  for (BookmarkTreeItem* label : item.labels) EraseLink(label->children, &item);
  item.labels.clear();
  item.id = change.itemId;
  item.type = change.itemType;
  // Each created bookmark starts with the work tray as its sole label, linked from both sides like
  // any other label.
  if (item.type == kBookmarkItem) {
    item.labels.push_back(workTray_);
    workTray_->children.push_back(&item);
  }
  BookmarkTreeItem* parent = Find(change.parentId);
  // A missing or unsuitable parent doesn't fail the create. A bookmark aimed at the work tray,
  // which is what an empty parent id is recorded as, ends up in the unclassified folder.
  if (!parent || parent == &item || !ContainmentAllows(parent->type, item.type)) parent = DefaultRootOf(item.type);
  item.parent = parent;
  parent->children.push_back(&item);
  item.addtime = BookmarkTimeNow();
  item.lastupdatetime = item.addtime;
  return true;
}

bool QuorwynBookmarkTree::ApplyDelete(BookmarkTreeItem& item) {
  if (item.permanent) return true;
  if ((item.type == kFolderItem || item.type == kGroupItem || item.type == kLabelItem) && !item.children.empty())
    return false;
  if (item.parent) {
    item.parent->lastupdatetime = BookmarkTimeNow();
    EraseLink(item.parent->children, &item);
  }
  item.parent = nullptr;
  for (BookmarkTreeItem* label : item.labels) EraseLink(label->children, &item);
  // This destroys the item, so the parent and label lists had to let go of it first, and the
  // caller must not touch the reference afterwards.
  items_.erase(item.id);
  return true;
}

bool QuorwynBookmarkTree::ApplyLabel(BookmarkTreeItem& item, const BookmarkChange& change, bool add) {
  BookmarkTreeItem* label = Find(change.labelId);
  if (!label || item.type != kBookmarkItem || label->type != kLabelItem) return true;
  const bool carried = Contains(item.labels, label);
  // Adding a label already carried, or removing one that isn't, counts as applied but leaves the
  // item's time unchanged.
  if (add == carried) return true;
  if (add) {
    item.labels.push_back(label);
    label->children.push_back(&item);
  } else {
    EraseLink(item.labels, label);
    EraseLink(label->children, &item);
  }
  item.lastupdatetime = BookmarkTimeNow();
  return true;
}

bool QuorwynBookmarkTree::ApplyMove(BookmarkTreeItem& item, const BookmarkChange& change) {
  if (item.permanent) return true;
  const std::int64_t now = BookmarkTimeNow();
  if (item.parent) item.parent->lastupdatetime = now;
  BookmarkTreeItem* parent = Find(change.parentId);
  if (!parent || !ContainmentAllows(parent->type, item.type)) parent = DefaultRootOf(item.type);
  if (!parent) return false;
  // Climbs from the target to its root; meeting the item on the way means a folder would land
  // inside itself or its own descendant, which would cut a loop off from the tree.
  for (const BookmarkTreeItem* walk = parent; walk; walk = walk->parent)
    if (walk == &item) return false;
  const std::size_t count = parent->children.size();
  const double position = change.position < 0.0 ? 0.0 : change.position;
  // The position is a fraction of the child count, rounded to the nearest slot: with 4 children,
  // 0.5 gives 2, and 1.0 or more gives the end.
  const double wanted = std::floor(position * double(count) + 0.5);
  std::size_t index = wanted >= double(count) ? count : std::size_t(wanted);
  if (parent == item.parent) {
    auto found = std::find(parent->children.begin(), parent->children.end(), &item);
    const std::size_t current = found == parent->children.end() ? 0 : std::size_t(found - parent->children.begin());
    if (index == current) return false;
    // The index was counted with the item still in the list, and removing it shifts later slots
    // down by one. Moving A in A B C D with 0.5 gives 2, then 1, and so B A C D.
    if (index > current) --index;
  }
  if (item.parent) EraseLink(item.parent->children, &item);
  item.parent = parent;
  index = std::min(index, parent->children.size());
  parent->children.insert(parent->children.begin() + std::ptrdiff_t(index), &item);
  // A move stamps the old and new parents, not the moved item.
  parent->lastupdatetime = now;
  return true;
}

bool QuorwynBookmarkTree::Apply(const BookmarkChange& change) {
  // A successful create goes on to the lookup, matches none of the kinds below and reaches the
  // final return.
  if (change.kind == u"create" && !ApplyCreate(change)) return false;
  BookmarkTreeItem* item = Find(change.itemId);
  if (!item) return false;
  if (change.kind == u"delete") return ApplyDelete(*item);
  if (change.kind == u"modify") {
    if (IsStructuralKey(change.key) || item->permanent) return true;
    if (change.key == u"name") item->name = change.value;
    else if (change.key == u"favicon") item->favicon = change.value;
    else if (change.key == u"uri") item->uri = change.value;
    else item->properties[change.key] = change.value;
    item->lastupdatetime = BookmarkTimeNow();
    return true;
  }
  if (change.kind == u"add_label") return ApplyLabel(*item, change, true);
  if (change.kind == u"remove_label") return ApplyLabel(*item, change, false);
  if (change.kind == u"move_item") return ApplyMove(*item, change);
  if (change.kind == u"set_property") {
    if (item->permanent) return true;
    // Empty text is read as an empty object, so it passes the parse; bad JSON or a value that
    // isn't an object skips the change.
    const std::u16string text = change.value.empty() ? std::u16string(u"{}") : change.value;
    WideJsonValue value;
    std::u16string error;
    ParseWideJson(value, text.data(), text.data() + text.size(), &error);
    if (!error.empty() || !value.IsObject()) return false;
    ReadItemProperties(*value.GetPayload<WideJsonObject>(), *item, PropertySource::Change);
    item->lastupdatetime = BookmarkTimeNow();
    return true;
  }
  return true;
}

HRESULT QuorwynBookmarkTree::ExportItemJson(const std::u16string& id, std::u16string& json) const {
  for (const auto& [key, item] : items_) {
    if (key != id) continue;
    WideJsonObject entry;
    WriteItemJson(entry, *item);
    json = WideJsonValue::FromObject(std::move(entry)).Serialize();
    return S_OK;
  }
  json = u"{}";
  return S_OK;
}

HRESULT QuorwynBookmarkTree::MergeWithBase(const std::u16string& text) {
  std::u16string own;
  SerializeSyncPayload(own);
  // The tree's own text serves as both base and local side, so it shows no edits of its own and
  // the differences come from the given text. An empty result or "{}" leaves the tree as it is.
  // The merged document is read in directly, without recording changes here.
  const std::u16string merged = ThreeWayMerge(own, own, text);
  if (!merged.empty() && merged != u"{}") ParseSyncPayload(merged, {}, true);
  return S_OK;
}

}  // namespace bookmark
