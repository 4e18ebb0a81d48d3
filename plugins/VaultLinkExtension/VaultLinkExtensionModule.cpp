// The module's plug-in table, read by the core through the framework's exports.
#include "account/OmbrixPassPlugin.h"
#include "framework/PluginModule.h"
#include "json/JsonUtilPlugin.h"
#include "migemo/MigemoSearchPlugin.h"

namespace {

const TPluginTableEntry kVaultLinkPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("OmbrixPassPlugin"), &CreatePluginOf<TOmbrixPassPluginImpl>},
    {TARNWICK_PLUGIN_CONTRACT("JsonUtilPlugin"), &CreatePluginOf<TJsonUtilPlugin>},
    {TARNWICK_PLUGIN_CONTRACT("MigemoSearchPlugin"), &CreatePluginOf<TMigemoSearchPlugin>},
};

}  // namespace

TARNWICK_PLUGIN_MODULE(kVaultLinkPlugins)
