// The UpdateDialog plug-in: one update check, handed to the outside updater
// ("OmbrixUpdate.exe" under the program's tools), which shows the notice, downloads and
// installs. It writes the updater's texts and first page, asks the update server for its
// component list, starts the updater on a worker thread, waits for its hidden window and tells
// it which page to show. No window of its own. Run on the UI thread, one at a time; the
// launcher runs on a worker thread of each Run.
#pragma once

#include "platform/com/unknown.h"

IUnknown* CreateUpdateDialog();
