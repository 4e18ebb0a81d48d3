#include "platform/testing/XvfbServer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/Wait.h"
#include "SharedScreenGrab.h"

// After the platform's headers: Xlib's macros must not meet their declarations.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tw::testing {
namespace {

::Display* Connection(void* connection) { return static_cast<::Display*>(connection); }

// Xlib's default handler ends the process on any error; a window of another client read while it
// goes (a dialog closing, a program ending or killed under the test) is an error to pass over: the
// read answers nothing and the test fails on what it then sees, instead of the whole test program
// ending in the middle of a test. The test's thread owns the connection, so the process-wide
// handler is only changed for the time of one read or walk; walks nest reads.
// A request that waits for its reply has its error handled before it returns; a request without
// one (sending, destroying) is synced before the handler goes back, so that its error comes while
// it is passed over. A read stays one round trip: the tests read windows many times a second.
class PassedOverErrors {
 public:
  enum class Requests { WithReplies, OneWay };
  explicit PassedOverErrors(::Display* d, Requests requests = Requests::WithReplies)
      : d_(d), sync_(requests == Requests::OneWay), before_(XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; })) {}
  ~PassedOverErrors() {
    if (sync_) XSync(d_, False);
    XSetErrorHandler(before_);
  }
  PassedOverErrors(const PassedOverErrors&) = delete;
  PassedOverErrors& operator=(const PassedOverErrors&) = delete;

 private:
  ::Display* d_;
  bool sync_;
  XErrorHandler before_;
};

// How long Xvfb may take to say which display it took.
constexpr std::chrono::milliseconds kServerStartBound{30000};

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  ChildOptions options;
  options.readOutput = true;  // -displayfd 1: the display number, once the server listens
  options.readErrors = true;  // its log is noise in a test's output
  server_.emplace("/usr/bin/Xvfb",
                  std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                           std::to_string(width) + "x" + std::to_string(height) + "x24", "-br",
                                           "-nolisten", "tcp", "-noreset"},
                  options);
  if (!server_->started()) return;
  std::optional<std::string> number = server_->ReadLine(kServerStartBound);
  if (!number || number->empty()) return;
  display_ = ":" + *number;
  connection_ = XOpenDisplay(display_.c_str());
}

XvfbServer::~XvfbServer() { Kill(); }

void XvfbServer::Kill() {
  // Our own connection goes first: Xlib would end the test on a server that vanished under it.
  // The grab's segment is let go with it (a detach on a server that has gone would end it too).
  grab_.reset();
  if (connection_) XCloseDisplay(Connection(connection_));
  connection_ = nullptr;
  if (server_) server_->Kill();
  server_.reset();
}

std::vector<std::pair<std::string, std::string>> XvfbServer::ChildEnvironment() const {
  return {{"DISPLAY", display_}, {"TARNWICK_HEADLESS", "0"}};
}

ChildProcess XvfbServer::StartChild(const std::string& mode, bool writeInput) const {
  ChildOptions options;
  options.environment = ChildEnvironment();
  options.readOutput = true;
  options.readErrors = true;
  options.writeInput = writeInput;
  return ChildProcess::InMode(mode, {}, options);
}

