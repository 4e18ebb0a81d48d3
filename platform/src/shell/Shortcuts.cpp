// Internet shortcuts and shell links as small INI files, replaced whole so that a failed write
// never leaves half a shortcut.
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace tw {
namespace {

constexpr const char* kLinkSection = "[TarnwickShellLink]";

HRESULT WriteWhole(LPCWSTR path, const std::string& text) {
  if (ReplaceFileContents(path, text)) return S_OK;
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error ? error : ERROR_ACCESS_DENIED);
}

HRESULT ReadWhole(LPCWSTR path, std::string& text) {
  if (!ReadWholeFile(path, text)) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return S_OK;
}

// Each "key=value" line of the section, in file order; keys compared without regard to case.
std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = WideCompareNoCase(Utf8ToUtf16(line), Utf8ToUtf16(section)) == 0;
      continue;
    }
    std::size_t equals = line.find('=');
    if (inside && equals != std::string::npos) entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return entries;
}

// Text from a file of ours is UTF-8; a file written by other tools may be in the ANSI code page.
std::u16string DecodeText(const std::string& text) { return IsValidUtf8(text) ? Utf8ToUtf16(text) : AnsiToWide(text); }

// Line breaks would split a value into entries of its own; they are kept escaped.
std::string EscapeValue(std::u16string_view value) {
  std::string out;
  for (char c : Utf16ToUtf8(value)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  return out;
}

std::u16string UnescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    char next = value[++i];
    out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
  }
  return DecodeText(out);
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

// The folder part and the name without its extension, of a path with either separator.
std::pair<std::string, std::string> FolderAndStem(LPCWSTR path) {
  const std::string native = shell::ToNativePath(path);
  const std::size_t slash = native.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash);
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return {folder, name};
}

