#include "PluginService.h"

#include "core_library/DirectoryPaths.h"
#include "core_library/HResultGuard.h"
#include "core_library/TrustedModuleFile.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

// Names of legacy modules are matched in lower case: a contract ending in ".yx", in any case,
// is lower-cased as a whole.
std::string NormalizeContract(const char* contract) {
  std::string copy(contract);
  const std::size_t n = copy.size();
  if (n >= 3 && copy[n - 3] == '.' && (copy[n - 2] == 'y' || copy[n - 2] == 'Y') &&
      (copy[n - 1] == 'x' || copy[n - 1] == 'X')) {
    for (char& c : copy) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
  }
  return copy;
}

bool NamesLegacyModule(const std::string& contract) {
  const std::size_t n = contract.size();
  return n >= 3 && contract.compare(n - 3, 3, ".yx") == 0;
}

template <class F>
F EntryOf(GetFunctionFunction getFunction, const char* name) {
  return reinterpret_cast<F>(getFunction(name));
}

}  // namespace

bool PluginService::PluginModule::Load(const std::u16string& modulePath) {
  HMODULE loadedModule = LoadLibraryW(modulePath.c_str());
  if (!loadedModule) return false;
  auto function = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(loadedModule, "GetFunction");
  YzEnumPluginFunction enumFunction = function ? EntryOf<YzEnumPluginFunction>(function, "YzEnumPlugin") : nullptr;
  YzGetPluginFunction getFunctionEntry = function ? EntryOf<YzGetPluginFunction>(function, "YzGetPlugin") : nullptr;
  if (!function || !enumFunction || !getFunctionEntry) {
    FreeLibrary(loadedModule);
    return false;
  }
  module = loadedModule;
  path = modulePath;
  getFunction = function;
  enumPlugin = enumFunction;
  getPlugin = getFunctionEntry;
  return true;
}

ComPtr<PluginService> PluginService::Create(Sources sources) { return Make(std::move(sources)); }

PluginService::~PluginService() {
  // Plug-ins go first, while their modules' code and every other service are still there.
  for (auto& [contract, entry] : cache_) {
    if (IUnknown* plugin = std::exchange(entry.plugin, nullptr)) {
      try {
        plugin->Release();
      } catch (...) {
        ReportCurrentException("PluginService: releasing a cached plug-in");
      }
    }
  }
  cache_.clear();
  modules_.clear();
  for (HMODULE module : loaded_) FreeLibrary(module);
}

STDMETHODIMP PluginService::GetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!contract || !core) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const std::string name = NormalizeContract(contract);
    if (auto it = cache_.find(name); it != cache_.end()) {
      if (it->second.released) return E_FAIL;
      *out = it->second.plugin;
      if (*out) (*out)->AddRef();
      return S_OK;
    }
    // A factory that asks for its own contract while it runs would make a second object for
    // it: that request fails and makes nothing.
    if (making_.count(name)) return E_FAIL;
    const MakingContract making(making_, name);
    HRESULT hr = sources_.builtIn ? sources_.builtIn(name.c_str(), core, out) : E_FAIL;
    if (FAILED(hr)) hr = sources_.legacy ? sources_.legacy(name.c_str(), core, out) : E_FAIL;
    if (FAILED(hr)) {
      ScanPluginModules();
      auto module = modules_.find(name);
      if (module == modules_.end()) return E_FAIL;
      hr = module->second.getPlugin(name.c_str(), core, out);
      if (FAILED(hr)) return E_FAIL;
    }
    CacheEntry& entry = cache_[name];
    if (!entry.plugin && !entry.released) {
      entry.plugin = *out;
      if (entry.plugin) entry.plugin->AddRef();
    }
    return hr;
  });
}

void PluginService::Release(const std::string& contract) {
  auto it = cache_.find(contract);
  if (it == cache_.end() || it->second.released) return;
  it->second.released = true;
  IUnknown* plugin = std::exchange(it->second.plugin, nullptr);
  if (!plugin) return;
  if (NamesLegacyModule(contract)) {
    // A legacy module's clean-up must not take the caller down with it.
    try {
      plugin->Release();
    } catch (...) {
      ReportCurrentException("PluginService: releasing a legacy module's plug-in");
    }
  } else {
    plugin->Release();
  }
}

STDMETHODIMP PluginService::ReleasePlugin(LPCSTR contract) {
  if (!contract) return E_INVALIDARG;
  return GuardHResult([&] {
    Release(NormalizeContract(contract));
    return S_OK;
  });
}

STDMETHODIMP PluginService::ReleaseAllPlugins() {
  return GuardHResult([&] {
    // A plug-in's clean-up may ask for other plug-ins: walk a copy of the contracts.
    std::vector<std::string> contracts;
    contracts.reserve(cache_.size());
    for (const auto& [contract, entry] : cache_) contracts.push_back(contract);
    for (const std::string& contract : contracts) Release(contract);
    return S_OK;
  });
}

void PluginService::ScanPluginModules() {
  if (coreFolderScanned_ && userFolderScanned_) return;
  const std::u16string corePath = sources_.coreModulePath ? sources_.coreModulePath() : std::u16string();
  if (corePath.empty() || corePath.size() >= MAX_PATH) return;
  if (!coreFolderScanned_) {
    coreFolderScanned_ = true;
    WCHAR folder[MAX_PATH] = {};
    std::char_traits<char16_t>::copy(folder, corePath.c_str(), corePath.size());
    PathRemoveFileSpecW(folder);
    ScanFolder(folder, corePath, false);
  }
  if (!userFolderScanned_) {
    auto directories = sources_.directories ? sources_.directories() : ComPtr<YzIDirectoryService>();
    if (!directories) return;
    const std::u16string folder = DirectoryPath(directories.Get(), u"plugin.user");
    if (folder.empty()) return;
    ScanFolder(folder, corePath, true);
    userFolderScanned_ = true;
  }
}

void PluginService::ScanFolder(const std::u16string& folder, const std::u16string& corePath, bool userFolder) {
  WCHAR pattern[MAX_PATH] = {};
  if (!PathCombineW(pattern, folder.c_str(), u"*.yx")) return;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    WCHAR path[MAX_PATH] = {};
    if (!PathCombineW(path, folder.c_str(), found.cFileName)) continue;
    RegisterModulePlugins(path, corePath, userFolder);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void PluginService::RegisterModulePlugins(const std::u16string& path, const std::u16string& corePath, bool userFolder) {
  if (tw::WideCompareNoCase(path, corePath) == 0) return;
  const WCHAR* name = PathFindFileNameW(path.c_str());
  if (name && name[0] == u'-') return;
  // The user's plug-in folder is writable without the installer: load only what nobody else
  // could have placed or changed there.
  if (userFolder && !IsTrustedModuleFile(path.c_str())) return;
  PluginModule loaded;
  if (!loaded.Load(path)) return;
  INT count = 0;
  const char* const* contracts = nullptr;
  if (loaded.enumPlugin(&count, &contracts) != S_OK || !contracts) {
    FreeLibrary(loaded.module);
    return;
  }
  bool entered = false;
  for (INT i = 0; i < count; ++i) {
    if (!contracts[i] || modules_.count(contracts[i])) continue;
    PluginModule entry = loaded;
    entry.contract = contracts[i];
    modules_.emplace(entry.contract, std::move(entry));
    entered = true;
  }
  if (entered) {
    loaded_.push_back(loaded.module);
  } else {
    FreeLibrary(loaded.module);
  }
}
