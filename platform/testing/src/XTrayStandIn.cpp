// The tests' system tray: one X connection of its own, a strip window holding the docked icons,
// and a thread that answers dock requests and notices icons that go.
#include "platform/testing/XTrayStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace tw::testing {

namespace {
constexpr int kSlot = 24, kStripHeight = 26, kStripWidth = 240;

// An icon window may go at any moment, between a request about it and the server's answer:
// the error that follows is passed over, where Xlib's own handler would end the process.
int PassOver(::Display*, XErrorEvent*) { return 0; }
}  // namespace

struct XTrayStandIn::State {
  ::Display* display = nullptr;
  XErrorHandler before = nullptr;
  ::Window strip = 0;
  POINT at{};
  Atom trayAtom = 0, opcode = 0, netWmName = 0, utf8 = 0;
  int wake[2] = {-1, -1};
  mutable std::mutex lock;
  std::vector<::Window> icons;  // docked, left to right
  std::thread thread;

  void Dock(::Window icon) {
    std::lock_guard<std::mutex> hold(lock);
    XSelectInput(display, icon, StructureNotifyMask);
    XReparentWindow(display, icon, strip, int(icons.size()) * kSlot + 1, 2);
    XMapRaised(display, icon);
    // An icon that went before it was docked is no icon of the tray.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, icon, &attributes)) icons.push_back(icon);
  }
  void Forget(::Window icon) {
    std::lock_guard<std::mutex> hold(lock);
    icons.erase(std::remove(icons.begin(), icons.end(), icon), icons.end());
  }
  void Run() {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == opcode && event.xclient.data.l[1] == 0)
          Dock(::Window(event.xclient.data.l[2]));
        else if (event.type == DestroyNotify)
          Forget(event.xdestroywindow.window);
        else if (event.type == ReparentNotify && event.xreparent.parent != strip && event.xreparent.window != strip)
          Forget(event.xreparent.window);
      }
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
    }
  }
};

XTrayStandIn::XTrayStandIn(const std::string& display, POINT at) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.at = at;
  // The strip's thread reads events while the test asks where the icons are.
  XInitThreads();
  s.display = XOpenDisplay(display.c_str());
  if (!s.display || pipe(s.wake) != 0) return;
  s.before = XSetErrorHandler(&PassOver);
  ::Display* d = s.display;
  const int screen = DefaultScreen(d);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  s.trayAtom = XInternAtom(d, selection.c_str(), False);
  s.opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  s.netWmName = XInternAtom(d, "_NET_WM_NAME", False);
  s.utf8 = XInternAtom(d, "UTF8_STRING", False);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x404040;
  s.strip = XCreateWindow(d, RootWindow(d, screen), int(at.x), int(at.y), kStripWidth, kStripHeight, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XSelectInput(d, s.strip, SubstructureNotifyMask);
  XMapRaised(d, s.strip);
  XSetSelectionOwner(d, s.trayAtom, s.strip, CurrentTime);
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = RootWindow(d, screen);
  manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = long(s.trayAtom);
  manager.xclient.data.l[2] = long(s.strip);
  XSendEvent(d, RootWindow(d, screen), False, StructureNotifyMask, &manager);
  XSync(d, False);
  s.thread = std::thread([&s] { s.Run(); });
}

XTrayStandIn::~XTrayStandIn() {
  State& s = *state_;
  if (s.thread.joinable()) {
    const char stop = 1;
    if (write(s.wake[1], &stop, 1) != 1) s.thread.detach();
    if (s.thread.joinable()) s.thread.join();
  }
  for (int fd : s.wake)
    if (fd >= 0) close(fd);
  if (s.display) {
    XCloseDisplay(s.display);
    XSetErrorHandler(s.before);
  }
}

bool XTrayStandIn::ok() const { return state_->display && state_->strip && state_->thread.joinable(); }

std::vector<XTrayStandIn::Icon> XTrayStandIn::Icons() const {
  const State& s = *state_;
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<Icon> icons;
  for (std::size_t i = 0; i < s.icons.size(); ++i) {
    Icon icon;
    icon.window = s.icons[i];
    const LONG left = s.at.x + LONG(i) * kSlot + 1, top = s.at.y + 2;
    icon.rect = RECT{left, top, left + 22, top + 22};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(s.display, s.icons[i], s.netWmName, 0, 1024, False, s.utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data)
      icon.name.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    icons.push_back(icon);
  }
  return icons;
}

}  // namespace tw::testing
