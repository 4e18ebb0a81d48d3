#include "PrivateDatabaseCopy.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {

namespace {

// A fresh folder of mode 0700 under the user's temporary folder; empty on failure.
std::string MakePrivateFolder() {
  char16_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return {};
  std::string pattern = tw::Utf16ToUtf8(std::u16string_view(temp, length));
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "import-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

bool Exists(const std::u16string& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

PrivateDatabaseCopy::~PrivateDatabaseCopy() {
  if (connection_) sqlite3_close_v2(connection_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool PrivateDatabaseCopy::Open(const std::u16string& path) {
  if (folder_.empty() && (folder_ = MakePrivateFolder()).empty()) return false;
  const std::u16string copy = tw::Utf8ToUtf16(folder_) + u"/database";
  if (!::CopyFileW(path.c_str(), copy.c_str(), FALSE)) return false;
  // The companions hold what the owner has written and not yet moved into the file, or what a
  // rollback must undo: without them the copy would be an older or a torn database.
  for (const char16_t* suffix : {u"-wal", u"-journal"}) {
    const std::u16string companion = path + suffix;
    if (Exists(companion) && !::CopyFileW(companion.c_str(), (copy + suffix).c_str(), FALSE)) return false;
  }
  // Read-write, so that the copy's journal can be replayed into it; never created.
  if (sqlite3_open_v2(tw::Utf16ToUtf8(copy).c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(connection_);
    connection_ = nullptr;
    return false;
  }
  return true;
}

}  // namespace importer
