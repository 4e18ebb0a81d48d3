#include "host/LegacyModuleFactories.h"

#include "extension/jump_list_extension/JumpListManager.h"
#include "modules/actionmanager/ActionManagerModule.h"
#include "modules/colormanager/ColorManagerModule.h"
#include "modules/databasemanager/DatabaseManagerModule.h"
#include "modules/dragdropmanager/DragDropManagerModule.h"
#include "modules/event_manager/EventManagerModule.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "modules/read_client_setting/ReadClientSettingModule.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "modules/skinmanager/SkinManagerModule.h"
#include "modules/threadmanager/ThreadManagerModule.h"
#include "modules/windowmanager/WindowManagerModule.h"

IUnknown* CreateActionManagerModule() { return MakeLegacyModule<ActionManagerModule>(); }
IUnknown* CreateEventManagerModule() { return MakeLegacyModule<EventManagerModule>(); }
IUnknown* CreateIniProfileModule() { return MakeLegacyModule<IniProfileModule>(); }
IUnknown* CreateReadClientSettingModule() { return MakeLegacyModule<ReadClientSettingModule>(); }
IUnknown* CreateColorManagerModule() { return MakeLegacyModule<ColorManagerModule>(); }
IUnknown* CreateDragDropManagerModule() { return MakeLegacyModule<DragDropManagerModule>(); }
IUnknown* CreateDatabaseManagerModule() { return MakeLegacyModule<DatabaseManagerModule>(); }
IUnknown* CreateThreadManagerModule() { return MakeLegacyModule<ThreadManagerModule>(); }
IUnknown* CreateWindowManagerModule() { return MakeLegacyModule<WindowManagerModule>(); }

IUnknown* CreateSkinManagerModule() { return static_cast<YISkinManager*>(SkinManager::Make().Detach()); }
IUnknown* CreateResourceManagerModule() {
  return static_cast<YIResourceManager*>(ResourceManagerModule::Make().Detach());
}
IUnknown* CreateJumpListExtensionModule() {
  return static_cast<YIJumpListManager*>(JumpListManager::Make().Detach());
}
