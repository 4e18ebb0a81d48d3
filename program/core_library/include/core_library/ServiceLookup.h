// Lookups of services and plug-ins by contract through the stored service core. When no core is
// stored yet, the service-core client finds it the way a host does: it loads "Core.yx", asks its
// GetFunction for GetServiceCore and starts the services, showing a message box for each step
// that fails. The stored core is set once, on the first lookup (on the UI thread during
// start-up); lookups from any thread afterwards only read it. Each module that links this
// library keeps its own stored core.
#pragma once

#include <string>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIServices.h"

// Locates the service core when none is stored; afterwards it is stored, or still empty after
// a failure that the user has been shown.
void ServiceCoreClient();
// The stored service core, without a reference of its own; null while none is stored.
YzIServiceCore* StoredServiceCore();
// Stores a service core that the caller already has at hand (a test's own, for example). It is
// borrowed: the caller keeps it alive while lookups may use it, and null forgets it.
void SetStoredServiceCore(YzIServiceCore* core);

// The service's YzIService in *out (a new reference). E_FAIL when no service core can be had,
// E_NOINTERFACE when the core gives no object; *out is left untouched on these failures.
HRESULT GetServiceByContract(IUnknown** out, const char* contract);
RefHolder* GetServiceHolder(const char* contract);
// The plug-in's IUnknown from PluginService. E_FAIL when PluginService is missing or gives
// nothing; PluginService's own failures are passed on.
HRESULT GetPluginByContract(IUnknown** out, const char* contract);
RefHolder* GetPluginHolder(const char* contract);
// Whether the bookmark store is there and reports itself enabled; callers disable the bookmark
// commands while it is not.
bool IsBookmarkManagerAvailable();

// A service or plug-in by its name (the contract is made from it), as the typed interface;
// empty when it or the interface is missing.
template <class T>
ComPtr<T> ServiceByName(const char* name) {
  return ComPtr<T>::FromHolder(GetServiceHolder(MakeContract(name).c_str()));
}
template <class T>
ComPtr<T> PluginByName(const char* name) {
  return ComPtr<T>::FromHolder(GetPluginHolder(MakeContract(name).c_str()));
}

// A path asked of DirectoryService by key, with the text it had before as the fall-back: a
// failed lookup leaves the text as it was and the caller decides by GetResult. Holds one
// reference of the service while it lives. One thread at a time.
class ServiceTextLookup {
 public:
  ServiceTextLookup() = default;
  ServiceTextLookup(const ServiceTextLookup&) = delete;
  ServiceTextLookup& operator=(const ServiceTextLookup&) = delete;
  virtual ~ServiceTextLookup();

  // Each Init form replaces what the object held.
  void InitWithText(const CStringW& text);
  void InitWithTextCopy(const std::u16string& text);
  void InitWithChars(LPCWSTR text);  // null gives the empty text
  void InitWithService(YzIDirectoryService* service);
  void InitAndLookup(YzIDirectoryService* service, LPCWSTR key);

  // E_NOINTERFACE without a service; otherwise GetPath's result, or the string's GetBuffer
  // result when GetPath gave a string. Only a non-null buffer replaces the text.
  HRESULT Lookup(LPCWSTR key);
  // Creates every missing folder of the text: the text itself when it names a folder, else
  // the folder of the file it names (a text ending in a separator is a folder either way).
  // True when they exist afterwards; otherwise the failure stays in GetResult as an HRESULT.
  bool CreateFolders(bool namesFolder);

  const CStringW& GetText() const { return *storage_; }
  CStringW& TextStorage() { return *storage_; }
  HRESULT GetResult() const { return result_; }

 private:
  void SetService(YzIDirectoryService* service);

  CStringW text_;
  CStringW* storage_ = &text_;
  HRESULT result_ = S_OK;
  YzIDirectoryService* service_ = nullptr;  // one reference
};
