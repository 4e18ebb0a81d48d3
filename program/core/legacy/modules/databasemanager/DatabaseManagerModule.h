// "databasemanager.yx": SQL databases for old-interface code and the Trident engine. It names
// and creates database files in the profile's modules folder, lists and deletes them, and wraps
// SQLite connections and prepared statements in reference-counted objects that speak UTF-16
// while SQLite speaks UTF-8 (error texts included). Connections are opened without SQLite's
// mutexes: one connection is used by one thread at a time. The module's list belongs to the
// UI thread; the counts are atomic.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "modules/LegacyModule.h"

struct sqlite3;
struct sqlite3_stmt;

class YIDatabaseStatement : public IUnknown {
 public:
  virtual bool STDMETHODCALLTYPE IsExpired() = 0;
  virtual int STDMETHODCALLTYPE GetDataCount() = 0;
  // After Finalize the statement is gone: further calls answer SQLITE_MISUSE or nothing.
  virtual int STDMETHODCALLTYPE Finalize() = 0;
  virtual int STDMETHODCALLTYPE Reset() = 0;
  virtual int STDMETHODCALLTYPE ClearBindings() = 0;
  virtual int STDMETHODCALLTYPE Step() = 0;
  virtual bool STDMETHODCALLTYPE IsDone() = 0;
  virtual int STDMETHODCALLTYPE GetBindParameterCount() = 0;
  virtual int STDMETHODCALLTYPE GetBindParameterIndex(const WCHAR* name) = 0;
  virtual void STDMETHODCALLTYPE GetBindParameterName(int index, WCHAR** name) = 0;
  virtual int STDMETHODCALLTYPE BindNull(int index) = 0;
  virtual int STDMETHODCALLTYPE BindBlob(int index, const void* data, int bytes, bool copy) = 0;
  virtual int STDMETHODCALLTYPE BindInt(int index, int value) = 0;
  virtual int STDMETHODCALLTYPE BindInt64(int index, LONGLONG value) = 0;
  virtual int STDMETHODCALLTYPE BindDouble(int index, double value) = 0;
  virtual int STDMETHODCALLTYPE BindText(int index, const WCHAR* text) = 0;
  virtual int STDMETHODCALLTYPE Unused1(UINT_PTR) = 0;
  virtual int STDMETHODCALLTYPE GetColumnCount() = 0;
  virtual const void* STDMETHODCALLTYPE GetColumnBlob(int index) = 0;
  virtual int STDMETHODCALLTYPE GetColumnBytes(int index) = 0;
  virtual int STDMETHODCALLTYPE GetColumnBytes16(int index) = 0;
  virtual void STDMETHODCALLTYPE GetColumnDeclType(int index, WCHAR** text) = 0;
  virtual double STDMETHODCALLTYPE GetColumnDouble(int index) = 0;
  virtual int STDMETHODCALLTYPE GetColumnInt(int index) = 0;
  virtual LONGLONG STDMETHODCALLTYPE GetColumnInt64(int index) = 0;
  virtual void STDMETHODCALLTYPE GetColumnName(int index, WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetColumnText(int index, WCHAR** text) = 0;
  virtual int STDMETHODCALLTYPE GetColumnType(int index) = 0;
  virtual void STDMETHODCALLTYPE Unused2() = 0;
  virtual void STDMETHODCALLTYPE Unused3() = 0;
  virtual void STDMETHODCALLTYPE Unused4() = 0;
};
TW_DECLARE_INTERFACE_ID(YIDatabaseStatement, "FBAF5EC9-4E4A-498B-B3DE-12B57E16B1F8")

// A row of Execute: new UTF-16 arrays, freed after the call; a NULL value is a null text.
using YyxDatabaseRowCallback = int (*)(void* context, int columns, WCHAR** values, WCHAR** names);

class YIDatabase : public IDispatch {
 public:
  // error: when given, a YyxAlloc copy of SQLite's error text, or an empty text.
  virtual int STDMETHODCALLTYPE Execute(const WCHAR* sql, YyxDatabaseRowCallback callback, void* context,
                                        WCHAR** error) = 0;
  virtual void STDMETHODCALLTYPE GetErrorMessage(WCHAR** text) = 0;
  virtual int STDMETHODCALLTYPE GetErrorCode() = 0;
  // cells: one slot pointer per cell of (rows + 1) x columns, the first row the column names;
  // each slot receives a YyxAlloc text (null for NULL). The caller's array must have room for
  // every cell; without a table, cells[0] itself is set to null. error: the error text or null.
  virtual int STDMETHODCALLTYPE GetTable(const WCHAR* sql, WCHAR*** cells, int* rows, int* columns,
                                         WCHAR** error) = 0;
  virtual int STDMETHODCALLTYPE Unused1() = 0;
  virtual LONGLONG STDMETHODCALLTYPE GetLastInsertRowId() = 0;
  virtual bool STDMETHODCALLTYPE IsCompleteStatement(const WCHAR* sql) = 0;
  virtual int STDMETHODCALLTYPE SetBusyTimeout(int milliseconds) = 0;
  virtual int STDMETHODCALLTYPE GetChanges() = 0;
  // A new statement with one reference; null when SQLite refuses the SQL.
  virtual YIDatabaseStatement* STDMETHODCALLTYPE Prepare(const WCHAR* sql) = 0;
  virtual int STDMETHODCALLTYPE Begin() = 0;
  virtual int STDMETHODCALLTYPE Commit() = 0;
  virtual bool STDMETHODCALLTYPE IsAutoCommit() = 0;
  virtual void STDMETHODCALLTYPE Unused2() = 0;
  // Process-wide.
  virtual int STDMETHODCALLTYPE EnableSharedCache(bool enable) = 0;
  virtual int STDMETHODCALLTYPE Sleep(int milliseconds) = 0;
  virtual int STDMETHODCALLTYPE GetTotalChanges() = 0;
};
TW_DECLARE_INTERFACE_ID(YIDatabase, "362F6E6A-2577-43B5-A691-B93F74445A6D")

class YIDatabaseManager : public YIPlugin {
 public:
  // The database named name in the modules folder, created when missing; null when it cannot.
  virtual YIDatabase* STDMETHODCALLTYPE OpenDatabase(const WCHAR* name) = 0;
  virtual bool STDMETHODCALLTYPE DeleteDatabase(const WCHAR* name) = 0;
  virtual bool STDMETHODCALLTYPE Unused1(UINT_PTR) = 0;
  virtual int STDMETHODCALLTYPE EnumerateDatabases() = 0;
  virtual void STDMETHODCALLTYPE GetDatabaseName(int index, WCHAR** name) = 0;
  virtual YIDatabase* STDMETHODCALLTYPE OpenDatabaseFile(const WCHAR* path) = 0;
  virtual YIDatabase* STDMETHODCALLTYPE OpenDatabaseFileReadOnly(const WCHAR* path) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDatabaseManager, "D5A7E47E-FC81-4A4A-A8C4-C262A0DEADA5")

class DatabaseManagerModule final : public LegacyModule<DatabaseManagerModule, ModuleInterface<YIDatabaseManager, tw::GuidFromText("BC30F8FE-5BE6-437D-B6A8-8773A2B30926")>> {
 public:
  DatabaseManagerModule();

  // SQLite starts here and is left running to the end of the process: connections of old
  // plug-ins and of other parts of the core may still be open when the module ends.
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }

  YIDatabase* STDMETHODCALLTYPE OpenDatabase(const WCHAR* name) override;
  bool STDMETHODCALLTYPE DeleteDatabase(const WCHAR* name) override;
  bool STDMETHODCALLTYPE Unused1(UINT_PTR) override { return false; }
  int STDMETHODCALLTYPE EnumerateDatabases() override;
  void STDMETHODCALLTYPE GetDatabaseName(int index, WCHAR** name) override;
  YIDatabase* STDMETHODCALLTYPE OpenDatabaseFile(const WCHAR* path) override;
  YIDatabase* STDMETHODCALLTYPE OpenDatabaseFileReadOnly(const WCHAR* path) override;

 private:
  ~DatabaseManagerModule() override = default;

  std::vector<std::u16string> names_;
};
