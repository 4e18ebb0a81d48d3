// The installer's shared ground: the client's folders, the elevation test and scopes, the
// routing of privileged changes (directly, or queued to the elevated helper), the path guard
// and the writable roots. The process-wide state (elevation answer, held queue, scope count)
// belongs to the thread that runs the installer's actions: one at a time.
#pragma once

#include <string>

#include "runtime/InternalApi.h"

class YSiSu;

namespace installer {

// The client's folder of the DirectoryService key, as it stands there (folders end in "/");
// empty when unknown.
OMBRIXLIB_INTERNAL_API std::u16string Folder(const char16_t* key);
// The parent of a folder, with its trailing separator.
OMBRIXLIB_INTERNAL_API std::u16string ParentFolder(const std::u16string& folder);
// The profile: the parent of the settings folder.
std::u16string ProfileFolder();

bool IsVistaOrLater();
// "EnableLUA" on and the program folder writable; asked once per process.
OMBRIXLIB_INTERNAL_API bool IsRunningElevated();
// The queue of the elevated helper is held (started on first need).
bool EnsureElevatedHelper();
// Changes may be made: before Vista, elevated, or through the helper.
bool CanChangeFiles();

// Held around each privileged action; the outermost scope's end stops the helper of a batch.
class ElevationScope {
 public:
  ElevationScope();
  ~ElevationScope();
  ElevationScope(const ElevationScope&) = delete;
  ElevationScope& operator=(const ElevationScope&) = delete;
};

// Privileged changes. Each answers whether it was done: the direct result when acting here,
// true when queued (the helper reports nothing back).
OMBRIXLIB_INTERNAL_API bool PrivilegedDeleteFile(const std::u16string& path);
bool PrivilegedCreateDirectory(const std::u16string& path);
bool PrivilegedRemoveDirectory(const std::u16string& path);
bool PrivilegedMoveFile(const std::u16string& source, const std::u16string& target);
bool PrivilegedCopyFile(const std::u16string& source, const std::u16string& target);
// A null value deletes the key.
bool PrivilegedWriteProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                                  const std::u16string& file);
// Waits for the helper when changes are queued; at once otherwise. False when the helper ended
// or stalled before it was done.
bool PrivilegedJoin();
// The queue of the elevated helper while one is held.
YSiSu* HeldQueue();

// The guard of every entry action: the full target lies in a sub-folder of the installation
// (the parent of "client.exec") or of the profile, also when links on its way are followed.
OMBRIXLIB_INTERNAL_API bool IsInsideInstallRoots(const std::u16string& target);
// Where a direct elevated change may act: the installation, the temporary folder, the profile.
OMBRIXLIB_INTERNAL_API bool IsInsideWritableRoots(const std::u16string& target);

bool FileExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
// Creates the folder and its missing parents (directly: the installer's own folders).
bool MakeFolders(const std::u16string& folder);
// The user's temporary folder, with its separator.
std::u16string TempFolder();

}  // namespace installer
