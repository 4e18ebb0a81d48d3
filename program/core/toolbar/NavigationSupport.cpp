/*
 * Wraps the event, widget, XML and tab services in short helpers that look a service up when
 * called and keep nothing between calls. A missing service or failed call becomes an empty
 * pointer, 0, false or no action, so callers can chain helpers and test the end result. Tab reads
 * run from TabManager to a tab, from BrowserOf to its browser, and on to BrowserNumber or
 * BrowserFlag. On the event side, Listen attaches callbacks, while FireEmpty and RequestRebuild
 * send events either at once or through the queue.
 */
#include "NavigationSupport.h"

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIServices.h"

namespace toolbar {

// Null widgets are skipped, and without WidgetService the plug-in is still returned with nothing
// registered. It stores only its GUID, so it does not keep the widgets alive.
ComPtr<WidgetPlugin> WidgetPlugin::Create(std::u16string guid,
                                          std::initializer_list<std::pair<const char16_t*, ComPtr<YzIWidget>>> widgets) {
  ComPtr<WidgetPlugin> plugin(Make(std::move(guid)));
  if (auto service = ServiceByName<YzIWidgetService>("WidgetService"))
    for (const auto& [name, widget] : widgets)
      if (widget) service->Register(name, widget.Get());
  return plugin;
}

STDMETHODIMP WidgetPlugin::GetGUID(YzIString** guid) { return HandOutText(guid, guid_.c_str()); }

void Listen(EventSubscriptions* subscriptions, std::initializer_list<const char16_t*> events,
            std::function<HRESULT(const std::u16string& name, YzIEvent* event)> listener) {
  if (!subscriptions) return;
  // Adopt takes over the reference MakeEventListener returns instead of adding one. This one
  // listener serves all the names, so state captured in the callback is shared between them; a
  // null event name reaches it as empty text.
  auto made = ComPtr<YzIEventListener>::Adopt(MakeEventListener(
      [listener = std::move(listener)](LPCWSTR name, YzIEvent* event) { return listener(name ? name : u"", event); }));
  if (!made) return;
  for (const char16_t* name : events) subscriptions->Add(name, made.Get(), 0);
}

void FireEmpty(const char16_t* name, bool now) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  if (now) events->FireEventNow(name, parameters.Get(), nullptr);
  else events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

ComPtr<YzIXmlDocument> NewWidgetDocument() {
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> document;
  if (!xml || FAILED(xml->CreateDocument(u"", document.Put()))) return {};
  return document;
}

// Creating the element before the document's end marker is what makes it the parent's last child,
// so call order is document order.
ComPtr<YzIXmlElement> AppendChild(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, element;
  if (!document || FAILED(document->GetEndMarker(end.Put()))) return {};
  if (FAILED(document->CreateElement(parent, end.Get(), element.Put()))) return {};
  return element;
}

// The two flags are independent: now picks the event's name, post picks how it is delivered. With
// both true, "XmlWidget.UpdateNow" is queued and this call returns before it is handled.
void RequestRebuild(const std::u16string& widget, const std::u16string& window, bool now, bool post) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"target-id", widget.c_str());
  // An empty window leaves the key out altogether, so receivers see no "window-id" rather than an
  // empty one.
  if (!window.empty()) parameters->SetValue(u"window-id", window.c_str());
  const char16_t* name = now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update";
  if (post)
    events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
  else
    events->FireEventNow(name, parameters.Get(), nullptr);
}

bool EventFlag(YzIEvent* event, const char16_t* key, bool fallback) {
  return tab::ParseBoolText(tab::EventParameter(event, key), fallback);
}

ComPtr<YzITabManager> TabManager() { return PluginByName<YzITabManager>("TabManager"); }

ComPtr<YzITabController> TabController(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) return {};
  return controller;
}

ComPtr<YzITab> ShownTab() {
  auto tabs = TabManager();
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveGroupTab(tab.Put()))) return {};
  return tab;
}

ComPtr<YzITab> CurrentTab() {
  auto tabs = TabManager();
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  // The group is tested as well as the result, because a successful call may still hand back none.
  if (!tabs || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group || FAILED(group->GetActiveTab(tab.Put())))
    return {};
  return tab;
}

ComPtr<YzIBrowser> BrowserOf(YzITab* tab) {
  ComPtr<YzIBrowser> browser;
  if (!tab || FAILED(tab->GetBrowser(browser.Put()))) return {};
  return browser;
}

ComPtr<YzIBrowser> EnsuredBrowserOf(YzITab* tab) {
  if (!tab) return {};
  auto tabs = TabManager();
  // The outcome is not checked here; reading the browser back below gives an empty pointer if none
  // could be made.
  if (auto controller = TabController(tabs.Get())) controller->EnsureBrowserExists(tab);
  return BrowserOf(tab);
}

int BrowserNumber(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put())) || !value) return 0;
  // A variant that holds no 32-bit number falls through to the text reading below, so one holding
  // the text "125" still gives 125. A result of 0 can mean a real zero or a missing property.
  if (auto variant = value.As<YzIVariant>()) {
    bool number = false;
    INT result = 0;
    if (SUCCEEDED(variant->IsInt32(&number)) && number && SUCCEEDED(variant->GetInt32(&result, 0))) return result;
  }
  return int(tab::ParseDecimal(tab::ValueText(value.Get())));
}

bool BrowserFlag(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put())) || !value) return false;
  return ValueToBool(value.Get(), false);
}

ComPtr<YzIArray> ListOf(IUnknown* value) {
  if (!value) return {};
  // The variant test comes first. A variant that holds no interface ends the search with an empty
  // result and is not tried as a list itself.
  if (auto variant = UnknownPtr(value).As<YzIVariant>()) {
    bool held = false;
    UnknownPtr inner;
    if (FAILED(variant->IsInterface(&held)) || !held || FAILED(variant->GetInterface(inner.Put())) || !inner) return {};
    return inner.As<YzIArray>();
  }
  return UnknownPtr(value).As<YzIArray>();
}

// A null or unreadable list gives a new empty array, not null. The copy is shallow: adding or
// removing entries leaves the source alone, but the entry objects are shared with it.
ComPtr<YzIArray> CopiedList(YzIArray* list) {
  auto copy = YziArray::Create();
  UINT count = 0;
  if (!copy || !list || FAILED(list->GetCount(&count))) return copy;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr entry;
    // An entry that can't be read is dropped, which shifts the later ones: if index 2 of five
    // fails, the copy has four and the old index 3 becomes 2. Indices of the two lists match only
    // when all reads succeed.
    if (SUCCEEDED(list->GetAt(i, entry.Put()))) copy->Add(entry.Get());
  }
  return copy;
}

// A missing key and an empty value look the same to the caller.
std::u16string EntryText(IUnknown* entry, const char16_t* key) {
  auto dictionary = UnknownPtr(entry).As<YzIStringDictionary>();
  StringPtr text;
  if (!dictionary || FAILED(dictionary->GetValue(key, text.Put()))) return {};
  return tab::TextOf(text.Get());
}

}  // namespace toolbar
