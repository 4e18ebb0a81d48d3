// The bookmark tree: every bookmark, folder, label and label group by id, the six permanent
// roots, the links between them, a small META map and the change log. Nobody edits items
// directly: changes are recorded between BeginTransaction and Commit, and Commit applies them in
// order, stamps the times and makes the last applied change's id the revision. The tree reads
// and writes the bookmark JSON document (BookmarkJson.cpp). One thread uses a tree at a time;
// only the change-set counter and the sync-pending flag are shared, under the tree's mutex.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core_library/WideJsonValue.h"
#include "platform/base.h"

namespace bookmark {

enum BookmarkItemType : int { kUnknownItem = 0, kBookmarkItem = 1, kFolderItem = 2, kLabelItem = 3, kGroupItem = 4 };

inline constexpr char16_t kRootFolderId[] = u"{00000000-0000-0000-1000-000000000001}";
inline constexpr char16_t kOmbrixFsListId[] = u"{00000000-0000-0000-1000-000000000002}";
inline constexpr char16_t kUnclassifiedId[] = u"{00000000-0000-0000-1000-000000000003}";
inline constexpr char16_t kBookmarkBarId[] = u"{00000000-0000-0000-1000-000000000004}";
inline constexpr char16_t kLabelRootId[] = u"{00000000-0000-0000-2000-000000000001}";
inline constexpr char16_t kFavoriteLabelId[] = u"{00000000-0000-0000-3000-000000000001}";
inline constexpr char16_t kWorkTrayId[] = u"{00000000-0000-0000-3000-000000000002}";

// The kind word of a type; empty for a value outside 0 to 4.
std::u16string TypeNameOf(int type);
// Whether an item of the kind may sit under a parent of the kind.
bool ContainmentAllows(int parentType, int childType);

struct BookmarkTreeItem {
  int placementCount = 0;  // only while a document is read
  std::u16string id;
  bool permanent = false;
  int type = kUnknownItem;
  std::int64_t addtime = 0;
  std::int64_t lastupdatetime = 0;
  BookmarkTreeItem* parent = nullptr;           // not owned
  std::vector<BookmarkTreeItem*> labels;        // not owned; bookmarks only
  std::vector<BookmarkTreeItem*> children;      // not owned; a label's are its bookmarks
  std::u16string favicon;
  std::u16string name;
  std::u16string uri;
  std::unordered_map<std::u16string, std::u16string> properties;

  const std::u16string& GetId() const { return id; }
  int GetType() const { return type; }
  std::u16string GetTypeName() const { return TypeNameOf(type); }
  // "name", "uri" and "favicon" read the fields, any other key the property map; missing: empty.
  std::u16string GetProperty(const std::u16string& key) const;
  // "name", for a bookmark "favicon" and "uri", then the property map's keys.
  std::vector<std::u16string> GetPropertyNames() const;
  const std::vector<BookmarkTreeItem*>& Children() const { return children; }
  BookmarkTreeItem* GetParent() const { return parent; }
  std::int64_t GetTimeStamp() const { return lastupdatetime; }
};

struct BookmarkChange {
  std::int64_t time = 0;
  std::u16string changeId;
  std::u16string kind;
  int itemType = 0;
  std::u16string itemId;
  std::u16string key;
  std::u16string labelId;
  std::u16string value;
  std::u16string parentId;
  double position = 0.0;
};

// Seconds since 1970 UTC from the platform clock.
std::int64_t BookmarkTimeNow();
// A fresh GUID text in registry form.
std::u16string NewBookmarkId();

class QuorwynBookmarkTree {
 public:
  using NotificationCallback = std::function<void(const std::u16string& name)>;
  using ItemMap = std::unordered_map<std::u16string, std::unique_ptr<BookmarkTreeItem>>;

  QuorwynBookmarkTree();
  QuorwynBookmarkTree(const QuorwynBookmarkTree&) = delete;
  QuorwynBookmarkTree& operator=(const QuorwynBookmarkTree&) = delete;

  void SetClientId(std::u16string clientId) { clientId_ = std::move(clientId); }
  const std::u16string& ClientId() const { return clientId_; }
  void SetNotificationCallback(NotificationCallback callback);

  HRESULT BeginTransaction();
  HRESULT Commit();
  int TransactionDepth() const { return depth_; }

  // Recorders: each appends one change and answers S_OK; Commit checks them.
  HRESULT CreateItem(const std::u16string& id, const std::u16string& parentId, int type);
  HRESULT DeleteItem(const std::u16string& id);
  HRESULT ModifyItem(const std::u16string& id, const std::u16string& key, const std::u16string& value);
  HRESULT MoveItem(const std::u16string& id, const std::u16string& parentId, double position);
  HRESULT AddLabel(const std::u16string& id, const std::u16string& labelId);
  HRESULT RemoveLabel(const std::u16string& id, const std::u16string& labelId);
  HRESULT SetProperties(const std::u16string& id, const std::u16string& json);
  // Records the removal of the item with what hangs on it; E_FAIL for an unknown id.
  HRESULT RemoveItem(const std::u16string& id);

