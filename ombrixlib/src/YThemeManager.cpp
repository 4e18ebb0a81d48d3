#include "ombrixlib/YThemeManager.h"

#include "platform/kernel/module.h"

namespace {

HMODULE g_dwmapi = nullptr;

using IsThemeActiveFunction = BOOL (*)();

}  // namespace

YThemeManager::YThemeManager() : m_hUxTheme(nullptr) {}

YThemeManager::~YThemeManager() { Finalize(); }

void YThemeManager::Initialize() {
  Finalize();
  m_hUxTheme = LoadLibraryW(u"UXTHEME.DLL");
  if (m_hUxTheme) {
    static const char* const kRequired[] = {"IsThemeActive", "OpenThemeData", "DrawThemeBackground",
                                            "CloseThemeData", "DrawThemeText", "GetThemeBackgroundContentRect"};
    for (const char* name : kRequired) {
      if (!GetProcAddress(m_hUxTheme, name)) {
        Finalize();
        break;
      }
    }
  }
  if (m_hUxTheme) {
    auto isThemeActive = reinterpret_cast<IsThemeActiveFunction>(GetProcAddress(m_hUxTheme, "IsThemeActive"));
    if (!isThemeActive()) {
      FreeLibrary(m_hUxTheme);
      m_hUxTheme = nullptr;
    }
  }
  g_dwmapi = LoadLibraryW(u"dwmapi.dll");
}

void YThemeManager::Finalize() {
  if (m_hUxTheme) FreeLibrary(m_hUxTheme);
  m_hUxTheme = nullptr;
  if (g_dwmapi) FreeLibrary(g_dwmapi);
  g_dwmapi = nullptr;
}
