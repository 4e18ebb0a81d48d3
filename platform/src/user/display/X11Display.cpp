// The X connection of the process: chosen once at the first window, read by the display
// thread, which hands each event to the registered handlers and then to the backend's parts.
// A broken connection (the server ended) leaves the windows headless: Xlib's I/O error handler
// must not end the process, so its exit handler returns and nothing uses the connection again.
// An error of a single request (a window the server already dropped) is written once and
// ignored.
#include "user/display/X11Display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/root.h"
#include "user/display/Display.h"
#include "user/windows/UserState.h"

namespace tw::user::x11 {
namespace {

// Set once by Start; cleared (never reset) when the connection breaks.
std::atomic<::Display*> g_display{nullptr};
std::atomic<bool> g_lost{false};
std::string g_displayName;  // written once by Start, before g_display is published
Atoms g_atoms{};
int g_screen = 0;
::Window g_root = 0;
::Window g_helper = 0;
Visual* g_argbVisual = nullptr;
Colormap g_argbColormap = 0;
int g_wakeFd = -1;
bool g_windowManager = false;  // found at start
std::atomic<unsigned long> g_focusRequest{0};  // the serial of our latest focus request
thread_local int t_followingServerFocus = 0;

struct Handlers {
  std::mutex lock;
  std::vector<std::pair<int, EventHandler>> list;
  int next = 1;
};
Handlers& EventHandlers() {
  static Handlers* handlers = new Handlers;
  return *handlers;
}

std::mutex g_workAreaLock;
std::optional<RECT> g_workArea;  // under g_workAreaLock

void Wake() {
  if (g_wakeFd < 0) return;
  const std::uint64_t one = 1;
  if (::write(g_wakeFd, &one, sizeof one) != sizeof one) {
    // The counter is already non-zero: the display thread wakes anyway.
  }
}

// The display went with the desktop session: this process's top-level windows are told that the
// session ends, as at a log-off, so that a program writes what it keeps and ends instead of going
// on with windows that nobody can see or reach (and holding what its next start would need).
void AnnounceSessionEnd() {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND hwnd, LPARAM list) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process == GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  for (HWND hwnd : windows) PostMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
}

int OnIoError(::Display*) {
  if (!g_lost.exchange(true)) {
    g_display = nullptr;
    std::fprintf(stderr, "tarnwick: the connection to the X display %s broke; windows go on headless\n",
                 g_displayName.c_str());
    // From a thread of its own: the thread that met the broken connection may hold the window
    // lock around its X call, and the display thread may be waiting inside Xlib.
    std::thread(AnnounceSessionEnd).detach();
  }
  return 0;
}

// Returning keeps the process alive; the connection is never used again.
void OnIoErrorExit(::Display*, void*) { OnIoError(nullptr); }

int OnError(::Display*, XErrorEvent* error) {
  static std::mutex lock;
  static std::set<std::pair<int, int>>* written = new std::set<std::pair<int, int>>;
  std::lock_guard<std::mutex> guard(lock);
  if (written->insert({error->request_code, error->error_code}).second)
    std::fprintf(stderr, "tarnwick: the X server refused request %d (error %d, resource 0x%lx); ignored\n",
                 error->request_code, error->error_code, error->resourceid);
  return 0;
}

// "Xft.dpi" of the resource database, the desktop's own font resolution.
int ResourceDpi(::Display* d) {
  const char* resources = XResourceManagerString(d);
  if (!resources) return 0;
  const char* at = std::strstr(resources, "Xft.dpi:");
  if (!at) return 0;
  const double dpi = std::strtod(at + std::strlen("Xft.dpi:"), nullptr);
  return dpi >= 24 && dpi <= 960 ? static_cast<int>(dpi + 0.5) : 0;
}

void ReadWorkArea(::Display* d) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<RECT> area;
  if (XGetWindowProperty(d, g_root, g_atoms.netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    if (v[2] > 0 && v[3] > 0) area = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
  }
  if (data) XFree(data);
  std::lock_guard<std::mutex> guard(g_workAreaLock);
  g_workArea = area;
}

void InternAtoms(::Display* d) {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "_NET_WM_NAME",
                         "_NET_WM_PID",
                         "_NET_WM_ICON",
                         "_NET_WM_WINDOW_OPACITY",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_WORKAREA",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_MOTIF_WM_HINTS",
                         "UTF8_STRING",
                         "CLIPBOARD",
                         "TARGETS",
                         "TARNWICK_SELECTION",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "WM_STATE"};
  Atom atoms[std::size(names)];
  XInternAtoms(d, const_cast<char**>(names), int(std::size(names)), False, atoms);
  Atom* out[] = {&g_atoms.wmProtocols,
                 &g_atoms.wmDeleteWindow,
                 &g_atoms.netWmName,
                 &g_atoms.netWmPid,
                 &g_atoms.netWmIcon,
                 &g_atoms.netWmWindowOpacity,
                 &g_atoms.netWmWindowType,
                 &g_atoms.netWmWindowTypeNormal,
                 &g_atoms.netWmWindowTypeDialog,
                 &g_atoms.netWmWindowTypePopupMenu,
                 &g_atoms.netWmWindowTypeTooltip,
                 &g_atoms.netActiveWindow,
                 &g_atoms.netWorkarea,
                 &g_atoms.netSupportingWmCheck,
                 &g_atoms.motifWmHints,
                 &g_atoms.utf8String,
                 &g_atoms.clipboard,
                 &g_atoms.targets,
                 &g_atoms.selectionProperty,
                 &g_atoms.netWmState,
                 &g_atoms.netWmStateMaximizedVert,
                 &g_atoms.netWmStateMaximizedHorz,
                 &g_atoms.wmState};
  static_assert(std::size(names) == std::size(out));
  for (std::size_t i = 0; i < std::size(names); ++i) *out[i] = atoms[i];
}

