// A second X client for the end-to-end tests that reads the clipboard as another program pastes
// from it, through Xlib alone (as `xclip -o -selection clipboard` does): it asks the CLIPBOARD
// selection's owner for UTF8_STRING and prints what it answers.
//   ClipboardReader
// Exit 0 with the text on standard output, 1 when the selection has no owner or the owner gave
// nothing, 2 when the display cannot be opened, 3 when the owner did not answer within 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

int Read(Display* display) {
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom into = XInternAtom(display, "TARNWICK_CLIPBOARD_READER", False);
  if (XGetSelectionOwner(display, clipboard) == None) {
    std::fputs("ClipboardReader: the clipboard has no owner\n", stderr);
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(display, clipboard, utf8, into, window, CurrentTime);
  XFlush(display);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionNotify || event.xselection.selection != clipboard) continue;
      if (event.xselection.property == None) {
        std::fputs("ClipboardReader: the owner gave no text\n", stderr);
        return 1;
      }
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, window, into, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) != Success || !data) {
        return 1;
      }
      const std::string text(reinterpret_cast<const char*>(data), count);
      XFree(data);
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 3;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const int status = Read(display);
  XCloseDisplay(display);
  return status;
}