namespace {

// A property's items of that format (8 or 32 bits); nullopt when the window has none so made.
template <class Item>
std::optional<std::vector<Item>> ReadProperty(::Display* d, unsigned long window, const char* name, int wanted) {
  if (!d) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::vector<Item>> out;
  PassedOverErrors passedOver(d);
  if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1 << 20, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == wanted) {
    const Item* items = reinterpret_cast<const Item*>(data);
    out = std::vector<Item>(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

std::optional<std::vector<long>> XvfbServer::CardinalProperty(unsigned long window, const char* name) {
  return ReadProperty<long>(Connection(connection_), window, name, 32);
}

std::optional<std::string> XvfbServer::TextProperty(unsigned long window, const char* name) {
  auto text = ReadProperty<char>(Connection(connection_), window, name, 8);
  if (!text) return std::nullopt;
  return std::string(text->begin(), text->end());
}

namespace {

// The top-level windows on the server that carry the process's _NET_WM_PID.
std::vector<unsigned long> WindowsOf(::Display* d, pid_t pid) {
  std::vector<unsigned long> out;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!d || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    auto owner = ReadProperty<long>(d, children[i], "_NET_WM_PID", 32);
    if (owner && !owner->empty() && (*owner)[0] == pid) out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

}  // namespace

std::optional<unsigned long> XvfbServer::WaitForWindow(pid_t pid, const std::string& title) {
  std::optional<unsigned long> found;
  WaitUntil([&] {
    for (unsigned long w : WindowsOf(Connection(connection_), pid))
      if (title.empty() || TextProperty(w, "_NET_WM_NAME") == title) found = w;
    return found.has_value();
  });
  return found;
}

std::optional<unsigned long> XvfbServer::WaitForWindowAt(pid_t pid, POINT topLeft) {
  std::optional<unsigned long> found;
  ::Display* d = Connection(connection_);
  if (!d) return found;
  WaitUntil([&] {
    // A window of the process may go while it is read (a dialog closing before the main window
    // comes): passed over, rather than ending the test.
    PassedOverErrors passedOver(d);
    for (unsigned long w : WindowsOf(Connection(connection_), pid)) {
      auto r = WindowRectangle(w);
      if (r && r->left == topLeft.x && r->top == topLeft.y && Viewable(w)) found = w;
    }
    return found.has_value();
  });
  return found;
}

std::optional<RECT> XvfbServer::WindowRectangle(unsigned long window) {
  ::Display* d = Connection(connection_);
  if (!d) return std::nullopt;
  PassedOverErrors passedOver(d);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return RECT{x, y, x + a.width, y + a.height};
}

void XvfbServer::SetRootCardinals(const char* name, const std::vector<long>& values) {
  if (::Display* d = Connection(connection_)) {
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
    XSync(d, False);
  }
}

void XvfbServer::SetRootText(const char* name, const std::string& text) {
  if (::Display* d = Connection(connection_)) {
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSync(d, False);
  }
}

void XvfbServer::RequestClose(unsigned long window) {
  ::Display* d = Connection(connection_);
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  PassedOverErrors passedOver(d, PassedOverErrors::Requests::OneWay);
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

void XvfbServer::DestroyWindow(unsigned long window) {
  if (::Display* d = Connection(connection_)) {
    PassedOverErrors passedOver(d, PassedOverErrors::Requests::OneWay);
    XDestroyWindow(d, window);
    XSync(d, False);
  }
}

bool XvfbServer::Viewable(unsigned long window) {
  ::Display* d = Connection(connection_);
  if (!d) return false;
  PassedOverErrors passedOver(d);
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable;
}

bool XvfbServer::TopLevelPresent(unsigned long window) {
  ::Display* d = Connection(connection_);
  if (!d) return false;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  const bool there = std::find(children, children + count, ::Window(window)) != children + count;
  if (children) XFree(children);
  return there;
}

std::vector<XvfbServer::ShownWindow> XvfbServer::ShownWindows() {
  std::vector<ShownWindow> out;
  ::Display* d = Connection(connection_);
  if (!d) return out;
  PassedOverErrors passedOver(d);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    auto name = TextProperty(children[i], "_NET_WM_NAME");
    if (!name) name = TextProperty(children[i], "WM_NAME");
    out.push_back({children[i], name.value_or(""), RECT{a.x, a.y, a.x + a.width, a.y + a.height}});
  }
  if (children) XFree(children);
  return out;
}

std::optional<ScreenPixels> XvfbServer::Capture(unsigned long window) {
  ::Display* d = Connection(connection_);
  if (!d) return std::nullopt;
  if (!window) return CaptureArea(RECT{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))});
  // As the screen shows it: what covers the window and what its shape leaves out show too.
  auto r = WindowRectangle(window);
  if (!r) return std::nullopt;
  return CaptureArea(*r);
}

std::optional<ScreenPixels> XvfbServer::CaptureArea(RECT area) {
  ::Display* d = Connection(connection_);
  if (!d) return std::nullopt;
  const ::Window root = DefaultRootWindow(d);
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, DisplayWidth(d, DefaultScreen(d)));
  area.bottom = std::min<LONG>(area.bottom, DisplayHeight(d, DefaultScreen(d)));
  if (area.right <= area.left || area.bottom <= area.top) return std::nullopt;
  const unsigned width = unsigned(area.right - area.left), height = unsigned(area.bottom - area.top);
  if (!grab_) grab_ = std::make_unique<SharedScreenGrab>(d);
  XImage* image = grab_->ok() ? grab_->Grab(area.left, area.top, width, height)
                              : XGetImage(d, root, area.left, area.top, width, height, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  ScreenPixels out;
  out.width = image->width;
  out.height = image->height;
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
  // The tests look at the screen many times a second while they wait, so the usual layout of a
  // 24-bit screen (32-bit words in this machine's byte order) is copied a row at a time; a pixel
  // at a time through XGetPixel took a good part of a busy machine's time.
  const bool wordsAsHere = std::endian::native == std::endian::little && image->bits_per_pixel == 32 &&
                           image->byte_order == LSBFirst &&
                           image->red_mask == 0xFF0000u && image->green_mask == 0xFF00u && image->blue_mask == 0xFFu;
  for (int y = 0; y < out.height; ++y) {
    std::uint32_t* row = out.pixels.data() + std::size_t(y) * std::size_t(out.width);
    if (wordsAsHere) {
      std::memcpy(row, image->data + std::size_t(y) * std::size_t(image->bytes_per_line), std::size_t(out.width) * 4);
      for (int x = 0; x < out.width; ++x) row[x] |= 0xFF000000u;
    } else {
      for (int x = 0; x < out.width; ++x) row[x] = std::uint32_t(XGetPixel(image, x, y)) | 0xFF000000u;
    }
  }
  XDestroyImage(image);
  return out;
}

bool XvfbServer::SavePng(const std::string& path, unsigned long window) {
  auto picture = Capture(window);
  if (!picture) return false;
  DibCanvas canvas(picture->width, picture->height);
  std::memcpy(canvas.bits, picture->pixels.data(), picture->pixels.size() * 4);
  return SaveBitmapPng(canvas.bitmap, path);
}

bool XvfbServer::WaitForPixel(int x, int y, std::uint32_t rgb) {
  ::Display* d = Connection(connection_);
  if (!d) return false;
  return WaitUntil([&] {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const std::uint32_t pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel == rgb;
  });
}

bool XvfbServer::Xdotool(const std::vector<std::string>& arguments) {
  ChildOptions options;
  // xdotool reads its text arguments in its locale's encoding; the tests' own locale need not be
  // installed here, and without it the tool refuses any text beyond ASCII.
  options.environment = {{"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}};
  ChildProcess tool("/usr/bin/xdotool", arguments, options);
  return tool.started() && tool.Wait() == 0;
}

bool XvfbServer::GiveKeys(const std::u32string& characters) {
  ::Display* d = Connection(connection_);
  if (!d) return false;
  int first = 0, last = 0;
  XDisplayKeycodes(d, &first, &last);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(d, KeyCode(first), last - first + 1, &perCode);
  if (!map) return false;
  std::vector<int> spare;
  std::vector<KeySym> mapped;
  for (int code = last; code >= first; --code) {
    const KeySym* syms = map + std::size_t(code - first) * std::size_t(perCode);
    if (std::all_of(syms, syms + perCode, [](KeySym s) { return s == NoSymbol; })) spare.push_back(code);
    mapped.insert(mapped.end(), syms, syms + perCode);
  }
  XFree(map);
  // Latin-1 keeps its own key symbols; every other character has the Unicode form. A character
  // that has a key already (given earlier, or on the layout) keeps it.
  std::vector<KeySym> wanted;
  for (const char32_t c : characters) {
    const KeySym sym = c < 0x100 ? KeySym(c) : KeySym(0x1000000 | c);
    if (std::find(mapped.begin(), mapped.end(), sym) == mapped.end() &&
        std::find(wanted.begin(), wanted.end(), sym) == wanted.end())
      wanted.push_back(sym);
  }
  if (spare.size() < wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) XChangeKeyboardMapping(d, spare[i], 1, &wanted[i], 1);
  XSync(d, False);
  return true;
}

}  // namespace tw::testing
