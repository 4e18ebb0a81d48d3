#include "XmlWidgetManager.h"

#include "StyleSheet.h"
#include "WidgetElementAccess.h"
#include "XmlWidgetWindow.h"
#include "core_library/HResultGuard.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"
#include "platform/user.h"

using namespace widget_access;

namespace {

constexpr char16_t kManagerGuid[] = u"{5BE21CE8-FAEB-4735-BEAE-A61964491EB1}";
constexpr char16_t kHiddenWindowClass[] = u"HiddenWindowForXmlWidget";

}  // namespace

void CompleteElementFromDefinition(YzIXmlElement* target, YzIXmlElement* source) {
  ForEachOwnAttribute(source, [&](INT code, const std::u16string& text) {
    if (code >= 16 && code != kId && !HasOwn(target, code)) target->SetText(code, text.c_str());
  });
  ComPtr<YzIXmlDocument> document;
  if (FAILED(target->GetDocument(document.Put())) || !document) return;
  for (int i = ChildCount(target) - 1; i >= 0; --i) {
    if (ComPtr<YzIXmlElement> child = Child(target, i)) document->RemoveElement(child.Get());
  }
  CopyChildren(document.Get(), target, source);
}

// --- the manager ---

IUnknown* CreateXmlWidgetManager() {
  return static_cast<YzIPlugin*>(XmlWidgetManager::Create().Detach());
}

ComPtr<XmlWidgetManager> XmlWidgetManager::Create() {
  ComPtr<XmlWidgetManager> manager = XmlWidgetManager::Make();
  if (manager) manager->RegisterWithWidgetService();
  return manager;
}

void XmlWidgetManager::RegisterWithWidgetService() {
  auto factory = ComPtr<YzIWidgetFactory>(XmlWidgetFactory::Make(static_cast<YzIXmlWidgetManager*>(this)));
  auto windowFactory =
      ComPtr<YzIWidgetFactory>(XmlWidgetWindowFactory::Make(static_cast<YzIXmlWidgetManager*>(this)));
  auto hidden = ComPtr<XmlWidgetHiddenWindow>::Adopt(new XmlWidgetHiddenWindow);
  ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return;
  widgets->Register2(u"XmlWidget", factory.Get());
  widgets->Register2(u"XmlWidgetWindow", windowFactory.Get());
  widgets->Register(u"HiddenWindow", static_cast<YzIWindow*>(hidden.Get()));
}

STDMETHODIMP XmlWidgetManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(kManagerGuid);
  return *guid ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP XmlWidgetManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return *version ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP XmlWidgetManager::AddDefinitions(LPCWSTR source, YzIXmlDocument* document) {
  if (!source || !document) return E_INVALIDARG;
  return GuardHResult([&] {
    ComPtr<YzIWidgetService> widgets = ServiceByName<YzIWidgetService>("WidgetService");
    ComPtr<YzIXmlService> xml = ServiceByName<YzIXmlService>("XmlService");
    ComPtr<YzIXmlElement> root = Root(document);
    if (!root || !xml) return S_OK;
    const int count = ChildCount(root.Get());
    for (int i = 0; i < count; ++i) {
      ComPtr<YzIXmlElement> source = Child(root.Get(), i);
      if (!source || OwnText(source.Get(), kTagName) != u"XmlWidget") continue;
      ComPtr<YzIXmlDocument> definition;
      if (FAILED(xml->CreateDocument(u"", definition.Put())) || !definition) continue;
      ComPtr<YzIXmlElement> newRoot = Root(definition.Get());
      if (!newRoot) continue;
      ForEachOwnAttribute(source.Get(), [&](INT code, const std::u16string& text) { newRoot->SetText(code, text.c_str()); });
      newRoot->SetText(kTagName, u"widget");
      CopyChildren(definition.Get(), newRoot.Get(), source.Get());
      const std::u16string factoryId = OwnText(newRoot.Get(), kFactoryId);
      if (factoryId.empty()) continue;
      definitions_[factoryId] = definition;
      if (widgets) {
        auto factory = ComPtr<YzIWidgetFactory>(XmlWidgetFactory::Make(static_cast<YzIXmlWidgetManager*>(this)));
        widgets->Register2(factoryId.c_str(), factory.Get());
      }
    }
    return S_OK;
  });
}

STDMETHODIMP XmlWidgetManager::RemoveDefinition(LPCWSTR factoryId) {
  if (!factoryId) return E_INVALIDARG;
  return definitions_.erase(factoryId) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP XmlWidgetManager::GetDefinition(LPCWSTR factoryId, YzIXmlDocument** document) {
  if (!factoryId) return E_INVALIDARG;
  if (!document) return E_POINTER;
  auto it = definitions_.find(factoryId);
  if (it == definitions_.end()) return E_INVALIDARG;
  *document = ComPtr<YzIXmlDocument>(it->second).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetManager::LoadStyles(LPCWSTR source, LPCWSTR jsonText) {
  if (!source || !jsonText) return E_INVALIDARG;
  ComPtr<YzIXmlService> xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  return LoadStyleSheet(xml.Get(), source, jsonText);
}

STDMETHODIMP XmlWidgetManager::RemoveStyle(LPCWSTR selector) {
  if (!selector) return E_INVALIDARG;
  ComPtr<YzIXmlService> xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  return xml->RemoveStyle(selector);
}

STDMETHODIMP XmlWidgetManager::GetStyle(LPCWSTR selector, YzIStringDictionary** style) {
  if (!selector) return E_INVALIDARG;
  if (!style) return E_POINTER;
  ComPtr<YzIXmlService> xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  return xml->GetStyle(selector, style);
}

// --- factories and definition widgets ---

STDMETHODIMP XmlWidgetFactory::CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) {
  if (!context || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  *widget = nullptr;
  ComPtr<YzIXmlDocument> definition;
  if (manager_ && SUCCEEDED(manager_->GetDefinition(name, definition.Put())) && definition)
    *widget = XmlWidgetDefinition::Make(definition.Get()).Detach();
  return S_OK;
}

STDMETHODIMP XmlWidgetDefinition::BuildElement(YzIXmlElement* element, INT) {
  if (!element) return E_INVALIDARG;
  return GuardHResult([&] {
    if (ComPtr<YzIXmlElement> root = Root(definition_.Get())) CompleteElementFromDefinition(element, root.Get());
    return S_OK;
  });
}

STDMETHODIMP XmlWidgetDefinition::GetElement(YzIXmlDocument** document) {
  return document ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP XmlWidgetDefinition::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP XmlWidgetDefinition::Reserved(IUnknown* input, INT) { return input ? E_NOTIMPL : E_INVALIDARG; }

// --- the hidden window ---

XmlWidgetHiddenWindow::XmlWidgetHiddenWindow() {
  const HWND window = Create(kHiddenWindowClass, kHiddenWindowClass, nullptr);
  if (window) {
    ::SetParent(window, HWND_MESSAGE);
    EnableWindow(window, FALSE);
  }
}

STDMETHODIMP XmlWidgetHiddenWindow::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIWindow, YzIWidget>::Query(this, iid, out);
}

STDMETHODIMP XmlWidgetHiddenWindow::BuildElement(YzIXmlElement* element, INT) {
  return element ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP XmlWidgetHiddenWindow::GetElement(YzIXmlDocument** document) {
  return document ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP XmlWidgetHiddenWindow::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}