void Dispatch(XEvent& event) {
  std::vector<EventHandler> handlers;
  {
    Handlers& h = EventHandlers();
    std::lock_guard<std::mutex> guard(h.lock);
    for (const auto& [id, handler] : h.list) handlers.push_back(handler);
  }
  for (const auto& handler : handlers)
    if (handler(event)) return;
  if (event.type == PropertyNotify && event.xproperty.window == g_root &&
      event.xproperty.atom == g_atoms.netWorkarea) {
    if (auto* d = Connection()) ReadWorkArea(d);
    return;
  }
  if (HandleSelectionEvent(event)) return;
  if (HandleInputEvent(event)) return;
  HandleWindowEvent(event);
}

void DisplayThread(::Display* d) {
  const int fd = ConnectionNumber(d);
  while (!g_lost) {
    while (!g_lost && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (g_lost) break;
      Dispatch(event);
    }
    if (g_lost) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      if (::read(g_wakeFd, &count, sizeof count) < 0) {
        // Nothing to drain: the next poll tells.
      }
    }
    if (g_lost) break;
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // XPending meets the broken connection and calls the I/O error handler.
      XPending(d);
    }
  }
}

bool FindWindowManager(::Display* d) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, g_root, g_atoms.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return found;
}

bool ForcedHeadless() {
  const char* forced = std::getenv("TARNWICK_HEADLESS");
  return forced && *forced && std::strcmp(forced, "0") != 0;
}

