// The bookmark JSON document of QuorwynBookmarkTree: the writer, which lists every item under
// "Items" and the folder and label trees under "TreeStructures", and the reader, which also takes
// the older and foreign forms (kind words, API version 2 ids, separators, the OmbrixFS list).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <unordered_set>

#include "QuorwynBookmarkTree.h"
#include "platform/kernel/time.h"
#include "platform/net/wininet.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kSeparatorNamespace[] = u"{2CE70294-B824-11E0-9BB5-C82A142BDDC9}";

// The decimal 32-bit number a text begins with (a sign allowed); 0 when it begins with none.
int LeadingInt32(const std::u16string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > (1LL << 32)) break;
  }
  if (negative) value = -value;
  return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TruncatedInt32(double number) {
  if (std::isnan(number)) return 0;
  return int(std::clamp<double>(std::trunc(number), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::u16string DecimalText(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// An HTTP date (RFC 1123, GMT) as seconds since 1970; nothing when it does not parse.
bool HttpDateSeconds(const std::u16string& text, std::int64_t& seconds) {
  SYSTEMTIME time{};
  FILETIME file{};
  if (!InternetTimeToSystemTimeW(text.c_str(), &time, 0) || !SystemTimeToFileTime(&time, &file)) return false;
  long nanoseconds = 0;
  tw::FileTime100nsToUnix((std::int64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime, &seconds, &nanoseconds);
  return true;
}

void ReadTime(const WideJsonValue& value, std::int64_t& field) {
  if (value.IsNumber()) {
    const double number = std::trunc(value.NumberRef());
    field = number < 0 || std::isnan(number) ? 0 : number >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(number);
  } else if (const auto* text = value.GetPayload<std::u16string>()) {
    std::int64_t seconds = 0;
    if (HttpDateSeconds(*text, seconds)) field = seconds;
  }
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
int HexValue(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

// The 16 bytes of a GUID text in registry form, in the order its digits are written; all zero
// for any other text.
std::array<unsigned char, 16> GuidBytes(const std::u16string& text) {
  std::array<unsigned char, 16> bytes{};
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return bytes;
  std::array<unsigned char, 16> read{};
  std::size_t n = 0;
  for (std::size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != u'-') return bytes;
      continue;
    }
    if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return bytes;
    read[n++] = (unsigned char)(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    ++i;
  }
  return read;
}

std::u16string GuidText(const std::array<unsigned char, 16>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::u16string text = u"{";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += char16_t(digits[bytes[i] >> 4]);
    text += char16_t(digits[bytes[i] & 15]);
  }
  return text + u"}";
}

void RaiseLastWord(std::array<unsigned char, 16>& bytes) {
  for (std::size_t i = 15; i >= 12; --i)
    if (++bytes[i] != 0) break;
}

const WideJsonValue* Member(const WideJsonObject& object, const std::u16string& key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

}  // namespace

void QuorwynBookmarkTree::MapLegacyRootId(std::u16string& id) {
  static const std::pair<const char16_t*, const char16_t*> kMapping[] = {
      {u"OMBRIXFOLDER", kRootFolderId},
      {u"OMBRIXFS", kOmbrixFsListId},
      {u"UNCLASSIFIED", kUnclassifiedId},
      {u"BOOKMARKBAR", kBookmarkBarId},
      {u"OMBRIXFSLABELS", kLabelRootId},
      {u"FAVORITELABEL", kFavoriteLabelId},
      {u"WORKTRAY", kWorkTrayId},
      {u"{51E3ADAD-F4FB-4478-BF80-43C9F421DB6C}", kBookmarkBarId},
  };
  for (const auto& [word, root] : kMapping)
    if (id == word) {
      id = root;
      return;
    }
}

void QuorwynBookmarkTree::ReadItemProperties(const WideJsonObject& entry, BookmarkTreeItem& item, PropertySource source) {
  const bool reserved = IsReservedBookmarkId(item.id);
  for (const auto& [key, value] : entry) {
    if (key == u"addtime") {
      ReadTime(value, item.addtime);
      continue;
    }
    if (key == u"lastupdatetime") {
      ReadTime(value, item.lastupdatetime);
      continue;
    }
    if (reserved) continue;
    const std::u16string* text = value.GetPayload<std::u16string>();
    if (key == u"name") {
      if (text) item.name = *text;
    } else if (key == u"permanent") {
      if (value.IsNumber() && source == PropertySource::Document) item.permanent = value.NumberRef() > 0.5;
    } else if (key == u"type") {
      if (!text || source != PropertySource::Document) continue;
      if (*text == u"item") item.type = kBookmarkItem;
      else if (*text == u"folder") item.type = kFolderItem;
      else if (*text == u"label") item.type = kLabelItem;
      else if (*text == u"group") item.type = kGroupItem;
    } else if (key == u"favicon") {
      if (!text) continue;
      const bool accepted = text->rfind(u"http://", 0) == 0 || text->rfind(u"https://", 0) == 0 ||
                            text->rfind(u"favicon://", 0) == 0;
      item.favicon = accepted ? *text : std::u16string();
    } else if (key == u"uri") {
      if (text) item.uri = *text;
    } else if (key == u"color" || key == u"feed" || key == u"iconid") {
      if (value.IsNumber()) item.properties[key] = DecimalText(TruncatedInt32(value.NumberRef()));
      else if (text && *text != u"(null)") item.properties[key] = *text;
    } else if (key == u"message") {
      if (text) item.properties[u"comment"] = *text;
    } else if (key == u"dynamic") {
      if (text) item.properties[u"feed"] = *text;
    } else if (key == u"label" || key == u"delete" || key == u"visit" || key == u"rank" || key == u"ombrixfs" ||
               key == u"ombrixfsid") {
      continue;
    } else if (text) {
      item.properties[key] = *text;
    }
  }
}

void QuorwynBookmarkTree::WriteItemJson(WideJsonObject& entry, const BookmarkTreeItem& item) const {
  const std::u16string typeName = item.GetTypeName();
  entry[u"name"] = WideJsonValue::FromString(std::u16string());
  if (typeName == u"item") entry[u"uri"] = WideJsonValue::FromString(std::u16string());
  if (typeName == u"label") entry[u"color"] = WideJsonValue::FromNumber(0);
  for (const std::u16string& key : item.GetPropertyNames()) {
    if (key == u"updatetime" || key == u"lastupdatetime" || key == u"permanent" || key == u"id" || key == u"type" ||
        key == u"parent" || key == u"children" || key == u"label")
      continue;
    const std::u16string value = item.GetProperty(key);
    if (key == u"color" || key == u"feed" || key == u"iconid")
      entry[key] = WideJsonValue::FromNumber(LeadingInt32(value));
    else
      entry[key] = WideJsonValue::FromString(value);
  }
  entry[u"permanent"] = WideJsonValue::FromNumber(item.permanent ? 1 : 0);
  entry[u"type"] = WideJsonValue::FromString(typeName);
  entry[u"addtime"] = WideJsonValue::FromNumber(double(item.addtime));
  entry[u"lastupdatetime"] = WideJsonValue::FromNumber(double(item.lastupdatetime > 0 ? item.lastupdatetime : item.addtime));
  if (typeName == u"item") {
    WideJsonArray labels;
    for (const BookmarkTreeItem* label : item.labels)
      if (!label->id.empty()) labels.push_back(WideJsonValue::FromString(label->id));
    entry[u"label"] = WideJsonValue::FromArray(std::move(labels));
  }
}

namespace {

bool IsContainer(int type) { return type == kFolderItem || type == kGroupItem; }

// Whether a tree written back holds a child of this type under a parent of that type: a folder
// lists bookmarks and containers, a group labels and containers. The reader places only what the
// writer writes, so that nothing shown in one run is gone after the next start.
bool IsWrittenUnder(int parentType, int childType) {
  if (!IsContainer(parentType)) return false;
  if (IsContainer(childType)) return true;
  return (childType == kBookmarkItem && parentType == kFolderItem) || (childType == kLabelItem && parentType == kGroupItem);
}

// Writes the children of a folder or group: a folder lists bookmarks and folders, a group labels
// and groups; the other kind's containers are kept as objects too, so that a foreign document's
// shape survives a save. Each container is written once.
class TreeStructureWriter {
 public:
  WideJsonArray ChildrenOf(const BookmarkTreeItem& container) {
    WideJsonArray array;
    for (const BookmarkTreeItem* child : container.children) {
      if (!IsWrittenUnder(container.type, child->type)) continue;
      if (!IsContainer(child->type)) {
        array.push_back(WideJsonValue::FromString(child->id));
      } else {
        // Moved, not copied: a copy of each subtree at every level made deep trees' saves quadratic.
        if (auto written = Container(*child)) array.push_back(std::move(*written));
      }
    }
    return array;
  }

  std::optional<WideJsonValue> Container(const BookmarkTreeItem& container) {
    if (!written_.insert(&container).second) return std::nullopt;
    WideJsonObject object;
    object[container.id] = WideJsonValue::FromArray(ChildrenOf(container));
    return WideJsonValue::FromObject(std::move(object));
  }

 private:
  std::unordered_set<const BookmarkTreeItem*> written_;
};

}  // namespace

HRESULT QuorwynBookmarkTree::SerializeSyncPayload(std::u16string& text) const {
  WideJsonObject document;
  WideJsonObject meta;
  for (const auto& [key, value] : meta_) meta[key] = WideJsonValue::FromString(value);
  meta[u"CLIENT"] = WideJsonValue::FromString(clientId_);
  meta[u"API_VERSION"] = WideJsonValue::FromNumber(3);
  meta[u"CHECK_REF"] = WideJsonValue::FromArray(WideJsonArray{WideJsonValue::FromString(u"[\"label\"]")});
  document[u"META"] = WideJsonValue::FromObject(std::move(meta));

  WideJsonObject structures;
  TreeStructureWriter writer;
  if (rootFolder_) {
    WideJsonArray folders;
    for (BookmarkTreeItem* fixed : {unclassified_, bookmarkBar_})
      if (fixed)
        if (auto written = writer.Container(*fixed)) folders.push_back(std::move(*written));
    WideJsonArray rest = writer.ChildrenOf(*rootFolder_);
    for (auto& each : rest) folders.push_back(std::move(each));
    writer.Container(*rootFolder_);
    structures[kRootFolderId] = WideJsonValue::FromArray(std::move(folders));
  }
  if (labelRoot_) {
    // The work tray and the favourite label come back with every read.
    std::vector<BookmarkTreeItem*> listed;
    for (BookmarkTreeItem* child : labelRoot_->children)
      if (child != workTray_ && child != favoriteLabel_) listed.push_back(child);
    BookmarkTreeItem shown = BookmarkTreeItem();
    shown.type = kGroupItem;
    shown.children = listed;
    structures[kLabelRootId] = WideJsonValue::FromArray(writer.ChildrenOf(shown));
  }
  document[u"TreeStructures"] = WideJsonValue::FromObject(std::move(structures));

  // The items come in no order: sorted once, not each put in its place.
  WideJsonObject::Members items;
  items.reserve(items_.size());
  for (const auto& [id, item] : items_) {
    WideJsonObject entry;
    WriteItemJson(entry, *item);
    items.emplace_back(id, WideJsonValue::FromObject(std::move(entry)));
  }
  document[u"Items"] = WideJsonValue::FromObject(WideJsonObject::FromMembers(std::move(items)));
  try {
    text = WideJsonValue::FromObject(std::move(document)).Serialize();
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return S_OK;
}

void QuorwynBookmarkTree::CreateRoots() {
  auto make = [&](const char16_t* id, int type, const char16_t* word) {
    auto item = std::make_unique<BookmarkTreeItem>();
    item->id = id;
    item->type = type;
    item->permanent = true;
    item->placementCount = 10000;
    item->name = word;
    BookmarkTreeItem* made = item.get();
    items_[id] = std::move(item);
    return made;
  };
  rootFolder_ = make(kRootFolderId, kFolderItem, u"OMBRIXFOLDER");
  unclassified_ = make(kUnclassifiedId, kFolderItem, u"UNCLASSIFIED");
  bookmarkBar_ = make(kBookmarkBarId, kFolderItem, u"BOOKMARKBAR");
  labelRoot_ = make(kLabelRootId, kGroupItem, u"OMBRIXFSLABELS");
  workTray_ = make(kWorkTrayId, kLabelItem, u"WORKTRAY");
  favoriteLabel_ = make(kFavoriteLabelId, kLabelItem, u"FAVORITELABEL");
  for (BookmarkTreeItem* child : {unclassified_, bookmarkBar_}) {
    rootFolder_->children.push_back(child);
    child->parent = rootFolder_;
  }
  for (BookmarkTreeItem* child : {workTray_, favoriteLabel_}) {
    labelRoot_->children.insert(labelRoot_->children.begin(), child);
    child->parent = labelRoot_;
  }
}

void QuorwynBookmarkTree::DropUnplacedItems() {
  // An item left unplaced goes, and with it whatever the reading hung below it: no kept item may
  // link to a dropped one.
  std::unordered_set<const BookmarkTreeItem*> dropped;
  for (const auto& [id, item] : items_)
    if (item->placementCount <= 0) dropped.insert(item.get());
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [id, item] : items_) {
      if (dropped.count(item.get())) continue;
      for (const BookmarkTreeItem* walk = item->parent; walk; walk = walk->parent)
        if (dropped.count(walk)) {
          dropped.insert(item.get());
          grew = true;
          break;
        }
    }
  }
  if (dropped.empty()) return;
  auto isDropped = [&](BookmarkTreeItem* item) { return dropped.count(item) != 0; };
  for (const auto& [id, item] : items_) {
    if (dropped.count(item.get())) continue;
    std::erase_if(item->children, isDropped);
    std::erase_if(item->labels, isDropped);
  }
  for (auto it = items_.begin(); it != items_.end();) it = dropped.count(it->second.get()) ? items_.erase(it) : std::next(it);
}

namespace {

std::u16string MappedId(std::u16string id, bool legacyIds) {
  if (legacyIds) QuorwynBookmarkTree::MapLegacyRootId(id);
  return id;
}

}  // namespace

bool QuorwynBookmarkTree::ParseDocument(const std::u16string& input, bool showErrors, WideJsonValue& parsed, bool& failed) {
  const std::u16string text = input.empty() ? std::u16string(u"{}") : input;
  std::u16string error;
  ParseWideJson(parsed, text.data(), text.data() + text.size(), &error);
  if (!error.empty()) {
    if (showErrors) {
      MessageBoxW(nullptr, error.c_str(), u"JSON error - Tarnwick", MB_OK);
      return false;
    }
    failed = true;
  }
  if (!parsed.IsObject()) {
    if (showErrors) {
      MessageBoxW(nullptr, u"Dictionary extected", u"JSON error - Tarnwick", MB_OK);
      return false;
    }
    failed = true;
    parsed = WideJsonValue::FromObject(WideJsonObject());
  }
  return true;
}

bool QuorwynBookmarkTree::ReadMeta(const WideJsonObject& document) {
  meta_.clear();
  bool legacyIds = false;
  if (const WideJsonValue* meta = Member(document, u"META"); meta && meta->IsObject())
    if (const WideJsonValue* version = Member(*meta->GetPayload<WideJsonObject>(), u"API_VERSION")) {
      std::u16string versionText;
      if (version->IsNumber()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", version->NumberRef());
        versionText = tw::Utf8ToUtf16(buffer);
      } else if (const auto* string = version->GetPayload<std::u16string>()) {
        versionText = *string;
      }
      meta_[u"API_VERSION"] = versionText;
      legacyIds = versionText == u"2";
    }
  return legacyIds;
}

void QuorwynBookmarkTree::ReadItems(const WideJsonObject& document, bool legacyIds) {
  const WideJsonValue* itemsValue = Member(document, u"Items");
  const WideJsonObject* items = itemsValue ? itemsValue->GetPayload<WideJsonObject>() : nullptr;
  if (!items) return;
  for (const auto& [key, value] : *items) {
    const std::u16string id = MappedId(key, legacyIds);
    auto& slot = items_[id];
    if (!slot) slot = std::make_unique<BookmarkTreeItem>();
    slot->id = id;
    if (const auto* entry = value.GetPayload<WideJsonObject>()) ReadItemProperties(*entry, *slot, PropertySource::Document);
  }
  for (const auto& [key, value] : *items) {
    const auto* entry = value.GetPayload<WideJsonObject>();
    const WideJsonValue* labels = entry ? Member(*entry, u"label") : nullptr;
    if (!labels || !labels->IsArray()) continue;
    BookmarkTreeItem* carrier = Find(MappedId(key, legacyIds));
    for (const WideJsonValue& element : *labels->GetPayload<WideJsonArray>()) {
      const auto* labelId = element.GetPayload<std::u16string>();
      BookmarkTreeItem* label = labelId ? Find(MappedId(*labelId, legacyIds)) : nullptr;
      if (!label || !carrier) continue;
      label->children.push_back(carrier);
      carrier->labels.push_back(label);
      ++label->placementCount;
    }
  }
}

std::u16string QuorwynBookmarkTree::PlaceSeparator(const BookmarkTreeItem& parent, const std::u16string& previousId,
                                                   std::unordered_set<std::u16string>& separatorIds) {
  static const auto separatorNamespace = GuidBytes(kSeparatorNamespace);
  auto bytes = GuidBytes(parent.id);
  const auto previous = GuidBytes(previousId);
  for (std::size_t i = 0; i < 16; ++i) bytes[i] ^= previous[i] ^ separatorNamespace[i];
  RaiseLastWord(bytes);
  std::u16string id = GuidText(bytes);
  // Separators that would share an id (two at the start of one folder, any in the top
  // arrays) get the following free ids, the same on every read, so that none is lost.
  if (separatorIds.count(id)) {
    do {
      RaiseLastWord(bytes);
      id = GuidText(bytes);
    } while (separatorIds.count(id) || Find(id));
  }
  separatorIds.insert(id);
  auto& slot = items_[id];
  if (!slot) slot = std::make_unique<BookmarkTreeItem>();
  slot->id = id;
  slot->name = u"-";
  slot->uri = u"-";
  slot->type = kBookmarkItem;
  slot->addtime = slot->lastupdatetime = BookmarkTimeNow();
  return id;
}

QuorwynBookmarkTree::NameUriSet QuorwynBookmarkTree::PlaceTrees(const WideJsonObject& document, bool legacyIds) {
  // The trees, breadth first.
  struct Entry {
    std::u16string parentId;
    std::u16string previous;
    const WideJsonValue* value;
  };
  std::deque<Entry> queue;
  const WideJsonValue* structuresValue = Member(document, u"TreeStructures");
  const WideJsonObject* structures = structuresValue ? structuresValue->GetPayload<WideJsonObject>() : nullptr;
  auto treeOf = [&](const char16_t* id, const char16_t* word) -> const WideJsonArray* {
    if (!structures) return nullptr;
    const WideJsonValue* tree = Member(*structures, id);
    if (!tree) tree = Member(*structures, word);
    return tree ? tree->GetPayload<WideJsonArray>() : nullptr;
  };
  if (const WideJsonArray* folders = treeOf(kRootFolderId, u"OMBRIXFOLDER"))
    for (const WideJsonValue& element : *folders) queue.push_back({kRootFolderId, {}, &element});
  if (const WideJsonArray* labels = treeOf(kLabelRootId, u"OMBRIXFSLABELS"))
    for (const WideJsonValue& element : *labels) queue.push_back({kLabelRootId, {}, &element});

  std::unordered_set<std::u16string> metKeys{kRootFolderId, kLabelRootId, u"OMBRIXFSLABELS"};
  std::unordered_set<std::u16string> separatorIds;
  NameUriSet placedNameUri;
  while (!queue.empty()) {
    const Entry entry = queue.front();
    queue.pop_front();
    std::u16string id;
    if (const auto* string = entry.value->GetPayload<std::u16string>()) {
      id = MappedId(*string, legacyIds);
    } else if (const auto* object = entry.value->GetPayload<WideJsonObject>(); object && object->size() == 1) {
      const auto& [key, children] = *object->begin();
      id = MappedId(key, legacyIds);
      if (!metKeys.insert(id).second) continue;
      if (const auto* array = children.GetPayload<WideJsonArray>()) {
        std::u16string previous;
        for (const WideJsonValue& child : *array) {
          const auto* childText = child.GetPayload<std::u16string>();
          const auto* childObject = child.GetPayload<WideJsonObject>();
          if (childText || childObject) queue.push_back({id, previous, &child});
          previous = childText ? *childText : childObject && !childObject->empty() ? std::u16string(childObject->begin()->first) : std::u16string();
        }
      }
    } else {
      continue;
    }
    BookmarkTreeItem* parent = Find(entry.parentId);
    if (id == u"-" && parent) id = PlaceSeparator(*parent, entry.previous, separatorIds);
    BookmarkTreeItem* item = Find(id);
    if (!item) continue;
    placedNameUri.insert({item->name, item->uri});
    // A foreign document can list two items inside each other; the second link would close a
    // circle that no walk up the parents could leave.
    bool insideItself = false;
    for (const BookmarkTreeItem* walk = parent; walk && !insideItself; walk = walk->parent) insideItself = walk == item;
    if (!item->parent && parent && !insideItself && IsWrittenUnder(parent->type, item->type)) {
      parent->children.push_back(item);
      item->parent = parent;
      ++item->placementCount;
    }
  }
  return placedNameUri;
}

void QuorwynBookmarkTree::PlaceOmbrixFsList(const WideJsonObject& document, const NameUriSet& placedNameUri) {
  // The OmbrixFS list: a bookmark that a tree already shows under the same name and address hands
  // its labels to its twins and goes; any other lands in the unclassified folder.
  const WideJsonValue* structuresValue = Member(document, u"TreeStructures");
  const WideJsonObject* structures = structuresValue ? structuresValue->GetPayload<WideJsonObject>() : nullptr;
  const WideJsonValue* list = structures ? Member(*structures, u"OMBRIXFS") : nullptr;
  if (!list || !list->IsArray()) return;
  for (const WideJsonValue& element : *list->GetPayload<WideJsonArray>()) {
    const auto* listed = element.GetPayload<std::u16string>();
    if (!listed || *listed == u"-") continue;
    auto& slot = items_[*listed];
    if (!slot) {
      slot = std::make_unique<BookmarkTreeItem>();
      slot->id = *listed;
    }
    BookmarkTreeItem* bookmark = slot.get();
    if (bookmark->type != kBookmarkItem) continue;
    if (placedNameUri.count({bookmark->name, bookmark->uri})) {
      std::vector<BookmarkTreeItem*> twins;
      for (const auto& [id, item] : items_)
        if (item->name == bookmark->name && item->uri == bookmark->uri) twins.push_back(item.get());
      for (BookmarkTreeItem* twin : twins) {
        BeginTransaction();
        for (const BookmarkTreeItem* label : bookmark->labels) AddLabel(twin->id, label->id);
        Commit();
      }
      for (BookmarkTreeItem* label : bookmark->labels) std::erase(label->children, bookmark);
    } else if (!bookmark->parent && bookmark != unclassified_) {
      unclassified_->children.push_back(bookmark);
      bookmark->parent = unclassified_;
      ++bookmark->placementCount;
    }
  }
}

HRESULT QuorwynBookmarkTree::ParseSyncPayload(const std::u16string& input, const std::u16string& revision, bool showErrors) {
  Notify(u"pre_deserialize");
  WideJsonValue parsed;
  bool failed = false;
  if (!ParseDocument(input, showErrors, parsed, failed)) return E_FAIL;
  const WideJsonObject& document = *parsed.GetPayload<WideJsonObject>();
  // Some other JSON is no bookmark document: one that has members but neither structure key, or
  // either of them of another type, is damaged, so that its saves never replace the backups. The
  // empty document stays the empty store that callers start from.
  const WideJsonValue* itemsValue = Member(document, u"Items");
  const WideJsonValue* structuresValue = Member(document, u"TreeStructures");
  if ((itemsValue && !itemsValue->IsObject()) || (structuresValue && !structuresValue->IsObject()) ||
      (!document.empty() && !itemsValue && !structuresValue))
    failed = true;
  const bool legacyIds = ReadMeta(document);
  items_.clear();
  CreateRoots();
  ReadItems(document, legacyIds);
  const NameUriSet placedNameUri = PlaceTrees(document, legacyIds);
  PlaceOmbrixFsList(document, placedNameUri);
  DropUnplacedItems();
  Notify(u"post_deserialize");
  meta_[u"REVISION"] = revision.empty() ? NewBookmarkId() : revision;
  return failed ? E_FAIL : S_OK;
}

}  // namespace bookmark
