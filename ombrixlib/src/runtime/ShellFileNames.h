// File names made safe for the file system and Internet shortcut files, by the core library's
// own rules: the library names its temporary shortcuts and writes them with these.
#pragma once

#include <string>

namespace ombrixlib {

// The title with \ / : * ? " < > | written as the replacement ("-" when null), the base cut
// at 80 characters, and reserved device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9) given the
// prefix ("_" when null). An empty title gives the prefix.
std::u16string MakeValidFileName(const char16_t* title, const char16_t* replacement = nullptr,
                                 const char16_t* prefix = nullptr);
// Creates the folder of the path (the path itself when it ends in a separator).
bool CreateFolderForPath(const std::u16string& path);
// Writes an Internet shortcut for the URL; the file-name part of `path` is made valid first and
// `path` becomes the path written; it stays as it was when writing fails. False for a null URL
// or when writing fails.
bool CreateInternetShortcut(std::u16string& path, const char16_t* url);
// The URL of an Internet shortcut file; empty on any failure.
std::u16string ReadInternetShortcutUrl(const char16_t* path);

}  // namespace ombrixlib
