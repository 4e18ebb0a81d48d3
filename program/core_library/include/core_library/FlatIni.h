// Flat INI files: the profile's setting files, the importers' and the file back end's INI files
// read into one map whose keys join the section and the key name ("General-home" for home=1 in
// [General]) and written back from it, sorted, in UTF-8 or UTF-16LE. Key names are stored
// percent-escaped (EscapeUrlText); values and section names as they are. Two further readers
// give the entries of one section, or of every section, through the core's INI reader.
// No state and no locks; any thread.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/base.h"

// Section + "-" + key name to value. Entries before the first section line have the empty
// section; keys under the section "@General" that hold no "-" are kept without a section.
using IniKeyMap = std::unordered_map<std::u16string, std::u16string>;
// Section name to that section's key names (without the section) and values.
using IniSectionMap = std::unordered_map<std::u16string, IniKeyMap>;
using IniSection = IniSectionMap::value_type;

// The section that the writer puts keys without "-" under.
inline constexpr char16_t kIniGeneralSection[] = u"@General";

// Adds the entries of the text to the map; a key already in the map keeps its value. CR LF, LF
// and CR each end a line, with or without `crlf` (the profile's loaders still pass their
// "StripNewLine" option; values hold no line break, so it has nothing left to do). A malformed
// line (a "[" without "]", a key line without "=" or without a key name) is skipped and the
// rest is read: the answer is then E_INVALIDARG, S_OK otherwise.
HRESULT ParseIniText(std::u16string text, IniKeyMap& map, bool crlf);

// The file text of the map: entries sorted by their whole key in code-unit order, a section
// line whenever the section changes, a blank line between sections, every line ended by
// `separator`. An entry whose key name is empty is left out: no reader takes its line back.
// Names are escaped with EscapeUrlText; from a "#" or "?" on, where that leaves the text as it
// is, "%", "=", blanks and control characters are still escaped, so that the name reads back.
std::u16string FormatIniText(const IniKeyMap& map, const std::u16string& separator);

// Reads a UTF-8 file (ReadUtf8TextFile, with its waits for a file another writer holds) into
// the map. E_INVALIDARG for a null path; S_FALSE, map unchanged, for a missing or empty file;
// the read error, map unchanged, for a file that exists and cannot be read, so that the caller
// does not take it for missing and overwrite it; otherwise S_OK, also when lines were skipped.
HRESULT LoadIniFile(LPCWSTR path, IniKeyMap& map, bool crlf);
// The same over a UTF-16LE file (ReadUtf16TextFile).
HRESULT LoadIniFileUtf16(LPCWSTR path, IniKeyMap& map, bool crlf);

// Writes the map as UTF-8 without byte-order mark and with "\r\n" line ends (WriteUtf8TextFile).
HRESULT SaveIniFile(LPCWSTR path, const IniKeyMap& map);
// Writes the map as UTF-16LE with a byte-order mark and "\r\n" line ends. E_INVALIDARG for a
// null path, E_FAIL when the file cannot be replaced.
HRESULT SaveIniFileUtf16(LPCWSTR path, const IniKeyMap& map);

// Adds the entries of one section (name compared exactly) of a UTF-8 file to the map: key
// names unescaped, names beginning with "<" skipped, keys already in the map kept.
// E_INVALIDARG for a null argument or text the INI reader refuses (nothing is added then);
// S_FALSE for a missing or empty file; the read error for a file that exists and cannot be
// read; otherwise S_OK, also when the section is missing.
HRESULT LoadIniFileSection(LPCWSTR path, LPCWSTR section, IniKeyMap& map);

// Adds every section of the text whose name does not begin with "<" and that has at least one
// entry whose name does not begin with "<" (names unescaped, first value kept). E_INVALIDARG
// for a null text or text the INI reader refuses, S_FALSE for an empty text, otherwise S_OK.
HRESULT ParseIniTextSections(LPCWSTR text, IniSectionMap& sections);
