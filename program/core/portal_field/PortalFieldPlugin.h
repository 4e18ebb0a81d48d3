// The built-in plug-in "PortalFieldPlugin": owns the field window and ties it to the rest of the
// program. It opens, hides and lays the field out on "PortalField.Show", "PortalField.Hide",
// "PortalField.OnSize" and "PortalField.Drop", registers the actions that open it, answers
// "GetText" and "IsPopupVisible", destroys the window when the main window closes, and asks for
// the favicons of the search engines that have no skin icon. UI thread; owns the field window
// and its subscriptions.
#pragma once

#include "PortalFieldWindow.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"

namespace portal_field {

class PortalFieldPlugin final : public tw::ComObject<PortalFieldPlugin, CorePluginPart, YzIRunnablePlugin> {
 public:
  PortalFieldPlugin();

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override;

  PortalFieldWindow* Field() const { return field_.Get(); }
  HRESULT OnShow(YzIEvent* event);
  static void SetFocusPortalField(YzIStringDictionary* parameters);
  static void SetFocusAddress(YzIStringDictionary* parameters);
  // Each run of the repeating task of a "NewsScoutHelper" opening: the field opens, inline, once
  // the current page has loaded.
  void ShowWhenPageLoaded();
  static void LoadSearchEngineFavicons();

 private:
  ~PortalFieldPlugin() override;
  void Subscribe();
  void RegisterActions();

  ComPtr<PortalFieldWindow> field_;
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace portal_field

IUnknown* CreatePortalFieldPlugin();
