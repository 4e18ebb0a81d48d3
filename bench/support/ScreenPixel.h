// One pixel of an X display's screen, read through a connection of its own: the benchmarks
// that watch the real program see what it put on the screen as a user would. Xlib stays in its
// own unit, away from the platform's names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tw::bench {

class ScreenPixel {
 public:
  explicit ScreenPixel(const std::string& display);
  ~ScreenPixel();
  ScreenPixel(const ScreenPixel&) = delete;
  ScreenPixel& operator=(const ScreenPixel&) = delete;

  bool ok() const;
  // The pixel at the middle of the screen as 0xRRGGBB; nullopt when it cannot be read.
  std::optional<std::uint32_t> Middle();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tw::bench
