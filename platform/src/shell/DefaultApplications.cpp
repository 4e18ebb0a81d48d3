// The default application of a file type over the freedesktop defaults: a web page's file type
// is answered with the desktop id the user's mimeapps.list gives text/html.
#include <string>
#include <string_view>

#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace {

constexpr std::string_view kDefaultsSection = "[Default Applications]";

std::string_view TrimMimeappsBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The first desktop id the list names for the type in its defaults; empty when it names none.
std::string DefaultApplication(const std::string& list, std::string_view type) {
  bool inDefaults = false;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    const std::string_view line = TrimMimeappsBlanks(std::string_view(list).substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      inDefaults = line == kDefaultsSection;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inDefaults || equals == std::string_view::npos || TrimMimeappsBlanks(line.substr(0, equals)) != type) continue;
    std::string_view ids = TrimMimeappsBlanks(line.substr(equals + 1));
    while (!ids.empty()) {
      const std::size_t semicolon = ids.find(';');
      const std::string_view id = TrimMimeappsBlanks(ids.substr(0, semicolon));
      if (!id.empty()) return std::string(id);
      if (semicolon == std::string_view::npos) break;
      ids.remove_prefix(semicolon + 1);
    }
    return {};
  }
  return {};
}

// The MIME type of the file extensions that hold web pages; empty for any other.
std::string_view WebPageType(std::u16string_view extension) {
  std::u16string lower(extension);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return lower == u".html" || lower == u".htm" ? "text/html" : "";
}

}  // namespace

namespace tw {

HRESULT QueryCurrentDefaultApplication(LPCWSTR extension, std::u16string& application) {
  application.clear();
  const HRESULT none = HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  const std::string_view mime = extension ? WebPageType(extension) : std::string_view();
  if (mime.empty()) return none;
  std::string list;
  const std::u16string path = shell::ConfigHomeFolder() + u"/mimeapps.list";
  if (!ReadWholeFile(path.c_str(), list)) return none;
  application = Utf8ToUtf16(DefaultApplication(list, mime));
  return application.empty() ? none : S_OK;
}

}  // namespace tw
