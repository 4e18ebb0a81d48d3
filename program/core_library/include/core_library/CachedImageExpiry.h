// Whether a cached image has outlived its expiry time, a point in local time with microsecond
// resolution. Any thread.
#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

// True when `expiry` lies before the current local time; false when the clock cannot be read
// as a date and time.
bool IsCachedImageExpired(const boost::posix_time::ptime& expiry);
