// YyxInit and YyxTerminate with the managers they own.
#include "ombrixlib/YyxInit.h"

#include "HostObject.h"

namespace {

YStringIdManager* g_stringIdManager = nullptr;
YGuiManager* g_guiManager = nullptr;
YThemeManager* g_themeManager = nullptr;
YSettingManager* g_settingManager = nullptr;
YFrameSkinManager* g_frameSkinManager = nullptr;

}  // namespace

bool YyxInit(YIClient* client, YIMemory* memory) {
  ombrixlib::StoreHostObject(client, memory);
  return true;
}

bool YyxTerminate() {
  ombrixlib::StoreHostObject(nullptr, nullptr);
  return true;
}

YStringIdManager* YyxGetStringIdManager() { return g_stringIdManager; }
YGuiManager* YyxGetGuiManager() { return g_guiManager; }
YThemeManager* YyxGetThemeManager() { return g_themeManager; }
YSettingManager* YyxGetSettingManager() { return g_settingManager; }
YFrameSkinManager* YyxGetFrameSkinManager() { return g_frameSkinManager; }

YColorManager* YyxGetColorManager() { return nullptr; }
YColorManager2* YyxGetColorManager2() { return nullptr; }
YColorManager3* YyxGetColorManager3() { return nullptr; }
YD2DManager* YyxGetD2DManager() { return nullptr; }
YDWManager* YyxGetDWManager() { return nullptr; }
YPropertyStoreManager* YyxGetPropertyStoreManager() { return nullptr; }

int YyxMessageBox(const WCHAR*, UINT) { return 0; }
