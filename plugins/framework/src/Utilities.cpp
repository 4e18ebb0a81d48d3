#include "framework/Utilities.h"

#include <cmath>

#include "core_library/RefHolder.h"

namespace {

bool IsTrimmed(char16_t c) { return c <= u' '; }

std::u16string Trim(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsTrimmed(text[first])) ++first;
  while (last > first && IsTrimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

float Fifth(float x) { return x * x * x * x * x; }

}  // namespace

std::u16string MakeSafeFileName(const std::u16string& text) {
  std::u16string safe;
  for (char16_t c : text) {
    if (c == u'\t' || c == u' ') continue;
    safe += std::u16string_view(u"\\/:*?\"<>|\r\n").find(c) == std::u16string_view::npos ? c : u'_';
  }
  return safe;
}

std::u16string Dequote(const std::u16string& text, char16_t quote) {
  std::u16string trimmed = Trim(text);
  if (!trimmed.empty() && trimmed.front() == quote && trimmed.back() == quote) {
    if (trimmed.size() == 1) return {};
    return trimmed.substr(1, trimmed.size() - 2);
  }
  return trimmed;
}

std::u16string EscapeChar(const std::u16string& text, char16_t character, char16_t escape) {
  std::u16string escaped;
  for (char16_t c : text) {
    if (c == character) escaped += escape;
    escaped += c;
  }
  return escaped;
}

std::u16string EscapeDoubleQuotes(const std::u16string& text) { return EscapeChar(text, u'"', u'\\'); }

std::u16string ReplaceIdeographicSpaces(const std::u16string& text) {
  std::u16string replaced = text;
  bool quoted = false;
  for (char16_t& c : replaced) {
    if (c == u'"') quoted = !quoted;
    else if (c == u'\u3000' && !quoted) c = u' ';
  }
  return replaced;
}

bool IsSameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return !a && !b;
  UnknownPtr first, second;
  if (FAILED(a->QueryInterface(IID_IUnknown, first.PutVoid())) ||
      FAILED(b->QueryInterface(IID_IUnknown, second.PutVoid())))
    return false;
  return first.Get() == second.Get();
}

float QuintEase(int kind, float time, float start, float change, float duration) {
  switch (kind) {
    case 0:
      return start + change * Fifth(time / duration);
    case 1:
      return start + change * (Fifth(time / duration - 1) + 1);
    case 2: {
      const float h = time / (duration / 2);
      if (h < 1) return start + change / 2 * Fifth(h);
      return start + change / 2 * (Fifth(h - 2) + 2);
    }
    default:
      return 0;
  }
}
