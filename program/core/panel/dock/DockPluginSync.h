// The first step of the dock manager's "Client.Loaded": the dock extensions the user switched
// off lose their docks and are unloaded by the legacy host, those switched on are loaded and get
// their docks. UI thread; keeps nothing.
#pragma once

#include <string>
#include <vector>

#include "core_library/YzIDockManager.h"

namespace panel {

struct DockPlugin {
  std::u16string dockId;  // empty for an extension that names no dock module
  std::u16string name;
};

struct DockExtensions {
  std::vector<DockPlugin> enabled;
  std::vector<DockPlugin> disabled;
};

// The installed extensions' dock modules, from the plug-in "ExtensionManager".
DockExtensions CollectDockExtensions();
void SyncDockPlugins(YzIDockManager& docks);

}  // namespace panel
