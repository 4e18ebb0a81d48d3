// The module's plug-in table, read by the core through the framework's exports.
#include "framework/PluginModule.h"
#include "tabbar/TileTabsExtension.h"

namespace {

const TPluginTableEntry kTileTabsPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("TileTabsPlugin"), &CreatePluginOf<TTileTabsPluginImpl>},
};

}  // namespace

TARNWICK_PLUGIN_MODULE(kTileTabsPlugins)
