// Chords in their text form: one step's modifiers, buttons, wheel and key ("Ctrl + K"), steps
// joined by ", ". Key names are those of the current keyboard layout. Any thread; the key-name
// table is built once per process and then only read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace input {

struct ChordStep {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  int left = 0;   // press order of the left button, 0 when it is not part of the step
  int right = 0;  // the same for the right button
  bool middle = false;
  bool leftDouble = false;
  bool rightDouble = false;
  int key = -1;  // virtual key; 0 or -1 for none
  int wheel = 0;
};
using Chord = std::vector<ChordStep>;

// Empty when a key of the chord has no name.
std::u16string FormatChordText(const Chord& chord);
// Reads the modifiers and keys of a key chord; button and wheel words are not read.
Chord ParseChordText(std::u16string_view text);

}  // namespace input
