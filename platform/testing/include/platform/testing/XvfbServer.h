// An X server for display tests: Debian's Xvfb on a display number it finds free itself
// (-displayfd), started by the test and stopped when the object goes (or earlier, for tests of
// a server that ends under running windows). It also looks at the server the way a user or a
// window list would, through a connection of its own: the top-level windows of a process, their
// properties and geometry, a screenshot of the screen or of one window (pixels, or a PNG file),
// and input through xdotool. Owned by the test's thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"
#include "platform/testing/ChildProcess.h"

namespace tw::testing {

class SharedScreenGrab;

// A picture of the screen or a window: 0xAARRGGBB words, top row first, alpha opaque.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFFu; }
};

class XvfbServer {
 public:
  // Starts Xvfb with one screen of that size, 24 bits deep, a black root and no TCP listener.
  // ok() tells whether it runs.
  explicit XvfbServer(int width = 1280, int height = 1024);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return !display_.empty() && connection_; }
  const std::string& display() const { return display_; }  // ":N"
  // Ends the server at once (SIGKILL), as a crashing server would.
  void Kill();

  // What a child that shows its windows on this server needs over the test's environment: the
  // display, and the headless setting of test programs switched off.
  std::vector<std::pair<std::string, std::string>> ChildEnvironment() const;
  // A child of this binary in that mode (TW_CHILD_MODE) on this server, its output and errors
  // read by the test.
  ChildProcess StartChild(const std::string& mode, bool writeInput = false) const;

  // The top-level windows whose _NET_WM_PID is the process's, with that WM_NAME when a title is
  // given; waits for one to appear up to the usual bound.
  std::optional<unsigned long> WaitForWindow(pid_t pid, const std::string& title);
  // A viewable window of the process whose top left corner is at that screen point.
  std::optional<unsigned long> WaitForWindowAt(pid_t pid, POINT topLeft);
  // The window's rectangle on the screen (left, top, right, bottom) and whether it is viewable.
  std::optional<RECT> WindowRectangle(unsigned long window);
  bool Viewable(unsigned long window);
  // Whether a top-level window is still there; unlike the two above it may be asked of a window
  // that has gone, which Xlib's default error handler would end the test for.
  bool TopLevelPresent(unsigned long window);
  // The top-level windows shown on the screen now, each with its _NET_WM_NAME (or WM_NAME) and
  // rectangle. Windows that go while they are read are left out rather than ending the test.
  struct ShownWindow {
    unsigned long window = 0;
    std::string name;
    RECT rect{};
  };
  std::vector<ShownWindow> ShownWindows();
  // A property of 32-bit items (CARDINAL, ATOM...) or of text (UTF8_STRING, STRING); nullopt
  // when the window has none.
  std::optional<std::vector<long>> CardinalProperty(unsigned long window, const char* name);
  std::optional<std::string> TextProperty(unsigned long window, const char* name);

  // Sets a property of the root window, as a window manager or the desktop's settings do
  // (_NET_WORKAREA of CARDINALs, RESOURCE_MANAGER of text).
  void SetRootCardinals(const char* name, const std::vector<long>& values);
  void SetRootText(const char* name, const std::string& text);

  // Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
  void RequestClose(unsigned long window);

  // Destroys a window of another client, as a tool or a crashing window manager may.
  void DestroyWindow(unsigned long window);

  // The screen (window 0) or one window as the screen shows it.
  std::optional<ScreenPixels> Capture(unsigned long window = 0);
  // The part of the area (screen coordinates) that lies on the screen, its top left pixel first;
  // nullopt when none of it does. A wait that looks at one area many times a second copies only
  // that: a copy of the whole screen is 5 MB, which the sanitizer's allocator maps afresh each time.
  std::optional<ScreenPixels> CaptureArea(RECT area);
  bool SavePng(const std::string& path, unsigned long window = 0);
  // Waits until the pixel of the screen at (x, y) has that colour (0xRRGGBB).
  bool WaitForPixel(int x, int y, std::uint32_t rgb);

  // Runs xdotool with these arguments against the server; true when it exits with 0.
  bool Xdotool(const std::vector<std::string>& arguments);

  // Gives each character a key of its own on spare key codes, as a keyboard of a layout that
  // has them would. Without one xdotool types such a character through a key it maps for the
  // moment and maps to the next character at once, so a program that reads the press a little
  // late sees the wrong character or none. A character that has a key keeps it. True when every
  // character has a key.
  bool GiveKeys(const std::u32string& characters);

 private:
  std::optional<ChildProcess> server_;
  std::string display_;
  void* connection_ = nullptr;  // the test's own Xlib connection
  std::unique_ptr<SharedScreenGrab> grab_;  // made at the first capture
};

}  // namespace tw::testing
