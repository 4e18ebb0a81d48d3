// The module's plug-in table, read by the core through the framework's exports.
#include "cabinet/CabinetIconBar.h"
#include "framework/PluginModule.h"
#include "tabbar/TileTabsExtension.h"

namespace {

const TPluginTableEntry kTileTabsPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("TileTabsPlugin"), &CreatePluginOf<TTileTabsPluginImpl>},
    {TARNWICK_PLUGIN_CONTRACT("CabinetIconBarControl"), &CreatePluginOf<TCabinetIconBarPluginImpl>},
};

}  // namespace

TARNWICK_PLUGIN_MODULE(kTileTabsPlugins)
