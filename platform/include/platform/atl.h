// The class-library area: CStringW and the text conversions, the owners of BSTR and VARIANT,
// the URL helpers and the in-memory dialog templates.
#pragma once

#include "platform/atl/comvalue.h"
#include "platform/atl/dialog.h"
#include "platform/atl/string.h"
#include "platform/atl/url.h"
