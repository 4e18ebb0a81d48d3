// Folder creation and the shell's file operations, without any user interface.
#include <fnmatch.h>

#include <filesystem>
#include <system_error>

#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace fs = std::filesystem;

namespace tw {
namespace {

// The paths of a double-NUL-terminated list.
std::vector<std::string> PathList(LPCWSTR list) {
  // A null list gives no paths. For "A\0B\0\0" the loop yields A and B: each step passes a name
  // and its NUL, and the empty name after the last one ends it.
  std::vector<std::string> paths;
  if (!list) return paths;
  while (*list) {
    std::size_t length = WideLength(list);
    // Trailing slashes go because fs::path("/a/b/").filename() is empty, while the code below
    // needs "b" to match names and build targets. The root "/" keeps its slash.
    std::string path = shell::ToNativePath(std::u16string_view(list, length));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    paths.push_back(std::move(path));
    list += length + 1;
  }
  return paths;
}

bool HasWildcard(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return path.find_first_of("*?", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

// A source expanded: its wildcard matches, or itself. Empty when nothing matches.
std::vector<fs::path> Expand(const std::string& source) {
  if (!HasWildcard(source)) {
    if (shell::Exists(source)) return {fs::path(source)};
    return {};
  }
  // Only the folder that holds the pattern is searched, not those below it. FNM_CASEFOLD lets
  // "*.TXT" find "a.txt", and without FNM_PERIOD a "*" also takes names with a leading dot. A read
  // error ends the loop with the matches found so far.
  fs::path pattern(source);
  std::vector<fs::path> matches;
  std::error_code ec;
  std::string name = pattern.filename().string();
  // "*.*" matches every name on Windows, also those without a dot.
  if (name == "*.*") name = "*";
  for (fs::directory_iterator it(pattern.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (::fnmatch(name.c_str(), it->path().filename().c_str(), FNM_CASEFOLD) == 0) matches.push_back(it->path());
  return matches;
}

DWORD ErrorOf(const std::error_code& ec) {
  if (!ec) return ERROR_SUCCESS;
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return ERROR_ACCESS_DENIED;
  if (ec == std::errc::no_such_file_or_directory) return ERROR_FILE_NOT_FOUND;
  if (ec == std::errc::filename_too_long) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_ACCESS_DENIED;
}

DWORD CopyOne(const fs::path& from, const fs::path& to, bool recurse) {
  std::error_code ec;
  if (fs::is_directory(from, ec)) {
    fs::create_directories(to, ec);
    if (ec) return ErrorOf(ec);
    auto options = fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks;
    if (recurse) options |= fs::copy_options::recursive;
    fs::copy(from, to, options, ec);
    return ErrorOf(ec);
  }
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  ec.clear();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return ErrorOf(ec);
}

DWORD MoveOne(const fs::path& from, const fs::path& to, bool recurse) {
  std::error_code ec;
  if (fs::is_directory(to, ec) && !fs::is_directory(from, ec)) {
    fs::remove(to, ec);  // an existing file is replaced; a folder target was handled by the caller
  }
  ec.clear();
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  ec.clear();
  // Within one file system a rename moves a whole folder tree without copying data. Only
  // cross_device_link leads on to copy and delete, and the source is removed only once the copy
  // has succeeded.
  fs::rename(from, to, ec);
  if (!ec) return ERROR_SUCCESS;
  if (ec != std::errc::cross_device_link) return ErrorOf(ec);
  // The source goes as a whole afterwards, so its copy must be whole too, whatever the
  // flags say about recursing.
  if (DWORD error = CopyOne(from, to, true); error != ERROR_SUCCESS) return error;
  fs::remove_all(from, ec);
  return ErrorOf(ec);
}

// Works in two passes: every source is first expanded into from/to pairs, then the pairs are
// carried out. A missing plain source thus ends the call before anything on disk has changed.
int Transfer(const SHFILEOPSTRUCTW& op) {
  std::vector<std::string> sources = PathList(op.pFrom);
  std::vector<std::string> targets = PathList(op.pTo);
  if (sources.empty() || targets.empty()) return ERROR_INVALID_PARAMETER;
  bool recurse = !(op.fFlags & FOF_NORECURSION);
  // With several targets, source i goes to target i, so the counts must agree: two sources with
  // three targets are refused. A single target serves all sources, with or without the flag.
  bool multiple = (op.fFlags & FOF_MULTIDESTFILES) && targets.size() > 1;
  if (multiple && targets.size() != sources.size()) return ERROR_INVALID_PARAMETER;
  if (op.wFunc == FO_RENAME && (sources.size() != 1 || HasWildcard(sources[0]))) return ERROR_INVALID_PARAMETER;

  std::vector<std::pair<fs::path, fs::path>> pairs;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::vector<fs::path> matches = Expand(sources[i]);
    if (matches.empty()) {
      if (HasWildcard(sources[i])) continue;  // a pattern that matches nothing is not an error
      return ERROR_FILE_NOT_FOUND;
    }
    fs::path target(multiple ? targets[i] : targets[0]);
    // Into an existing folder, or into a new folder for several sources; otherwise the target
    // is the new name of the one source.
    bool intoFolder = op.wFunc != FO_RENAME &&
                      (shell::IsFolder(target.string()) || (!multiple && (sources.size() > 1 || matches.size() > 1 ||
                                                                          HasWildcard(sources[i]))));
    for (const fs::path& match : matches) pairs.emplace_back(match, intoFolder ? target / match.filename() : target);
  }
  for (const auto& [from, to] : pairs) {
    std::error_code ec;
    // A source that already is its target counts as done. For a target that does not exist yet the
    // answer is false, and the transfer goes ahead.
    if (fs::equivalent(from, to, ec)) continue;
    DWORD error = op.wFunc == FO_COPY ? CopyOne(from, to, recurse) : MoveOne(from, to, recurse);
    // The first failure stops the run; pairs already carried out stay as they are.
    if (error != ERROR_SUCCESS) return static_cast<int>(error);
  }
  return ERROR_SUCCESS;
}

int Delete(const SHFILEOPSTRUCTW& op) {
  std::vector<std::string> sources = PathList(op.pFrom);
  if (sources.empty()) return ERROR_INVALID_PARAMETER;
  for (const std::string& source : sources) {
    std::vector<fs::path> matches = Expand(source);
    if (matches.empty() && !HasWildcard(source)) return ERROR_FILE_NOT_FOUND;
    for (const fs::path& match : matches) {
      std::error_code ec;
      // Under FOF_NORECURSION a folder goes only if it is empty; otherwise remove_all takes it
      // with its content.
      if (op.fFlags & FOF_NORECURSION && fs::is_directory(match, ec))
        fs::remove(match, ec);
      else
        fs::remove_all(match, ec);
      if (ec) return static_cast<int>(ErrorOf(ec));
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace tw

using namespace tw;

int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security) {
  if (!path || !*path) return ERROR_BAD_PATHNAME;
  if (WideLength(path) >= 248) return ERROR_FILENAME_EXCED_RANGE;  // the shell's folder-path limit
  return static_cast<int>(shell::MakeFolders(shell::ToNativePath(path)));
}

int SHCreateDirectory(HWND owner, LPCWSTR path) { return SHCreateDirectoryExW(owner, path, nullptr); }

int SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  if (!operation) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  // Checks all sources before the first change: one relative path refuses the whole operation. An
  // empty list passes here and becomes ERROR_INVALID_PARAMETER in Delete or Transfer.
  for (const std::string& source : PathList(operation->pFrom))
    if (source.empty() || source[0] != '/') return DE_INVALIDFILES;
  switch (operation->wFunc) {
    case FO_DELETE: return Delete(*operation);
    case FO_COPY:
    case FO_MOVE:
    case FO_RENAME: return Transfer(*operation);
    default: return ERROR_INVALID_PARAMETER;
  }
}
