// One running browser per profile: an exclusive lock on a file in the profile folder, held for
// the life of the process that took it. The kernel lets go of it when that process ends,
// however it ends, so the lock of a process that was killed is simply free for the next start.
// The file is owner-only and names its holder (its process id and, once it exists, its main
// window), so that a second start of the same user can hand its addresses over.
// Main thread; the object owns the file's descriptor.
#pragma once

#include <optional>
#include <string>

#include "platform/base.h"

// The lock file's name in the profile folder.
inline constexpr char16_t kProfileLockFile[] = u"tarnwick.lock";

// Who holds a profile, as its lock file says.
struct ProfileHolder {
  DWORD processId = 0;
  HWND mainWindow = nullptr;  // null until the holder's main window exists
};

class ProfileLock {
 public:
  explicit ProfileLock(const std::u16string& profileFolder);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // Takes the lock when no living process holds it (the profile folder is made when missing);
  // true when this object holds it then. A lock file that is not a plain file of this user is
  // refused, and so is a lock that another process holds. `Error` says why when it is false.
  bool TryAcquire();
  bool Held() const { return fd_ >= 0; }
  // After a refused TryAcquire: whether another living process holds the lock (rather than the
  // file being unusable).
  bool HeldElsewhere() const { return heldElsewhere_; }
  const std::string& Error() const { return error_; }

  // The holder's record: written by the holder, read by anyone of the same user.
  bool PublishMainWindow(HWND window);
  std::optional<ProfileHolder> ReadHolder() const;

  const std::string& Path() const { return path_; }

 private:
  bool WriteRecord(HWND window);

  std::string path_;
  std::string folder_;
  int fd_ = -1;
  bool heldElsewhere_ = false;
  std::string error_;
};
