/*
 * Parses INI text line by line into a property tree, with keys before the first section placed at
 * the top level. Blank lines and lines starting with ';' or '#' are skipped, and malformed ones
 * throw with their line number. The result is built aside and swapped in at the end, so an error
 * leaves the caller's tree untouched.
 */
#include "core_library/ini_parser.h"

#include <algorithm>
#include <utility>

#include "platform/utf16.h"

namespace {

using tw::WideTrim;

[[noreturn]] void Fail(const char* message, unsigned long line) {
  throw boost::property_tree::ini_parser::ini_parser_error(message, "", line);
}

}  // namespace

void read_ini(std::u16string_view text, WidePropertyTree& tree) {
  WidePropertyTree result;
  WidePropertyTree* section = nullptr;
  // A section that received no keys leaves no trace, as the library's reader does.
  auto dropEmptySection = [&] {
    // An open section is always the last child of the result, since its keys go into the section
    // itself, so pop_back removes the right one.
    if (section && section->empty()) result.pop_back();
    section = nullptr;
  };

  unsigned long lineNumber = 0;
  std::size_t start = 0;
  // For "a=1" the first pass sets start to 4, past the size of 3, which ends the loop.
  while (start <= text.size()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    const std::u16string_view line = WideTrim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;

    if (line.front() == u'[') {
      dropEmptySection();
      const std::size_t close = line.find(u']');
      if (close == std::u16string_view::npos) Fail("unmatched '['", lineNumber);
      const std::u16string name(WideTrim(line.substr(1, close - 1)));
      // Top-level keys count too, so "a=1" followed by "[a]" fails. An empty section is already
      // gone and may be named again.
      if (result.find(name) != result.not_found()) Fail("duplicate section name", lineNumber);
      section = &result.push_back(std::make_pair(name, WidePropertyTree()))->second;
      continue;
    }

    // Only the first '=' splits: "k=v=w" gives key "k" and value "v=w". Repeated keys are all
    // kept.
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) Fail("'=' character not found in line", lineNumber);
    if (equals == 0) Fail("key expected", lineNumber);
    WidePropertyTree& container = section ? *section : result;
    container.push_back(std::make_pair(std::u16string(WideTrim(line.substr(0, equals))),
                                       WidePropertyTree(std::u16string(WideTrim(line.substr(equals + 1))))));
  }
  dropEmptySection();
  tree.swap(result);
}
