// The LicenseDialog plug-in: the terms-of-use page on which the user accepts the terms and the
// privacy policy before the browser may be used. Run shows it modally and answers S_OK only when
// the user checked the box and continued. A new object per request, holding nothing between
// runs; UI thread.
#pragma once

#include "platform/com/unknown.h"

IUnknown* CreateLicenseDialog();
