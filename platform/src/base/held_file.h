// Files that processes hold with a shared flock while they live, so that the kernel drops the
// hold of one that dies: a file that nobody holds is known to be left over. The runtime folder's
// presence file and the input-idle markers are held so. Any thread.
#pragma once

#include <functional>
#include <string>

namespace tw {

// Whether `fd` is still the file at `path`, not one removed (and perhaps made anew) since.
bool StillNamed(int fd, const std::string& path);

// Opens `path`, creating it (mode 0600) when missing, and holds it shared. When `alone` is given
// and nobody else holds the file, it runs first while this process holds the file alone. Since
// the last holder may remove the file at any moment, one that is no longer at `path` once held
// is opened again. The descriptor (close-on-exec), or -1 with errno set.
int HoldFile(const std::string& path, const std::function<void()>& alone = nullptr);

}  // namespace tw
