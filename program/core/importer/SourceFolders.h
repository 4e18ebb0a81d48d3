// Where the sources' files lie: the user's home and configuration folders, and the small path
// questions the importers ask while they look. No state; any thread.
#pragma once

#include <string>

namespace importer {

// $HOME, no trailing slash.
std::u16string HomeFolder();
// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; no trailing slash.
std::u16string UserConfigFolder();
// The folder of a file's path with its trailing "/"; empty when the path has no folder.
std::u16string FolderOf(const std::u16string& path);
bool IsFile(const std::u16string& path);
// The Windows name of the user this process runs as; empty when it cannot be read.
std::u16string WindowsUserName();
// The text with its ASCII capitals in lower case, as file extensions and verbs are compared.
std::u16string AsciiLower(std::u16string text);
bool IsFolder(const std::u16string& path);

}  // namespace importer
