// What the main window's navigation widgets share: the built-in plug-in that registers widget
// objects by name, their element documents, listeners and rebuild requests, and short reads of
// the tab model (the tab shown, its browser, its history lists). UI thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

namespace toolbar {

// Element attribute codes of the layout engine that the navigation widgets write.
namespace attribute {
inline constexpr INT kTag = 0, kId = 32, kClass = 33, kFactoryId = 35, kText = 273, kType = 283, kName = 286,
                     kCheck = 296, kEvent = 298, kTooltip = 300, kIconVisible = 310, kEventRelay = 513,
                     kButtonClick = 519, kOnMouseUp = 529, kOnMouseDown = 530, kOnRMouseUp = 531,
                     kOnMMouseUp = 533, kTooltipTime = 783;
}  // namespace attribute

// A built-in plug-in whose only work is to register its widget objects with WidgetService; a
// name registered already keeps its first widget, and the new one goes with its listeners.
class WidgetPlugin final : public tw::ComObject<WidgetPlugin, CorePluginPart> {
 public:
  static ComPtr<WidgetPlugin> Create(std::u16string guid,
                                     std::initializer_list<std::pair<const char16_t*, ComPtr<YzIWidget>>> widgets);
  STDMETHODIMP GetGUID(YzIString** guid) override;

 private:
  friend ComObject;
  explicit WidgetPlugin(std::u16string guid) : guid_(std::move(guid)) {}
  std::u16string guid_;
};

// The parts of YzIWidget that every widget here answers alike: it builds a document, never an
// element in place.
class DocumentWidget : public YzIWidget {
 public:
  using ComInterface = YzIWidget;
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT) override { return element ? E_NOTIMPL : E_INVALIDARG; }
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override {
    if (!input) return E_INVALIDARG;
    return output ? E_NOTIMPL : E_POINTER;
  }
};

// Adds listeners that hold no reference to their widget; the subscriptions go with it.
void Listen(EventSubscriptions* subscriptions, std::initializer_list<const char16_t*> events,
            std::function<HRESULT(const std::u16string& name, YzIEvent* event)> listener);

// A new empty widget document (XmlService), and an element appended under the parent.
ComPtr<YzIXmlDocument> NewWidgetDocument();
ComPtr<YzIXmlElement> AppendChild(YzIXmlDocument* document, YzIXmlElement* parent);

// "XmlWidget.Update" (or "XmlWidget.UpdateNow") for the widget; the window only when named.
// Fired at once, or posted to the UI thread's queue.
void RequestRebuild(const std::u16string& widget, const std::u16string& window, bool now, bool post);

// The event with an empty parameter dictionary: fired at once, or queued for the UI thread.
void FireEmpty(const char16_t* name, bool now);

// An event parameter read as yes/no: "true" and "false", the fall-back for anything else.
bool EventFlag(YzIEvent* event, const char16_t* key, bool fallback);

ComPtr<YzITabManager> TabManager();
ComPtr<YzITabController> TabController(YzITabManager* tabs);
// The active tab of the group the main window shows.
ComPtr<YzITab> ShownTab();
// The active tab of the current group (the first group while none is current).
ComPtr<YzITab> CurrentTab();
ComPtr<YzIBrowser> BrowserOf(YzITab* tab);
// The tab's browser, made first when the tab has none.
ComPtr<YzIBrowser> EnsuredBrowserOf(YzITab* tab);

// A browser property as a 32-bit number (a variant's number, or a text's digits); 0 when it is
// missing or no number.
int BrowserNumber(YzIBrowser* browser, const char16_t* name);
bool BrowserFlag(YzIBrowser* browser, const char16_t* name);
// A history list as a value holds it: a variant holding the list, or the list itself (the
// Chromium browser hands its lists out bare). Empty for anything else.
ComPtr<YzIArray> ListOf(IUnknown* value);
// A history list of the browser or tab property, copied, so that changing it leaves the
// browser's own list alone.
ComPtr<YzIArray> CopiedList(YzIArray* list);
// The entry's text, empty when it is no dictionary or has none.
std::u16string EntryText(IUnknown* entry, const char16_t* key);

}  // namespace toolbar
