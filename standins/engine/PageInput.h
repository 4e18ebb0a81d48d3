// The keyboard of a shown page: the key and character messages of its engine window as
// chromium's input events (Input.dispatchKeyEvent), in the order the window got them, each
// once. A character of two UTF-16 units comes as one event once both have arrived. Main
// thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <json/json.h>

namespace engine_standin {

// DevTools modifier bits.
constexpr int32_t kAltModifier = 1, kControlModifier = 2, kShiftModifier = 8;
// VK_PACKET: the key message of a character that no key gives.
constexpr int32_t kPacketKey = 0xE7;

// A key's down ("rawKeyDown") or up ("keyUp") with its Windows key code, and the DOM key and
// code names of the keys that have no character of their own.
Json::Value KeyEvent(bool down, int32_t virtualKey, int32_t modifiers);

class PageCharacters {
 public:
  // The "char" event of a WM_CHAR unit, nullopt while half a pair is held or for a control
  // character (C0, DEL, C1) that is no text (Enter is text: "\r").
  std::optional<Json::Value> OnCharacter(char16_t unit, int32_t modifiers);

 private:
  char16_t high_ = 0;  // the first half of a pair, waiting for the second
};

}  // namespace engine_standin