void Open() {
  if (ForcedHeadless()) return;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  XInitThreads();
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "tarnwick: the X display %s does not answer; windows stay headless\n", name);
    return;
  }
  g_displayName = name;
  XSetErrorHandler(&OnError);
  XSetIOErrorHandler(&OnIoError);
  XSetIOErrorExitHandler(d, &OnIoErrorExit, nullptr);
  g_screen = DefaultScreen(d);
  g_root = RootWindow(d, g_screen);
  InternAtoms(d);
  XVisualInfo info{};
  if (XMatchVisualInfo(d, g_screen, 32, TrueColor, &info)) {
    g_argbVisual = info.visual;
    g_argbColormap = XCreateColormap(d, g_root, info.visual, AllocNone);
  }
  g_helper = XCreateSimpleWindow(d, g_root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, g_helper, PropertyChangeMask);
  XSelectInput(d, g_root, PropertyChangeMask);
  // The screen's own size and resolution, unless a test sets them afterwards.
  tw::SetScreenSize(DisplayWidth(d, g_screen), DisplayHeight(d, g_screen));
  if (const int dpi = ResourceDpi(d)) tw::SetLogicalDpi(dpi);
  ReadWorkArea(d);
  g_windowManager = FindWindowManager(d);
  InstallSurfaceHooks();
  g_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  g_display = d;
  StartInput();
  StartInputMethod(d);
  StartSelections();
  XFlush(d);
  std::thread(DisplayThread, d).detach();
  RegisterPlatformResetHandler([] {
    std::lock_guard<std::mutex> guard(XLock());
    ForgetShownLocked();
  });
}

}  // namespace

std::mutex& XLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

::Display* Connection() { return g_lost ? nullptr : g_display.load(); }
const Atoms& GetAtoms() { return g_atoms; }
int Screen() { return g_screen; }
::Window Root() { return g_root; }
Visual* ArgbVisual() { return g_argbVisual; }
Colormap ArgbColormap() { return g_argbColormap; }
::Window HelperWindow() { return g_helper; }

std::optional<std::string> TakeSelectionBytes(::Display* d, Atom property, Atom type) {
  std::optional<std::string> bytes;
  if (!d || !property) return bytes;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, g_helper, property, 0, 1 << 24, True, AnyPropertyType, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 8 && (type == AnyPropertyType || actual == type))
    bytes = std::string(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return bytes;
}

bool HasWindowManager() { return g_windowManager; }

int AddEventHandler(EventHandler handler) {
  Handlers& h = EventHandlers();
  std::lock_guard<std::mutex> guard(h.lock);
  const int id = h.next++;
  h.list.emplace_back(id, std::move(handler));
  return id;
}

void RemoveEventHandler(int id) {
  Handlers& h = EventHandlers();
  std::lock_guard<std::mutex> guard(h.lock);
  h.list.erase(std::remove_if(h.list.begin(), h.list.end(), [id](const auto& e) { return e.first == id; }),
               h.list.end());
}

void NoteFocusRequestLocked(unsigned long serial) { g_focusRequest = serial; }
bool FocusRequestedAfter(unsigned long eventSerial) { return eventSerial < g_focusRequest.load(); }
FollowingServerFocus::FollowingServerFocus() { ++t_followingServerFocus; }
FollowingServerFocus::~FollowingServerFocus() { --t_followingServerFocus; }
bool FollowingServerFocus::Now() { return t_followingServerFocus > 0; }

void Flush() {
  if (::Display* d = Connection()) XFlush(d);
  Wake();
}

}  // namespace tw::user::x11

namespace tw::user::display {

void Start() {
  static std::once_flag once;
  std::call_once(once, [] { x11::Open(); });
}

bool Active() { return x11::Connection() != nullptr; }

bool DrawsFrames() {
  Start();
  return Active() && !x11::HasWindowManager();
}

bool WorkArea(RECT* area) {
  if (!Active()) return false;
  std::lock_guard<std::mutex> guard(x11::g_workAreaLock);
  // Without a window manager's work area, no task bar takes any of the screen.
  const SIZE screen = ScreenSize();
  *area = x11::g_workArea ? *x11::g_workArea : RECT{0, 0, screen.cx, screen.cy};
  return true;
}

}  // namespace tw::user::display

namespace tw {

bool DisplayActive() { return user::display::Active(); }

std::string DisplayName() { return DisplayActive() ? user::x11::g_displayName : std::string(); }

}  // namespace tw
