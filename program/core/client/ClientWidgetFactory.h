// The ClientWidgetFactory plug-in: assembles the main window's widget tree from the skin
// (definitions, style sheets, the saved visibility of the bars), hands it to the widget manager
// and keeps it in step with the settings and the system's events. Other components show, hide
// and read the main window's widgets through it. One instance, kept by PluginService; built in
// its constructor; UI thread only. Owns the parsed client.xml and its event subscriptions.
#pragma once

#include <set>
#include <string>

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

  ComPtr<YzIXmlDocument> clientDocument_;
  std::u16string mainWindowName_;
  std::u16string indicatorImage_;
  bool favoritesMenuStale_ = true;
  std::set<std::u16string> collapsedDataTypes_;
  // Last: dropping it unsubscribes the listeners before anything they reach goes.
  ComPtr<EventSubscriptions> subscriptions_;
};

// The name of the running visual style: "aero" with desktop composition, "theme" with a visual
// theme, "classic" otherwise.
std::u16string GetVisualStyleName();

}  // namespace client

IUnknown* CreateClientWidgetFactory();
