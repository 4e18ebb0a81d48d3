#include "core_library/FlatIni.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core_library/TextFiles.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ini_parser.h"
#include "platform/utf16.h"

namespace {

using tw::WideTrim;

// The key under which an entry of a section is kept. The writer puts keys without "-" under
// "@General"; reading them back without the section gives the map the writer was given.
std::u16string JoinKey(const std::u16string& section, const std::u16string& name) {
  if (section == kIniGeneralSection && name.find(u'-') == std::u16string::npos) return name;
  return section + u'-' + name;
}

HRESULT ParseSectionedText(std::u16string text, WidePropertyTree& tree) {
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  try {
    read_ini(text, tree);
  } catch (const std::exception&) {
    return E_INVALIDARG;
  }
  return S_OK;
}

// The entries of one section of the INI reader's tree, without those whose name begins with "<".
void CollectEntries(const WidePropertyTree& section, IniKeyMap& map) {
  for (const auto& [key, entry] : section) {
    if (!key.empty() && key.front() == u'<') continue;
    map.emplace(UnescapeUrlText(key), entry.data());
  }
}

// EscapeUrlText leaves everything from the first "#" or "?" of a name as it is, as a URL's
// query is left. In a key line that part would still be cut at its "=", lose its line breaks
// and outer blanks, and have its "%" decoded on reading; those characters are escaped too, and
// the reader's unescaping gives the name back.
std::u16string EscapeKeyName(std::u16string_view name) {
  std::u16string escaped = EscapeUrlText(name);
  const std::size_t tail = escaped.find_first_of(u"#?");
  if (tail == std::u16string::npos) return escaped;
  std::u16string text = escaped.substr(0, tail);
  // A line that begins with "#" is a comment to every reader.
  if (tail == 0 && escaped[0] == u'#') {
    text = u"%23";
    escaped.erase(0, 1);
  }
  for (std::size_t i = tail; i < escaped.size(); ++i) {
    const char16_t c = escaped[i];
    if (c == u'%' || c == u'=' || c < 0x20 || c == 0x7F || tw::WideIsSpace(c)) {
      // One unit at a time is enough: no surrogate is one of these characters.
      text += EscapeUrlText(std::u16string_view(&escaped[i], 1));
    } else {
      text.push_back(c);
    }
  }
  return text;
}

using TextReader = HRESULT (*)(LPCWSTR, std::u16string&);

HRESULT LoadWith(TextReader reader, LPCWSTR path, IniKeyMap& map, bool crlf) {
  if (!path) return E_INVALIDARG;
  std::u16string text;
  const HRESULT read = reader(path, text);
  if (FAILED(read)) return read;
  if (text.empty()) return S_FALSE;
  // Skipped lines do not fail the load: the rest of the file is the user's settings.
  ParseIniText(std::move(text), map, crlf);
  return S_OK;
}

}  // namespace

HRESULT ParseIniText(std::u16string text, IniKeyMap& map, bool /*crlf*/) {
  // A file edited by hand may end its lines with CR LF, LF or CR, even mixed. Removing the line
  // feeds of a CR LF file would join every line that some editor ended with a line feed alone
  // to the line before it; the writers keep line breaks out of the values, so every break ends
  // a line. The blank line between CR and LF is skipped as any blank line is.
  std::replace(text.begin(), text.end(), u'\r', u'\n');

  HRESULT result = S_OK;
  std::u16string section;
  // The keys that follow a broken section line belong to no known section; they are skipped
  // rather than filed under the section before it.
  bool sectionBroken = false;
  const std::u16string_view all(text);
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = std::min(all.find(u'\n', start), all.size());
    const std::u16string_view line = WideTrim(all.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      sectionBroken = close == std::u16string_view::npos;
      if (sectionBroken) {
        result = E_INVALIDARG;
        continue;
      }
      section = WideTrim(line.substr(1, close - 1));
      continue;
    }
    if (sectionBroken) continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || equals == 0) {
      result = E_INVALIDARG;
      continue;
    }
    const std::u16string name = UnescapeUrlText(WideTrim(line.substr(0, equals)));
    map.emplace(JoinKey(section, name), WideTrim(line.substr(equals + 1)));
  }
  return result;
}

