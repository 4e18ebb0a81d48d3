#include "framework/PluginModule.h"

#include <cstring>
#include <vector>

#include "framework/Application.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

HRESULT EnumPluginsOf(std::span<const TPluginTableEntry> plugins, INT* count, const char* const** table) {
  if (!count || !table) return E_FAIL;
  // One table per module: the framework is linked into each module on its own.
  static const std::vector<const char*> contracts = [&] {
    std::vector<const char*> names;
    for (const TPluginTableEntry& entry : plugins) names.push_back(entry.Contract);
    return names;
  }();
  *count = INT(contracts.size());
  *table = contracts.data();
  return S_OK;
}

HRESULT GetPluginOf(std::span<const TPluginTableEntry> plugins, LPCSTR contract, YzIServiceCore* serviceCore,
                    IUnknown** plugin) {
  if (plugin) *plugin = nullptr;
  if (!plugin || !contract || !serviceCore) return E_FAIL;
  const std::u16string wanted = tw::AnsiToWide(contract);
  const TPluginTableEntry* match = nullptr;
  for (const TPluginTableEntry& entry : plugins)
    if (tw::WideCompareNoCase(wanted, tw::AnsiToWide(entry.Contract)) == 0) match = &entry;
  if (!match) return E_FAIL;
  // A plug-in that fails to be made, in either phase, goes with its registrations undone and
  // never reaches the core.
  TYzIPluginImpl* made = nullptr;
  const bool ok = CallAtModuleBoundary([&] {
    made = match->Create(serviceCore);
    made->Initialize();
  });
  if (!ok) {
    if (made) made->Release();
    return E_FAIL;
  }
  *plugin = static_cast<YzIPlugin*>(made);
  return *plugin ? S_OK : E_FAIL;
}

void* FunctionOf(LPCSTR name, HRESULT (*enumPlugin)(INT*, const char* const**),
                 HRESULT (*getPlugin)(LPCSTR, YzIServiceCore*, IUnknown**)) {
  if (!name) return nullptr;
  if (!std::strcmp(name, "YzEnumPlugin")) return reinterpret_cast<void*>(enumPlugin);
  if (!std::strcmp(name, "YzGetPlugin")) return reinterpret_cast<void*>(getPlugin);
  return nullptr;
}
