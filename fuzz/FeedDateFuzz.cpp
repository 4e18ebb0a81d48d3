// Dates of feeds and timelines: every reader answers 0 or a date-time within the calendar, for
// any text.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "helper/FeedData.h"
#include "helper/SiteUpdatesUtils.h"

namespace {

// 0001-01-01 and 9999-12-31 as days since 1899-12-30.
bool InCalendar(double value) { return value == 0 || (std::isfinite(value) && value >= -693593 && value <= 2958466); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  fuzz::Check(InCalendar(ParseFeedDate(text, true)), "an RFC 822 date outside the calendar");
  fuzz::Check(InCalendar(ParseFeedDate(text, false)), "a W3C date outside the calendar");
  fuzz::Check(InCalendar(ParseHttpDateTime(text)), "an HTTP date outside the calendar");
  fuzz::Check(InCalendar(ParseIsoDateTime(text, true)), "an ISO date outside the calendar");
  return 0;
}
