#include "runtime/ShellFileNames.h"

#include <string_view>

#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace ombrixlib {

namespace {

bool IsUnsafeFileNameChar(char16_t c) {
  return c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'/' || c == u'\\' || c == u'|' || c == u'?' ||
         c == u'*';
}

void ReplaceNoCase(std::u16string& text, const std::u16string& name, const std::u16string& with) {
  std::u16string upper = tw::WideUpper(text);
  std::u16string result;
  size_t p = 0;
  while (p < text.size()) {
    if (upper.compare(p, name.size(), name) == 0) {
      result += with;
      p += name.size();
    } else {
      result += text[p++];
    }
  }
  text = result;
}

size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"/\\"); }

}  // namespace

std::u16string MakeValidFileName(const char16_t* title, const char16_t* replacement, const char16_t* prefix) {
  std::u16string with = replacement ? replacement : u"-";
  std::u16string reservedPrefix = prefix ? prefix : u"_";
  if (!title || !*title) return reservedPrefix;
  std::u16string_view whole = title;
  size_t dot = whole.rfind(u'.');
  std::u16string_view base = dot == std::u16string_view::npos ? whole : whole.substr(0, dot);
  std::u16string_view extension = dot == std::u16string_view::npos ? std::u16string_view() : whole.substr(dot);
  std::u16string result;
  for (char16_t c : base) {
    if (result.size() >= 80) break;
    if (IsUnsafeFileNameChar(c)) result += with;
    else result += c;
  }
  for (char16_t c : extension) {
    if (IsUnsafeFileNameChar(c)) result += with;
    else result += c;
  }
  static const char16_t* const kReserved[] = {u"CON",  u"PRN",  u"AUX",  u"NUL",  u"COM1", u"COM2", u"COM3",
                                              u"COM4", u"COM5", u"COM6", u"COM7", u"COM8", u"COM9", u"LPT1",
                                              u"LPT2", u"LPT3", u"LPT4", u"LPT5", u"LPT6", u"LPT7", u"LPT8",
                                              u"LPT9"};
  for (const char16_t* reserved : kReserved) {
    // The extension holds the name's last '.', at its start.
    std::u16string stem = extension.empty() ? result : result.substr(0, result.rfind(u'.'));
    if (tw::WideCompareNoCase(stem, reserved) == 0) ReplaceNoCase(result, reserved, reservedPrefix + reserved);
  }
  return result;
}

bool CreateFolderForPath(const std::u16string& path) {
  if (path.empty()) return false;
  std::u16string folder = path;
  if (folder.back() != u'/' && folder.back() != u'\\') {
    size_t separator = LastSeparator(folder);
    if (separator == std::u16string::npos) return false;
    folder.resize(separator + 1);
  }
  int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return result == 0 || result == 80 || result == 183;
}

bool CreateInternetShortcut(std::u16string& path, const char16_t* url) {
  if (!url) return false;
  size_t separator = LastSeparator(path);
  std::u16string folder = separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
  std::u16string name = separator == std::u16string::npos ? path : path.substr(separator + 1);
  path = folder + MakeValidFileName(name.c_str());
  CreateFolderForPath(path);
  return SUCCEEDED(tw::WriteInternetShortcut(path.c_str(), url));
}

std::u16string ReadInternetShortcutUrl(const char16_t* path) {
  std::u16string url;
  if (!path || FAILED(tw::ReadInternetShortcut(path, url))) return std::u16string();
  return url;
}

}  // namespace ombrixlib
