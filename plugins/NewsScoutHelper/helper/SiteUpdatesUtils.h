// Small functions shared by the site-updates worker: dates of the social timelines, lenient
// numbers, URL directories, GUID texts and the PNG of a 32-bit picture. No state; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

// asctime-like texts with a zone before the year and ISO 8601 texts, as UTC (days since
// 1899-12-30); 0 when unreadable.
double ParseHttpDateTime(const std::u16string& text);
// Fixed positions "YYYY-MM-DDTHH:NN:SS.zzz"; 0 when a field is out of range.
double ParseIsoDateTime(const std::u16string& text, bool strict = false);
// The offset from UTC of the local zone now, in whole hours, positive east of Greenwich.
int GetLocalUtcOffsetHours();
// Every `from` replaced by `to`, in one pass from the start.
std::u16string ReplaceAllText(const std::u16string& text, std::u16string_view from, std::u16string_view to);
// The number of the text's leading integer; 0 when none reads.
int StrToIntLenient(const std::u16string& text);
// The text before its last "/" or "\"; the whole text without either.
std::u16string ExtractUrlDir(const std::u16string& text);
// A new GUID with braces; empty when none can be made.
std::u16string NewGuidString();
// The UTC instant of a local date-time (both days since 1899-12-30) under the zone rules.
double LocalTimeOfUtc(double utc);
// "YYYY/MM/DD HH:NN:SS".
std::u16string FormatFeedDateTime(double dateTime);
// A date-time from its fields; 0 when one is out of range.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// A dialog size for the screen: unchanged at the default DPI, else scaled by the screen DPI / 96.
int ScaleX(int size);
int ScaleY(int size);