std::string StartupFolder() {
  std::string folder = shell::ToNativePath(SpecialFolderPath(CSIDL_STARTUP));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The autostart entry that stands for a link of the Startup folder; empty for any other link.
std::u16string AutostartEntryFor(LPCWSTR path) {
  const auto [folder, stem] = FolderAndStem(path);
  if (stem.empty() || folder != StartupFolder()) return {};
  return AutostartFolder() + u"/" + Utf8ToUtf16(stem) + u".desktop";
}

// One argument of an entry's Exec line: quoted, with the characters the desktop-entry format reserves
// inside quotes escaped, so that a path with blanks or a quote stays one argument.
std::string QuotedExecArgument(std::u16string_view text) {
  std::string out = "\"";
  for (char c : Utf16ToUtf8(text)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Entry values are single lines: line breaks in them would start keys of their own.
std::string EntryValue(std::u16string_view text) {
  std::string out;
  for (char c : Utf16ToUtf8(text)) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

HRESULT WriteAutostartEntry(const std::u16string& entry, const std::string& stem, const ShellLinkData& link) {
  const std::string folder = shell::ToNativePath(AutostartFolder());
  const LONG made = shell::MakeFolders(folder);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(made);
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + EntryValue(Utf8ToUtf16(stem)) + "\n";
  text += "Exec=" + EntryValue(Utf8ToUtf16(QuotedExecArgument(link.target)));
  for (const std::u16string& argument : SplitParameters(link.arguments))
    text += " " + EntryValue(Utf8ToUtf16(QuotedExecArgument(argument)));
  text += "\n";
  if (!link.workingDirectory.empty()) text += "Path=" + EntryValue(link.workingDirectory) + "\n";
  return WriteWhole(entry.c_str(), text);
}

}  // namespace

HRESULT WriteInternetShortcut(LPCWSTR path, LPCWSTR url) {
  if (!path || !url) return E_INVALIDARG;
  if (HasLineBreak(url)) return E_INVALIDARG;  // a URL never holds one; it would break the file
  return WriteWhole(path, "[InternetShortcut]\r\nURL=" + Utf16ToUtf8(url) + "\r\n");
}

HRESULT ReadInternetShortcut(LPCWSTR path, std::u16string& url) {
  url.clear();
  if (!path) return E_INVALIDARG;
  std::string text;
  if (HRESULT hr = ReadWhole(path, text); FAILED(hr)) return hr;
  for (const auto& [key, value] : SectionEntries(text, "[InternetShortcut]"))
    if (WideCompareNoCase(Utf8ToUtf16(key), u"URL") == 0) {
      url = DecodeText(value);
      return S_OK;
    }
  return S_FALSE;
}

HRESULT WriteShellLink(LPCWSTR path, const ShellLinkData& link) {
  if (!path) return E_INVALIDARG;
  std::string text = std::string(kLinkSection) + "\r\n";
  text += "Target=" + EscapeValue(link.target) + "\r\n";
  text += "Arguments=" + EscapeValue(link.arguments) + "\r\n";
  text += "WorkingDirectory=" + EscapeValue(link.workingDirectory) + "\r\n";
  text += "Description=" + EscapeValue(link.description) + "\r\n";
  text += "IconLocation=" + EscapeValue(link.iconLocation) + "\r\n";
  text += "IconIndex=" + std::to_string(link.iconIndex) + "\r\n";
  text += "ShowCommand=" + std::to_string(link.showCommand) + "\r\n";
  text += "Hotkey=" + std::to_string(link.hotkey) + "\r\n";
  if (!link.appUserModelId.empty()) text += "AppUserModelID=" + EscapeValue(link.appUserModelId) + "\r\n";
  if (!link.title.empty()) text += "Title=" + EscapeValue(link.title) + "\r\n";
  if (HRESULT hr = WriteWhole(path, text); FAILED(hr)) return hr;
  const std::u16string entry = AutostartEntryFor(path);
  if (entry.empty()) return S_OK;
  if (HRESULT hr = WriteAutostartEntry(entry, FolderAndStem(path).second, link); FAILED(hr)) {
    // A link that would not start anything at log-in is not saved at all.
    DeleteFileW(path);
    return hr;
  }
  return S_OK;
}

HRESULT DeleteShellLink(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  HRESULT result = S_OK;
  if (!DeleteFileW(path)) result = HRESULT_FROM_WIN32(GetLastError());
  const std::u16string entry = AutostartEntryFor(path);
  if (!entry.empty() && shell::Exists(shell::ToNativePath(entry)) && !DeleteFileW(entry.c_str()) && SUCCEEDED(result))
    result = HRESULT_FROM_WIN32(GetLastError());
  return result;
}

std::u16string AutostartFolder() { return shell::ConfigHomeFolder() + u"/autostart"; }

HRESULT ReadShellLink(LPCWSTR path, ShellLinkData& link) {
  if (!path) return E_INVALIDARG;
  std::string text;
  if (HRESULT hr = ReadWhole(path, text); FAILED(hr)) return hr;
  if (text.compare(0, std::char_traits<char>::length(kLinkSection), kLinkSection) != 0)
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  ShellLinkData read;
  for (const auto& [key, value] : SectionEntries(text, kLinkSection)) {
    if (key == "Target") read.target = UnescapeValue(value);
    else if (key == "Arguments") read.arguments = UnescapeValue(value);
    else if (key == "WorkingDirectory") read.workingDirectory = UnescapeValue(value);
    else if (key == "Description") read.description = UnescapeValue(value);
    else if (key == "IconLocation") read.iconLocation = UnescapeValue(value);
    else if (key == "IconIndex") read.iconIndex = std::atoi(value.c_str());
    else if (key == "ShowCommand") read.showCommand = std::atoi(value.c_str());
    else if (key == "Hotkey") read.hotkey = static_cast<WORD>(std::atoi(value.c_str()));
    else if (key == "AppUserModelID") read.appUserModelId = UnescapeValue(value);
    else if (key == "Title") read.title = UnescapeValue(value);
  }
  link = std::move(read);
  return S_OK;
}

}  // namespace tw
