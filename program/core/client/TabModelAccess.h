// The tab manager's parts that the main window's menus and commands reach. UI thread only.
#pragma once

#include <type_traits>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace client {

namespace tab_model_detail {
template <class Class, class Argument>
Argument FirstArgument(HRESULT (STDMETHODCALLTYPE Class::*)(Argument));
// The interface that the tab manager hands out as its tab controller.
using TabControllerInterface = std::remove_pointer_t<std::remove_pointer_t<decltype(FirstArgument(&YzITabManager::GetTabController))>>;
}  // namespace tab_model_detail

using TabControllerPtr = ComPtr<tab_model_detail::TabControllerInterface>;

// Empty when the tab manager has none.
inline TabControllerPtr TabControllerOf(YzITabManager* tabs) {
  TabControllerPtr controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

// The controller's operations that the tab-group commands use. While the tab model hands out
// its controller only as IUnknown they answer E_NOTIMPL.
namespace tab_model_detail {
template <class Controller>
inline constexpr bool kControllerDeclared = !std::is_same_v<Controller, IUnknown>;
}  // namespace tab_model_detail

// Drops the tab's page view and keeps its history, so that the page loads again when the tab
// is next shown.
template <class Controller>
HRESULT SuspendTab(Controller* controller, YzITab* tab) {
  if constexpr (tab_model_detail::kControllerDeclared<Controller>) {
    return controller->SuspendTab(tab);
  } else {
    return E_NOTIMPL;
  }
}
// Closes every tab of the target group.
template <class Controller>
HRESULT CloseAllTab(Controller* controller) {
  if constexpr (tab_model_detail::kControllerDeclared<Controller>) {
    return controller->CloseAllTab();
  } else {
    return E_NOTIMPL;
  }
}
// Asks the user for the group's new name.
template <class Controller>
HRESULT RenameGroup(Controller* controller, YzITabGroup* group) {
  if constexpr (tab_model_detail::kControllerDeclared<Controller>) {
    return controller->RenameGroup(group);
  } else {
    return E_NOTIMPL;
  }
}
template <class Controller>
HRESULT AddGroupToBookmarks(Controller* controller, YzITabGroup* group) {
  if constexpr (tab_model_detail::kControllerDeclared<Controller>) {
    return controller->AddGroupToBookmarks(group);
  } else {
    return E_NOTIMPL;
  }
}

}  // namespace client
