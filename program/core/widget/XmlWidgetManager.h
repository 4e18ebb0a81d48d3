// XmlWidgetManager: the built-in plug-in (contract "XmlWidgetManager") that keeps the skin's
// reusable widget definitions by factory id, loads the JSON style sheets into XmlService's
// styles and publishes the widget factories through which layout elements are expanded. At
// construction it registers the factories "XmlWidget" and "XmlWidgetWindow" and the hidden
// message-only window "HiddenWindow" with WidgetService, which then owns them. UI thread only;
// the reference counts are atomic.
#pragma once

#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzWindow.h"
#include "platform/com/object.h"

inline constexpr IID kXmlWidgetManagerIdentity = tw::GuidFromText("C7B64F58-C79C-4F92-8268-1020C70A2AD9");

class XmlWidgetManager final
    : public tw::ComObject<XmlWidgetManager, tw::AlsoAnswers<YzIPlugin, kXmlWidgetManagerIdentity>,
                           YzIXmlWidgetManager> {
 public:
  static ComPtr<XmlWidgetManager> Create();

  // YzIPlugin
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // YzIXmlWidgetManager
  STDMETHODIMP AddDefinitions(LPCWSTR source, YzIXmlDocument* document) override;
  STDMETHODIMP RemoveDefinition(LPCWSTR factoryId) override;
  STDMETHODIMP GetDefinition(LPCWSTR factoryId, YzIXmlDocument** document) override;
  STDMETHODIMP LoadStyles(LPCWSTR source, LPCWSTR jsonText) override;
  STDMETHODIMP RemoveStyle(LPCWSTR selector) override;
  STDMETHODIMP GetStyle(LPCWSTR selector, YzIStringDictionary** style) override;

 private:
  friend ComObject;
  XmlWidgetManager() = default;
  ~XmlWidgetManager() override = default;
  void RegisterWithWidgetService();

  std::map<std::u16string, ComPtr<YzIXmlDocument>> definitions_;  // by factory id, ordinal order
};

// The factory registered as "XmlWidget" and under every stored factory id: all of them make the
// definition widget of the name they are asked for.
class XmlWidgetFactory final : public tw::ComObject<XmlWidgetFactory, YzIWidgetFactory> {
 public:
  explicit XmlWidgetFactory(YzIXmlWidgetManager* manager) : manager_(manager) {}
  STDMETHODIMP CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) override;

 private:
  ~XmlWidgetFactory() override = default;
  // Counted: WidgetService keeps the factories after whoever asked for the manager is gone.
  ComPtr<YzIXmlWidgetManager> manager_;
};

// The private face of a definition widget; its one operation is not implemented.
class YzIXmlWidgetDefinitionExtra : public IUnknown {
 public:
  STDMETHOD(Reserved)(IUnknown* input, INT reserved) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlWidgetDefinitionExtra, "D432D28F-1FC6-472B-A5C3-11EF731A5028")

// Completes a layout element from one definition document, which it keeps alive on its own.
class XmlWidgetDefinition final
    : public tw::ComObject<XmlWidgetDefinition, YzIWidget, YzIXmlWidgetDefinitionExtra> {
 public:
  explicit XmlWidgetDefinition(YzIXmlDocument* definition) : definition_(definition) {}
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;
  STDMETHODIMP Reserved(IUnknown* input, INT reserved) override;

 private:
  ~XmlWidgetDefinition() override = default;
  ComPtr<YzIXmlDocument> definition_;
};

// The hidden message-only window ("HiddenWindowForXmlWidget") under which window widgets wait
// while no layout shows them.
class XmlWidgetHiddenWindow final : public YzWindow, public YzIWidget {
 public:
  XmlWidgetHiddenWindow();
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return YzWindow::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return YzWindow::Release(); }
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

 private:
  ~XmlWidgetHiddenWindow() override = default;
};

// The plug-in table's factory: a new manager with one reference, or null.
IUnknown* CreateXmlWidgetManager();

// Copies the attributes of `source` onto `target` that the target does not set itself, except
// the tag name, "@value", the pseudo-class states (numbers below 16) and "id"; then replaces the
// target's children by copies of the source's. Shared by the definition widgets and the window
// builder.
void CompleteElementFromDefinition(YzIXmlElement* target, YzIXmlElement* source);
