// The physical lines of an exported text file as a C runtime's text-mode line reader gives them
// to the readers that were written for it: CR LF read as LF, a line longer than
// kTextModeLineBytes split into several, each line ending at its first NUL. No state; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace importer {

inline constexpr std::size_t kTextModeLineBytes = 1023998;

// Each line's bytes with its line feed, where it had one.
std::vector<std::string> SplitTextModeLines(std::string_view bytes);

// The line without its trailing line feeds, then its trailing carriage returns.
void TrimLineEnd(std::u16string& line);

}  // namespace importer
