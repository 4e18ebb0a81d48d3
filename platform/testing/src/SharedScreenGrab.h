// Grabs of the screen through a shared memory segment of the X server's (MIT-SHM): the server
// writes the pixels straight into memory the test reads. A waiting display test looks at the
// whole screen many times a second, and through XGetImage each look sent five megabytes over
// the socket, which on a small machine took the server and the test a good part of its time.
// Owned by the thread that owns the connection; ok() is false where the server or the process
// cannot share memory, and the caller then reads through XGetImage.
#pragma once

#include <sys/shm.h>

#include <cstddef>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace tw::testing {

class SharedScreenGrab {
 public:
  explicit SharedScreenGrab(::Display* d);
  ~SharedScreenGrab();
  SharedScreenGrab(const SharedScreenGrab&) = delete;
  SharedScreenGrab& operator=(const SharedScreenGrab&) = delete;

  bool ok() const { return attached_; }
  // The root window's pixels of that area into the shared segment; null when the area does not
  // fit the screen or the server refused. The image stays valid until the next Grab and is freed
  // with XDestroyImage (which leaves the segment alone).
  XImage* Grab(int x, int y, unsigned width, unsigned height);

 private:
  ::Display* d_;
  XShmSegmentInfo segment_{};
  std::size_t bytes_ = 0;
  bool attached_ = false;
};

}  // namespace tw::testing
