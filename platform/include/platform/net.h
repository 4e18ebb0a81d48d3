// The network area: WinINet over libcurl, with HTTPS, time-outs, cancel by closing, redirect
// control and status callbacks.
#pragma once

#include "platform/net/wininet.h"
#include "platform/net/urlmon.h"
