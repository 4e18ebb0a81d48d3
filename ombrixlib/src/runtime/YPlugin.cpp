#include "ombrixlib/YPlugin.h"

#include <string>

#include "drawing/LibraryDpi.h"

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YCharConv.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/module.h"

namespace {

// The part after the last separator; the platform's paths take '\' as well as '/'.
std::u16string FileNameOf(const WCHAR* path) {
  std::u16string text(path);
  size_t separator = text.find_last_of(u"/\\");
  return separator == std::u16string::npos ? text : text.substr(separator + 1);
}

// The built-in plug-in that PluginService knows under the file name, when it answers YIPlugin.
YIPlugin* BuiltInPlugin(const std::u16string& fileName) {
  YCharConv conv;
  const char* contract = conv.t2a(fileName.c_str());
  if (!contract) return nullptr;
  IUnknown* object = nullptr;
  if (FAILED(GetPluginByContract(&object, contract)) || !object) return nullptr;
  YIPlugin* plugin = nullptr;
  if (FAILED(object->QueryInterface(__uuidof(YIPlugin), reinterpret_cast<void**>(&plugin)))) plugin = nullptr;
  object->Release();
  return plugin;
}

}  // namespace

YPlugin::YPlugin() : m_pPlugin(nullptr), m_hModule(nullptr) {}

YPlugin::~YPlugin() { Unload(); }

bool YPlugin::Load(const WCHAR* path) {
  m_strPath = u"";
  Unload();
  // The host's DPI choice reaches the window framework before any plug-in draws.
  ombrixlib::ApplyClientDpiSetting();
  if (!path) return false;
  if (YIPlugin* builtIn = BuiltInPlugin(FileNameOf(path))) {
    m_pPlugin = builtIn;
    return true;
  }
  m_hModule = LoadLibraryW(path);
  if (!m_hModule) return false;
  m_strPath = path;
  if (!IsPlugin()) {
    Unload();
    return false;
  }
  return true;
}

bool YPlugin::Unload() {
  if (m_pPlugin) {
    m_pPlugin->Release();
    m_pPlugin = nullptr;
  }
  if (!m_hModule) return false;
  FreeLibrary(m_hModule);
  m_hModule = nullptr;
  return true;
}

bool YPlugin::IsLoaded() { return m_hModule != nullptr; }

bool YPlugin::IsPlugin() {
  if (!m_hModule) return false;
  if (m_pPlugin) return true;
  auto create = tw::ProcAddressAs<std::remove_pointer_t<YPI_CreateInstanceProc>>(m_hModule, "YPI_CreateInstance");
  if (!create) return false;
  IUnknown* object = create(YyxGetClient());
  if (!object) return false;
  YIPlugin* plugin = nullptr;
  if (SUCCEEDED(object->QueryInterface(__uuidof(YIPlugin), reinterpret_cast<void**>(&plugin))) && plugin)
    m_pPlugin = plugin;
  object->Release();
  return m_pPlugin != nullptr;
}

YIPlugin* YPlugin::GetPluginInterface() {
  if (m_pPlugin) m_pPlugin->AddRef();
  return m_pPlugin;
}

bool YPlugin::InitializePlugin() { return m_pPlugin && m_pPlugin->InitializePlugin(); }

bool YPlugin::FinalizePlugin() { return m_pPlugin && m_pPlugin->FinalizePlugin(); }

IUnknown* YPlugin::CreateInstance() { return nullptr; }
