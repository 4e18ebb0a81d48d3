// Core's own plug-in sources, kept apart from PluginService so that the service can be driven
// with other tables.
#include "BuiltInPlugins.h"
#include "CoreLookup.h"
#include "LegacyModuleRows.h"
#include "PluginService.h"
#include "ServiceCore.h"
#include "platform/kernel/module.h"

ComPtr<PluginService> PluginService::Create() {
  Sources sources;
  sources.builtIn = &BuiltInPlugins::GetPlugin;
  sources.legacy = &GetCoreLegacyModule;
  sources.coreModulePath = [] {
    WCHAR path[MAX_PATH] = {};
    if (!GetModuleFileNameW(CoreModuleHandle(), path, MAX_PATH)) return std::u16string();
    return std::u16string(path);
  };
  sources.directories = [] { return CoreServiceInterface<YzIDirectoryService>("DirectoryService"); };
  return Create(std::move(sources));
}
