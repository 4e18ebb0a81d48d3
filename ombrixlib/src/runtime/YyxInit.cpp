// YyxInit and YyxTerminate with the managers they own.
#include "ombrixlib/YyxInit.h"

#include <new>

#include "runtime/HostObject.h"
#include "ombrixlib/YFrameSkinManager.h"
#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YThemeManager.h"

namespace {

YStringIdManager* g_stringIdManager = nullptr;
YGuiManager* g_guiManager = nullptr;
YThemeManager* g_themeManager = nullptr;
YSettingManager* g_settingManager = nullptr;
YFrameSkinManager* g_frameSkinManager = nullptr;

}  // namespace

bool YyxInit(YIClient* client, YIMemory* memory) {
  ombrixlib::StoreHostObject(client, memory);
  // A manager that cannot be made stays null; its getter then answers null.
  g_stringIdManager = new (std::nothrow) YStringIdManager;
  g_guiManager = new (std::nothrow) YGuiManager;
  g_themeManager = new (std::nothrow) YThemeManager;
  g_settingManager = new (std::nothrow) YSettingManager;
  g_frameSkinManager = new (std::nothrow) YFrameSkinManager;
  if (g_themeManager) g_themeManager->Initialize();
  if (g_frameSkinManager) g_frameSkinManager->Initialize();
  return true;
}

bool YyxTerminate() {
  if (g_themeManager) g_themeManager->Finalize();
  if (g_frameSkinManager) g_frameSkinManager->Finalize();
  delete g_stringIdManager;
  g_stringIdManager = nullptr;
  delete g_guiManager;
  g_guiManager = nullptr;
  delete g_themeManager;
  g_themeManager = nullptr;
  // Closing the setting manager closes every open setting.
  delete g_settingManager;
  g_settingManager = nullptr;
  delete g_frameSkinManager;
  g_frameSkinManager = nullptr;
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