namespace {

struct IniLine {
  std::u16string_view section;
  std::u16string_view name;
  const std::u16string* value;
};

// Where a key is written: the section and name that the readers join back into the same key.
// Section names are written as they are, so the split falls at the first "-" whose section part
// survives a section line (no outer blanks, no "]", no line break); a key without "-" goes to
// "@General". None for a key that no split writes back as itself, such as one with an empty
// name: no reader gives such a key, and a line without a name makes readers refuse the file.
std::optional<IniLine> SplitForWriting(const std::u16string& key, const std::u16string& value) {
  const std::u16string_view all = key;
  std::size_t dash = all.find(u'-');
  if (dash == std::u16string_view::npos) {
    if (all.empty()) return std::nullopt;
    return IniLine{kIniGeneralSection, all, &value};
  }
  for (; dash != std::u16string_view::npos; dash = all.find(u'-', dash + 1)) {
    const std::u16string_view section = all.substr(0, dash);
    const std::u16string_view name = all.substr(dash + 1);
    if (name.empty()) return std::nullopt;
    if (section != WideTrim(section) || section.find_first_of(u"]\r\n") != std::u16string_view::npos) continue;
    // Under "@General" a name without "-" reads back without its section.
    if (section == kIniGeneralSection && name.find(u'-') == std::u16string_view::npos) continue;
    return IniLine{section, name, &value};
  }
  return std::nullopt;
}

}  // namespace

std::u16string FormatIniText(const IniKeyMap& map, const std::u16string& separator) {
  std::vector<IniLine> lines;
  lines.reserve(map.size());
  for (const auto& [key, value] : map) {
    if (std::optional<IniLine> line = SplitForWriting(key, value)) lines.push_back(*line);
  }
  // Each section's keys as one run: a section line written twice makes the section readers
  // refuse the whole file. Keys before any section line belong to the empty section, which
  // sorts first and needs no line of its own.
  std::sort(lines.begin(), lines.end(), [](const IniLine& a, const IniLine& b) {
    return a.section != b.section ? a.section < b.section : a.name < b.name;
  });

  std::u16string text;
  std::u16string_view current;
  for (const IniLine& line : lines) {
    if (line.section != current) {
      if (!text.empty()) text += separator;
      text.append(u"[").append(line.section).append(u"]").append(separator);
      current = line.section;
    }
    text.append(EscapeKeyName(line.name)).append(u"=").append(*line.value).append(separator);
  }
  return text;
}

HRESULT LoadIniFile(LPCWSTR path, IniKeyMap& map, bool crlf) {
  return LoadWith(&ReadUtf8TextFileChecked, path, map, crlf);
}

HRESULT LoadIniFileUtf16(LPCWSTR path, IniKeyMap& map, bool crlf) {
  return LoadWith(&ReadUtf16TextFileChecked, path, map, crlf);
}

HRESULT SaveIniFile(LPCWSTR path, const IniKeyMap& map) {
  return WriteUtf8TextFile(path, FormatIniText(map, u"\r\n").c_str());
}

HRESULT SaveIniFileUtf16(LPCWSTR path, const IniKeyMap& map) {
  if (!path) return E_INVALIDARG;
  const std::u16string text = FormatIniText(map, u"\n");
  std::string bytes("\xFF\xFE", 2);
  bytes.reserve(2 + text.size() * 2 + 64);
  auto put = [&bytes](char16_t unit) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  };
  for (const char16_t unit : text) {
    if (unit == u'\n') put(u'\r');
    put(unit);
  }
  return ReplaceFileBytes(path, bytes);
}

HRESULT LoadIniFileSection(LPCWSTR path, LPCWSTR section, IniKeyMap& map) {
  if (!path || !section) return E_INVALIDARG;
  std::u16string text;
  const HRESULT read = ReadUtf8TextFileChecked(path, text);
  if (FAILED(read)) return read;
  if (text.empty()) return S_FALSE;
  WidePropertyTree tree;
  if (FAILED(ParseSectionedText(std::move(text), tree))) return E_INVALIDARG;
  for (const auto& [name, entries] : tree) {
    if (name == section) {
      CollectEntries(entries, map);
      break;
    }
  }
  return S_OK;
}

HRESULT ParseIniTextSections(LPCWSTR text, IniSectionMap& sections) {
  if (!text) return E_INVALIDARG;
  if (!*text) return S_FALSE;
  WidePropertyTree tree;
  if (FAILED(ParseSectionedText(text, tree))) return E_INVALIDARG;
  for (const auto& [name, entries] : tree) {
    if (!name.empty() && name.front() == u'<') continue;
    IniKeyMap keys;
    CollectEntries(entries, keys);
    if (!keys.empty()) sections.emplace(name, std::move(keys));
  }
  return S_OK;
}
