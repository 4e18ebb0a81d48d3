// The built-in plug-in "PortalFieldWidget": registers the widget "PortalFieldWidget" of the
// main window's tool bar and keeps its width (the stored setting, its limits, the drag of the
// text box's left edge and the extension bar's share). The widget's element holds the layout
// "PortalFieldWidget-layout" over which the text box floats. UI thread; the plug-in owns the
// widget, the widget its subscriptions and its text box.
#pragma once

#include <string>

#include "PortalFieldTextBox.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIWidget.h"
#include "platform/com/object.h"

namespace portal_field {

class PortalFieldWidgetCreator final : public tw::ComObject<PortalFieldWidgetCreator, YzIWidget> {
 public:
  static constexpr int kLegacyWidth = 175, kDefaultWidth = 145, kMaxWidth = 300, kMinWidth = 120;

  static ComPtr<PortalFieldWidgetCreator> Create();

  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  // The widget's element tree, built at the current width.
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  // Limits the width, announces it and stores it; nothing without EventService.
  void SetWidth(int width);
  int Width() const { return width_; }
  PortalFieldTextBoxLayered* TextBox() const { return textBox_.Get(); }

 private:
  friend ComObject;
  PortalFieldWidgetCreator();
  ~PortalFieldWidgetCreator() override;
  void Subscribe();
  void PlaceTextBox();
  void OnExtensionBarWidth(int width);

  int extensionBarWidth_ = 0;
  int width_ = kDefaultWidth;
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<PortalFieldTextBoxLayered> textBox_;
};

class PortalFieldWidget final : public tw::ComObject<PortalFieldWidget, CorePluginPart> {
 public:
  PortalFieldWidget();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  PortalFieldWidgetCreator* Creator() const { return creator_.Get(); }

 private:
  ComPtr<PortalFieldWidgetCreator> creator_;
};

// A decimal parameter of an event; 0 when it is missing or no number.
int EventNumber(YzIEvent* event, LPCWSTR key);

}  // namespace portal_field

IUnknown* CreatePortalFieldWidget();
