#include "ExtensionInstalls.h"

#include "ClientSettings.h"
#include "TabModelAccess.h"
#include "core_library/YzIClientProfile.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/registry.h"

namespace client {

namespace {

constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

void FireWithPath(const char16_t* event, const std::u16string& path) {
  auto events = ServiceByName<YzIEventService>("EventService");
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"path", path.c_str());
  events->FireEventNow(event, parameters.Get(), nullptr);
}

}  // namespace

std::u16string GetRoboFormChromeFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Siber Systems", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::u16string folder;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, u"RoboFormFolder", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    folder.resize(size / sizeof(char16_t) + 1);
    DWORD read = DWORD(folder.size() * sizeof(char16_t));
    if (RegQueryValueExW(key, u"RoboFormFolder", nullptr, &type, reinterpret_cast<BYTE*>(folder.data()), &read) == ERROR_SUCCESS) {
      folder.resize(std::min<std::size_t>(folder.size(), read / sizeof(char16_t)));
      while (!folder.empty() && folder.back() == u'\0') folder.pop_back();
    } else {
      folder.clear();
    }
  }
  RegCloseKey(key);
  if (folder.empty()) return {};
  WCHAR chrome[MAX_PATH] = {};
  if (!PathCombineW(chrome, folder.c_str(), u"Chrome") || !PathFileExistsW(chrome)) return {};
  return chrome;
}

std::u16string GetAmazon1BAPackagePath() { return DirectoryPath(u"file.amazon1ba.crx"); }

HRESULT DetectRoboForm() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  properties->SetValue(u"ui.state.WebKitRoboForm", BoolText(!GetRoboFormChromeFolder().empty()));
  return S_OK;
}

HRESULT InstallRoboForm() {
  const std::u16string folder = GetRoboFormChromeFolder();
  if (folder.empty()) return S_OK;
  // The engine's extension page in a Chromium tab, where the user sees the install.
  if (ComPtr<YzITabController> controller = TabControllerOf(PluginByName<YzITabManager>("TabManager").Get())) {
    ComPtr<YzIStringDictionary> options = YziStringDictionary::Create();
    if (options) {
      options->SetValue(u"use-reserve", u"false");
      options->SetValue(u"browser-guid", kChromiumEngine);
      ComPtr<YzITab> tab;
      controller->OpenUri(u"chrome://extensions", nullptr, options.Get(), tab.Put());
    }
  }
  FireWithPath(u"ChromiumEngine.InstallUnpackedExtension", folder);
  return S_OK;
}

HRESULT InstallAmazon1BA() {
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    properties->SetValue(u"client.Extension-Amazon1BA", u"true");
    if (auto profile = PluginByName<YzIClientProfile>("ClientProfile"))
      profile->SaveSection(u"client", DirectoryPath(u"file.user.ini").c_str());
  }
  if (const std::u16string package = GetAmazon1BAPackagePath(); !package.empty())
    FireWithPath(u"ChromiumEngine.InstallPackedExtension", package);
  return S_OK;
}

}  // namespace client
