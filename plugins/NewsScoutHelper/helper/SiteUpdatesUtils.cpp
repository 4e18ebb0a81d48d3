/*
 * Converts the dates, numbers and texts of feeds, answering bad input with a fallback value. Dates
 * are automation doubles counted in days, so a minute is 1 / 1440, and 0 also marks failure.
 * ParseHttpDateTime takes the zone off a text, tries the HTTP form and then the ISO one, and
 * applies the zone last; LocalTimeOfUtc can then shift the result and FormatFeedDateTime write it
 * out. The functions keep no state between calls.
 */
#include "helper/SiteUpdatesUtils.h"

#include <cmath>

#include "framework/ShellUtilities.h"
#include "platform/com/automation.h"
#include "platform/gdi.h"
#include "platform/crypt.h"
#include "platform/kernel/time.h"
#include "platform/net/winhttp.h"
#include "platform/utf16.h"

namespace {

bool ToSystemTime(double dateTime, SYSTEMTIME& time) { return VariantTimeToSystemTime(dateTime, &time) != 0; }

double FromSystemTime(const SYSTEMTIME& time) {
  double value = 0;
  return SystemTimeToVariantTime(&time, &value) ? value : 0;
}

// "hh:mm" or "hhmm" as minutes; -1 when it is not a time of day.
int ZoneMinutesOf(const std::u16string& part) {
  // The length is checked first so that the substrings below exist. "09:30" and "0930" both give
  // 570, and "24:00" gives -1.
  if (part.size() != 4 && part.size() != 5) return -1;
  if (part.size() == 5 && part[2] != u':') return -1;
  const std::u16string hh = part.substr(0, 2), mm = part.substr(part.size() - 2);
  for (char16_t c : hh + mm)
    if (!tw::WideIsDigit(c)) return -1;
  const int hours = StrToIntLenient(hh), minutes = StrToIntLenient(mm);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : -1;
}

}  // namespace

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Century years are leap only when divisible by 400: 29 February passes for 2000 and gives 0 for
  // 1900.
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return 0;
  SYSTEMTIME time{};
  time.wYear = WORD(year);
  time.wMonth = WORD(month);
  time.wDay = WORD(day);
  time.wHour = WORD(hour);
  time.wMinute = WORD(minute);
  time.wSecond = WORD(second);
  return FromSystemTime(time);
}

double LocalTimeOfUtc(double utc) {
  SYSTEMTIME universal{}, local{};
  // Null selects the current time zone. Daylight time is judged for the given moment, whereas
  // GetLocalUtcOffsetHours goes by the present one.
  if (!ToSystemTime(utc, universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return 0;
  return FromSystemTime(local);
}

std::u16string FormatFeedDateTime(double dateTime) {
  SYSTEMTIME t{};
  // The third member is the weekday, so this is day zero of automation dates, at midnight.
  if (!ToSystemTime(dateTime, t)) t = SYSTEMTIME{1899, 12, 0, 30, 0, 0, 0, 0};
  return tw::WideFormat(u"%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// Reads digits at fixed positions without looking at the separators, so a "T" and a space before
// the time both work. A zone after the seconds is not applied here.
double ParseIsoDateTime(const std::u16string& text, bool strict) {
  const auto field = [&text](std::size_t position, std::size_t length, int& value) {
    if (position + length > text.size()) return false;
    for (std::size_t i = position; i < position + length; ++i)
      if (!tw::WideIsDigit(text[i])) return false;
    value = StrToIntLenient(text.substr(position, length));
    return true;
  };
  int year, month, day, hour, minute, second, millis = 0;
  if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) || !field(14, 2, minute) ||
      !field(17, 2, second))
    return 0;
  // strict demands the three digits of milliseconds; otherwise they count as 0.
  if (!field(20, 3, millis)) {
    if (strict) return 0;
    millis = 0;
  }
  if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return 0;
  const double date = EncodeDateTime(year, month, day, hour, minute, second);
  // SYSTEMTIME conversion works in whole seconds, so the milliseconds are added as a fraction of a
  // day.
  return date == 0 ? 0 : date + millis / 86400000.0;
}

double ParseHttpDateTime(const std::u16string& whole) {
  std::u16string text = whole;
  // The zone sign: the first "+", else a "-" after the time (an ISO date's own dashes come
  // before it), so that negative zones count as well.
  std::size_t sign = text.find(u'+');
  if (sign == std::u16string::npos) {
    const std::size_t colon = text.find(u':');
    if (colon != std::u16string::npos) sign = text.find(u'-', colon);
  }
  int zone = 0;
  if (sign != std::u16string::npos) {
    std::u16string after(tw::WideTrim(std::u16string_view(text).substr(sign + 1)));
    after = after.substr(0, after.find(u' '));
    const int minutes = ZoneMinutesOf(after);
    if (minutes >= 0) {
      zone = text[sign] == u'-' ? -minutes : minutes;
      // Removes the sign, the zone and one character more, limited to the end of the text, so that
      // the parsers below see a time without a zone.
      text.erase(sign, std::min(text.size() - sign, after.size() + 2));
    }
  }
  double result = 0;
  SYSTEMTIME time{};
  if (WinHttpTimeToSystemTime(std::u16string(tw::WideTrim(text)).c_str(), &time)) result = FromSystemTime(time);
  if (result == 0) result = ParseIsoDateTime(std::u16string(tw::WideTrim(text)));
  // Brings the time to UTC: "+0930" takes off 570 minutes, and "-0500" adds 300.
  if (result != 0 && zone != 0) result -= zone / 1440.0;
  return result;
}

int GetLocalUtcOffsetHours() {
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  LONG bias = 0;
  if (kind == 0) bias = zone.Bias;                         // no daylight saving time
  else if (kind == 1) bias = zone.Bias + zone.StandardBias;  // standard time
  else if (kind == 2) bias = zone.Bias + zone.DaylightBias;  // daylight time
  // Windows defines the bias as UTC minus local time, hence the minus sign. A bias of -330 gives
  // 5, as the division drops the half hour.
  const int hours = -bias / 60;
  return hours < -24 || hours > 24 ? 9 : hours;
}

std::u16string ReplaceAllText(const std::u16string& text, std::u16string_view from, std::u16string_view to) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Continues behind the match and does not scan the inserted text again, so a replacement may
    // contain the searched text.
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Reads leading digits and ignores what follows: "300px" gives 300. Text without digits gives 0,
// and so does a number above 2147483647.
int StrToIntLenient(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  bool any = false;
  for (; i < text.size() && tw::WideIsDigit(text[i]); ++i) {
    any = true;
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF) return 0;
  }
  return any ? int(negative ? -value : value) : 0;
}

std::u16string ExtractUrlDir(const std::u16string& text) {
  const std::size_t last = text.find_last_of(u"/\\");
  return last == std::u16string::npos ? text : text.substr(0, last);
}

std::u16string NewGuidString() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  // The text with braces takes 38 characters plus the terminator, so 40 is enough.
  char16_t buffer[40] = {};
  return StringFromGUID2(guid, buffer, 40) ? std::u16string(buffer) : std::u16string();
}

// MulDiv rounds to the nearest integer: 10 at 120 dpi is 12.5 and gives 13.
int ScaleX(int size) { return IsDefaultDpi() ? size : MulDiv(size, GetScreenDpiX(), 96); }

int ScaleY(int size) { return IsDefaultDpi() ? size : MulDiv(size, GetScreenDpiY(), 96); }
