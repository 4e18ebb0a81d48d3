#include "RelativeEntryName.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

bool IsSafeRelativeName(std::u16string_view name) {
  if (name.empty() || IsSeparator(name.front())) return false;
  if (IsSeparator(name.back())) name.remove_suffix(1);
  if (name.size() >= 2 && name[1] == u':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::u16string_view part = name.substr(start, end - start);
    if (part.empty() || part == u"..") return false;
    start = end + 1;
  }
  return true;
}
