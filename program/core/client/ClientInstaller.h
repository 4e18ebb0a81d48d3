// The client's side of the extension installer: the pending changes applied while the client
// starts (so that plug-ins installed by them load that start), extension addresses among the
// start-up addresses installed instead of opened, the restart question after an install, and
// message 2024 of the main window, which asks for a restart. UI thread.
#pragma once

#include <string>

#include "platform/base.h"

namespace client {

// Right after the legacy host has started: applies the pending changes, takes the trusted
// extension addresses out of the start-up addresses and listens for message 2024.
void StartExtensionInstaller(HWND mainWindow);
// Once the main window is shown: shows the log of a pending-changes pass that left one (a
// change failed), then installs the extensions of the start-up addresses.
void InstallStartupExtensions();
void FinishExtensionInstaller();
// Installs from an extension address; true when the address was one (installed or refused).
bool InstallExtensionFromAddress(const std::u16string& address);
// The same once the current message is handled: for an address met while a page navigates.
// True when the address is a trusted extension address, which is then not to be opened.
bool ScheduleExtensionInstall(const std::u16string& address);

}  // namespace client
