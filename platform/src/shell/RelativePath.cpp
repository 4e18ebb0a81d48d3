// PathRelativePathToW over POSIX paths: both separators are read as one, "/" is written.
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "shell/ShellPaths.h"

namespace {

constexpr std::size_t kMaxPath = 260;

// The path's folder names, "." dropped and ".." taken back; the file part dropped when the
// path names a file.
std::vector<std::u16string> Folders(std::u16string_view path, bool isFolder) {
  std::vector<std::u16string> parts;
  std::u16string part;
  auto close = [&] {
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char16_t unit : path) {
    if (unit == u'/' || unit == u'\\') {
      close();
    } else {
      part += unit;
    }
  }
  const bool endsInSeparator = !path.empty() && (path.back() == u'/' || path.back() == u'\\');
  if (!isFolder && !endsInSeparator) {
    part.clear();  // the file's own name is no folder to start from
  }
  close();
  return parts;
}

bool IsAbsolute(std::u16string_view path) { return !path.empty() && (path[0] == u'/' || path[0] == u'\\'); }

}  // namespace

BOOL PathRelativePathToW(LPWSTR path, LPCWSTR from, DWORD fromAttributes, LPCWSTR to, DWORD toAttributes) {
  if (!path || !from || !to) return FALSE;
  path[0] = 0;
  if (IsAbsolute(from) != IsAbsolute(to)) return FALSE;
  const std::vector<std::u16string> source = Folders(from, (fromAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  const std::vector<std::u16string> target = Folders(to, true);
  std::size_t common = 0;
  while (common < source.size() && common < target.size() && source[common] == target[common]) ++common;
  // A file target keeps its name: it is the last part of `target` either way.
  (void)toAttributes;
  std::u16string relative;
  if (common == source.size()) {
    relative = u".";
  } else {
    for (std::size_t i = common; i < source.size(); ++i) relative += i == common ? u".." : u"/..";
  }
  for (std::size_t i = common; i < target.size(); ++i) relative += u"/" + target[i];
  return tw::shell::CopyOut(relative, path, kMaxPath) ? TRUE : FALSE;
}
