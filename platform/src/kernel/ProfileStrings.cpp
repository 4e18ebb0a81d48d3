#include "platform/kernel/profile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

enum class ProfileEncoding { Ansi, Utf8, Utf16 };

struct ProfileFile {
  ProfileEncoding encoding = ProfileEncoding::Ansi;
  std::vector<std::u16string> lines;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::u16string_view a, std::u16string_view b) { return tw::WideCompareNoCase(Trim(a), Trim(b)) == 0; }

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::u16string_view> SectionOf(std::u16string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != u'[') return std::nullopt;
  const std::size_t close = line.find(u']');
  return Trim(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::u16string_view> KeyOf(std::u16string_view line) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos || SectionOf(line)) return std::nullopt;
  return Trim(line.substr(0, equals));
}

std::u16string_view ValueOf(std::u16string_view line) {
  std::u16string_view value = Trim(line.substr(line.find(u'=') + 1));
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The file's lines; nothing when it cannot be read (the last error says why).
std::optional<ProfileFile> ReadProfile(LPCWSTR fileName) {
  std::string bytes;
  if (!tw::ReadWholeFile(fileName, bytes)) return std::nullopt;
  ProfileFile file;
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    file.encoding = ProfileEncoding::Utf16;
    text.resize((bytes.size() - 2) / 2);
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file.encoding = ProfileEncoding::Utf8;
    text = tw::Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    text = tw::AnsiToWide(bytes);
  }
  file.lines = SplitLines(text);
  return file;
}

bool WriteProfile(LPCWSTR fileName, const ProfileFile& file) {
  std::u16string text;
  for (const std::u16string& line : file.lines) text += line + u"\r\n";
  std::string bytes;
  ProfileEncoding encoding = file.encoding;
  if (encoding == ProfileEncoding::Ansi) {
    bytes = tw::WideToAnsi(text);
    // A character the code page cannot hold would be lost: such a file is kept as UTF-16.
    if (tw::AnsiToWide(bytes) != text) encoding = ProfileEncoding::Utf16;
  }
  if (encoding == ProfileEncoding::Utf8) bytes = "\xEF\xBB\xBF" + tw::Utf16ToUtf8(text);
  if (encoding == ProfileEncoding::Utf16) {
    bytes.assign("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }
  return tw::ReplaceFileContents(fileName, bytes);
}

// The lines of the section, as [first line after its header, end).
struct SectionSpan {
  std::size_t header, begin, end;
};

std::optional<SectionSpan> FindSection(const ProfileFile& file, std::u16string_view name) {
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const auto section = SectionOf(file.lines[i]);
    if (!section || !SameName(*section, name)) continue;
    std::size_t end = i + 1;
    while (end < file.lines.size() && !SectionOf(file.lines[end])) ++end;
    return SectionSpan{i, i + 1, end};
  }
  return std::nullopt;
}

// Copies a list of names, each with its terminator and one more at the end, cut as Windows
// cuts it.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::u16string joined;
  for (const std::u16string& name : names) joined.append(name).push_back(0);
  if (joined.size() + 1 <= size) {
    std::copy(joined.begin(), joined.end(), buffer);
    buffer[joined.size()] = 0;
    return static_cast<DWORD>(joined.size());
  }
  std::copy_n(joined.begin(), size - 2, buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

DWORD CopyValue(std::u16string_view value, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), copied, buffer);
  buffer[copied] = 0;
  return static_cast<DWORD>(copied);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::optional<ProfileFile> file = fileName ? ReadProfile(fileName) : std::nullopt;
  if (!section) {
    std::vector<std::u16string> names;
    if (file)
      for (const std::u16string& line : file->lines)
        if (const auto name = SectionOf(line)) names.emplace_back(*name);
    return CopyList(names, buffer, size);
  }
  const std::optional<SectionSpan> span = file ? FindSection(*file, section) : std::nullopt;
  if (!key) {
    std::vector<std::u16string> names;
    if (span)
      for (std::size_t i = span->begin; i < span->end; ++i)
        if (const auto name = KeyOf(file->lines[i])) names.emplace_back(*name);
    return CopyList(names, buffer, size);
  }
  if (span)
    for (std::size_t i = span->begin; i < span->end; ++i)
      if (const auto name = KeyOf(file->lines[i]); name && SameName(*name, key)) {
        SetLastError(ERROR_SUCCESS);
        return CopyValue(ValueOf(file->lines[i]), buffer, size);
      }
  std::u16string_view fallback = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
  while (!fallback.empty() && fallback.back() == u' ') fallback.remove_suffix(1);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyValue(fallback, buffer, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<ProfileFile> file = ReadProfile(fileName);
  if (!file) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return FALSE;  // a file that exists but cannot be read stays
    file.emplace();
  }
  std::optional<SectionSpan> span = FindSection(*file, section);
  auto& lines = file->lines;
  if (!key) {
    if (!span) return TRUE;
    lines.erase(lines.begin() + std::ptrdiff_t(span->header), lines.begin() + std::ptrdiff_t(span->end));
    return WriteProfile(fileName, *file) ? TRUE : FALSE;
  }
  if (!span) {
    if (!value) return TRUE;
    lines.push_back(u"[" + std::u16string(Trim(section)) + u"]");
    span = SectionSpan{lines.size() - 1, lines.size(), lines.size()};
  }
  const std::u16string line = std::u16string(Trim(key)) + u"=" + (value ? value : u"");
  for (std::size_t i = span->begin; i < span->end; ++i) {
    const auto name = KeyOf(lines[i]);
    if (!name || !SameName(*name, key)) continue;
    if (value)
      lines[i] = std::u16string(*name) + u"=" + value;  // the key keeps the spelling it has
    else
      lines.erase(lines.begin() + std::ptrdiff_t(i));
    return WriteProfile(fileName, *file) ? TRUE : FALSE;
  }
  if (!value) return TRUE;
  // After the section's last line that is not blank, so that a blank line between sections stays.
  std::size_t at = span->end;
  while (at > span->begin && Trim(lines[at - 1]).empty()) --at;
  lines.insert(lines.begin() + std::ptrdiff_t(at), line);
  return WriteProfile(fileName, *file) ? TRUE : FALSE;
}

UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue) {
  if (!section || !key) return UINT(defaultValue);
  WCHAR path[MAX_PATH] = {};
  if (!GetWindowsDirectoryW(path, MAX_PATH) || !PathAppendW(path, u"win.ini")) return UINT(defaultValue);
  WCHAR value[64] = {};
  GetPrivateProfileStringW(section, key, u"", value, 64, path);
  if (GetLastError() == ERROR_FILE_NOT_FOUND) return UINT(defaultValue);
  std::u16string_view text(value);
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  long long number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    number = std::min<long long>(number * 10 + (c - u'0'), 0xFFFFFFFFLL);
  }
  return UINT(negative ? -number : number);
}
