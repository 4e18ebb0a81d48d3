// A key of the engine's page window, offered to the core before the page gets it: the engine
// sends it to the core's page host as WM_COPYDATA with this tag and the record below, and the
// core answers 1 when its own key handling took the key (the page then never sees it, nor the
// character typed with it) and 0 when the page may have it.
#pragma once

#include <cstdint>

namespace engine_protocol {

inline constexpr std::uintptr_t kEngineKeyCopyDataTag = 0x54574B59;  // "TWKY"

struct EngineKeyRecord {
  std::uint32_t message;  // WM_KEYDOWN to WM_SYSCHAR
  std::uint32_t reserved;
  std::uint64_t wParam;
  std::int64_t lParam;
};

}  // namespace engine_protocol
