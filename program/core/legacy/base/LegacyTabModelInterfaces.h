// The plug-ins beside the tab model that the legacy host calls, as the host holds them.
// UI thread only.
#pragma once

#include "core_library/YzICabinetManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
