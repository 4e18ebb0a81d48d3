/*
 * Keeps one Xlib connection for the object's lifetime and fetches a 1x1 image of the root window
 * per query; if the display did not open, queries give nullopt.
 */
#include "ScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tw::bench {

struct ScreenPixel::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

ScreenPixel::ScreenPixel(const std::string& display) : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(display.c_str());
}

// Defaulted here, where Connection is complete, as unique_ptr needs to delete it.
ScreenPixel::~ScreenPixel() = default;

bool ScreenPixel::ok() const { return connection_->display != nullptr; }

std::optional<std::uint32_t> ScreenPixel::Middle() {
  Display* display = connection_->display;
  if (!display) return std::nullopt;
  const int screen = DefaultScreen(display);
  const int x = DisplayWidth(display, screen) / 2, y = DisplayHeight(display, screen) / 2;
  XImage* image = XGetImage(display, RootWindow(display, screen), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  // The mask keeps the low 24 bits: 0xFF102030 becomes 0x102030.
  const std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

}  // namespace tw::bench
