// The browser's desktop entry and its icon in the user's data folder, as a desktop's
// application menus and xdg-mime find them.
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/GdiCodec.h"
#include "platform/kernel/file.h"
#include "platform/shell/default_browser.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace {

// Builds the browser's desktop entry as text and puts it, with a 48 by 48 PNG made from an ICO
// file, at fixed places under the user's data folder. The writer and the readers agree only
// through the desktop id and the X-Tarnwick-Registration key, so a change to either must reach
// both sides. Nothing found on disk is cached: whether the entry exists and which registration it
// names are looked up at each call.
std::u16string EntryPath() { return tw::shell::DataHomeFolder() + u"/applications/" + tw::Utf8ToUtf16(tw::BrowserDesktopId()); }
std::u16string IconPath() { return tw::shell::DataHomeFolder() + u"/icons/hicolor/48x48/apps/tarnwick.png"; }

// The program as one argument of an Exec line: quoted when it holds a reserved character, with
// the quoting's own escapes, then the string escape of every backslash.
std::string ExecArgument(const std::string& program) {
  const bool plain = program.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos;
  if (plain) return program;
  std::string quoted = "\"";
  for (char c : program) {
    // /opt/a$b becomes "/opt/a\$b" in this loop and "/opt/a\\$b" in the next, which doubles each
    // backslash. One backslash in the path therefore ends as four.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool MakeParentFolders(const std::u16string& path) {
  const std::string native = tw::Utf16ToUtf8(path);
  const LONG made = tw::shell::MakeFolders(native.substr(0, native.rfind('/')));
  // Folders that are already there count as success, since the entry and the icon are rewritten in
  // place.
  return made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS;
}

bool WriteIcon(const std::u16string& iconFile) {
  std::string ico;
  tw::gdi::DecodedImage image;
  std::vector<std::uint8_t> png;
  // The chain stops at the first failure, so an icon that cannot be read or decoded leaves the one
  // on disk untouched.
  if (!tw::ReadWholeFile(iconFile.c_str(), ico) ||
      !tw::gdi::DecodeIco(reinterpret_cast<const std::uint8_t*>(ico.data()), ico.size(), 48, 48, &image) ||
      !tw::gdi::EncodePng(image, &png) || !MakeParentFolders(IconPath()))
    return false;
  return tw::ReplaceFileContents(IconPath().c_str(), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

bool RemoveIfThere(const std::u16string& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace

namespace tw {

const char* BrowserDesktopId() { return "tarnwick.desktop"; }

const std::vector<std::string>& BrowserMimeTypes() {
  static const std::vector<std::string> types{"text/html", "x-scheme-handler/http", "x-scheme-handler/https"};
  return types;
}

bool WriteBrowserDesktopEntry(const std::u16string& program, const std::u16string& iconFile,
                              const std::u16string& registration) {
  if (program.empty() || !MakeParentFolders(EntryPath())) return false;
  std::string mimeTypes;
  for (const std::string& type : BrowserMimeTypes()) mimeTypes += type + ";";
  const std::string entry = "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Version=1.0\n"
                            "Name=Tarnwick\n"
                            "GenericName=Web Browser\n"
                            "Comment=Browse the web\n"
                            "Exec=" + ExecArgument(tw::Utf16ToUtf8(program)) + " %u\n"
                            "Icon=tarnwick\n"
                            "Terminal=false\n"
                            "Categories=Network;WebBrowser;\n"
                            "MimeType=" + mimeTypes + "\n" +
                            (registration.empty() ? "" : "X-Tarnwick-Registration=" + Utf16ToUtf8(registration) + "\n");
  if (!ReplaceFileContents(EntryPath().c_str(), entry)) return false;
  // The icon's result is dropped on purpose of the return value: true means that the entry itself
  // was written.
  WriteIcon(iconFile);
  return true;
}

bool BrowserDesktopEntryExists() { return tw::shell::Exists(Utf16ToUtf8(EntryPath())); }

std::u16string BrowserEntryRegistration() {
  std::string entry;
  if (!ReadWholeFile(EntryPath().c_str(), entry)) return {};
  // The leading newline makes the key match only at the start of a line, not inside another value.
  // It relies on the registration never being the entry's first line, which is the group header.
  const std::string key = "\nX-Tarnwick-Registration=";
  const std::size_t at = entry.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  // Without a closing newline the count is huge and substr stops at the end of the text.
  return Utf8ToUtf16(entry.substr(start, entry.find('\n', start) - start));
}

bool RemoveBrowserDesktopEntry() {
  // Both removals run before the results are joined, so a failure on the entry does not keep the
  // icon in place.
  const bool entry = RemoveIfThere(EntryPath());
  const bool icon = RemoveIfThere(IconPath());
  return entry && icon;
}

}  // namespace tw
