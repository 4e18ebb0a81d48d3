// The keyboard of a shown page: the key and character messages of its engine window as
// chromium's input events (Input.dispatchKeyEvent), in the order the window got them, each
// once. A character of two UTF-16 units comes as one event once both have arrived. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A page's input while pictures of it are on their way: chromium takes a picture under an
// emulation of its own, and a press or release of a button that comes meanwhile lands by that
// emulation's measure, which a zoomed page's is not, and misses what the user aimed at. A press
// or release waits until no picture is on its way, and all input after it waits behind it, in
// its order; other input goes at once while nothing waits. A picture unanswered after kWaitMs
// holds nothing longer, as chromium leaves some unanswered. Times are tick counts in
// milliseconds.
class HeldInput {
 public:
  using Message = std::pair<std::string, Json::Value>;  // method, params
  static constexpr uint32_t kWaitMs = 1000;

  // The ticket of a picture asked for now, which its answer gives back.
  uint64_t PictureAsked(uint32_t now);
  // The picture's answer came, or its asking failed: what is to go now, in order.
  std::vector<Message> PictureCame(uint64_t ticket, uint32_t now);
  // An input message (`button`: a press or a release): what is to go now, in order, it and what
  // waited before it; nothing while it waits.
  std::vector<Message> Input(uint32_t now, Message message, bool button);
  // What waited and is to go now, as no picture is on its way any more or they were waited for
  // too long; nothing while it still waits.
  std::vector<Message> Ready(uint32_t now);
  bool holding() const { return !held_.empty(); }

 private:
  // Whether a picture asked for less than kWaitMs ago is on its way; the older ones are let go.
  bool Waiting(uint32_t now);
  std::map<uint64_t, uint32_t> pictures_;  // on their way: when each was asked for, by ticket
  uint64_t next_ = 0;
  std::vector<Message> held_;
};

}  // namespace engine_standin
