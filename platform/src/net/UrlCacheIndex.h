// The URL cache's index file: a first line "TarnwickUrlCache 1", then one line per entry of nine
// tab-separated fields (type in hexadecimal; expiry, last change and last access as FILETIME
// ticks; use count; source address, local file, headers, extension), with backslash, tab,
// carriage return and line feed escaped. Reading takes the whole file or nothing: any line out
// of shape makes the index damaged. Header-only, so that the fuzz target reads it as the cache
// does.
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf16.h"

namespace tw::net {

struct UrlCacheRecord {
  std::u16string url;
  std::u16string localFile;
  std::u16string headers;
  std::u16string extension;
  std::uint32_t type = 1;  // NORMAL_CACHE_ENTRY
  std::uint64_t expire = 0;
  std::uint64_t modified = 0;
  std::uint64_t accessed = 0;
  std::uint32_t useCount = 0;
  bool operator==(const UrlCacheRecord&) const = default;
};

// Entries by source address; the cache's order of enumeration.
using UrlCacheRecords = std::map<std::u16string, UrlCacheRecord>;

inline constexpr std::string_view kUrlCacheIndexFirstLine = "TarnwickUrlCache 1";

inline void AppendEscaped(std::string& out, const std::u16string& text) {
  for (char c : Utf16ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

inline std::optional<std::u16string> Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return std::nullopt;
    }
  }
  if (!IsValidUtf8(out)) return std::nullopt;
  return Utf8ToUtf16(out);
}

template <class Number>
bool ParseNumber(std::string_view field, int base, Number* value) {
  if (field.empty()) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), *value, base);
  return error == std::errc() && end == field.data() + field.size();
}

inline std::string WriteUrlCacheIndex(const UrlCacheRecords& records) {
  std::string out(kUrlCacheIndexFirstLine);
  out += '\n';
  char number[32];
  for (const auto& [url, r] : records) {
    auto put = [&](std::uint64_t value, int base) {
      out.append(number, std::to_chars(number, number + sizeof number, value, base).ptr);
      out += '\t';
    };
    put(r.type, 16);
    put(r.expire, 10);
    put(r.modified, 10);
    put(r.accessed, 10);
    put(r.useCount, 10);
    for (const std::u16string* text : {&r.url, &r.localFile, &r.headers, &r.extension}) {
      AppendEscaped(out, *text);
      out += text == &r.extension ? '\n' : '\t';
    }
  }
  return out;
}

// The entries of an index file's contents; null when they are damaged.
inline std::optional<UrlCacheRecords> ReadUrlCacheIndex(std::string_view contents) {
  const std::size_t firstEnd = contents.find('\n');
  if (firstEnd == std::string_view::npos || contents.substr(0, firstEnd) != kUrlCacheIndexFirstLine) return std::nullopt;
  UrlCacheRecords records;
  std::size_t at = firstEnd + 1;
  while (at < contents.size()) {
    const std::size_t end = contents.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;  // a cut last line
    const std::string_view line = contents.substr(at, end - at);
    at = end + 1;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    if (fields.size() != 9) return std::nullopt;
    UrlCacheRecord r;
    if (!ParseNumber(fields[0], 16, &r.type) || !ParseNumber(fields[1], 10, &r.expire) ||
        !ParseNumber(fields[2], 10, &r.modified) || !ParseNumber(fields[3], 10, &r.accessed) ||
        !ParseNumber(fields[4], 10, &r.useCount))
      return std::nullopt;
    std::u16string* texts[] = {&r.url, &r.localFile, &r.headers, &r.extension};
    for (int i = 0; i < 4; ++i) {
      auto text = Unescaped(fields[5 + std::size_t(i)]);
      if (!text) return std::nullopt;
      *texts[i] = std::move(*text);
    }
    if (r.url.empty() || r.url.find(u'\0') != std::u16string::npos) return std::nullopt;
    records[r.url] = std::move(r);
  }
  return records;
}

}  // namespace tw::net
