// The extensions, login data and cookies of a Chromium-family profile (Google Chrome, Chromium,
// today's Opera), handed to the engine host, which copies them into the engine's own profile at
// its next start (program/core/chromium/ProfileImport.cpp). The engine's chromium keeps its
// secrets under the basic key ("v10" values); values under the desktop's secret store ("v11")
// would be copied unreadable, so such a source fails instead.
#pragma once

#include <string>

#include "Importer.h"

namespace importer {

// S_OK when the database is missing or none of the values the query counts is there; E_FAIL
// when it cannot be read through a private copy, or holds any. The query counts rows.
HRESULT CheckNoSecretStoreValues(const std::u16string& database, const char* countQuery);

// The profile's cookie database: "Network/Cookies" where the browser keeps it now, else the
// older "Cookies" at the profile's top.
std::u16string ProfileCookiesPath(const std::u16string& profileFolder);

// The stage "other data" of a Chromium-family source whose profile folder is given (ending in
// "/"): checks the chosen databases, asks in normal mode whether to go on (S_FALSE when the user
// declines, nothing written), then writes the engine host's import settings on the UI thread
// (E_FAIL without the property service) and, in normal mode, asks the importer's restart.
HRESULT ImportChromiumProfileData(Importer& importer, HWND owner, bool firstRun, DWORD choices,
                                  const std::u16string& profileFolder, bool& restartWanted);

}  // namespace importer
