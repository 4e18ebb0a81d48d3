// Another program's SQLite database, copied with its "-wal" and "-journal" into a private folder
// and opened there. Opening the source itself would write beside it (a "-shm", a checkpoint, a
// rolled-back journal), create it when missing, and wait on the locks of the browser that owns
// it; the copy is read at any moment and changes nothing of the source. Used by one thread; the
// folder is removed with the object.
#pragma once

#include <string>

struct sqlite3;

namespace importer {

class PrivateDatabaseCopy {
 public:
  PrivateDatabaseCopy() = default;
  ~PrivateDatabaseCopy();
  PrivateDatabaseCopy(const PrivateDatabaseCopy&) = delete;
  PrivateDatabaseCopy& operator=(const PrivateDatabaseCopy&) = delete;

  // Copies the database at path (a missing one fails: nothing is created) and opens the copy.
  // False when the database or one of its companions cannot be copied, or the copy does not
  // open.
  bool Open(const std::u16string& path);
  sqlite3* Connection() const { return connection_; }

 private:
  std::string folder_;  // the private folder, empty before Open
  sqlite3* connection_ = nullptr;
};

}  // namespace importer
