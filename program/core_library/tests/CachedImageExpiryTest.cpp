/*
 * Checks IsCachedImageExpired against the local time under a virtual clock, which stands still
 * until the test moves it.
 */
#include "core_library/CachedImageExpiry.h"

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/testing/VirtualClock.h"

namespace {

boost::posix_time::ptime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return boost::posix_time::ptime(boost::gregorian::date(now.wYear, now.wMonth, now.wDay),
                                  boost::posix_time::hours(now.wHour) + boost::posix_time::minutes(now.wMinute) +
                                      boost::posix_time::seconds(now.wSecond) +
                                      boost::posix_time::milliseconds(now.wMilliseconds));
}

TEST(CachedImageExpiry, ComparesTheExpiryWithTheLocalTime) {
  // Must exist before the time is read: the check with an expiry equal to now holds only while
  // time stands still.
  tw::testing::VirtualClock clock;
  const boost::posix_time::ptime now = LocalNow();
  ASSERT_LT(now.time_of_day(), boost::posix_time::hours(23));  // room for "later today"
  using boost::posix_time::microseconds;
  using boost::posix_time::seconds;
  EXPECT_TRUE(IsCachedImageExpired(now - seconds(1)));
  EXPECT_TRUE(IsCachedImageExpired(now - microseconds(1)));
  // Yesterday, but at a later time of day than now, so comparing only the time of day would
  // wrongly call it fresh.
  EXPECT_TRUE(IsCachedImageExpired(now - boost::gregorian::days(1) + boost::posix_time::hours(1)));
  EXPECT_FALSE(IsCachedImageExpired(now));
  EXPECT_FALSE(IsCachedImageExpired(now + seconds(1)));
  EXPECT_FALSE(IsCachedImageExpired(boost::posix_time::ptime(boost::posix_time::pos_infin)));

  // Two seconds on, the expiry one second ahead has passed.
  clock.Advance(2000);
  EXPECT_TRUE(IsCachedImageExpired(now + seconds(1)));
}

}  // namespace
