// The default application of a file type over the freedesktop defaults: a web page's file type
// is answered with the desktop id the user's mimeapps.list gives text/html. The browser's own
// defaults are written there too, line by line, leaving every other line as it was.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/shell/default_browser.h"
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

std::u16string MimeappsPath() { return tw::shell::ConfigHomeFolder() + u"/mimeapps.list"; }

// The list's lines with the defaults of `types` changed by `change` (given the ids of a line,
// it answers the ids to keep; none drops the line). Types the section lacks are added with the
// ids `change` gives an empty list, the section too when the list has none.
template <class Change>
std::string EditDefaults(const std::string& list, const std::vector<std::string>& types, Change change) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    lines.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::vector<bool> seen(types.size(), false);
  std::string out;
  bool inDefaults = false, hadDefaults = false;
  auto addMissing = [&] {
    for (std::size_t i = 0; i < types.size(); ++i) {
      if (seen[i]) continue;
      seen[i] = true;
      const std::string ids = change(std::string());
      if (!ids.empty()) out += types[i] + "=" + ids + "\n";
    }
  };
  for (const std::string& raw : lines) {
    const std::string_view line = TrimMimeappsBlanks(raw);
    if (!line.empty() && line.front() == '[') {
      if (inDefaults) addMissing();
      inDefaults = line == kDefaultsSection;
      hadDefaults = hadDefaults || inDefaults;
      out += raw + "\n";
      continue;
    }
    const std::size_t equals = line.find('=');
    const std::string type = equals == std::string_view::npos ? std::string() : std::string(TrimMimeappsBlanks(line.substr(0, equals)));
    const auto found = std::find(types.begin(), types.end(), type);
    if (!inDefaults || type.empty() || found == types.end()) {
      out += raw + "\n";
      continue;
    }
    seen[static_cast<std::size_t>(found - types.begin())] = true;
    const std::string ids = change(std::string(TrimMimeappsBlanks(line.substr(equals + 1))));
    if (!ids.empty()) out += type + "=" + ids + "\n";
  }
  if (inDefaults) addMissing();
  if (!hadDefaults && std::any_of(seen.begin(), seen.end(), [](bool b) { return !b; })) {
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += std::string(kDefaultsSection) + "\n";
    addMissing();
  }
  return out;
}

// The ids of a defaults line without the browser's.
std::string WithoutBrowser(const std::string& ids) {
  std::string kept;
  std::string_view rest = ids;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view id = TrimMimeappsBlanks(rest.substr(0, semicolon));
    if (!id.empty() && id != tw::BrowserDesktopId()) kept += std::string(id) + ";";
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return kept;
}

bool ChangeDefaults(const std::vector<std::string>& types, std::string (*change)(const std::string&)) {
  std::string list;
  const std::u16string path = MimeappsPath();
  // No list yet (nor, maybe, its folder) is an empty one.
  if (!tw::ReadWholeFile(path.c_str(), list) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND)
    return false;
  const std::string edited = EditDefaults(list, types, change);
  if (edited == list) return true;
  tw::shell::MakeFolders(tw::Utf16ToUtf8(tw::shell::ConfigHomeFolder()));
  return tw::ReplaceFileContents(path.c_str(), edited);
}

}  // namespace

namespace tw {

std::string DefaultDesktopIdOf(const std::string& type) {
  std::string list;
  if (!ReadWholeFile(MimeappsPath().c_str(), list)) return {};
  return DefaultApplication(list, type);
}

bool SetBrowserDefaults(const std::vector<std::string>& types) {
  // The browser first, as xdg-mime puts the application it makes the default.
  return ChangeDefaults(types, [](const std::string& ids) { return std::string(BrowserDesktopId()) + ";" + WithoutBrowser(ids); });
}

bool RemoveBrowserDefaults(const std::vector<std::string>& types) {
  return ChangeDefaults(types, [](const std::string& ids) { return WithoutBrowser(ids); });
}

HRESULT QueryCurrentDefaultApplication(LPCWSTR extension, std::u16string& application) {
  application.clear();
  const HRESULT none = HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  const std::string_view mime = extension ? WebPageType(extension) : std::string_view();
  if (mime.empty()) return none;
  std::string list;
  if (!ReadWholeFile(MimeappsPath().c_str(), list)) return none;
  application = Utf8ToUtf16(DefaultApplication(list, mime));
  return application.empty() ? none : S_OK;
}

}  // namespace tw
