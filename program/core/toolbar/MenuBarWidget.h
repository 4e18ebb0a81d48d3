// The built-in plug-in "MenuBarWidget": the main window's menu bar. At creation it hands the bar's
// description to BasicToolBarManager and its pull-down menus to the popup plug-in; then it runs
// the menus' commands ("MenuBarWidget.Selected") and brings the dynamic parts of a menu up to date
// just before it opens: the favourites (rebuilt only after a bookmark change), the account
// entries, the entries that need the bookmark store and the view menu's check marks. UI thread
// only; the plug-in owns its subscriptions and keeps no reference to the bar or the menus.
#pragma once

#include <string>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"

namespace toolbar {

class MenuBarWidget final : public tw::ComObject<MenuBarWidget, CorePluginPart> {
 public:
  static ComPtr<MenuBarWidget> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  bool FavoritesDirty() const { return favoritesDirty_; }

 private:
  friend ComObject;
  MenuBarWidget();
  ~MenuBarWidget() override;
  void RegisterResources();
  HRESULT OnSelected(YzIEvent* event);
  HRESULT OnShowMenu(YzIEvent* event);
  void RefreshFavoriteMenu();

  bool favoritesDirty_ = true;
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace toolbar

IUnknown* CreateMenuBarWidget();
