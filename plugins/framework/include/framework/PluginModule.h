// The module's exports, through which the core finds and makes the module's plug-ins: the
// module lists its plug-in table once and says TARNWICK_PLUGIN_MODULE(table). Every export stops
// exceptions at the boundary: a plug-in that fails to be made gives E_FAIL and an empty out value.
#pragma once

#include <cstddef>
#include <span>

#include "core_library/Contract.h"
#include "framework/PluginImpl.h"

struct TPluginTableEntry {
  const char* Contract;  // the full contract, "@" and the vendor domain included
  TYzIPluginImpl* (*Create)(YzIServiceCore* serviceCore);
};

template <class Plugin>
TYzIPluginImpl* CreatePluginOf(YzIServiceCore* serviceCore) {
  return new Plugin(serviceCore);
}

// The contract text of a plug-in name, kept for the module's life.
#define TARNWICK_PLUGIN_CONTRACT(name) name "@" TARNWICK_CONTRACT_DOMAIN

HRESULT EnumPluginsOf(std::span<const TPluginTableEntry> plugins, INT* count, const char* const** table);
HRESULT GetPluginOf(std::span<const TPluginTableEntry> plugins, LPCSTR contract, YzIServiceCore* serviceCore,
                    IUnknown** plugin);
void* FunctionOf(LPCSTR name, HRESULT (*enumPlugin)(INT*, const char* const**),
                 HRESULT (*getPlugin)(LPCSTR, YzIServiceCore*, IUnknown**));

// The three exports over the module's table of plug-ins (an array of TPluginTableEntry).
#define TARNWICK_PLUGIN_MODULE(plugins)                                                                  \
  extern "C" __attribute__((visibility("default"))) HRESULT YzEnumPlugin(INT* count, const char* const** table) { \
    return EnumPluginsOf(plugins, count, table);                                                         \
  }                                                                                                      \
  extern "C" __attribute__((visibility("default"))) HRESULT YzGetPlugin(LPCSTR contract, YzIServiceCore* core, \
                                                                      IUnknown** plugin) {               \
    return GetPluginOf(plugins, contract, core, plugin);                                                 \
  }                                                                                                      \
  extern "C" __attribute__((visibility("default"))) void* GetFunction(LPCSTR name) {                    \
    return FunctionOf(name, &YzEnumPlugin, &YzGetPlugin);                                                \
  }
