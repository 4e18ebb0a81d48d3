// Where the field's word-wise caret moves stop and which run of text a double click selects. A
// word is a run of ASCII letters, digits and '_'; everything else separates words. Pure
// functions over the edit box's text.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace portal_field {

// The caret after the next word from `from` (Ctrl+Right); the end of the text stops it.
std::size_t NextWordStop(const std::u16string& text, std::size_t from);
// The caret at the start of the word before `from` (Ctrl+Left); the start of the text stops it.
std::size_t PreviousWordStop(const std::u16string& text, std::size_t from);
// The run of word characters, or of other characters, that holds the character at `index`; at
// or past the end of the text the empty run at its end.
std::pair<std::size_t, std::size_t> RunAround(const std::u16string& text, std::size_t index);

}  // namespace portal_field
