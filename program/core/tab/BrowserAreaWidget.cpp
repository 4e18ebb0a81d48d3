#include "BrowserAreaWidget.h"

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"

namespace tab {
namespace {

void RequestRebuild() {
  auto parameters = MakeParameters({{u"window-id", u"MainWindow"}, {u"target-id", u"BrowserAreaWidget"}});
  FireNow(u"XmlWidget.Update", parameters.Get());
}

bool CabinetShowing(YzICabinetManager* cabinet) { return cabinet->IsCabinetActive() == S_OK; }

}  // namespace

BrowserAreaFactory::BrowserAreaFactory() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  auto onTabGroup = ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
    if (EventParameter(event, u"timing") == u"after" && EventParameter(event, u"event") == u"SetActiveTab")
      RequestRebuild();
    return event ? event->Reserved() : S_OK;
  }));
  auto onWindow = ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
    if (EventParameter(event, u"event") == u"OnWindowBrowserChanged") RequestRebuild();
    return event ? event->Reserved() : S_OK;
  }));
  subscriptions_->Add(u"TabGroup.Changed", onTabGroup.Get(), 1);
  subscriptions_->Add(u"_eventV2.WindowEvent", onWindow.Get(), 1);
}

BrowserAreaFactory::~BrowserAreaFactory() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

ComPtr<BrowserAreaFactory> BrowserAreaFactory::Create() { return ComPtr<BrowserAreaFactory>(Make()); }

STDMETHODIMP BrowserAreaFactory::BuildElement(YzIXmlElement* element, INT) { return element ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP BrowserAreaFactory::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  if (!output) return E_POINTER;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserAreaFactory::GetElement(YzIXmlDocument** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(u"<widget/>", document.Put())) || !document) return E_FAIL;
  ComPtr<YzIXmlElement> area;
  if (FAILED(document->GetRoot(area.Put())) || !area) return E_FAIL;
  area->SetTextByName(u"@tagname", u"widget");
  area->SetTextByName(u"id", u"BrowserAreaWidget");
  area->SetTextByName(u"class", u"BrowserArea");
  area->SetSizeByName(u"weight", 1, 1);
  area->SetTextByName(u"onSize", u"BrowserArea.OnSize");
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return E_FAIL;
  // Without the cabinet plug-in no cabinet can be showing: the area still shows the active
  // tab's page.
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  ComPtr<YzITab> tab;
  HRESULT hr = E_FAIL;
  if (cabinet && CabinetShowing(cabinet.Get())) hr = manager->GetCabinetTab(tab.Put());
  if (FAILED(hr) || !tab) hr = manager->GetActiveTab(tab.Put());
  if (SUCCEEDED(hr)) {
    if (!tab) return E_FAIL;
    ComPtr<YzIBrowser> browser;
    std::u16string id;
    if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) id = IdOf(browser.Get());
    if (!id.empty()) {
      ComPtr<YzIXmlElement> end, child;
      document->GetEndMarker(end.Put());
      if (SUCCEEDED(document->CreateElement(area.Get(), end.Get(), child.Put())) && child) {
        child->SetTextByName(u"@tagname", u"widget");
        child->SetTextByName(u"id", id.c_str());
        child->SetTextByName(u"widget-id", id.c_str());
        child->SetTextByName(u"type", u"WindowWidget");
        child->SetSizeByName(u"weight", 1, 1);
      }
    }
  }
  *out = document.Detach();
  return S_OK;
}

BrowserAreaWidget::BrowserAreaWidget() : factory_(BrowserAreaFactory::Create()) {
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService"); widgets && factory_)
    widgets->Register(u"BrowserAreaWidget", static_cast<YzIWidgetProvider*>(factory_.Get()));
}

ComPtr<BrowserAreaWidget> BrowserAreaWidget::Create() { return ComPtr<BrowserAreaWidget>(Make()); }

STDMETHODIMP BrowserAreaWidget::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{1D38BAF6-98EC-443A-BCF7-739624C1A4E3}");
  return S_OK;
}

STDMETHODIMP BrowserAreaWidget::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

}  // namespace tab
