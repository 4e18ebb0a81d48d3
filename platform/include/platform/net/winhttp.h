// WinHTTP's date reading, for callers that parse HTTP dates outside a request.
#pragma once

#include "platform/kernel/time.h"

// The forms InternetTimeToSystemTimeW reads (RFC 1123, RFC 850, asctime), as universal time.
TW_PLATFORM_API BOOL WinHttpTimeToSystemTime(LPCWSTR time, SYSTEMTIME* systemTime);
