// Everything the platform layer offers, for code written against the Windows interfaces.
// Each area's header stands alone; this umbrella takes every area.
#pragma once

#include "platform/base.h"
#include "platform/clock.h"
#include "platform/kernel/object.h"
#include "platform/utf16.h"

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/crypt.h"
#include "platform/com.h"
#include "platform/atl.h"
#include "platform/user.h"
#include "platform/gdi.h"
#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/net.h"
