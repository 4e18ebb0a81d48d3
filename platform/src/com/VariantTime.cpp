/*
 * Converts between calendar fields, automation dates and text. An automation date is a double
 * whose whole part counts days from 30 December 1899 and whose fraction holds the time of day.
 * Both directions pass through a day count from 1 January 1970, so the two civil-date helpers must
 * stay exact inverses. Parsing fills a SYSTEMTIME and leaves the range checks to
 * SystemTimeToVariantTime; formatting starts from VariantTimeToSystemTime. Nothing here keeps
 * state between calls, and the locale and flag arguments are ignored.
 */
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/com/automation.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the shifted year.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is moved down first: y = -1 gives era -1
  // and yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. 30 December 1899 comes out as -25569.
  return era * 146097 + (long long)doe - 719468;
}

// The civil date of a day count from 1 January 1970.
void CivilFromDays(long long z, int& year, unsigned& month, unsigned& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // The corrections take the leap days out before dividing. Without them the last day of an era,
  // doe 146096, would give year 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = int(yoe + era * 400 + (month <= 2));
}

// Reads a run of at most `most` digits at `at`; false when none is there.
bool ReadNumber(std::u16string_view text, std::size_t& at, int most, int& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && at - start < std::size_t(most) && text[at] >= u'0' && text[at] <= u'9')
    value = value * 10 + (text[at++] - u'0');
  return at > start;
}

void SkipBlanks(std::u16string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
}

}  // namespace

INT SystemTimeToVariantTime(const SYSTEMTIME* t, DOUBLE* variantTime) {
  if (!t || !variantTime) return FALSE;
  // The month is tested before DaysInMonth uses it as a table index, so this order must stay.
  if (t->wYear < 100 || t->wYear > 9999 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      t->wDay > DaysInMonth(t->wYear, t->wMonth) || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59)
    return FALSE;
  const long long days = DaysFromCivil(t->wYear, t->wMonth, t->wDay) - DaysFromCivil(1899, 12, 30);
  // The sign belongs to the day alone: 06:00 on 29 December 1899 has days = -1 and fraction 0.25,
  // and is stored as -1.25.
  const double fraction = (t->wHour * 3600 + t->wMinute * 60 + t->wSecond) / 86400.0;
  *variantTime = days >= 0 ? double(days) + fraction : double(days) - fraction;
  return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE variantTime, LPSYSTEMTIME t) {
  if (!t || !std::isfinite(variantTime)) return FALSE;
  // Days before 1900 count their fraction forward from midnight, as the writer above puts it.
  double whole = std::trunc(variantTime);
  double fraction = std::fabs(variantTime - whole);
  // Rounding to the nearest second can reach a full day: 1.999999 gives 86399.9136, hence 86400,
  // which would otherwise become hour 24.
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += variantTime < 0 ? -1 : 1;
  }
  const long long days = (long long)whole + DaysFromCivil(1899, 12, 30);
  int year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year < 100 || year > 9999) return FALSE;
  t->wYear = WORD(year);
  t->wMonth = WORD(month);
  t->wDay = WORD(day);
  // The remainder may be negative, from -6 to 6, so 11 is added before the second one. Day -25569
  // leaves -5, then 6, a Saturday.
  t->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  t->wHour = WORD(seconds / 3600);
  t->wMinute = WORD(seconds / 60 % 60);
  t->wSecond = WORD(seconds % 60);
  t->wMilliseconds = 0;
  return TRUE;
}

HRESULT VarDateFromStr(LPCOLESTR text, LCID, ULONG, DATE* date) {
  if (!text || !date) return E_INVALIDARG;
  const std::u16string_view t(text);
  std::size_t at = 0;
  SkipBlanks(t, at);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The year must come first, and the separator found here must also follow the month: "2024/1-5"
  // is refused.
  if (!ReadNumber(t, at, 4, year) || at >= t.size() || (t[at] != u'/' && t[at] != u'-')) return DISP_E_TYPEMISMATCH;
  const char16_t separator = t[at++];
  if (!ReadNumber(t, at, 2, month) || at >= t.size() || t[at++] != separator || !ReadNumber(t, at, 2, day))
    return DISP_E_TYPEMISMATCH;
  SkipBlanks(t, at);
  // A date alone leaves the time fields at zero, which means midnight. Once a time begins, hour
  // and minute are both required and only the seconds may be left out.
  if (at < t.size()) {
    if (!ReadNumber(t, at, 2, hour) || at >= t.size() || t[at++] != u':' || !ReadNumber(t, at, 2, minute))
      return DISP_E_TYPEMISMATCH;
    if (at < t.size() && t[at] == u':') {
      ++at;
      if (!ReadNumber(t, at, 2, second)) return DISP_E_TYPEMISMATCH;
    }
    SkipBlanks(t, at);
    if (at != t.size()) return DISP_E_TYPEMISMATCH;
  }
  SYSTEMTIME parts{};
  parts.wYear = WORD(year);
  parts.wMonth = WORD(month);
  parts.wDay = WORD(day);
  parts.wHour = WORD(hour);
  parts.wMinute = WORD(minute);
  parts.wSecond = WORD(second);
  DOUBLE value = 0;
  // This call rejects what the digits alone allow, such as month 13, 30 February or a year below
  // 100.
  if (!SystemTimeToVariantTime(&parts, &value)) return DISP_E_TYPEMISMATCH;
  *date = value;
  return S_OK;
}

HRESULT VarBstrFromDate(DATE date, LCID, ULONG, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  SYSTEMTIME parts{};
  if (!VariantTimeToSystemTime(date, &parts)) return DISP_E_OVERFLOW;
  char buffer[48];
  // Day zero stands for "no date", so 0.5 gives "12:00:00", 2.0 gives "1900/01/01" and 2.5 gives
  // both parts. Zero itself prints as "0:00:00", because this test goes before noTime.
  const bool noDate = parts.wYear == 1899 && parts.wMonth == 12 && parts.wDay == 30;
  const bool noTime = parts.wHour == 0 && parts.wMinute == 0 && parts.wSecond == 0;
  int length;
  if (noDate)
    length = std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", parts.wHour, parts.wMinute, parts.wSecond);
  else if (noTime)
    length = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", parts.wYear, parts.wMonth, parts.wDay);
  else
    length = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %d:%02d:%02d", parts.wYear, parts.wMonth, parts.wDay,
                           parts.wHour, parts.wMinute, parts.wSecond);
  OLECHAR wide[48];
  for (int i = 0; i < length; ++i) wide[i] = OLECHAR(buffer[i]);
  *text = SysAllocStringLen(wide, UINT(length));
  return *text ? S_OK : E_OUTOFMEMORY;
}
