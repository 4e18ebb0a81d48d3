/*
 * Implements Windows-style path functions by editing UTF-16 text, and asks the file system only
 * where existence, file type or the working directory matters. Canonical() is the core: it
 * resolves "." and ".." in the text, and FullPath() first puts the current directory before a
 * relative path. NativePath() turns that result into UTF-8 for stat() and chdir(). Functions that
 * lengthen a path in place get no buffer size and rely on the caller providing MAX_PATH
 * characters. The sized kernel calls share StoreSized(), which reports the room needed when the
 * text does not fit.
 */
#include "platform/kernel/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/utf16.h"

namespace {

std::size_t Length(LPCWSTR text) { return tw::WideLength(text); }

// Writes text and terminator into a MAX_PATH buffer; false when it does not fit.
bool StoreMaxPath(LPWSTR target, const std::u16string& text) {
  // The terminator needs a place too, so MAX_PATH - 1 characters is the longest text that fits. On
  // failure the target is left untouched, and callers decide whether to clear it.
  if (text.size() >= MAX_PATH) return false;
  std::memcpy(target, text.data(), text.size() * sizeof(WCHAR));
  target[text.size()] = 0;
  return true;
}

// The size rule of the kernel's path functions: the length without the terminator when it
// fits, else the room needed with it.
DWORD StoreSized(LPWSTR buffer, DWORD size, const std::u16string& text) {
  // For a text of 5 characters, size 6 copies it and returns 5, while size 5 or a null buffer
  // writes nothing and returns 6.
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// Works on the text alone: "/a/./b/../c" collects a, then b, drops b at "..", adds c and gives
// "/a/c". No link is followed, so a symbolic link before ".." is dropped like any other name. The
// result is never empty.
std::u16string Canonical(std::u16string_view input) {
  const std::u16string path = tw::NormalizeSeparators(input);
  const bool absolute = !path.empty() && path[0] == u'/';
  // A closing separator is remembered here because splitting loses it; "/a/b/" must come out with
  // its last '/'. A lone "/" is excluded, being the root itself.
  const bool trailing = path.size() > 1 && path.back() == u'/';
  std::vector<std::u16string> parts;
  std::size_t pos = 0;
  // The bound includes path.size() so that the part after the last separator is handled; pos then
  // becomes size + 1 and ends the loop.
  while (pos <= path.size()) {
    std::size_t next = path.find(u'/', pos);
    if (next == std::u16string::npos) next = path.size();
    std::u16string part = path.substr(pos, next - pos);
    if (part == u"..") {
      // With nothing left to drop, ".." is ignored, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    pos = next + 1;
  }
  std::u16string result = absolute ? u"/" : u"";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) result += u'/';
    result += parts[i];
  }
  if (result.empty()) return u"/";  // what is left of "a/..", as Windows answers
  if (trailing && result.back() != u'/') result += u'/';
  return result;
}

std::u16string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    // Only ERANGE means that the buffer was too small. Any other failure, such as a removed
    // working directory, falls back to the root instead of looping.
    if (errno != ERANGE) return u"/";
    buffer.resize(buffer.size() * 2);
  }
  return tw::Utf8ToUtf16(buffer.data());
}

std::u16string FullPath(std::u16string_view path) {
  const std::u16string normal = tw::NormalizeSeparators(path);
  if (!normal.empty() && normal[0] == u'/') return Canonical(normal);
  return Canonical(CurrentDirectory() + u"/" + normal);
}

std::size_t LastSeparator(std::u16string_view path) {
  // The test looks at i before the decrement, so index 0 is still visited and an empty path ends
  // at once without wrapping the unsigned index.
  for (std::size_t i = path.size(); i-- > 0;)
    if (tw::IsPathSeparator(path[i])) return i;
  return std::u16string_view::npos;
}

bool MatchFrom(std::u16string_view name, std::u16string_view pattern) {
  // Iterative matching with one back-track point for the last '*'.
  std::size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || tw::WideToLower(pattern[p]) == tw::WideToLower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      // Remembers where the star stands and lets it cover nothing at first; later mismatches make
      // it cover more.
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      // Lets the last star take one more character and tries again. For "aab" against "*ab", the
      // star first covers nothing and 'b' fails on the second 'a'; with starN at 1 the rest, "ab",
      // matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up here, so only stars, skipped just above, may be left in the pattern.
  return p == pattern.size();
}

}  // namespace

