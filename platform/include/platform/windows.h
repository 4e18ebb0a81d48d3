// Everything the platform layer offers, for code written against the Windows interfaces.
// Each area's header stands alone; this umbrella takes every area that is built.
#pragma once

#include "platform/base.h"
#include "platform/clock.h"
#include "platform/kernel/object.h"
#include "platform/utf16.h"

#if __has_include("platform/codepage.h")
#include "platform/codepage.h"
#endif
#if __has_include("platform/kernel.h")
#include "platform/kernel.h"
#endif
#if __has_include("platform/registry.h")
#include "platform/registry.h"
#endif
#if __has_include("platform/shell.h")
#include "platform/shell.h"
#endif
#if __has_include("platform/crypt.h")
#include "platform/crypt.h"
#endif
#if __has_include("platform/com.h")
#include "platform/com.h"
#endif
#if __has_include("platform/atl.h")
#include "platform/atl.h"
#endif
#if __has_include("platform/user.h")
#include "platform/user.h"
#endif
#if __has_include("platform/gdi.h")
#include "platform/gdi.h"
#endif
#if __has_include("platform/net.h")
#include "platform/net.h"
#endif
