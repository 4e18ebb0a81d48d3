// Text helpers every part of the core uses: conversions between the character sets, charset
// detection of downloaded bytes, escaping for script literals, percent decoding, query
// strings, regular-expression helpers, splitting and joining, small numeric texts, date texts,
// GUID texts and protecting a text for the current user. No state; all run on the calling
// thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/regex/icu.hpp>

#include "core_library/YzIValueObjects.h"
#include "platform/atl/string.h"
#include "platform/base.h"

using ATL::CStringW;

// --- character sets (NUL-terminated input; null gives the empty text) ---
std::u16string Utf8ToWide(const char* text);
std::string WideToUtf8(LPCWSTR text);
std::u16string AnsiToWide(const char* text);
std::string WideToAnsi(LPCWSTR text);
// The text without a leading UTF-8 byte-order mark.
std::string NarrowStringWithoutBom(const char* text);

// Downloaded bytes decoded in their detected charset, the Japanese encodings and Unicode
// forms preferred among the candidates; empty when no charset is found or the bytes do not
// convert.
std::u16string DecodeTextWithDetectedCharset(const std::string& bytes);

// --- escaping ---
// Text fit for the inside of a script string literal of either quote: " \ LF CR TAB as
// \" \\ \n \r \t, the apostrophe and other control characters (NUL too) as \u and four lower-case
// hex digits, U+2028 and U+2029 the same (they end a line in script), and '/' as \/ so that page
// text never closes a script element.
std::u16string EscapeScriptString(const std::u16string& text);
std::u16string EscapeScriptText(LPCWSTR text);
// The text as it may stand between the apostrophes of a widget command: apostrophes, quotes,
// backslashes and control characters are written as \uXXXX, which the command's JSON reader
// turns back into the character, so a pasted address or id can add no members and break no parse.
std::u16string CommandValue(const std::u16string& text);

// Each '%' with two hex digits becomes its byte, read back in the ANSI code page; a malformed
// escape gives the text unchanged, a null text the empty one.
CStringW PercentDecodeAnsi(LPCWSTR text);

// "key=value" pairs joined by "&", both parts URL-escaped; a pair with an empty part is left
// out.
class QueryStringBuilder {
 public:
  void Append(const CStringW& key, const CStringW& value);
  const CStringW& Text() const { return text_; }

 private:
  CStringW text_;
};
CStringW StringDictionaryToQueryString(YzIStringDictionary* dictionary);

// --- regular expressions (Perl syntax over UTF-16; an invalid pattern throws) ---
// Appends groups 1..n of the first match (unmatched groups as empty texts); nothing without a
// match.
void MatchRegexGroups(const std::u16string& subject, const std::u16string& pattern,
                      std::vector<std::u16string>& groups);
// The pieces between the matches, empty ones included; the vector's contents are replaced.
void SplitByRegex(const std::u16string& text, const std::u16string& pattern, std::vector<std::u16string>& pieces);
using U16StringMatch = boost::match_results<std::u16string::const_iterator>;
using RegexMatchReplacer = std::function<std::u16string(const U16StringMatch&)>;
// Every match replaced by what the callable makes of it; other text copied.
std::u16string ReplaceRegexMatches(const std::u16string& text, const boost::u32regex& pattern,
                                   const RegexMatchReplacer& replace);
inline std::u16string RegexReplaceWith(const std::u16string& text, const boost::u32regex& pattern,
                                       const RegexMatchReplacer& replace) {
  return ReplaceRegexMatches(text, pattern, replace);
}

// --- splitting and joining ---
// Splits at every character of the delimiter set; a trailing delimiter adds no empty piece.
void SplitString(const CStringW& text, const CStringW& delimiters, std::vector<CStringW>& pieces);
CStringW JoinCStrings(const std::vector<CStringW>& items, const CStringW& separator);
std::u16string JoinStrings(const std::vector<std::u16string>& items, const std::u16string& separator);
bool StripPrefix(const std::u16string& text, const std::u16string& prefix, std::u16string& rest);
bool StripSuffix(const std::u16string& text, const std::u16string& suffix, std::u16string& rest);
CStringW FormatString(LPCWSTR format, ...);

// --- numbers and dates ---
// "left,top,right,bottom" found anywhere in the text; all zero without a match.
RECT ParseRectText(LPCWSTR text);
struct PointValue {
  INT x = 0;
  INT y = 0;
};
PointValue ParsePointText(LPCWSTR text);
// "Tue, 02 Jan 2024 03:04:05 +0900": the local time given, with the zone offset in force at
// that date and time (daylight saving included).
std::u16string FormatRfc822DateTime(const SYSTEMTIME& localTime);
// An HTTP or RSS date as local time; all zero when the text does not parse.
SYSTEMTIME InternetTimeToLocalTime(const std::u16string& text);

// A new GUID in registry form with braces; empty when none can be made.
CStringW CreateGuidString();

// --- data protection ---
// The text protected for the current user, as Base64 in lines of 64 characters ended by CR
// LF. A text the ANSI code page holds is protected in that code page, as stored values and
// plug-ins expect; any other text is protected as marked UTF-8 so that nothing is lost.
std::u16string ProtectTextToBase64(const std::u16string& text);
// Reads both forms back; empty for a text that is not Base64 or does not unprotect.
std::u16string UnprotectBase64Text(const std::u16string& text);
