#include "SharedScreenGrab.h"

#include <sys/ipc.h>

namespace tw::testing {
namespace {

bool g_refused = false;

int NoteRefusal(::Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}

}  // namespace

SharedScreenGrab::SharedScreenGrab(::Display* d) : d_(d) {
  if (!d_ || !XShmQueryExtension(d_)) return;
  const int screen = DefaultScreen(d_);
  // One segment of the whole screen's size serves every smaller area too.
  XImage* probe = XShmCreateImage(d_, DefaultVisual(d_, screen), unsigned(DefaultDepth(d_, screen)), ZPixmap, nullptr,
                                  &segment_, unsigned(DisplayWidth(d_, screen)), unsigned(DisplayHeight(d_, screen)));
  if (!probe) return;
  bytes_ = std::size_t(probe->bytes_per_line) * std::size_t(probe->height);
  XDestroyImage(probe);
  segment_.shmid = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
  if (segment_.shmid < 0) return;
  segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  segment_.readOnly = False;
  if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
    segment_.shmaddr = nullptr;
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    return;
  }
  // A server in another IPC namespace refuses the attach with an error that arrives later;
  // it is waited for here so that a refusal only means the slower way.
  g_refused = false;
  XErrorHandler before = XSetErrorHandler(NoteRefusal);
  const bool asked = XShmAttach(d_, &segment_);
  XSync(d_, False);
  XSetErrorHandler(before);
  attached_ = asked && !g_refused;
  // Marked for removal at once: the segment goes with the last detach, also when the test
  // process ends without its destructors.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
}

SharedScreenGrab::~SharedScreenGrab() {
  if (attached_) {
    XShmDetach(d_, &segment_);
    XSync(d_, False);
  }
  if (segment_.shmaddr) shmdt(segment_.shmaddr);
}

XImage* SharedScreenGrab::Grab(int x, int y, unsigned width, unsigned height) {
  if (!attached_) return nullptr;
  const int screen = DefaultScreen(d_);
  XImage* image = XShmCreateImage(d_, DefaultVisual(d_, screen), unsigned(DefaultDepth(d_, screen)), ZPixmap,
                                  segment_.shmaddr, &segment_, width, height);
  if (!image) return nullptr;
  if (std::size_t(image->bytes_per_line) * height > bytes_ ||
      !XShmGetImage(d_, DefaultRootWindow(d_), image, x, y, AllPlanes)) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

}  // namespace tw::testing
