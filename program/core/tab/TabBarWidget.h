// The built-in plug-in "TabBarWidget": the main window's tab strip. It registers the widget
// provider "TabToolBarTop" that hosts the thumbnail tab-bar plug-in's window, answers the
// "TabBar." commands, mouse commands and tab menus on the tab model, and keeps the strip in
// step with the model's change events. UI thread; the widget owns its event subscriptions,
// the provider its own.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIControl.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

// Shared by the commands and menus: the widget layer's update requests for the strip and the
// page area, the hosted strip's redraw requests and the main window's active-frame hold.
HRESULT FireWidgetUpdate(LPCWSTR targetId, LPCWSTR windowId);
HRESULT FireWidgetUpdateNow(LPCWSTR targetId, LPCWSTR windowId);
HRESULT RequestTabBarUpdate(bool withPageArea, LPCWSTR windowId);
HRESULT RequestTabBarUpdateNow(bool withPageArea, LPCWSTR windowId);
HRESULT FireTabBarControlUpdate();
HRESULT FireTabBarControlUpdateTab(YzITab* tab);
HRESULT HoldMainWindowFrame(bool hold);

class TabToolBarProvider final : public tw::ComObject<TabToolBarProvider, YzIWidgetProvider> {
 public:
  static ComPtr<TabToolBarProvider> Create();
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  const std::u16string& WidgetId() const { return widgetId_; }

 private:
  friend ComObject;
  TabToolBarProvider();
  ~TabToolBarProvider() override;
  HRESULT OnClientVisible();
  HRESULT OnClientClosing(YzIEvent* event);
  // Whether the hosting widget was registered under the strip's id; it is not any more.
  bool UnregisterHost();
  void ForgetHostedControl();
  // The strip's height and margin in the caption line, with its window hosted or still to come.
  static void ReserveStripRoom(YzIXmlElement* element);

  ComPtr<EventSubscriptions> subscriptions_;
  std::u16string widgetId_;  // the hosted plug-in window's widget id; empty until it exists
  ComPtr<YzIControl> control_;  // the strip's control while its window is hosted
};

class TabBarWidget final : public tw::ComObject<TabBarWidget, YzIPlugin> {
 public:
  static ComPtr<TabBarWidget> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  TabToolBarProvider* Provider() const { return provider_.Get(); }
  // What the widget's listener runs for each event it subscribed to; the handler's own answer
  // (EventService keeps a listener's failure to itself).
  HRESULT Dispatch(const std::u16string& name, YzIEvent* event);

 private:
  friend ComObject;
  TabBarWidget();
  ~TabBarWidget() override;
  void Subscribe();

  // The commands (TabBarCommands.cpp).
  HRESULT OnNewTab(YzIStringDictionary* parameters);
  HRESULT OnOpenNewUri(YzIStringDictionary* parameters);
  HRESULT OnSelectTab(YzIStringDictionary* parameters);
  HRESULT OnStepTab(bool next);
  HRESULT OnCloseTab(YzIEvent* event, YzIStringDictionary* parameters, bool pinnedClose);
  HRESULT OnPinOrNavigationLock(const std::u16string& name);
  HRESULT OnLock(const std::u16string& name);
  HRESULT OnFireForTargetTab(LPCWSTR eventName, bool refreshStrip);
  // The strip's reflection of the model (TabBarWidget.cpp).
  HRESULT OnPanelRequestPopup(YzIStringDictionary* parameters);
  HRESULT OnBrowserChanged(YzIStringDictionary* parameters);
  HRESULT OnModelChanged(const std::u16string& name, YzIStringDictionary* parameters);
  // The menus and mouse commands (TabBarMenus.cpp).
  HRESULT OnShowMenu(YzIStringDictionary* parameters);
  HRESULT OnDoModal(YzIStringDictionary* parameters);
  HRESULT OnMenuClosed(YzIStringDictionary* parameters);
  HRESULT OnMouse(const std::u16string& name, YzIStringDictionary* parameters);

  ComPtr<TabToolBarProvider> provider_;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The tab menus built anew before each showing, as documents for the popup plug-in. Each
// answers E_FAIL when a service or model object it reads is missing.
HRESULT BuildRecentlyClosedMenu();
HRESULT BuildPopupFrameListMenu();
HRESULT BuildTabListMenu();

}  // namespace tab
