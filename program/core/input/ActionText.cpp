/*
 * Takes the text of an action request apart by plain scanning, with no escapes. SplitActionText
 * cuts name from argument, ActionParameterText fetches the argument alone, and ParseArgumentObject
 * turns an argument written as an object into pairs. They share no state, report no errors and
 * return copies, so a result outlives the text it came from.
 */
#include "ActionText.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string WithoutOuterQuotes(std::u16string_view text) {
  while (!text.empty() && text.front() == u'\'') text.remove_prefix(1);
  while (!text.empty() && text.back() == u'\'') text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

SplitActionResult SplitActionText(std::u16string_view text) {
  SplitActionResult result{std::u16string(text), {}};
  const size_t open = text.find(u'(');
  if (open == std::u16string_view::npos) return result;
  const size_t close = text.rfind(u')');
  if (close == std::u16string_view::npos) return result;
  result.name = std::u16string(text.substr(0, open));
  // For "Go(a(b))" open is 2 and close is 7, so the argument is the 4 characters "a(b)".
  if (close > open) result.argument = std::u16string(text.substr(open + 1, close - open - 1));
  return result;
}

std::vector<std::pair<std::u16string, std::u16string>> ParseArgumentObject(std::u16string_view text) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  if (text.size() < 3) return pairs;
  if (text.back() == u'}') text.remove_suffix(1);
  if (!text.empty() && text.front() == u'{') text.remove_prefix(1);
  std::vector<std::u16string_view> pieces;
  bool quoted = false;
  size_t start = 0;
  // The index runs one past the last character so that the end closes the final piece.
  // "'a':'1,2','b':'3'" is cut at index 9, not at the quoted comma at 6.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == u'\'') quoted = !quoted;
    if (i == text.size() || (text[i] == u',' && !quoted)) {
      // A quote left open drops the piece it opened.
      if (i == text.size() && quoted) break;
      std::u16string_view piece = Trimmed(text.substr(start, i - start));
      if (!piece.empty()) pieces.push_back(piece);
      start = i + 1;
    }
  }
  for (std::u16string_view piece : pieces) {
    const size_t colon = piece.find(u':');
    if (colon == std::u16string_view::npos) continue;
    pairs.emplace_back(WithoutOuterQuotes(piece.substr(0, colon)), WithoutOuterQuotes(piece.substr(colon + 1)));
  }
  return pairs;
}

std::u16string ActionParameterText(std::u16string_view action) {
  const size_t open = action.find(u'(');
  // An unclosed '(' still yields its text: "Go(a" gives "a" here, while SplitActionText keeps it
  // all as the name.
  if (open == std::u16string_view::npos) return {};
  std::u16string_view rest = action.substr(open + 1);
  const size_t close = rest.rfind(u')');
  return std::u16string(close == std::u16string_view::npos ? rest : rest.substr(0, close));
}
