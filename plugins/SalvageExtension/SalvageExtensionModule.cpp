// The module's plug-in table, read by the core through the framework's exports.
#include "framework/PluginModule.h"
#include "recovery/SalvageExtensionMain.h"

namespace {

const TPluginTableEntry kSalvageExtensionPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("RecoveryManager"), &CreatePluginOf<TSalvageExtensionImpl>},
};

}  // namespace

TARNWICK_PLUGIN_MODULE(kSalvageExtensionPlugins)
