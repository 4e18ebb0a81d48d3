// Small helpers the recovery's models share: the label colour images, new item ids, the JSON
// text form of bookmark items, option texts of "key:value" pairs and the time stamp of a change.
// Plain functions; any thread.
#pragma once

#include <map>
#include <string>

#include "framework/Json.h"

// The image name of a bookmark label's colour (0..19); empty for any other index.
std::u16string GetLabelColorImageName(int colorIndex);

// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; empty when none can be
// made.
std::u16string NewGuidText();

// The object's JSON text: a tab per level, `lineBreak` between lines, no space after ':', empty
// arrays and one-member objects on one line, no trailing white space, and characters above 126
// as lower-case \u escapes when `escapeNonAscii` is set.
std::u16string JSONToText(IJSONObject* object, const std::u16string& lineBreak, bool escapeNonAscii);

// "a: 1, b:2" as {a: 1, b: 2}: pairs split at `pairSeparator`, key and value at `keySeparator`,
// both trimmed (and lower-cased when asked); an empty key is dropped, a repeated key keeps its
// last value, and pieces after the second are ignored.
std::map<std::u16string, std::u16string> ParseKeyValueText(const std::u16string& text, char16_t pairSeparator,
                                                           char16_t keySeparator, bool lowerCase);

// Letters lower-cased one by one; the comparison of two texts that ignores their case.
std::u16string Lowered(std::u16string text);
bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b);

// The time of a change: UTC seconds since 1970 from the platform clock.
long long NowUnixTime();
