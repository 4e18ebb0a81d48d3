// The keyboard of a shown page: the key and character messages of its engine window as
// chromium's input events (Input.dispatchKeyEvent), in the order the window got them, each
// once. A character of two UTF-16 units comes as one event once both have arrived. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <json/json.h>

namespace engine_standin {

// DevTools modifier bits.
constexpr int32_t kAltModifier = 1, kControlModifier = 2, kShiftModifier = 8;
// VK_PACKET: the key message of a character that no key gives.
constexpr int32_t kPacketKey = 0xE7;

// A key's down ("rawKeyDown") or up ("keyUp") with its Windows key code, and the DOM key and
// code names of the keys that have no character of their own.
Json::Value KeyEvent(bool down, int32_t virtualKey, int32_t modifiers);

// What a character becomes in chromium: a "char" key event (Input.dispatchKeyEvent), or text
// committed as an input method commits it (Input.insertText).
struct PageCharacter {
  bool committed = false;  // Input.insertText
  Json::Value params;
};

class PageCharacters {
 public:
  // The key pressed before the characters that follow (VK_PACKET for a character without a key).
  void OnKeyDown(int32_t virtualKey) { withoutKey_ = virtualKey == kPacketKey; }
  // A WM_CHAR unit: a "char" event for ASCII text typed with a key, the text committed for
  // anything else (a character beyond ASCII, one that no key gives, or one that an input method
  // composed); nullopt while half a pair is held or for a control character (C0, DEL, C1) that
  // is no text (Enter is text: "\r").
  std::optional<PageCharacter> OnCharacter(char16_t unit, int32_t modifiers);
  // A WM_IME_CHAR: the input method's character, always committed.
  std::optional<PageCharacter> OnComposedCharacter(char16_t unit);

 private:
  std::optional<std::u16string> Text(char16_t unit);
  char16_t high_ = 0;  // the first half of a pair, waiting for the second
  bool withoutKey_ = false;
};

// The keys of a page that the core takes first: a key it took is not the page's, nor the
// character that TranslateMessage made of it, which comes next.
class CoreKeys {
 public:
  // A key or character message; `offer` asks the core, which is not asked about the character
  // of a key it took. True when the page does not get the message.
  bool Offer(uint32_t message, const std::function<bool()>& offer);

 private:
  bool characterTaken_ = false;
};

}  // namespace engine_standin
