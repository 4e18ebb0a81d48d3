// The text forms of an action request: the name with an optional argument in parentheses, and
// the argument object written like JSON with single quotes ("{'show':'dock','type':'bookmark'}").
// No state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SplitActionResult {
  std::u16string name;
  std::u16string argument;  // empty when the text has no complete parenthesised part
};

// The name before the first '(' and the argument between it and the last ')'. A '(' without any
// ')' leaves the whole text as the name; a last ')' before the first '(' gives an empty argument.
SplitActionResult SplitActionText(std::u16string_view text);

// The key and value pairs of an argument object, in the order written (a later pair of the same
// key replaces the earlier one where they are stored). Pieces are cut at commas outside single
// quotes and trimmed; each is cut at its first ':'; the quotes at both ends of key and value go,
// but the blanks inside them stay. Texts of fewer than three characters give nothing.
std::vector<std::pair<std::u16string, std::u16string>> ParseArgumentObject(std::u16string_view text);

// The text between the first '(' and the last ')' that follows it; empty without a '('.
std::u16string ActionParameterText(std::u16string_view action);
