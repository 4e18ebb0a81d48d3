/*
 * Turns chords into text and key chords back into steps. FormatChordText builds each step from its
 * modifiers and then either its key or its pointer parts, and gives up on the whole chord when a
 * key has no name. ParseChordText splits at ',' and then at '+', and looks names up in a table
 * filled through the same GetVirtualKeyName that formatting uses, so both directions agree on the
 * names.
 */
#include "ChordText.h"

#include <map>
#include <mutex>

#include "core_library/UrlHelpers.h"
#include "platform/user.h"

namespace input {

namespace {

std::u16string_view Trim(std::u16string_view text) {
  const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Every piece between separators; a trailing separator adds no piece.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::u16string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

const std::map<std::u16string, int>& KeyNameTable() {
  static std::map<std::u16string, int> table;
  static std::once_flag filled;
  std::call_once(filled, [] {
    std::vector<int> keys = {0x22, 0x21, 0x09, 0x24, 0x23, 0x2E, 0x20, 0x90};
    for (int key = 0x60; key <= 0x6B; ++key) keys.push_back(key);
    for (int key : {0x6D, 0x6E, 0x6F, 0x2A, 0x91, 0x5B, 0x26, 0x28, 0x25, 0x27, 0x1B, 0x08, 0x0C, 0x2D})
      keys.push_back(key);
    for (int key = 0x70; key <= 0x87; ++key) keys.push_back(key);
    keys.push_back(0x5C);
    keys.push_back(0x5D);
    for (int key : keys) {
      std::u16string name;
      // Keys without a name are left out; where two keys share a name, the one later in the list
      // wins.
      if (SUCCEEDED(GetVirtualKeyName(static_cast<UINT>(key), name)) && !name.empty()) table[name] = key;
    }
    // The layout's name of the number pad's plus holds the step separator.
    table[u"NumPlus"] = 0x6B;
  });
  return table;
}

// The buttons, double clicks and wheel of a step without a key.
void AppendPointerParts(const ChordStep& step, std::vector<std::u16string>& parts) {
  // With the middle button, only the side button of the higher press order is written: left 1 and
  // right 2 give "RClk + MClk". With neither pressed, both are 0 and "MClk" stands alone.
  if (step.middle) {
    if (step.left > step.right) parts.push_back(u"LClk");
    else if (step.right > step.left) parts.push_back(u"RClk");
    parts.push_back(u"MClk");
  } else if (step.left <= step.right) {
    // Written in press order: left 1, right 2 gives "LClk + RClk"; a button with order 0 is
    // skipped.
    if (step.left) parts.push_back(u"LClk");
    if (step.right) parts.push_back(u"RClk");
  } else {
    if (step.right) parts.push_back(u"RClk");
    if (step.left) parts.push_back(u"LClk");
  }
  if (step.leftDouble) parts.push_back(u"LDblClk");
  if (step.rightDouble) parts.push_back(u"RDblClk");
  if (step.wheel > 0) parts.push_back(u"WheelPlus");
  if (step.wheel < 0) parts.push_back(u"WheelMinus");
}

bool FormatStep(const ChordStep& step, std::u16string& text) {
  std::vector<std::u16string> parts;
  if (step.ctrl) parts.push_back(u"Ctrl");
  if (step.shift) parts.push_back(u"Shift");
  if (step.alt) parts.push_back(u"Alt");
  // A key takes precedence: buttons and wheel of the same step are then not written.
  if (step.key >= 1) {
    std::u16string name;
    if (FAILED(GetVirtualKeyName(static_cast<UINT>(step.key), name))) return false;
    parts.push_back(name);
  } else {
    AppendPointerParts(step, parts);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? u" + " : u"") + parts[i];
  return true;
}

}  // namespace

std::u16string FormatChordText(const Chord& chord) {
  std::u16string text;
  for (std::size_t i = 0; i < chord.size(); ++i) {
    if (i) text += u", ";
    if (!FormatStep(chord[i], text)) return {};
  }
  return text;
}

Chord ParseChordText(std::u16string_view text) {
  const auto& names = KeyNameTable();
  // The pad's plus must lose its '+' before the split, or it would be cut as a separator. "Ctrl +
  // Num +" becomes "Ctrl + NumPlus", which gives ctrl and key 0x6B.
  std::u16string replaced(text);
  for (std::size_t at = replaced.find(u"Num +"); at != std::u16string::npos; at = replaced.find(u"Num +", at))
    replaced.replace(at, 5, u"NumPlus");
  Chord chord;
  for (std::u16string_view piece : SplitAt(replaced, u',')) {
    ChordStep step;
    for (std::u16string_view raw : SplitAt(Trim(piece), u'+')) {
      const std::u16string token(Trim(raw));
      if (token == u"Ctrl") step.ctrl = true;
      else if (token == u"Shift") step.shift = true;
      else if (token == u"Alt") step.alt = true;
      else {
        // VkKeyScanW puts the shift state in the high byte, so a capital "K" scanned as 0x14B is
        // masked to 0x4B. The table is asked afterwards and overrides this result.
        if (token.size() == 1) step.key = VkKeyScanW(token[0]) & 0xFF;
        if (auto it = names.find(token); it != names.end()) step.key = it->second;
      }
    }
    // Every piece adds a step, even one in which no word was recognised; its key then stays -1.
    chord.push_back(step);
  }
  return chord;
}

}  // namespace input
