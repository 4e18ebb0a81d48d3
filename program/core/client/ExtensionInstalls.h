// The two outside extensions the user can have installed into the Chromium engine: RoboForm's
// extension from its installation folder, detected at start-up, and the Amazon 1Button package
// delivered with the browser. Handlers of the main window's factory; UI thread.
#pragma once

#include <string>

#include "platform/base.h"

namespace client {

// RoboForm's "Chrome" folder when RoboForm is installed and the folder exists; else empty.
std::u16string GetRoboFormChromeFolder();
// DirectoryService's "file.amazon1ba.crx"; empty when it does not know the key.
std::u16string GetAmazon1BAPackagePath();

// "Client.Initialized": publishes "ui.state.WebKitRoboForm"; E_FAIL without PropertyService.
HRESULT DetectRoboForm();
// "ClientWidgetFactory.InstallRoboForm" and "ClientWidgetFactory.InstallAmaon1BA".
HRESULT InstallRoboForm();
HRESULT InstallAmazon1BA();

}  // namespace client
