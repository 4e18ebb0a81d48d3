#include <cmath>

#include "platform/com/automation.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

}  // namespace

INT SystemTimeToVariantTime(const SYSTEMTIME* t, DOUBLE* variantTime) {
  if (!t || !variantTime) return FALSE;
  if (t->wYear < 100 || t->wYear > 9999 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      t->wDay > DaysInMonth(t->wYear, t->wMonth) || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59)
    return FALSE;
  const long long days = DaysFromCivil(t->wYear, t->wMonth, t->wDay) - DaysFromCivil(1899, 12, 30);
  const double fraction = (t->wHour * 3600 + t->wMinute * 60 + t->wSecond) / 86400.0;
  *variantTime = days >= 0 ? double(days) + fraction : double(days) - fraction;
  return TRUE;
}
