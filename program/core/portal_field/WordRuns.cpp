/*
 * Finds word stops by scanning from the start of the text and taking the first stop past the
 * caret. The backward move runs the same scan over the reversed text and mirrors the result, so
 * both directions follow one rule.
 */
#include "WordRuns.h"

#include <algorithm>

namespace portal_field {
namespace {

bool IsWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The first stop after `from`: the stops are where each "separators, then a word" stretch
// begins, and the end of the text.
std::size_t FirstStopAfter(const std::u16string& text, std::size_t from) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    while (next < text.size() && !IsWordCharacter(text[next])) ++next;
    // Separators with no word after them make no stop of their own: in "ab  " a move from 0 goes
    // straight to 4.
    if (next == text.size()) break;
    while (next < text.size() && IsWordCharacter(text[next])) ++next;
    if (at > from) return at;
    at = next;
  }
  return std::max(from, text.size());
}

}  // namespace

std::size_t NextWordStop(const std::u16string& text, std::size_t from) {
  return FirstStopAfter(text, std::min(from, text.size()));
}

std::size_t PreviousWordStop(const std::u16string& text, std::size_t from) {
  const std::u16string reversed(text.rbegin(), text.rend());
  from = std::min(from, text.size());
  // For "ab cd" and 5, the reversed "dc ba" is searched from 0 and gives 2; 5 - 2 = 3 is the start
  // of "cd".
  return text.size() - FirstStopAfter(reversed, text.size() - from);
}

std::pair<std::size_t, std::size_t> RunAround(const std::u16string& text, std::size_t index) {
  if (index >= text.size()) return {text.size(), text.size()};
  const bool word = IsWordCharacter(text[index]);
  std::size_t start = index, end = index;
  while (start > 0 && IsWordCharacter(text[start - 1]) == word) --start;
  while (end < text.size() && IsWordCharacter(text[end]) == word) ++end;
  return {start, end};
}

}  // namespace portal_field
