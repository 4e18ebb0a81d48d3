// Library-internal path helpers over the platform's Windows path functions ('/' separators).
#pragma once

#include <string>

namespace ombrixlib {

// The main executable's folder, without a trailing separator.
std::u16string MainExecutableFolder();
// The Windows user name, empty when it cannot be read.
std::u16string UserName();
// `folder` with `component` appended as one path component (".." resolved).
std::u16string AppendPath(const std::u16string& folder, const std::u16string& component);
std::u16string WithSeparator(std::u16string path);
bool FileExists(const std::u16string& path);
void CreateFolder(const std::u16string& path);
// The text's UrlHashW as lower-case hexadecimal.
std::u16string HashText(const std::u16string& text, unsigned bytes);

}  // namespace ombrixlib
