// The ClientWidgetFactory plug-in: assembles the main window's widget tree from the skin
// (definitions, style sheets, the saved visibility of the bars), hands it to the widget manager
// and keeps it in step with the settings and the system's events. Other components show, hide
// and read the main window's widgets through it. One instance, kept by PluginService; built in
// its constructor; UI thread only. Owns the parsed client.xml, the side panel splitter's drag
// state, the gesture indicator's animation and its event subscriptions.
#pragma once

#include <set>
#include <string>

#include "ActionIndicator.h"
#include "PanelSplitter.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

namespace client {

class ClientWidgetFactory final
    : public tw::ComObject<ClientWidgetFactory, YzIClientWidgetFactory, YzIWidgetFactory, CorePluginPart> {
 public:
  ClientWidgetFactory();

  // --- YzIClientWidgetFactory ---
  STDMETHODIMP GetMainWindowName(YzIString** name) override;
  STDMETHODIMP UpdateMainWindow() override;
  STDMETHODIMP IsWidgetVisible(LPCWSTR id) override;
  STDMETHODIMP SetWidgetVisible(LPCWSTR id, bool visible) override;
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR id, LPCWSTR name, bool effective, YzIString** value) override;
  STDMETHODIMP SetWidgetAttribute(LPCWSTR id, LPCWSTR name, LPCWSTR value) override;
  // --- YzIWidgetFactory: the factory makes no widgets itself ---
  STDMETHODIMP CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) override;
  // --- YzIPlugin ---
  STDMETHODIMP GetGUID(YzIString** guid) override;

  // Loads the style sheets of the skin; with parameters (a change of the system's colours or
  // visual style) it announces the change, drops the cached pictures and refreshes the window.
  bool ApplySkin(const std::u16string* styleName, YzIStringDictionary* parameters);
  HRESULT UpdateLayout(bool immediate, const char16_t* windowId, bool resynchronise);

  bool FavoritesMenuStale() const { return favoritesMenuStale_; }
  YzIXmlDocument* ClientDocument() const { return clientDocument_.Get(); }

  // Registers a new "tabgroup-popup-menu" source listing the tab groups and their commands;
  // the previous source stays when the tab model is missing (MainWindowMenus.cpp).
  void BuildTabGroupMenu();

  // The listeners of the main window's buttons, menu items and the tab-group bar, and the
  // fillers of the menus just before they open (MainWindowCommands.cpp).
  HRESULT OnActionButtonDoAction(YzIEvent* event);
  HRESULT OnMenuDo(YzIEvent* event);
  HRESULT OnTabGroupBarAction(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnPopupShowMenu(YzIEvent* event);
  HRESULT OnRebarLineShowMenu(YzIEvent* event);
  HRESULT FillTitleMenu();
  HRESULT FillPageMenu();

 private:
  ~ClientWidgetFactory() override = default;

  void BuildWidgetTree();
  void RegisterListeners();
  ComPtr<YzIXmlDocument> LoadDocument(const char16_t* address);
  ComPtr<YzIXmlElement> FindWidget(const std::u16string& id) const;
  HRESULT OnClientEvent(LPCWSTR eventId, YzIEvent* event);
  void OnEmulateCaptionDrag();
  void RefreshFrame(YzIStringDictionary* parameters);

  // The bar settings (ClientWidgetSettings.cpp).
  void ApplyChromeSettings();
  void SyncWidgetSettings();
  void RecordWidgetVisible(const char16_t* id, bool fallback);
  void UpdateRebarBorders();
  void RecordChromeVisibility(const char16_t* id, bool fallback);
  void OnEvent_ClientWidgetVisible(YzIStringDictionary* parameters);
  void SaveWindowPlacement(YzIStringDictionary* parameters);

  // The menu sources of the main window (MainWindowMenus.cpp).
  void LoadMenus();
  void LoadMenuIfMissing(const char16_t* menuId, const char16_t* address);
  void CopyToolbarItems(const char16_t* menuId, YzIXmlElement* sourceRoot);

  // The docked side panel and its side bar (PanelSplitter.cpp).
  void SetUpDockedPanel();
  void UpdateSideBar();

  ComPtr<YzIXmlDocument> clientDocument_;
  std::u16string mainWindowName_;
  bool favoritesMenuStale_ = true;
  PanelSplitter panelSplitter_;
  ActionIndicator actionIndicator_;
  std::set<std::u16string> collapsedDataTypes_;
  // Last: dropping it unsubscribes the listeners before anything they reach goes.
  ComPtr<EventSubscriptions> subscriptions_;
};

// The name of the running visual style: "aero" with desktop composition, "theme" with a visual
// theme, "classic" otherwise.
std::u16string GetVisualStyleName();

}  // namespace client

IUnknown* CreateClientWidgetFactory();
