// The library's start and stop: the host (Core) calls _YyxSetMainThreadId and YyxInit once at
// start on its UI thread and YyxTerminate once at shut-down. The managers live in between; their
// getters answer null outside that span. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YIClient;
class YIMemory;
class YStringIdManager;
class YGuiManager;
class YThemeManager;
class YSettingManager;
class YFrameSkinManager;
class YColorManager;
class YColorManager2;
class YColorManager3;
class YD2DManager;
class YDWManager;
class YPropertyStoreManager;

// Stores the host object and creates the managers; true.
YYX_API bool YyxInit(YIClient* client, YIMemory* memory);
// Finalizes and deletes the managers and forgets the host object; true.
YYX_API bool YyxTerminate();

YYX_API YStringIdManager* YyxGetStringIdManager();
YYX_API YGuiManager* YyxGetGuiManager();
YYX_API YThemeManager* YyxGetThemeManager();
YYX_API YSettingManager* YyxGetSettingManager();
YYX_API YFrameSkinManager* YyxGetFrameSkinManager();

// The library makes none of these managers: always null.
YYX_API YColorManager* YyxGetColorManager();
YYX_API YColorManager2* YyxGetColorManager2();
YYX_API YColorManager3* YyxGetColorManager3();
YYX_API YD2DManager* YyxGetD2DManager();
YYX_API YDWManager* YyxGetDWManager();
YYX_API YPropertyStoreManager* YyxGetPropertyStoreManager();

// Shows nothing and answers 0: the library's message box is YMessageBox.
YYX_API int YyxMessageBox(const WCHAR* text, UINT flags);