namespace tw {

std::u16string NormalizeSeparators(std::u16string_view path) {
  std::u16string result(path);
  for (char16_t& c : result)
    if (c == u'\\') c = u'/';
  return result;
}

std::string NativePath(std::u16string_view path) { return Utf16ToUtf8(FullPath(path)); }

bool WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
  if (MatchFrom(name, pattern)) return true;
  // A name without a dot counts as having an empty extension. "readme" therefore matches "*.*",
  // which is retried as "*", and "readme." is retried as "readme".
  const bool noDot = name.find(u'.') == std::u16string_view::npos;
  if (noDot && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
    return MatchFrom(name, pattern.substr(0, pattern.size() - 2));
  if (noDot && !pattern.empty() && pattern.back() == u'.') return MatchFrom(name, pattern.substr(0, pattern.size() - 1));
  return false;
}

}  // namespace tw

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  // stat() follows symbolic links, so a link whose target is missing counts as not existing.
  struct stat st {};
  return ::stat(tw::NativePath(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  struct stat st {};
  if (::stat(tw::NativePath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FALSE;
  // Callers must test for nonzero rather than compare with TRUE.
  return 0x10;  // FILE_ATTRIBUTE_DIRECTORY
}

BOOL PathIsRelativeW(LPCWSTR path) {
  if (!path || !*path) return TRUE;
  return tw::IsPathSeparator(path[0]) ? FALSE : TRUE;
}

BOOL PathIsRootW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  for (LPCWSTR c = path; *c; ++c)
    if (!tw::IsPathSeparator(*c)) return FALSE;
  return TRUE;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
  if (!path || !more) return FALSE;
  while (tw::IsPathSeparator(*more)) ++more;
  // The joining is done on a copy, so path keeps its old text when the result is too long. Leading
  // separators of more were skipped above, which means that it is always appended, never taken as
  // an absolute path.
  std::u16string joined(path);
  if (!joined.empty() && *more && !tw::IsPathSeparator(joined.back())) joined += u'/';
  joined += more;
  return StoreMaxPath(path, Canonical(joined)) ? TRUE : FALSE;
}

LPWSTR PathCombineW(LPWSTR destination, LPCWSTR directory, LPCWSTR file) {
  if (!destination) return nullptr;
  if (!directory && !file) {
    destination[0] = 0;
    return nullptr;
  }
  std::u16string joined;
  // A file that starts with a separator replaces the directory: "/a" with "/b" gives "/b", where
  // PathAppendW() would give "/a/b".
  if (file && *file && (tw::IsPathSeparator(file[0]) || !directory || !*directory)) {
    joined = file;
  } else {
    joined = directory ? directory : u"";
    if (file && *file) {
      if (!joined.empty() && !tw::IsPathSeparator(joined.back())) joined += u'/';
      joined += file;
    }
  }
  // The result is built completely before the destination is written, so destination may be the
  // same buffer as directory or file.
  if (!StoreMaxPath(destination, Canonical(joined))) {
    destination[0] = 0;
    return nullptr;
  }
  return destination;
}

BOOL PathCanonicalizeW(LPWSTR destination, LPCWSTR path) {
  if (!destination || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string result = Canonical(path);
  if (!StoreMaxPath(destination, result)) {
    destination[0] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path) return FALSE;
  const std::u16string_view text(path);
  const std::size_t sep = LastSeparator(text);
  if (sep == std::u16string_view::npos) {
    path[0] = 0;
    return TRUE;
  }
  // Cutting at index 0 would leave an empty path, so the root separator is kept and the text is
  // cut after it.
  if (sep == 0) {  // "/name" keeps the root; "/" stays as it is
    if (text.size() == 1) return FALSE;
    path[1] = 0;
    return TRUE;
  }
  path[sep] = 0;
  return TRUE;
}

LPWSTR PathAddBackslashW(LPWSTR path) {
  if (!path) return nullptr;
  const std::size_t length = Length(path);
  if (length > 0 && tw::IsPathSeparator(path[length - 1])) return path + length;
  // Both the separator and the terminator must fit, so the longest path that can still grow has
  // MAX_PATH - 2 characters.
  if (length + 1 >= MAX_PATH) return nullptr;
  if (length > 0) {  // an empty path stays empty, as Windows leaves it
    path[length] = u'/';
    path[length + 1] = 0;
    // The returned pointer is at the terminator, where a caller can go on writing.
    return path + length + 1;
  }
  return path;
}

LPWSTR PathRemoveBackslashW(LPWSTR path) {
  if (!path) return nullptr;
  const std::size_t length = Length(path);
  if (length == 0) return path;
  // The length test protects the root: "/" is returned unchanged.
  if (length > 1 && tw::IsPathSeparator(path[length - 1])) {
    path[length - 1] = 0;
    return path + length - 1;
  }
  return path + length - 1;
}

LPWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) return nullptr;
  const std::size_t length = Length(path);
  std::size_t start = 0;
  // The last character is not examined, so a closing separator stays with the name: "/a/b/"
  // answers "b/".
  for (std::size_t i = 0; i + 1 < length; ++i)
    if (tw::IsPathSeparator(path[i])) start = i + 1;
  return const_cast<LPWSTR>(path + start);
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) return nullptr;
  LPCWSTR dot = nullptr;
  LPCWSTR c = path;
  // A separator or a space after a dot cancels it, so "/a.b/c" has no extension. The pointer then
  // goes to the terminator, never to null, and callers can write there directly.
  for (; *c; ++c) {
    if (*c == u'.')
      dot = c;
    else if (tw::IsPathSeparator(*c) || *c == u' ')
      dot = nullptr;
  }
  return const_cast<LPWSTR>(dot ? dot : c);
}

