#include "PageInput.h"

#include <string>

#include "platform/utf16.h"

namespace engine_standin {
namespace {

struct NamedKey {
  int32_t virtualKey;
  const char* key;
  const char* code;
};
// Keys whose default action chromium takes from their names: moving, scrolling, editing.
constexpr NamedKey kNamedKeys[] = {
    {0x08, "Backspace", "Backspace"}, {0x09, "Tab", "Tab"},          {0x0D, "Enter", "Enter"},
    {0x1B, "Escape", "Escape"},       {0x20, " ", "Space"},          {0x21, "PageUp", "PageUp"},
    {0x22, "PageDown", "PageDown"},   {0x23, "End", "End"},          {0x24, "Home", "Home"},
    {0x25, "ArrowLeft", "ArrowLeft"}, {0x26, "ArrowUp", "ArrowUp"}, {0x27, "ArrowRight", "ArrowRight"},
    {0x28, "ArrowDown", "ArrowDown"}, {0x2D, "Insert", "Insert"},    {0x2E, "Delete", "Delete"},
    {0x10, "Shift", "ShiftLeft"},     {0x11, "Control", "ControlLeft"}, {0x12, "Alt", "AltLeft"},
};

}  // namespace

Json::Value KeyEvent(bool down, int32_t virtualKey, int32_t modifiers) {
  Json::Value event;
  event["type"] = down ? "rawKeyDown" : "keyUp";
  event["windowsVirtualKeyCode"] = virtualKey;
  event["nativeVirtualKeyCode"] = virtualKey;
  event["modifiers"] = modifiers;
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtualKey != virtualKey) continue;
    event["key"] = named.key;
    event["code"] = named.code;
    return event;
  }
  // Letters and digits: the shortcuts (Ctrl+A, Ctrl+C, Ctrl+V) are found by their codes.
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    const char c = static_cast<char>(virtualKey);
    event["key"] = std::string(1, (modifiers & kShiftModifier) || c <= '9' ? c : static_cast<char>(c - 'A' + 'a'));
    event["code"] = (c <= '9' ? std::string("Digit") : std::string("Key")) + c;
  }
  return event;
}

std::optional<std::u16string> PageCharacters::Text(char16_t unit) {
  std::u16string text;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = unit;
    return std::nullopt;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (!high_) return std::nullopt;  // a second half without its first is no character
    text = {high_, unit};
  } else if ((unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F)) || unit == u'\r') {
    text = {unit};
  }
  high_ = 0;
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<PageCharacter> PageCharacters::OnCharacter(char16_t unit, int32_t modifiers) {
  const std::optional<std::u16string> text = Text(unit);
  if (!text) return std::nullopt;
  PageCharacter out;
  if (withoutKey_ || (*text)[0] >= 0x80) {
    // Text that no key of the page's keyboard gives is what an input method commits: it goes
    // as a commit does, which every page takes as typed text.
    out.committed = true;
    out.params["text"] = tw::Utf16ToUtf8(*text);
    return out;
  }
  out.params["type"] = "char";
  out.params["text"] = tw::Utf16ToUtf8(*text);
  out.params["unmodifiedText"] = out.params["text"];
  out.params["modifiers"] = modifiers;
  return out;
}

std::optional<PageCharacter> PageCharacters::OnComposedCharacter(char16_t unit) {
  const std::optional<std::u16string> text = Text(unit);
  if (!text) return std::nullopt;
  PageCharacter out;
  out.committed = true;
  out.params["text"] = tw::Utf16ToUtf8(*text);
  return out;
}

bool CoreKeys::Offer(uint32_t message, const std::function<bool()>& offer) {
  constexpr uint32_t kKeyDown = 0x100, kCharacter = 0x102, kSystemKeyDown = 0x104, kSystemCharacter = 0x106;
  if (message == kCharacter || message == kSystemCharacter) {
    if (characterTaken_) {
      characterTaken_ = false;
      return true;
    }
    return offer();
  }
  const bool taken = offer();
  if (message == kKeyDown || message == kSystemKeyDown) characterTaken_ = taken;
  return taken;
}

}  // namespace engine_standin
