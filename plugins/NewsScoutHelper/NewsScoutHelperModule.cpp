// The module's plug-in table, read by the core through the framework's exports.
#include "framework/PluginModule.h"
#include "helper/NewsScoutHelperMain.h"

namespace {

const TPluginTableEntry kNewsScoutHelperPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("NewsScoutHelperPlugin"), &CreatePluginOf<TNewsScoutHelperImpl>},
};

}  // namespace

TARNWICK_PLUGIN_MODULE(kNewsScoutHelperPlugins)
