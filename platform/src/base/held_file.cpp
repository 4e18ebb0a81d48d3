#include "base/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw {

bool StillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int HoldFile(const std::string& path, const std::function<void()>& alone) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (alone && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) alone();
    // Shared at last: flock gives up a hold taken alone for a moment to convert it, and the file
    // may go meanwhile, as it may while another process holds it alone.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    if (StillNamed(fd, path)) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace tw
