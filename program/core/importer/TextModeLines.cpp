#include "TextModeLines.h"

#include <algorithm>

namespace importer {

std::vector<std::string> SplitTextModeLines(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  std::vector<std::string> lines;
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t newline = text.find('\n', position);
    const std::size_t end =
        std::min(newline == std::string::npos ? text.size() : newline + 1, position + kTextModeLineBytes);
    std::string_view line = std::string_view(text).substr(position, end - position);
    lines.emplace_back(line.substr(0, line.find('\0')));
    position = end;
  }
  return lines;
}

void TrimLineEnd(std::u16string& line) {
  while (!line.empty() && line.back() == u'\n') line.pop_back();
  while (!line.empty() && line.back() == u'\r') line.pop_back();
}

}  // namespace importer
