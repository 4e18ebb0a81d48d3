// Another X client that drags data onto the window at a screen point and drops it there, by
// XDND version 5, with Xlib alone, for the tests of drops from other programs:
//
//   XdndSource X Y uri-list|utf8 DATA [copy|move|link]
//
// It waits for an XdndAware window under the point, offers DATA as the one type, moves to the
// point from two pixels left of it and, when the target takes it there, drops, serving the target's requests for the data. It
// prints "status accept ACTION" and then "finished accept ACTION" or "finished refuse", or
// "status refuse" and "left" when it leaves as the target refused; it exits 0 once the drag
// ended, 1 when an answer never came.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Long enough for a test program under a sanitizer to show its window and answer.
constexpr auto kAnswerBound = std::chrono::seconds(20);

Display* g_display = nullptr;
Window g_source = 0;
Atom g_type = 0;
std::string g_data;

Atom Intern(const char* name) { return XInternAtom(g_display, name, False); }

std::string NameOf(Atom atom) {
  if (!atom) return "none";
  char* name = XGetAtomName(g_display, atom);
  std::string text = name ? name : "?";
  if (name) XFree(name);
  return text;
}

bool Aware(Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool aware = XGetWindowProperty(g_display, w, Intern("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                                        &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return aware;
}

// The outermost XdndAware window under the point, 0 for none.
Window TargetAt(int x, int y) {
  const Window root = DefaultRootWindow(g_display);
  Window at = root;
  for (;;) {
    int cx = 0, cy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(g_display, root, at, x, y, &cx, &cy, &child) || !child) return 0;
    if (Aware(child)) return child;
    at = child;
  }
}

XErrorHandler g_defaultErrors = nullptr;

// A window watched as it was created may be gone by the time the watch reaches the server.
int IgnoreGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return g_defaultErrors ? g_defaultErrors(display, error) : 0;
}

// Hears of every change that can put an XdndAware window under the point: windows created,
// mapped, moved or restacked on the screen, and the properties of the top-level windows.
void WatchTopLevelWindows() {
  g_defaultErrors = XSetErrorHandler(&IgnoreGoneWindows);
  const Window root = DefaultRootWindow(g_display);
  XSelectInput(g_display, root, SubstructureNotifyMask);
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(g_display, root, &rootOut, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) XSelectInput(g_display, children[i], PropertyChangeMask);
    if (children) XFree(children);
  }
}

// The XdndAware window under the point once there is one: it looks again after each change
// the server reports, asleep in between, until the bound passes (0 then).
Window AwaitTargetAt(int x, int y) {
  WatchTopLevelWindows();
  const auto end = std::chrono::steady_clock::now() + kAnswerBound;
  for (;;) {
    // Looked for after the watch is set, so a window that came just before is not missed.
    if (const Window target = TargetAt(x, y)) return target;
    bool changed = false;
    while (!changed) {
      while (XPending(g_display)) {
        XEvent event;
        XNextEvent(g_display, &event);
        if (event.type == CreateNotify) XSelectInput(g_display, event.xcreatewindow.window, PropertyChangeMask);
        changed = true;
      }
      if (changed) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return TargetAt(x, y);
      pollfd connection{ConnectionNumber(g_display), POLLIN, 0};
      ::poll(&connection, 1, int(left.count()) + 1);
    }
  }
}

void Send(Window target, const char* message, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = Intern(message);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(g_source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(g_display, target, False, NoEventMask, &event);
  XFlush(g_display);
}

void Serve(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = 0;
  if (request.target == g_type && request.property) {
    XChangeProperty(g_display, request.requestor, request.property, g_type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_data.data()), int(g_data.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(g_display, request.requestor, False, NoEventMask, &reply);
  XFlush(g_display);
}

// Serves data requests until the client message of that type comes; false past the bound.
bool AwaitMessage(const char* message, XClientMessageEvent* out) {
  const Atom wanted = Intern(message);
  const auto end = std::chrono::steady_clock::now() + kAnswerBound;
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(g_display)) {
      XEvent event;
      XNextEvent(g_display, &event);
      if (event.type == SelectionRequest) Serve(event.xselectionrequest);
      if (event.type == ClientMessage && event.xclient.message_type == wanted) {
        *out = event.xclient;
        return true;
      }
    }
    // Asleep until the server sends something or the bound passes.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd connection{ConnectionNumber(g_display), POLLIN, 0};
    if (left.count() > 0) ::poll(&connection, 1, int(left.count()) + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: XdndSource X Y uri-list|utf8 DATA [copy|move|link]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const std::string kind = argv[3];
  g_data = argv[4];
  const std::string action = argc > 5 ? argv[5] : "copy";
  g_display = XOpenDisplay(nullptr);
  if (!g_display) {
    std::fprintf(stderr, "XdndSource: no display\n");
    return 1;
  }
  g_type = Intern(kind == "uri-list" ? "text/uri-list" : "UTF8_STRING");
  const Atom actionAtom =
      Intern(action == "move" ? "XdndActionMove" : action == "link" ? "XdndActionLink" : "XdndActionCopy");
  g_source = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(g_display, Intern("XdndSelection"), g_source, CurrentTime);

  const Window target = AwaitTargetAt(x, y);
  if (!target) {
    std::fprintf(stderr, "XdndSource: no XdndAware window at %d,%d\n", x, y);
    return 1;
  }

  Send(target, "XdndEnter", 5L << 24, long(g_type), 0, 0);
  // As a hand's drag does, it comes to the point by moves: two pixels before it, then there.
  XClientMessageEvent status{};
  for (const int at : {x - 2, x}) {
    Send(target, "XdndPosition", 0, (long(at) << 16) | long(y), CurrentTime, long(actionAtom));
    if (!AwaitMessage("XdndStatus", &status)) {
      std::fprintf(stderr, "XdndSource: no XdndStatus\n");
      return 1;
    }
  }
  if (!(status.data.l[1] & 1)) {
    std::printf("status refuse\n");
    Send(target, "XdndLeave", 0, 0, 0, 0);
    std::printf("left\n");
    XCloseDisplay(g_display);
    return 0;
  }
  std::printf("status accept %s\n", NameOf(Atom(status.data.l[4])).c_str());
  std::fflush(stdout);

  Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  XClientMessageEvent finished{};
  if (!AwaitMessage("XdndFinished", &finished)) {
    std::fprintf(stderr, "XdndSource: no XdndFinished\n");
    return 1;
  }
  if (finished.data.l[1] & 1)
    std::printf("finished accept %s\n", NameOf(Atom(finished.data.l[2])).c_str());
  else
    std::printf("finished refuse\n");
  XCloseDisplay(g_display);
  return 0;
}