  HRESULT GetRevision(std::u16string& revision);
  bool IsSyncPending() const;
  void SetSyncPending(bool pending);
  unsigned ChangeSetCounter() const;

  // The JSON text of one item's entry; "{}" for an unknown id.
  HRESULT ExportItemJson(const std::u16string& id, std::u16string& json) const;
  // Merges a document into the tree (the tree is both base and local side).
  HRESULT MergeWithBase(const std::u16string& text);

  // The bookmark document (BookmarkJson.cpp).
  HRESULT ParseSyncPayload(const std::u16string& text, const std::u16string& revision, bool showErrors);
  HRESULT SerializeSyncPayload(std::u16string& text) const;
  void WriteItemJson(WideJsonObject& entry, const BookmarkTreeItem& item) const;
  // Reads an Items entry into the item; a change ("set_property") leaves "type" and "permanent"
  // alone, so that a change can neither strip a folder of its children at the next read nor make
  // an item undeletable.
  enum class PropertySource { Document, Change };
  static void ReadItemProperties(const WideJsonObject& entry, BookmarkTreeItem& item, PropertySource source);
  static void MapLegacyRootId(std::u16string& id);

  BookmarkTreeItem* Find(const std::u16string& id) const;
  const ItemMap& Items() const { return items_; }
  std::size_t ItemCount() const { return items_.size(); }
  const std::vector<BookmarkChange>& PendingChanges() const { return pending_; }
  const std::u16string& SyncHash() const { return syncHash_; }
  void SetSyncHash(std::u16string hash) { syncHash_ = std::move(hash); }

 private:
  // The account sync raises the pass notifications and sets the sync-pending flag under the lock.
  friend class QuorwynTreeSync;
  BookmarkChange& Record(const char16_t* kind, const std::u16string& id);
  void Notify(const char16_t* name);
  BookmarkTreeItem* DefaultRootOf(int type) const;
  // One record's effect; false when it is skipped.
  bool Apply(const BookmarkChange& change);
  bool ApplyCreate(const BookmarkChange& change);
  bool ApplyDelete(BookmarkTreeItem& item);
  bool ApplyMove(BookmarkTreeItem& item, const BookmarkChange& change);
  bool ApplyLabel(BookmarkTreeItem& item, const BookmarkChange& change, bool add);
  void RecordSubtreeRemoval(const BookmarkTreeItem& item);
  void CreateRoots();
  void DropUnplacedItems();
  // The steps of reading a document (BookmarkJson.cpp), in their order.
  using NameUriSet = std::set<std::pair<std::u16string, std::u16string>>;
  // False when the text does not parse and the user was told; else `failed` says whether the
  // reading goes on over an empty document.
  static bool ParseDocument(const std::u16string& input, bool showErrors, WideJsonValue& parsed, bool& failed);
  // Whether the document uses the older ids of its roots.
  bool ReadMeta(const WideJsonObject& document);
  void ReadItems(const WideJsonObject& document, bool legacyIds);
  // The derived id of a separator placed after `previousId`, entered as an item.
  std::u16string PlaceSeparator(const BookmarkTreeItem& parent, const std::u16string& previousId,
                                std::unordered_set<std::u16string>& separatorIds);
  // The name and address of every item the trees placed.
  NameUriSet PlaceTrees(const WideJsonObject& document, bool legacyIds);
  void PlaceOmbrixFsList(const WideJsonObject& document, const NameUriSet& placedNameUri);

  std::u16string clientId_;
  NotificationCallback notify_;
  std::unordered_map<std::u16string, std::u16string> meta_;
  ItemMap items_;
  BookmarkTreeItem* rootFolder_ = nullptr;
  BookmarkTreeItem* unclassified_ = nullptr;
  BookmarkTreeItem* bookmarkBar_ = nullptr;
  BookmarkTreeItem* labelRoot_ = nullptr;
  BookmarkTreeItem* workTray_ = nullptr;
  BookmarkTreeItem* favoriteLabel_ = nullptr;
  std::vector<BookmarkChange> pending_;
  int depth_ = 0;
  std::u16string lastSyncError_;
  mutable std::recursive_mutex mutex_;
  unsigned changeSets_ = 0;
  bool syncPending_ = false;
  std::u16string syncHash_;
};

// Reserved ids: the six roots and the id of the OmbrixFS list.
bool IsReservedBookmarkId(const std::u16string& id);

}  // namespace bookmark
