#include "core_library/ServiceLookup.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "core_library/Contract.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

// Set once and never released: the service core lives to the end of the process.
std::atomic<YzIServiceCore*> storedCore{nullptr};

void ShowLookupMessage(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

RefHolder* Hold(IUnknown* object) {
  if (!object) return nullptr;
  RefHolder* holder = RefHolder::Create(object);
  if (!holder) object->Release();
  return holder;
}

}  // namespace

void ServiceCoreClient() {
  WCHAR path[260] = {};
  GetModuleFileNameW(nullptr, path, 260);
  PathRemoveFileSpecW(path);
  WCHAR corePath[260] = {};
  PathCombineW(corePath, path, u"Core.yx");
  if (!PathFileExistsW(corePath)) ShowLookupMessage("'Core.yx' is not exists in the same folder!", "WARNING");

  // By bare name, so that the core the host loaded is found again.
  HMODULE core = LoadLibraryW(u"Core.yx");
  if (!core) {
    char text[256];
    std::snprintf(text, sizeof(text), "Failed LoadLibrary 'Core.yx'! (ErrorCode=%lu)",
                  static_cast<unsigned long>(GetLastError()));
    ShowLookupMessage(text, "ERROR");
    return;
  }
  auto getFunction = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(core, "GetFunction");
  if (!getFunction) {
    ShowLookupMessage("'Core.yx' is broken! There hasn't GetFunction()!", "ERROR");
    return;
  }
  auto getServiceCore = reinterpret_cast<GetServiceCoreFunction>(getFunction("GetServiceCore"));
  if (!getServiceCore) {
    ShowLookupMessage("'Core.yx' is broken! Error in GetFunction()!", "ERROR");
    return;
  }
  YzIServiceCore* found = nullptr;
  if (FAILED(getServiceCore(&found)) || !found) {
    ShowLookupMessage("'Core.yx' isn't return ServiceCore...", "ERROR");
    return;
  }
  storedCore = found;
  found->InitServices();
}

YzIServiceCore* StoredServiceCore() { return storedCore; }

void SetStoredServiceCore(YzIServiceCore* core) { storedCore = core; }

HRESULT GetServiceByContract(IUnknown** out, const char* contract) {
  if (!storedCore) ServiceCoreClient();
  YzIServiceCore* core = storedCore;
  if (!core) return E_FAIL;
  UnknownPtr service;
  core->GetService(contract, core, service.Put());
  if (!service) return E_NOINTERFACE;
  return service->QueryInterface(__uuidof(YzIService), reinterpret_cast<void**>(out));
}

RefHolder* GetServiceHolder(const char* contract) {
  IUnknown* service = nullptr;
  GetServiceByContract(&service, contract);
  return Hold(service);
}

HRESULT GetPluginByContract(IUnknown** out, const char* contract) {
  PluginServicePtr plugins = ServiceByName<YzIPluginService>("PluginService");
  if (!plugins) return E_FAIL;
  UnknownPtr plugin;
  HRESULT hr = plugins->GetPlugin(contract, storedCore, plugin.Put());
  if (FAILED(hr)) return hr;
  if (!plugin) return E_FAIL;
  return plugin->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(out));
}

RefHolder* GetPluginHolder(const char* contract) {
  IUnknown* plugin = nullptr;
  GetPluginByContract(&plugin, contract);
  return Hold(plugin);
}

bool IsBookmarkManagerAvailable() {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  BOOL enabled = FALSE;
  return store && SUCCEEDED(store->IsEnabled(&enabled)) && enabled;
}

ServiceTextLookup::~ServiceTextLookup() { SetService(nullptr); }

void ServiceTextLookup::SetService(YzIDirectoryService* service) {
  if (service) service->AddRef();
  YzIDirectoryService* old = service_;
  service_ = service;
  if (old) old->Release();
}

void ServiceTextLookup::InitWithText(const CStringW& text) {
  SetService(nullptr);
  text_ = text;
}

void ServiceTextLookup::InitWithTextCopy(const std::u16string& text) {
  SetService(nullptr);
  text_ = CStringW(text.c_str(), int(text.size()));
}

void ServiceTextLookup::InitWithChars(LPCWSTR text) {
  SetService(nullptr);
  text_ = text ? CStringW(text) : CStringW();
}

void ServiceTextLookup::InitWithService(YzIDirectoryService* service) {
  SetService(service);
  text_.Empty();
}

void ServiceTextLookup::InitAndLookup(YzIDirectoryService* service, LPCWSTR key) {
  SetService(service);
  Lookup(key);
}

bool ServiceTextLookup::CreateFolders(bool namesFolder) {
  std::u16string path(storage_->GetString(), storage_->GetLength());
  path.resize(path.size() + 2 + MAX_PATH, u'\0');
  if (namesFolder) {
    PathAddBackslashW(path.data());
  } else {
    const std::size_t length = std::char_traits<char16_t>::length(path.c_str());
    if (length && path[length - 1] != u'/' && path[length - 1] != u'\\') PathRemoveFileSpecW(path.data());
  }
  const int error = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS) {
    result_ = S_OK;
    return true;
  }
  result_ = HRESULT_FROM_WIN32(static_cast<unsigned long>(error));
  return false;
}

HRESULT ServiceTextLookup::Lookup(LPCWSTR key) {
  result_ = S_OK;
  if (!service_) return result_ = E_NOINTERFACE;
  StringPtr path;
  result_ = service_->GetPath(key, path.Put());
  if (path) {
    LPCWSTR buffer = nullptr;
    result_ = path->GetBuffer(&buffer);
    if (buffer) *storage_ = buffer;
  }
  return result_;
}
