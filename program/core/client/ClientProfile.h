// The ClientProfile plug-in: loads INI files of the profile into PropertyService under a prefix
// and saves a prefix back to its file, keeping the previous file as ".old". One instance, kept
// by PluginService; UI thread.
#pragma once

#include "platform/com/unknown.h"

IUnknown* CreateClientProfile();

namespace client {

// Saves the client's settings (the "client" prefix) to the user settings file DirectoryService
// names "file.user.ini"; nothing without the ClientProfile plug-in.
void SaveUserSettings();

}  // namespace client
