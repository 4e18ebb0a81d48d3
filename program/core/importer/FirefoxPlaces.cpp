#include "FirefoxPlaces.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "PrivateDatabaseCopy.h"

namespace importer {

namespace {

// A prepared statement, finalized however its reader ends.
class Statement {
 public:
  Statement(sqlite3* connection, std::u16string_view sql) {
    if (sqlite3_prepare16_v2(connection, sql.data(), int(sql.size() * sizeof(char16_t)), &statement_, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepared() const { return statement_ != nullptr; }
  void Bind(std::int64_t value) { sqlite3_bind_int64(statement_, 1, value); }
  void Bind(std::u16string_view text) {
    sqlite3_bind_text16(statement_, 1, text.data(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
  }
  bool Step() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::u16string Text(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
    if (!text) return {};
    return std::u16string(text, std::size_t(sqlite3_column_bytes16(statement_, column)) / sizeof(char16_t));
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

bool TableExists(sqlite3* connection, std::u16string_view name) {
  Statement statement(connection, u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  statement.Bind(name);
  return statement.Step();
}

constexpr std::array<std::u16string_view, 3> kRootGuids = {u"toolbar_____", u"menu________", u"unfiled_____"};
constexpr std::array<std::u16string_view, 3> kRootNames = {u"toolbar", u"menu", u"unfiled"};

// The database ids of the toolbar, menu and unfiled roots, -1 for a root not found.
std::array<std::int64_t, 3> ReadBookmarkRoots(sqlite3* connection) {
  std::array<std::int64_t, 3> roots = {-1, -1, -1};
  if (TableExists(connection, u"moz_bookmarks_roots")) {
    Statement statement(connection, u"SELECT root_name, folder_id FROM moz_bookmarks_roots");
    while (statement.Step())
      for (std::size_t i = 0; i < kRootNames.size(); ++i)
        if (statement.Text(0) == kRootNames[i]) roots[i] = statement.Integer(1);
  }
  Statement statement(connection, u"SELECT guid, id FROM moz_bookmarks WHERE type = 2 AND guid IN "
                                  u"('toolbar_____', 'menu________', 'unfiled_____')");
  while (statement.Step())
    for (std::size_t i = 0; i < kRootGuids.size(); ++i)
      if (statement.Text(0) == kRootGuids[i]) roots[i] = statement.Integer(1);
  return roots;
}

// Livemark folders' feed addresses by database id; a repeated id keeps its first address.
std::map<std::int64_t, std::u16string> ReadLivemarkFeeds(sqlite3* connection) {
  std::map<std::int64_t, std::u16string> feeds;
  if (!TableExists(connection, u"moz_items_annos") || !TableExists(connection, u"moz_anno_attributes")) return feeds;
  Statement statement(connection,
                      u"SELECT b.item_id, b.content FROM moz_anno_attributes a JOIN moz_items_annos b "
                      u"ON a.id = b.anno_attribute_id WHERE a.name = 'livemark/feedURI'");
  while (statement.Step()) feeds.emplace(statement.Integer(0), statement.Text(1));
  return feeds;
}

class PlacesTreeReader {
 public:
  explicit PlacesTreeReader(sqlite3* connection) : connection_(connection) {
    // Item annotations (descriptions, livemarks) are gone from current databases; the
    // description is found by its attribute's name, whose id differs between databases.
    const bool annotations =
        TableExists(connection, u"moz_items_annos") && TableExists(connection, u"moz_anno_attributes");
    description_ = annotations ? u"(SELECT a.content FROM moz_items_annos a JOIN moz_anno_attributes n "
                                 u"ON n.id = a.anno_attribute_id WHERE a.item_id = b.id AND a.type = 3 "
                                 u"AND n.name = 'bookmarkProperties/description' LIMIT 1)"
                               : u"NULL";
    feeds_ = ReadLivemarkFeeds(connection);
  }

  // The root folder with its subtree appended to items; false for a cyclic or too deep tree.
  // A root that is missing, or already read inside another, is passed over.
  bool ReadRoot(std::int64_t id, std::vector<ImportedItem>& items, bool& appended) {
    appended = false;
    if (id < 0 || read_.count(id)) return true;
    Statement statement(connection_, u"SELECT title FROM moz_bookmarks WHERE type = 2 AND id = ?1");
    statement.Bind(id);
    if (!statement.Step()) return true;
    ImportedItem root;
    root.type = ImportedItem::Type::kFolder;
    root.record.name = statement.Text(0);
    reading_.insert(id);
    if (!ReadFolderChildren(id, 1, root.children)) return false;
    reading_.erase(id);
    read_.insert(id);
    items.push_back(std::move(root));
    appended = true;
    return true;
  }

 private:
  struct Row {
    std::int64_t id;
    std::int64_t type;
    ImportedItem item;
  };

  bool ReadFolderChildren(std::int64_t parent, int depth, std::vector<ImportedItem>& items) {
    std::vector<Row> rows;
    {
      Statement statement(connection_,
                          u"SELECT b.id, h.url, COALESCE(b.title, h.title), b.type, " + description_ +
                              u" FROM moz_bookmarks b LEFT JOIN moz_places h ON b.fk = h.id "
                              u"WHERE b.type IN (1,2) AND b.parent = ?1 AND (b.type = 2 OR substr(h.url,1,6) <> 'place:') "
                              u"ORDER BY b.position");
      statement.Bind(parent);
      while (statement.Step()) {
        Row row{statement.Integer(0), statement.Integer(3), {}};
        row.item.record.address = statement.Text(1);
        row.item.record.name = statement.Text(2);
        row.item.record.comment = statement.Text(4);
        rows.push_back(std::move(row));
      }
    }
    for (Row& row : rows) {
      if (row.type == 2) {
        const auto feed = feeds_.find(row.id);
        if (feed != feeds_.end()) {
          // A livemark is its feed; the entries it showed are not bookmarks of the user's.
          row.item.record.address.clear();
          row.item.record.feedAddress = feed->second;
        } else {
          // Each item has one parent, so a folder met again is either on the path that led
          // here (a cycle) or a root read before, filed inside this one.
          if (read_.count(row.id)) continue;
          if (depth + 1 > kMaxImportDepth || !reading_.insert(row.id).second) return false;
          row.item.type = ImportedItem::Type::kFolder;
          row.item.record.address.clear();
          row.item.record.comment.clear();
          if (!ReadFolderChildren(row.id, depth + 1, row.item.children)) return false;
          reading_.erase(row.id);
          read_.insert(row.id);
        }
      }
      items.push_back(std::move(row.item));
    }
    return true;
  }

  sqlite3* connection_;
  std::u16string description_;
  std::map<std::int64_t, std::u16string> feeds_;
  std::set<std::int64_t> reading_;  // the folders on the path being read
  std::set<std::int64_t> read_;     // the folders read whole
};

}  // namespace

BookmarkImport ReadFirefoxPlaces(const std::u16string& placesPath) {
  BookmarkImport import;
  PrivateDatabaseCopy database;
  if (!database.Open(placesPath)) return import;
  const std::array<std::int64_t, 3> roots = ReadBookmarkRoots(database.Connection());
  PlacesTreeReader reader(database.Connection());
  std::vector<ImportedItem> items;
  bool toolbarRead = false;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    bool appended = false;
    if (!reader.ReadRoot(roots[i], items, appended)) return import;
    if (i == 0) toolbarRead = appended;
  }
  if (items.empty()) return import;
  if (toolbarRead) import.barFolder = 0;
  import.items = std::move(items);
  import.result = S_OK;
  return import;
}

}  // namespace importer
