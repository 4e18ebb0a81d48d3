// The reaction to a page engine's "Browser.Changed": the page's title and address reach the
// tab that shows the browser, which announces them as "Tab.Changed". UI thread.
#include "TabController.h"
#include "TabControllerEvents.h"
#include "TabControllerRegistry.h"
#include "TabModelSupport.h"
#include "core_library/ValueObjects.h"

namespace tab {

HRESULT TabControllerEvents::OnBrowserChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  auto text = [&](LPCWSTR key) {
    StringPtr value;
    if (FAILED(parameters->GetValue(key, value.Put()))) return std::u16string();
    return TextOf(value.Get());
  };
  // Every browser of every tab announces its events here: the sub-event decides first.
  const std::u16string sub = text(u"event");
  if (sub != u"SetTitle" && sub != u"SetURI" && sub != u"OnBrowseBegin" && sub != u"OnBrowseComplete") {
    return event->Reserved();
  }
  ComPtr<YzITab> tab;
  if (SUCCEEDED(controller_.Registry().FindTabByBrowserId(text(u"browser-id").c_str(), tab.Put())) && tab) {
    SetTabText(tab.Get(), u"title", text(u"title"));
    const std::u16string uri = text(u"uri");
    if (!uri.empty()) SetTabText(tab.Get(), u"uri", uri);
  }
  return event->Reserved();
}

}  // namespace tab
