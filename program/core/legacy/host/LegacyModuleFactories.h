// The factories of the legacy module table: each makes a new module object and returns it with
// one reference for the caller, or null when memory runs out. The table itself is composed by
// Core's composition root, so that rows of higher areas need no include from here. UI thread.
#pragma once

#include "platform/com/unknown.h"

IUnknown* CreateActionManagerModule();
IUnknown* CreateColorManagerModule();
IUnknown* CreateDragDropManagerModule();
IUnknown* CreateDatabaseManagerModule();
IUnknown* CreateEventManagerModule();
IUnknown* CreateIniProfileModule();
IUnknown* CreateJumpListExtensionModule();
IUnknown* CreateReadClientSettingModule();
IUnknown* CreateResourceManagerModule();
IUnknown* CreateSkinManagerModule();
IUnknown* CreateThreadManagerModule();
IUnknown* CreateWindowManagerModule();
