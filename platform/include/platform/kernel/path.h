// The Windows path functions over POSIX paths. Paths are absolute POSIX paths held as UTF-16
// ("/home/u/x"); '/' and '\' both separate on input, and every function writes '/'. The root
// is "/". A drive ("C:") has no meaning here and is an ordinary name: "C:/x" is relative.
// Buffers are MAX_PATH characters unless a size is given, as on Windows. Any thread; the
// current directory is process-wide.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

// --- shlwapi ---
TW_PLATFORM_API BOOL PathFileExistsW(LPCWSTR path);
// FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder, else FALSE.
TW_PLATFORM_API BOOL PathIsDirectoryW(LPCWSTR path);
TW_PLATFORM_API BOOL PathIsRelativeW(LPCWSTR path);
TW_PLATFORM_API BOOL PathIsRootW(LPCWSTR path);
// Joins `more` to `path` (MAX_PATH) with one separator and canonicalizes; a leading separator
// of `more` is skipped. FALSE, `path` unchanged, when the result would not fit.
TW_PLATFORM_API BOOL PathAppendW(LPWSTR path, LPCWSTR more);
// `file` when it is absolute, else `directory` joined with it; canonicalized into `destination`
// (MAX_PATH). Null, with `destination` emptied, when the result would not fit.
TW_PLATFORM_API LPWSTR PathCombineW(LPWSTR destination, LPCWSTR directory, LPCWSTR file);
// Removes "." and ".." components (".." stops at the root) into `destination` (MAX_PATH).
TW_PLATFORM_API BOOL PathCanonicalizeW(LPWSTR destination, LPCWSTR path);
// Drops the last component and its separator; the root stays. TRUE when something was removed.
TW_PLATFORM_API BOOL PathRemoveFileSpecW(LPWSTR path);
// Adds a trailing '/' unless there is one; answers the end of the text, or null when the
// result would not fit MAX_PATH.
TW_PLATFORM_API LPWSTR PathAddBackslashW(LPWSTR path);
// Removes one trailing separator unless the path is the root; answers the end of the text.
TW_PLATFORM_API LPWSTR PathRemoveBackslashW(LPWSTR path);
// The last component ("b" of "/a/b", "b/" of "/a/b/"), pointing into `path`.
TW_PLATFORM_API LPWSTR PathFindFileNameW(LPCWSTR path);
// The last '.' of the last component and what follows, or the terminator when there is none
// (a '.' followed later by a space does not count).
TW_PLATFORM_API LPWSTR PathFindExtensionW(LPCWSTR path);
TW_PLATFORM_API void PathRemoveExtensionW(LPWSTR path);
// Replaces (or adds) the extension; FALSE, unchanged, when the result would not fit MAX_PATH.
TW_PLATFORM_API BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR extension);
// Keeps only the last component, in place.
TW_PLATFORM_API void PathStripPathW(LPWSTR path);
// Whether `file` matches one of the ';'-separated wildcard patterns of `patterns` ('*' and '?',
// without regard to case; "*.*" matches every name).
TW_PLATFORM_API BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR patterns);

// --- kernel32 ---
// Absolute and canonical form against the current directory. Answers the length without the
// terminator, or the room needed with it when `size` is short; `filePart` (may be null)
// receives the last component.
TW_PLATFORM_API DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart);
// There are no short names here: both copy the path when it exists (ERROR_FILE_NOT_FOUND
// otherwise), with GetFullPathNameW's size rule.
TW_PLATFORM_API DWORD GetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size);
TW_PLATFORM_API DWORD GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size);
// The length without the terminator, or the room needed with it; the path ends without '/'
// unless it is the root.
TW_PLATFORM_API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
TW_PLATFORM_API BOOL SetCurrentDirectoryW(LPCWSTR path);

// --- C run-time ---
// The absolute form into `buffer` (or a new malloc'd buffer when it is null); null on failure.
TW_PLATFORM_API WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, std::size_t size);

namespace tw {

inline bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
// Windows wildcard matching of one name against one pattern ('*', '?', without regard to
// case; a pattern ending in ".*" or "." also matches a name without a dot, so "*.*" matches
// every name).
TW_PLATFORM_API bool WildcardMatch(std::u16string_view name, std::u16string_view pattern);
// '\' turned into '/'.
TW_PLATFORM_API std::u16string NormalizeSeparators(std::u16string_view path);
// The path made absolute against the current directory and canonicalized, as UTF-8 for the C
// library.
TW_PLATFORM_API std::string NativePath(std::u16string_view path);

}  // namespace tw
