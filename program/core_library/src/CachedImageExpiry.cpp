#include "core_library/CachedImageExpiry.h"

#include <exception>

#include "platform/kernel.h"

bool IsCachedImageExpired(const boost::posix_time::ptime& expiry) {
  try {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const boost::posix_time::ptime current(
        boost::gregorian::date(now.wYear, now.wMonth, now.wDay),
        boost::posix_time::hours(now.wHour) + boost::posix_time::minutes(now.wMinute) +
            boost::posix_time::seconds(now.wSecond) + boost::posix_time::milliseconds(now.wMilliseconds));
    return expiry < current;
  } catch (const std::exception&) {
    return false;
  }
}
