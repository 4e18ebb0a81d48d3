// PluginService: makes plug-ins by contract from the built-in table, then the legacy module
// table, then the plug-in modules ("*.yx" beside Core and in the user's plug-in folder), and
// keeps one object per contract until it is released. Modules stay loaded until the service is
// destroyed, after every cached plug-in has been let go. UI thread only; no lock.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ServiceParts.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/com/object.h"

// The plug-in-module exports' signatures, which Core's own table answers too.
using YzEnumPluginFunction = HRESULT (*)(INT* count, const char* const** contracts);
using YzGetPluginFunction = HRESULT (*)(LPCSTR contract, YzIServiceCore* core, IUnknown** out);

class PluginService final : public tw::ComObject<PluginService, YzIPluginService, CoreServicePart> {
 public:
  // Where plug-ins come from, asked in this order after the cache; the plug-in modules are
  // found beside the core module and in the folder DirectoryService names "plugin.user".
  struct Sources {
    YzGetPluginFunction builtIn = nullptr;
    YzGetPluginFunction legacy = nullptr;
    std::function<std::u16string()> coreModulePath;  // empty while it cannot be told
    std::function<ComPtr<YzIDirectoryService>()> directories;
  };

  // With Core's own sources: its built-in table, the legacy module table and its own folder.
  // Defined by the module that composes the core, which knows the table.
  static ComPtr<PluginService> Create();
  static ComPtr<PluginService> Create(Sources sources);
  // IUnknown's Release beside the private Release of one cached plug-in.
  using ComObject::Release;

  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) override;
  STDMETHODIMP ReleasePlugin(LPCSTR contract) override;
  STDMETHODIMP ReleaseAllPlugins() override;

 private:
  friend ComObject;
  struct CacheEntry {
    IUnknown* plugin = nullptr;  // one reference, may be null
    bool released = false;
  };
  // One contract of a loaded plug-in module.
  struct PluginModule {
    HMODULE module = nullptr;
    std::string contract;
    std::u16string path;
    GetFunctionFunction getFunction = nullptr;
    YzEnumPluginFunction enumPlugin = nullptr;
    YzGetPluginFunction getPlugin = nullptr;
    bool Load(const std::u16string& modulePath);
  };

  // Marks a contract whose factory is running, for the length of one GetPlugin (UI thread).
  class MakingContract {
   public:
    MakingContract(std::unordered_set<std::string>& making, const std::string& contract)
        : making_(making), contract_(contract) {
      making_.insert(contract_);
    }
    ~MakingContract() { making_.erase(contract_); }
    MakingContract(const MakingContract&) = delete;
    MakingContract& operator=(const MakingContract&) = delete;

   private:
    std::unordered_set<std::string>& making_;
    const std::string& contract_;
  };

  explicit PluginService(Sources sources) : sources_(std::move(sources)) {}
  ~PluginService() override;

  void Release(const std::string& contract);
  void ScanPluginModules();
  void ScanFolder(const std::u16string& folder, const std::u16string& corePath, bool userFolder);
  void RegisterModulePlugins(const std::u16string& path, const std::u16string& corePath, bool userFolder);

  Sources sources_;
  std::unordered_map<std::string, CacheEntry> cache_;
  std::unordered_set<std::string> making_;  // contracts whose factory is running
  std::unordered_map<std::string, PluginModule> modules_;
  std::vector<HMODULE> loaded_;  // each module that keeps a contract, loaded once
  bool coreFolderScanned_ = false;
  bool userFolderScanned_ = false;
};
