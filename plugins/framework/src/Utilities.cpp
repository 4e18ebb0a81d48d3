#include "framework/Utilities.h"

#include <cmath>

#include "core_library/RefHolder.h"
#include "framework/ThreadDictionary.h"
#include "platform/com/unknown.h"
#include "platform/kernel.h"
#include "platform/kernel/module.h"
#include "platform/shell/perceived.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

bool IsTrimmed(char16_t c) { return c <= u' '; }

std::u16string Trim(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsTrimmed(text[first])) ++first;
  while (last > first && IsTrimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

tw::OptionalLibrary g_shlwapi{u"shlwapi.dll"};
tw::OptionalFunction<AssocGetPerceivedTypeFunction> g_assocGetPerceivedType;

TThreadDictionary<std::u16string, std::u16string>& MediaKinds() {
  static TThreadDictionary<std::u16string, std::u16string> kinds;
  return kinds;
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

std::u16string EscapeForScriptString(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'"': result += u"\\\""; break;
      case u'\\': result += u"\\\\"; break;
      case u'\n': result += u"\\n"; break;
      case u'\r': result += u"\\r"; break;
      case u'\t': result += u"\\t"; break;
      case u'/': result += u"\\/"; break;
      default:
        if (c == u'\'' || c <= 0x1F || c == 0x2028 || c == 0x2029) result += tw::WideFormat(u"\\u%.4x", unsigned(c));
        else result += c;
    }
  }
  return result;
}

std::u16string EscapeForEventCommand(const std::u16string& text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\'' || c == u'"' || c == u'\\' || c < 0x20 || c == 0x7F) {
      out += u"\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void ApplyOpenModifierKeys(bool& newTab, bool activate, bool shiftDown, bool ctrlDown) {
  (void)activate;
  if (shiftDown && ctrlDown) return;
  if (shiftDown || ctrlDown) newTab = true;
}

void ApplyOpenModifierKeys(bool& newTab, bool activate) {
  ApplyOpenModifierKeys(newTab, activate, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
}

std::u16string ReplaceIdeographicSpaces(const std::u16string& text) {
  std::u16string replaced = text;
  bool quoted = false;
  for (char16_t& c : replaced) {
    if (c == u'"') quoted = !quoted;
    else if (c == u'\u3000' && !quoted) c = u' ';
  }
  return replaced;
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

INT GetSystemLanguageId(INT defaultId) {
  WCHAR text[100] = {};
  if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 100) || !text[0]) return defaultId;
  INT id = 0;
  for (const WCHAR* c = text; *c; ++c) {
    const int digit = *c >= u'0' && *c <= u'9'   ? *c - u'0'
                      : *c >= u'a' && *c <= u'f' ? *c - u'a' + 10
                      : *c >= u'A' && *c <= u'F' ? *c - u'A' + 10
                                                 : -1;
    if (digit < 0 || id > 0x7FFFFFF) return defaultId;
    id = id * 16 + digit;
  }
  return id;
}

// Every system this runs on has the perceived-type function, so neither the registry's value nor
// the table of systems before it is consulted; without the library the kind stays empty.
std::u16string GetMediaKindOfExtension(const std::u16string& extension) {
  if (extension.empty()) return {};
  std::u16string key = extension;
  for (char16_t& c : key) c = tw::WideToLower(c);
  std::u16string kind;
  if (MediaKinds().TryGetValue(key, kind)) return kind;
  AssocGetPerceivedTypeFunction* perceived = g_assocGetPerceivedType.Get(
      {&g_shlwapi}, "AssocGetPerceivedType",
      tw::AbsentFunction<AssocGetPerceivedTypeFunction>::Answer<HRESULT(E_NOTIMPL)>);
  PERCEIVED type = PERCEIVED_TYPE_UNSPECIFIED;
  PERCEIVEDFLAG flag = 0;
  LPWSTR text = nullptr;
  if (SUCCEEDED(perceived(key.c_str(), &type, &flag, &text)) && text) kind = text;
  CoTaskMemFree(text);
  if (!kind.empty()) MediaKinds().Add(key, kind);
  return kind;
}
