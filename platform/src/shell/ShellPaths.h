// Small path helpers of the shell area: program paths are UTF-16 with either separator, the C
// library takes UTF-8 with '/'.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/shell.h"

namespace tw::shell {

// UTF-8 with every '\\' turned into '/'.
std::string ToNativePath(std::u16string_view path);
// Copies text and a terminator into a buffer of `capacity` units; false when it does not fit.
bool CopyOut(std::u16string_view text, LPWSTR buffer, std::size_t capacity);
// Whether the path names an existing folder / anything.
bool IsFolder(const std::string& path);
bool Exists(const std::string& path);
// Creates the folder and its missing parents; answers a Win32 error code (ERROR_SUCCESS when
// it was created, ERROR_ALREADY_EXISTS when it was there).
LONG MakeFolders(const std::string& path);
// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; no trailing slash.
std::u16string ConfigHomeFolder();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; no trailing slash.
std::u16string DataHomeFolder();
// A one-item list naming the path, as the shell hands item lists out; null without memory.
PIDLIST_ABSOLUTE MakeIdList(const std::u16string& path);

}  // namespace tw::shell
