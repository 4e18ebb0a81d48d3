/*
 * Scans XML text without building a tree and returns the offset of the first element nested deeper
 * than a limit, or npos when there is none before the text ends or the scan meets a malformed tag.
 * One index moves forward through comments, CDATA, declarations and tags while a depth counter
 * follows the open elements.
 */
#include "core_library/XmlNesting.h"

#include <algorithm>

// With limit 2 and c nested in b nested in a, the tags of a and b raise the depth to 2, and the
// offset of c's opening bracket is returned, since 2 + 1 > 2.
std::size_t FindElementDeeperThan(std::string_view text, std::size_t limit) {
  auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  auto isNameChar = [&](char c) { return c && !isSpace(c) && c != '/' && c != '>' && c != '?'; };
  auto isAttributeNameChar = [&](char c) { return isNameChar(c) && c != '<' && c != '=' && c != '!'; };
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  const std::size_t n = text.size();
  std::size_t depth = 0, i = 0;
  // Reads past the end give NUL, which none of the character tests accepts, so the loops below
  // stop there without bounds checks.
  auto at = [&](std::size_t k) { return k < n ? text[k] : '\0'; };
  auto skipSpace = [&] {
    while (isSpace(at(i))) ++i;
  };
  auto skipPast = [&](std::string_view end) {
    const std::size_t found = text.find(end, i);
    i = found == std::string_view::npos ? n : found + end.size();
  };
  while (i < n) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i += 9;
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      i += 2;
      skipPast("?>");
    } else if (rest.starts_with("<!DOCTYPE") && isSpace(at(i + 9))) {
      int brackets = 0;  // the internal subset may hold '>'
      for (i += 9; i < n; ++i) {
        if (text[i] == '[') {
          ++brackets;
        } else if (text[i] == ']' && brackets > 0) {
          --brackets;
        } else if (text[i] == '>' && brackets == 0) {
          break;
        }
      }
      ++i;
    } else if (rest.starts_with("<!")) {
      i += 2;
      skipPast(">");
    } else if (rest.starts_with("</")) {
      // Depth is unsigned, so this check also keeps it from wrapping below zero. End tag names are
      // not compared with their start tags.
      if (depth == 0) break;  // the parser stops at a stray end tag
      for (i += 2; isNameChar(at(i));) ++i;
      skipSpace();
      if (at(i) != '>') break;
      ++i;
      --depth;
    } else {
      const std::size_t open = i++;
      if (!isNameChar(at(i))) break;
      while (isNameChar(at(i))) ++i;
      bool sound = true;
      for (;;) {
        skipSpace();
        if (!isAttributeNameChar(at(i))) break;
        while (isAttributeNameChar(at(i))) ++i;
        skipSpace();
        if (at(i) != '=') {
          sound = false;
          break;
        }
        ++i;
        skipSpace();
        const char quote = at(i);
        if (quote != '"' && quote != '\'') {
          sound = false;
          break;
        }
        // The value is skipped whole, so a bracket or slash inside quotes is not taken for the end
        // of the tag.
        const std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos) {
          sound = false;
          break;
        }
        i = close + 1;
      }
      if (!sound) break;
      const bool empty = at(i) == '/' && at(i + 1) == '>';
      if (!empty && at(i) != '>') break;
      // An empty element counts as a level for the limit but leaves the depth alone.
      if (depth + 1 > limit) return open;
      if (empty) {
        i += 2;
      } else {
        ++i;
        ++depth;
      }
    }
  }
  return std::string_view::npos;
}
