// Reading back what the cabinet gives its page: script and JSON string escapes, and the raw text
// of a key of a flat JSON object.
#pragma once

#include <string>

#include "platform/utf16.h"

namespace cabinet {

// What a script or JSON string literal's escapes stand for, as the page's engine reads them.
inline std::u16string Unescape(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char16_t c = text[++i];
    if (c == u'u' && i + 4 < text.size()) {
      out += char16_t(std::stoi(tw::Utf16ToUtf8(text.substr(i + 1, 4)), nullptr, 16));
      i += 4;
    } else {
      out += c == u'n' ? u'\n' : c == u'r' ? u'\r' : c == u't' ? u'\t' : c;
    }
  }
  return out;
}

// The value of a key of a flat JSON object as text, before JSON's own escapes are read.
inline std::u16string RawValue(const std::u16string& json, const std::u16string& key) {
  const std::u16string start = u"\"" + key + u"\":\"";
  const std::size_t at = json.find(start);
  if (at == std::u16string::npos) return u"<missing>";
  std::size_t end = at + start.size();
  while (end < json.size() && !(json[end] == u'"' && json[end - 1] != u'\\')) ++end;
  return json.substr(at + start.size(), end - at - start.size());
}

}  // namespace cabinet
