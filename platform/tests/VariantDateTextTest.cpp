// An automation date written as text, in the form the date reader takes back.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace {

// Builds the value through the system conversion instead of a literal day number. A failed
// conversion is reported but does not end the test.
DATE AutomationDate(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  SYSTEMTIME parts{};
  parts.wYear = year;
  parts.wMonth = month;
  parts.wDay = day;
  parts.wHour = hour;
  parts.wMinute = minute;
  parts.wSecond = second;
  DATE date = 0;
  EXPECT_TRUE(SystemTimeToVariantTime(&parts, &date));
  return date;
}

TEST(VariantDateTextTest, ADateIsWrittenYearFirstAndReadsBack) {
  // The hour is written without padding, as in 9:03:07, and a date at midnight drops its time
  // altogether.
  const struct {
    DATE date;
    const char* text;
  } cases[] = {
      {AutomationDate(2027, 1, 5, 9, 3, 7), "2027/01/05 9:03:07"},
      {AutomationDate(2027, 12, 31, 23, 59, 59), "2027/12/31 23:59:59"},
      {AutomationDate(2027, 1, 5), "2027/01/05"},
      {AutomationDate(1899, 12, 30, 14, 0, 1), "14:00:01"},
  };
  for (const auto& c : cases) {
    BSTR text = nullptr;
    ASSERT_EQ(VarBstrFromDate(c.date, LOCALE_USER_DEFAULT, 0, &text), S_OK);
    EXPECT_EQ(tw::Utf16ToUtf8(std::u16string(text, SysStringLen(text))), c.text);
    DATE back = 0;
    // Day 0 is 30 December 1899, so 14:00:01 on that day is about 0.583 and is written as a time
    // alone. Reading back is checked from day 1 on.
    if (c.date >= 1.0) {
      EXPECT_EQ(VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &back), S_OK) << c.text;
      EXPECT_DOUBLE_EQ(back, c.date) << c.text;
    }
    // The caller owns each string it was handed, so it is freed once per case.
    SysFreeString(text);
  }
  BSTR text = nullptr;
  EXPECT_EQ(VarBstrFromDate(3e7, LOCALE_USER_DEFAULT, 0, &text), DISP_E_OVERFLOW);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(VarBstrFromDate(0, LOCALE_USER_DEFAULT, 0, nullptr), E_INVALIDARG);
}

}  // namespace