void PathRemoveExtensionW(LPWSTR path) {
  if (!path) return;
  *PathFindExtensionW(path) = 0;
}

BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR extension) {
  if (!path || !extension) return FALSE;
  LPWSTR dot = PathFindExtensionW(path);
  const std::size_t stem = static_cast<std::size_t>(dot - path);
  const std::size_t extra = Length(extension);
  // stem counts what stays before the dot. The check comes before the copy, so a name that would
  // grow too long is left as it was.
  if (stem + extra >= MAX_PATH) return FALSE;
  std::memcpy(dot, extension, extra * sizeof(WCHAR));
  dot[extra] = 0;
  return TRUE;
}

void PathStripPathW(LPWSTR path) {
  if (!path) return;
  LPWSTR name = PathFindFileNameW(path);
  // Source and target overlap in the same buffer, which memmove() allows; the extra character
  // carries the terminator along.
  if (name != path) std::memmove(path, name, (Length(name) + 1) * sizeof(WCHAR));
}

BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR patterns) {
  if (!file || !patterns) return FALSE;
  const std::u16string_view all(patterns);
  std::size_t pos = 0;
  // Takes the list apart at ';' and trims blanks, so "*.txt; *.log" tests two patterns. Empty
  // items are skipped and match nothing.
  while (pos <= all.size()) {
    std::size_t end = all.find(u';', pos);
    if (end == std::u16string_view::npos) end = all.size();
    std::u16string_view one = all.substr(pos, end - pos);
    while (!one.empty() && one.front() == u' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == u' ') one.remove_suffix(1);
    if (!one.empty() && tw::WildcardMatch(file, one)) return TRUE;
    pos = end + 1;
  }
  return FALSE;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const std::u16string full = FullPath(path);
  const DWORD result = StoreSized(buffer, size, full);
  if (filePart) {
    *filePart = nullptr;
    // StoreSized() returns exactly the text's length only if it copied, so buffer is read only
    // when it holds the path. A path ending in '/' has no file part.
    if (result == full.size() && full.back() != u'/') *filePart = PathFindFileNameW(buffer);
  }
  return result;
}

// Serves both the long and the short name query, since one spelling stands for both. The path must
// exist, but it is not made absolute; only its separators change.
static DWORD CopyExistingPath(LPCWSTR path, LPWSTR buffer, DWORD size) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!PathFileExistsW(path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return StoreSized(buffer, size, tw::NormalizeSeparators(path));
}

DWORD GetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size) { return CopyExistingPath(path, buffer, size); }
DWORD GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size) { return CopyExistingPath(path, buffer, size); }

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) { return StoreSized(buffer, size, CurrentDirectory()); }

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // chdir() changes the directory of the whole process, so relative paths used by other threads
  // are affected too.
  if (::chdir(tw::NativePath(path).c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? 267L /* ERROR_DIRECTORY */ : (errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND));
    return FALSE;
  }
  return TRUE;
}

WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, std::size_t size) {
  const std::u16string full = path && *path ? FullPath(path) : CurrentDirectory();
  if (!buffer) {
    // With no buffer the result is allocated by malloc(), size is ignored and the caller must
    // free() it.
    auto* made = static_cast<WCHAR*>(std::malloc((full.size() + 1) * sizeof(WCHAR)));
    if (!made) return nullptr;
    // data() of a std::u16string is followed by its terminator, so size() + 1 characters can be
    // copied in one go.
    std::memcpy(made, full.data(), (full.size() + 1) * sizeof(WCHAR));
    return made;
  }
  if (size < full.size() + 1) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, full.data(), (full.size() + 1) * sizeof(WCHAR));
  return buffer;
}
