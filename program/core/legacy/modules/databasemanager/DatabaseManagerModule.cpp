/*
 * Opens SQLite databases for old-interface code and wraps them in COM objects that speak UTF-16.
 * The module turns a name into a path, or takes a path as given, and DatabaseConnection::Open
 * returns the connection, whose Prepare hands out statements. Each statement holds a reference to
 * its connection, so the file stays open until the connection and its statements are all released.
 * Text goes to SQLite as UTF-8 and comes back to callers as YyxAlloc copies. GetDatabaseName reads
 * the list that the last EnumerateDatabases built.
 */
#include "modules/databasemanager/DatabaseManagerModule.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

#include "ombrixlib/YyxMemory.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// NOMUTEX leaves out SQLite's lock on the connection, so a connection and its statements must not
// be used by two threads at the same time.
constexpr int kReadWriteCreateNoMutex = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
constexpr int kReadOnlyNoMutex = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

std::string Utf8(const WCHAR* text) { return text ? tw::Utf16ToUtf8(text) : std::string(); }

std::u16string FromUtf8(const char* text) { return text ? tw::Utf8ToUtf16(text) : std::u16string(); }

// A YyxAlloc copy of a UTF-8 text; null for none.
WCHAR* CopyUtf8OrNull(const char* text) { return text ? CopyStringToYyxAlloc(FromUtf8(text)) : nullptr; }

// New UTF-16 copies of a row of UTF-8 texts, NULL values kept null.
class WideRow {
 public:
  // Both vectors get their full size at once and do not grow afterwards. The pointers aim into the
  // strings' own buffers, so moving a string would leave its pointer dangling.
  WideRow(int count, char** texts) : texts_(std::size_t(count)), pointers_(std::size_t(count)) {
    for (int i = 0; i < count; ++i) {
      if (!texts || !texts[i]) continue;
      texts_[std::size_t(i)] = FromUtf8(texts[i]);
      pointers_[std::size_t(i)] = texts_[std::size_t(i)].data();
    }
  }
  // The array and its texts live as long as this object, so a receiver has to copy what it wants
  // to keep.
  WCHAR** Get() { return pointers_.data(); }

 private:
  std::vector<std::u16string> texts_;
  std::vector<WCHAR*> pointers_;
};

std::u16string ModulesFolder() {
  YIClient* client = YyxGetClient();
  WCHAR* path = nullptr;
  // The host allocates the path, so it is copied and then freed here. Without a client or a path
  // the result is empty, with no slash added.
  if (!client || !client->GetSpecialPath(52, &path) || !path) return {};
  std::u16string folder(path);
  YyxFree(path);
  return folder + u"/";
}

// The file of the database named name; its folder is made on the way.
std::u16string DatabasePath(const WCHAR* name) {
  // Each database gets a folder of its own: with the modules folder at C:/m, the name notes gives
  // the folder C:/m/notes and the file C:/m/notes/notes.db.
  const std::u16string folder = ModulesFolder() + (name ? name : u"");
  // A fresh profile has no modules folder until a module's first database.
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder + u"/" + (name ? name : u"") + u".db";
}

// The connection's dispatch members do nothing; it answers QueryInterface as YIDatabase.
class DatabaseDispatch : public NullDispatch<YIDatabase> {
 public:
  using ComInterface = YIDatabase;
};

class DatabaseConnection;

// Owns one prepared statement. After Finalize the object lives on with a null statement_, and its
// methods then answer SQLITE_MISUSE, zero, null or false.
class DatabaseStatement final : public tw::ComObject<DatabaseStatement, YIDatabaseStatement>, public YObject {
 public:
  DatabaseStatement(sqlite3_stmt* statement, YIDatabase* connection) : statement_(statement), connection_(connection) {
    connection_->AddRef();
  }


