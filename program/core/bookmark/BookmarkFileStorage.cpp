#include "BookmarkFileStorage.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core_library/BackupNames.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ValueConversions.h"
#include "platform/kernel/file.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

std::atomic<BookmarkFileStorage::SaveStepHook> saveStepHook{nullptr};

void Step(BookmarkSaveStep step) {
  if (auto hook = saveStepHook.load()) hook(step);
}

constexpr int kWriteAttempts = 4;
constexpr std::size_t kKeptBackups = 30;

bool CopyWhole(const std::u16string& from, const std::u16string& to) {
  std::string bytes;
  return tw::ReadWholeFile(from.c_str(), bytes) && tw::ReplaceFileContents(to.c_str(), bytes);
}

bool MoveOver(const std::u16string& from, const std::u16string& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

void BookmarkFileStorage::SetSaveStepHookForTesting(SaveStepHook hook) { saveStepHook.store(hook); }

std::u16string BookmarkFileStorage::BackupFolder() const { return paths_.clientFolder + u"backup/"; }

std::u16string BookmarkFileStorage::TodaysBackup() const {
  SYSTEMTIME today{};
  GetLocalTime(&today);
  return BackupFolder() + backup_names::BookmarkBackupName(today.wYear, today.wMonth, today.wDay);
}

void BookmarkFileStorage::MarkDamaged() {
  damaged_ = true;
  std::string bytes;
  if (!paths_.main.empty() && tw::ReadWholeFile(paths_.main.c_str(), bytes) && !bytes.empty()) damagedOriginal_ = std::move(bytes);
}

bool BookmarkFileStorage::WriteVerifiedTemporary(const std::string& bytes) {
  const std::u16string temporary = paths_.main + u".tmp";
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    Step(BookmarkSaveStep::kWriteTemporary);
    if (!tw::ReplaceFileContents(temporary.c_str(), bytes)) continue;
    std::string back;
    if (tw::ReadWholeFile(temporary.c_str(), back) && back == bytes) return true;
  }
  return false;
}

std::vector<std::u16string> BookmarkFileStorage::DatedBackups() const {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((BackupFolder() + u"favorite3_????????.json").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (backup_names::IsBookmarkBackupName(data.cFileName)) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

void BookmarkFileStorage::RotateBackups() {
  const std::u16string folder = BackupFolder();
  std::vector<std::u16string> names = DatedBackups();
  // A run that began with a restore leaves the backups that were there to the next run's
  // rotation: they neither count nor go, so the user can still choose among them.
  if (keptBackup_) std::erase_if(names, [&](const std::u16string& name) { return keptBackup_(name); });
  if (names.size() <= kKeptBackups) return;
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + kKeptBackups < names.size(); ++i) {
    Step(BookmarkSaveStep::kRotateBackups);
    DeleteFileW((folder + names[i]).c_str());
  }
}

BookmarkFileStorage::SaveResult BookmarkFileStorage::Save(const std::u16string& document, const std::u16string& baseText,
                                                          YzIDictionary* extra) {
  SaveResult result;
  if (!paths_.main.empty()) {
    // The damaged original goes to ".bak" before anything replaces it; until it is there the
    // store is not replaced, and the next save tries again.
    bool originalSafe = true;
    if (damagedOriginal_) {
      Step(BookmarkSaveStep::kBackupDamaged);
      originalSafe = tw::ReplaceFileContents((paths_.main + u".bak").c_str(), *damagedOriginal_);
      if (originalSafe) damagedOriginal_.reset();
    }
    const std::string bytes = tw::Utf16ToUtf8(document);
    if (originalSafe && WriteVerifiedTemporary(bytes)) {
      // The previous store becomes ".bak" only after a clean read: otherwise ".bak" keeps the
      // damaged original for the recovery.
      if (!damaged_) {
        Step(BookmarkSaveStep::kCopyPrevious);
        CopyWhole(paths_.main, paths_.main + u".bak");
      }
      Step(BookmarkSaveStep::kReplaceMain);
      result.mainSaved = MoveOver(paths_.main + u".tmp", paths_.main);
      if (result.mainSaved && !damaged_ && !paths_.clientFolder.empty()) {
        EnsureFolderExists(BackupFolder().c_str());
        Step(BookmarkSaveStep::kWriteDatedBackup);
        const std::u16string today = TodaysBackup();
        if (!keptBackup_ || !keptBackup_(today.substr(BackupFolder().size()))) tw::ReplaceFileContents(today.c_str(), bytes);
        RotateBackups();
      }
    }
  }
  if (!paths_.base.empty()) {
    const std::u16string temporary = paths_.base + u".tmp";
    Step(BookmarkSaveStep::kWriteBaseTemporary);
    if (tw::ReplaceFileContents(temporary.c_str(), tw::Utf16ToUtf8(baseText))) {
      Step(BookmarkSaveStep::kCopyBasePrevious);
      CopyWhole(paths_.base, paths_.base + u".bak");
      Step(BookmarkSaveStep::kReplaceBase);
      MoveOver(temporary, paths_.base);
    }
  }
  if (!paths_.extra.empty() && extra) {
    Step(BookmarkSaveStep::kWriteExtra);
    SaveValueAsJsonFile(paths_.extra.c_str(), extra);
  }
  return result;
}

}  // namespace bookmark
