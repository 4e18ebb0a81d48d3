#include "host/LegacyModuleFactories.h"

#include "modules/event_manager/EventManagerModule.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "modules/read_client_setting/ReadClientSettingModule.h"

IUnknown* CreateEventManagerModule() { return MakeLegacyModule<EventManagerModule>(); }
IUnknown* CreateIniProfileModule() { return MakeLegacyModule<IniProfileModule>(); }
IUnknown* CreateReadClientSettingModule() { return MakeLegacyModule<ReadClientSettingModule>(); }
