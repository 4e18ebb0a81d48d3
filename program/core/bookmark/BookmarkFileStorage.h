// The bookmark files of a profile: the store "favorite3.json" with its ".tmp" and ".bak"
// companions, the dated backups "backup/favorite3_YYYYMMDD.json" (30 kept), the last synchronised
// state "favorite3_base.json" and the extra values "favorite_extra.json". Every file is put in
// place whole (a verified temporary file renamed over the store, the copies through the
// platform's durable replacement), so a process killed at any step leaves each file complete.
// After a store that did not read cleanly the damaged original is kept in ".bak" and no dated
// backup is written or rotated, so that the good backups survive the run. UI thread; owns no
// objects but its paths and the damaged original.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core_library/YzIValueObjects.h"

namespace bookmark {

struct BookmarkFilePaths {
  std::u16string main;          // "file.favorite3.json"
  std::u16string previous;      // "file.favorite.json"
  std::u16string defaults;      // "file.default.favorite3.json"
  std::u16string base;          // "file.favorite3_base.json"
  std::u16string extra;         // "file.favorite_extra.json"
  std::u16string clientFolder;  // "user.setting.client", ending in a separator
};

// The steps of a save, in order, as a test's hook sees them just before each file operation.
enum class BookmarkSaveStep : int {
  kWriteTemporary = 1,
  kBackupDamaged,
  kCopyPrevious,
  kReplaceMain,
  kWriteDatedBackup,
  kRotateBackups,
  kWriteBaseTemporary,
  kCopyBasePrevious,
  kReplaceBase,
  kWriteExtra,
};

class BookmarkFileStorage {
 public:
  explicit BookmarkFileStorage(BookmarkFilePaths paths) : paths_(std::move(paths)) {}

  const BookmarkFilePaths& Paths() const { return paths_; }
  std::u16string BackupFolder() const;
  // Today's dated backup, by the local date.
  std::u16string TodaysBackup() const;
  // The names of the dated backups in the backup folder, in no order.
  std::vector<std::u16string> DatedBackups() const;

  // The dated backups, by name, that saves leave as they are (in a run that began by putting one
  // of them in place of the store, those that were there then).
  void KeepBackups(std::function<bool(const std::u16string& name)> kept) { keptBackup_ = std::move(kept); }

  // Called when the store did not read cleanly: the main file's bytes as they are now are the
  // damaged original (none when there is no main file to damage).
  void MarkDamaged();
  bool IsDamaged() const { return damaged_; }

  struct SaveResult {
    bool mainSaved = false;
  };
  // Writes the store, the base text and the extra values.
  SaveResult Save(const std::u16string& document, const std::u16string& baseText, YzIDictionary* extra);

  using SaveStepHook = void (*)(BookmarkSaveStep step);
  static void SetSaveStepHookForTesting(SaveStepHook hook);

 private:
  bool WriteVerifiedTemporary(const std::string& bytes);
  void RotateBackups();

  BookmarkFilePaths paths_;
  bool damaged_ = false;
  std::optional<std::string> damagedOriginal_;  // until it is safe in ".bak"
  std::function<bool(const std::u16string& name)> keptBackup_;
};

}  // namespace bookmark