  bool STDMETHODCALLTYPE IsExpired() override { return statement_ && sqlite3_expired(statement_); }
  // Counts the columns of the current row, so it is 0 before the first Step and after the last
  // row, while GetColumnCount answers at any time.
  int STDMETHODCALLTYPE GetDataCount() override { return statement_ ? sqlite3_data_count(statement_) : 0; }
  int STDMETHODCALLTYPE Finalize() override {
    if (!statement_) return SQLITE_MISUSE;
    const int code = sqlite3_finalize(statement_);
    // Cleared so that neither the destructor nor a second Finalize hands SQLite a statement that
    // is already gone.
    statement_ = nullptr;
    return code;
  }
  // Bound values survive a reset; ClearBindings is the call that sets them back to NULL.
  int STDMETHODCALLTYPE Reset() override { return statement_ ? sqlite3_reset(statement_) : SQLITE_MISUSE; }
  int STDMETHODCALLTYPE ClearBindings() override {
    // SQLite numbers parameters from 1, so three parameters are cleared as 1, 2 and 3. Columns, in
    // contrast, count from 0.
    for (int i = 1, n = GetBindParameterCount(); i <= n; ++i) sqlite3_bind_null(statement_, i);
    return 0;
  }
  int STDMETHODCALLTYPE Step() override {
    lastStep_ = statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE;
    return lastStep_;
  }
  // Looks at the code of the latest Step; before the first one that is SQLITE_ROW, so the answer
  // is false.
  bool STDMETHODCALLTYPE IsDone() override { return lastStep_ == SQLITE_DONE; }
  int STDMETHODCALLTYPE GetBindParameterCount() override {
    return statement_ ? sqlite3_bind_parameter_count(statement_) : 0;
  }
  int STDMETHODCALLTYPE GetBindParameterIndex(const WCHAR* name) override {
    // The name includes its prefix, as in ":id". An answer of 0 means there is no such parameter.
    return statement_ ? sqlite3_bind_parameter_index(statement_, Utf8(name).c_str()) : 0;
  }
  void STDMETHODCALLTYPE GetBindParameterName(int index, WCHAR** name) override {
    // A plain ? parameter has no name and gives null.
    if (name) *name = CopyUtf8OrNull(statement_ ? sqlite3_bind_parameter_name(statement_, index) : nullptr);
  }
  int STDMETHODCALLTYPE BindNull(int index) override { return Bound(sqlite3_bind_null(statement_, index)); }
  int STDMETHODCALLTYPE BindBlob(int index, const void* data, int bytes, bool copy) override {
    // Without copy, SQLite keeps the caller's pointer, so the buffer has to stay valid and
    // unchanged until the parameter is bound again or the statement is finalized.
    return Bound(sqlite3_bind_blob(statement_, index, data, bytes, copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
  }
  int STDMETHODCALLTYPE BindInt(int index, int value) override { return Bound(sqlite3_bind_int(statement_, index, value)); }
  int STDMETHODCALLTYPE BindInt64(int index, LONGLONG value) override {
    return Bound(sqlite3_bind_int64(statement_, index, value));
  }
  int STDMETHODCALLTYPE BindDouble(int index, double value) override {
    return Bound(sqlite3_bind_double(statement_, index, value));
  }
  int STDMETHODCALLTYPE BindText(int index, const WCHAR* text) override {
    const std::string utf8 = Utf8(text);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 ends with this
    // call. A null text is bound as an empty string, not as NULL; BindNull does that.
    return Bound(sqlite3_bind_text(statement_, index, utf8.c_str(), int(utf8.size()), SQLITE_TRANSIENT));
  }
  int STDMETHODCALLTYPE Unused1(UINT_PTR) override { return 0; }
  int STDMETHODCALLTYPE GetColumnCount() override { return statement_ ? sqlite3_column_count(statement_) : 0; }
  const void* STDMETHODCALLTYPE GetColumnBlob(int index) override {
    // The memory belongs to the statement: the pointer is good until the next Step, Reset or
    // Finalize, or until another read converts the same column.
    return statement_ ? sqlite3_column_blob(statement_, index) : nullptr;
  }
  // Counts the bytes of a text as UTF-8, while GetColumnBytes16 counts them as UTF-16: "abc" is 3
  // here and 6 there.
  int STDMETHODCALLTYPE GetColumnBytes(int index) override { return statement_ ? sqlite3_column_bytes(statement_, index) : 0; }
  int STDMETHODCALLTYPE GetColumnBytes16(int index) override {
    return statement_ ? sqlite3_column_bytes16(statement_, index) : 0;
  }
  void STDMETHODCALLTYPE GetColumnDeclType(int index, WCHAR** text) override {
    // Null for a result column that is an expression, such as count(*), because only table columns
    // have a declared type.
    if (text) *text = CopyUtf8OrNull(statement_ ? sqlite3_column_decltype(statement_, index) : nullptr);
  }
  double STDMETHODCALLTYPE GetColumnDouble(int index) override {
    return statement_ ? sqlite3_column_double(statement_, index) : 0;
  }
  int STDMETHODCALLTYPE GetColumnInt(int index) override { return statement_ ? sqlite3_column_int(statement_, index) : 0; }
  LONGLONG STDMETHODCALLTYPE GetColumnInt64(int index) override {
    return statement_ ? sqlite3_column_int64(statement_, index) : 0;
  }
  void STDMETHODCALLTYPE GetColumnName(int index, WCHAR** text) override {
    if (text) *text = CopyUtf8OrNull(statement_ ? sqlite3_column_name(statement_, index) : nullptr);
  }
  void STDMETHODCALLTYPE GetColumnText(int index, WCHAR** text) override {
    const unsigned char* value = statement_ ? sqlite3_column_text(statement_, index) : nullptr;
    // A NULL value gives null, while an empty text gives an allocated empty string, so the caller
    // can tell them apart.
    if (text) *text = CopyUtf8OrNull(reinterpret_cast<const char*>(value));
  }
  int STDMETHODCALLTYPE GetColumnType(int index) override {
    // Ask for the type before reading the value in another form, since SQLite leaves it undefined
    // after a conversion.
    return statement_ ? sqlite3_column_type(statement_, index) : SQLITE_NULL;
  }
  void STDMETHODCALLTYPE Unused2() override {}
  void STDMETHODCALLTYPE Unused3() override {}
  void STDMETHODCALLTYPE Unused4() override {}

 private:
  ~DatabaseStatement() override {
    // The statement has to go before the reference, because releasing the connection may close it,
    // and SQLite does not close a connection that still has statements.
    if (statement_) sqlite3_finalize(statement_);
    connection_->Release();
  }
  // The bind call has already run when this is reached; it settles the code reported for a
  // finalized statement.
  int Bound(int code) const { return statement_ ? code : SQLITE_MISUSE; }

  sqlite3_stmt* statement_;
  YIDatabase* connection_;  // one reference: the statement keeps its connection open
  // Starts as SQLITE_ROW so that a statement that has not been stepped does not count as done.
  int lastStep_ = SQLITE_ROW;
};

// Owns one SQLite connection, which closes with the last reference. Callers get it through Open,
// as the constructor is private.
class DatabaseConnection final : public tw::ComObject<DatabaseConnection, DatabaseDispatch>, public YObject {
 public:

  // One reference for the caller; null when SQLite refuses the file.
  static DatabaseConnection* Open(const std::u16string& path, int flags) {
    tw::ComRef<DatabaseConnection> made = Make();
    if (!made) return nullptr;
    DatabaseConnection* connection = made.Detach();
    connection->path_ = path;
    if (sqlite3_open_v2(tw::Utf16ToUtf8(path).c_str(), &connection->db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it must be closed;
      // dropping the only reference runs the destructor, which does that.
      connection->Release();
      return nullptr;
    }
    return connection;
  }

  int STDMETHODCALLTYPE Execute(const WCHAR* sql, YyxDatabaseRowCallback callback, void* context,
                                WCHAR** error) override {
    // sqlite3_exec passes on a single context pointer, which is this object, so the caller's
    // callback and context wait in members for Row to pick up.
    callback_ = callback;
    context_ = context;
    char* message = nullptr;
    const int code = sqlite3_exec(db_, Utf8(sql).c_str(), callback ? &Row : nullptr, this, &message);
    callback_ = nullptr;
    context_ = nullptr;
    // On success the message is null and the caller gets an empty string, unlike GetTable, which
    // gives null there.
    if (error) *error = CopyStringToYyxAlloc(FromUtf8(message));
    sqlite3_free(message);
    return code;
  }
  void STDMETHODCALLTYPE GetErrorMessage(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(FromUtf8(sqlite3_errmsg(db_)));
  }
  int STDMETHODCALLTYPE GetErrorCode() override { return sqlite3_errcode(db_); }
  int STDMETHODCALLTYPE GetTable(const WCHAR* sql, WCHAR*** cells, int* rows, int* columns, WCHAR** error) override {
    char** table = nullptr;
    char* message = nullptr;
    int rowCount = 0, columnCount = 0;
    sqlite3_get_table(db_, Utf8(sql).c_str(), &table, &rowCount, &columnCount, &message);
    if (rows) *rows = rowCount;
    if (columns) *columns = columnCount;
    if (error) *error = CopyUtf8OrNull(message);
    sqlite3_free(message);
    // A failed query leaves no table, so there are no cells to copy.
    if (!table) {
      if (cells) cells[0] = nullptr;
      return 0;
    }
    // SQLite puts the column names ahead of the data, hence the extra row: 2 rows of 3 columns
    // make 9 cells, the first 3 being names. Each entry of cells points to the slot that receives
    // its copy, and null entries are skipped.
    for (int i = 0; cells && i < (rowCount + 1) * columnCount; ++i)
      if (cells[i]) *cells[i] = CopyUtf8OrNull(table[i]);
    sqlite3_free_table(table);
    return 0;
  }
  int STDMETHODCALLTYPE Unused1() override { return 0; }
  LONGLONG STDMETHODCALLTYPE GetLastInsertRowId() override { return sqlite3_last_insert_rowid(db_); }
  // Given UTF-8, as SQLite reads SQL: a system code page's trail bytes could read as quotes.
  bool STDMETHODCALLTYPE IsCompleteStatement(const WCHAR* sql) override { return sqlite3_complete(Utf8(sql).c_str()); }
  int STDMETHODCALLTYPE SetBusyTimeout(int milliseconds) override { return sqlite3_busy_timeout(db_, milliseconds); }
  int STDMETHODCALLTYPE GetChanges() override { return sqlite3_changes(db_); }
  // Compiles the first statement in the text and ignores what follows. Empty text or a lone
  // comment compiles to nothing and gives null, as an error does. With sqlite3_prepare, Step
  // reports most failures as plain SQLITE_ERROR, and Reset or Finalize gives the exact code.
  YIDatabaseStatement* STDMETHODCALLTYPE Prepare(const WCHAR* sql) override {
    const std::string utf8 = Utf8(sql);
    sqlite3_stmt* statement = nullptr;
    // The length includes the terminating zero, which lets SQLite read the text in place instead
    // of copying it.
    if (sqlite3_prepare(db_, utf8.c_str(), int(utf8.size() + 1), &statement, nullptr) != SQLITE_OK || !statement) {
      if (statement) sqlite3_finalize(statement);
      return nullptr;
    }
    tw::ComRef<DatabaseStatement> made = DatabaseStatement::Make(statement, this);
    if (!made) {
      // No wrapper was made to own the statement, so it is finalized here; left open, it would
      // keep the connection from closing.
      sqlite3_finalize(statement);
      return nullptr;
    }
    return made.Detach();
  }
  int STDMETHODCALLTYPE Begin() override { return Execute(u"BEGIN;", nullptr, nullptr, nullptr); }
  int STDMETHODCALLTYPE Commit() override { return Execute(u"COMMIT;", nullptr, nullptr, nullptr); }
  // True outside a transaction: a successful Begin turns it false, and a successful Commit turns
  // it true again.
  bool STDMETHODCALLTYPE IsAutoCommit() override { return sqlite3_get_autocommit(db_) != 0; }
  void STDMETHODCALLTYPE Unused2() override {}
  // This setting belongs to the whole process, not to this connection, and affects connections
  // opened later.
  int STDMETHODCALLTYPE EnableSharedCache(bool enable) override { return sqlite3_enable_shared_cache(enable); }
  int STDMETHODCALLTYPE Sleep(int milliseconds) override {
    ::Sleep(DWORD(milliseconds));
    return 0;
  }
  int STDMETHODCALLTYPE GetTotalChanges() override { return sqlite3_total_changes(db_); }

 private:
  // Make builds the object inside ComObject, which therefore needs access to the private
  // constructor.
  friend ComObject;
  DatabaseConnection() = default;
  ~DatabaseConnection() override {
    sqlite3_close(db_);
    db_ = nullptr;
    path_.clear();
  }

  // Called by sqlite3_exec once for each result row. The UTF-16 copies die on return, and a
  // nonzero answer from the callback stops the query with SQLITE_ABORT.
  static int Row(void* self, int count, char** values, char** names) {
    auto* connection = static_cast<DatabaseConnection*>(self);
    WideRow wideValues(count, values);
    WideRow wideNames(count, names);
    return connection->callback_(connection->context_, count, wideValues.Get(), wideNames.Get());
  }

  sqlite3* db_ = nullptr;
  std::u16string path_;
  YyxDatabaseRowCallback callback_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace

DatabaseManagerModule::DatabaseManagerModule()
    : LegacyModule(u"{AD96F956-F16D-4915-8512-272D96B641B7}") {}

bool DatabaseManagerModule::InitializePlugin() {
  sqlite3_os_init();
  sqlite3_initialize();
  return true;
}

YIDatabase* DatabaseManagerModule::OpenDatabase(const WCHAR* name) {
  return DatabaseConnection::Open(DatabasePath(name), kReadWriteCreateNoMutex);
}

bool DatabaseManagerModule::DeleteDatabase(const WCHAR* name) {
  // When the file cannot be deleted, for instance because it does not exist, the name list stays
  // as it was.
  if (!DeleteFileW(DatabasePath(name).c_str())) return false;
  for (auto it = names_.begin(); it != names_.end(); ++it)
    if (name && *it == name) {
      names_.erase(it);
      break;
    }
  return true;
}

int DatabaseManagerModule::EnumerateDatabases() {
  names_.clear();
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((ModulesFolder() + u"*.db").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  // FindFirstFileW has already delivered the first match, so it is handled before the next one is
  // asked for.
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names_.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return int(names_.size());
}

void DatabaseManagerModule::GetDatabaseName(int index, WCHAR** name) {
  if (!name) return;
  *name = index >= 0 && std::size_t(index) < names_.size() ? CopyStringToYyxAlloc(names_[std::size_t(index)]) : nullptr;
}

// Takes the path as it stands: a missing file is created, but a missing folder is not.
YIDatabase* DatabaseManagerModule::OpenDatabaseFile(const WCHAR* path) {
  return path ? DatabaseConnection::Open(path, kReadWriteCreateNoMutex) : nullptr;
}

YIDatabase* DatabaseManagerModule::OpenDatabaseFileReadOnly(const WCHAR* path) {
  // Without the create flag a missing file is refused, and the answer is null.
  return path ? DatabaseConnection::Open(path, kReadOnlyNoMutex) : nullptr;
}
