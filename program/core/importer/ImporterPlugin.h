// The built-in plug-in "ImporterPlugin": opens the import wizard. With {"initiate": "true"} (the
// client's first start) the wizard runs in first-run mode inside the call; with
// {"event": "is-firstrun-import"} it answers S_OK while such a wizard is open, else S_FALSE;
// otherwise (the action "Import") the wizard opens 200 ms later as the task "Importer". A new
// object per request; UI thread.
#pragma once

#include "platform/com/unknown.h"

IUnknown* CreateImporterPlugin();
