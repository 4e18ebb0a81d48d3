/*
 * Stateless helpers for text, ids, JSON output and time, each of which reports failure or missing
 * input as an empty result where it can fail.
 */
#include "model/SalvageHelpers.h"

#include <cwctype>

#include "platform/base.h"
#include "platform/crypt.h"
#include "platform/kernel/time.h"

namespace {

// Strips spaces, tabs, CR and LF alone; other Unicode blanks stay. A text of nothing but blanks
// becomes empty.
std::u16string Trimmed(const std::u16string& text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

std::u16string Lowered(std::u16string text) {
  // Works on one UTF-16 unit at a time by the C locale's rules, so the length never changes.
  // SameTextIgnoringCase relies on this when it rejects texts of different sizes first.
  for (char16_t& c : text) c = char16_t(std::towlower(wint_t(c)));
  return text;
}

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && Lowered(a) == Lowered(b);
}

// The index is the position in this table, from 0 for red to 19 for pink, so inserting or
// reordering names changes the colour of existing indexes.
std::u16string GetLabelColorImageName(int colorIndex) {
  static const char16_t* const kNames[] = {
      u"Leftlabel_Red.png",     u"Leftlabel_Green.png",     u"Leftlabel_Blue.png",    u"Leftlabel_Yellow.png",
      u"Leftlabel_Lime.png",    u"Leftlabel_Purple.png",    u"Leftlabel_Aqua.png",    u"Leftlabel_Silver.png",
      u"Leftlabel_Magenta.png", u"Leftlabel_Brown.png",     u"Leftlabel_Olive.png",   u"Leftlabel_Navy.png",
      u"Leftlabel_Gray.png",    u"Leftlabel_Black.png",     u"Leftlabel_White.png",   u"Leftlabel_BlueGreen.png",
      u"Leftlabel_PaleGreen.png", u"Leftlabel_SkyBlue.png", u"Leftlabel_Orange.png",  u"Leftlabel_Pink.png"};
  if (colorIndex < 0 || colorIndex >= int(std::size(kNames))) return {};
  return kNames[colorIndex];
}

std::u16string NewGuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  WCHAR text[40] = {};
  // The returned count includes the terminator: 38 characters of GUID text plus one.
  if (StringFromGUID2(guid, text, 40) != 39) return {};
  return text;
}

std::u16string JSONToText(IJSONObject* object, const std::u16string& lineBreak, bool escapeNonAscii) {
  if (!object) return {};
  TJSONCreateTextOption option;
  option.IndentString = u"\t";
  option.LineBreak = lineBreak;
  option.SpaceAfterNameSeparator = false;
  option.EscapeUnicodeChar = escapeNonAscii;
  option.PackEmptyArray = true;
  option.PackOneFieldObject = true;
  option.TruncateTrailingWhiteSpaces = true;
  return object->CreateJSONText(option);
}

std::map<std::u16string, std::u16string> ParseKeyValueText(const std::u16string& text, char16_t pairSeparator,
                                                           char16_t keySeparator, bool lowerCase) {
  std::map<std::u16string, std::u16string> pairs;
  const std::u16string whole = Trimmed(text);
  std::size_t start = 0;
  // `<=` lets the piece after a final separator run too. In "a:1," that piece is empty and gets
  // dropped; `start` then passes the size and ends the loop.
  while (start <= whole.size()) {
    std::size_t end = whole.find(pairSeparator, start);
    if (end == std::u16string::npos) end = whole.size();
    const std::u16string pair = Trimmed(whole.substr(start, end - start));
    const std::size_t split = pair.find(keySeparator);
    // Without a key separator `split` is npos and the whole piece becomes the key, so "a" yields a
    // with an empty value.
    std::u16string key = Trimmed(pair.substr(0, split)), value;
    if (split != std::u16string::npos) {
      // The value ends at the second key separator: in "a:b:c" the separators are at 1 and 3, so
      // the length is 3 - 1 - 1 = 1 and the value is "b". A value can't contain the key separator
      // itself.
      const std::size_t next = pair.find(keySeparator, split + 1);
      value = Trimmed(pair.substr(split + 1, next == std::u16string::npos ? std::u16string::npos : next - split - 1));
    }
    // Lower-casing happens before the insertion, so "A:1,a:2" ends as the single entry a with 2.
    if (!key.empty()) pairs[lowerCase ? Lowered(key) : key] = lowerCase ? Lowered(value) : value;
    start = end + 1;
  }
  return pairs;
}

long long NowUnixTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, as a 32-bit value can't be shifted by 32.
  const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr long long kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in 100-ns units since 1601
  return (ticks - kUnixEpoch) / 10000000LL;
}
