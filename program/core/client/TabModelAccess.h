// The tab manager's parts that the main window's menus and commands reach. UI thread only.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace client {

// Empty when the tab manager has none.
inline ComPtr<YzITabController> TabControllerOf(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

}  // namespace client
