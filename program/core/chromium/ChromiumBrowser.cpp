#include "ChromiumBrowser.h"

#include <atomic>

#include "ChromiumEngine.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"

namespace {

// Never 0 (the key of no browser) and never given twice in a process.
uint32_t NextBrowserKey() {
  static std::atomic<uint32_t> next{0};
  return ++next;
}

}  // namespace

ChromiumBrowser::ChromiumBrowser(ChromiumEngine* engine)
    : engineReference_(static_cast<YzIPlugin*>(engine)), engine_(engine), key_(NextBrowserKey()) {
  texts_[u"browser-id"] = CStringToStdString(CreateGuidString());
  texts_[u"engine-id"] = ChromiumEngine::kEngineGuid;
}

ChromiumBrowser::~ChromiumBrowser() {
  if (engine_) engine_->BrowserDestroyed(this);
}

std::u16string ChromiumBrowser::GetText(const std::u16string& name) const {
  auto it = texts_.find(name);
  return it == texts_.end() ? std::u16string() : it->second;
}

STDMETHODIMP ChromiumBrowser::GetBrowserId(YzIString** id) {
  if (!id) return E_POINTER;
  *id = YziString::FromStdString(GetText(u"browser-id"));
  return S_OK;
}

STDMETHODIMP ChromiumBrowser::GetProperty(LPCWSTR name, IUnknown** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  auto it = texts_.find(name);
  if (it == texts_.end()) return E_INVALIDARG;
  *value = static_cast<YzIString*>(YziString::FromStdString(it->second));
  return S_OK;
}

STDMETHODIMP ChromiumBrowser::SetProperty(LPCWSTR name, IUnknown* value) {
  if (!name) return E_INVALIDARG;
  if (auto text = UnknownPtr(value).As<YzIString>()) {
    texts_[name] = GetStdStringFromInterface(text.Get(), u"");
    return S_OK;
  }
  return E_INVALIDARG;
}

STDMETHODIMP ChromiumBrowser::ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) {
  // The browser commands come with the Chromium browser's command table.
  return E_NOTIMPL;
}
