// YIClient11's services, plug-ins and settings for old-interface code: the core's objects by
// contract and PropertyService values by key, as UTF-16 texts and YyxAlloc blocks. UI thread.
#include "client/LegacyClient.h"

#include "core_library/ServiceLookup.h"
#include "core_library/YzIPlugin.h"
#include "platform/utf16.h"

namespace {

// The object by contract, asked for IUnknown into the out-pointer.
template <class Face>
HRESULT ObjectByContract(RefHolder* holder, IUnknown** out) {
  ComPtr<Face> object = ComPtr<Face>::FromHolder(holder);
  if (!object) return E_NOINTERFACE;
  return object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

std::u16string ClientSettingKey(const WCHAR* section, const WCHAR* key) {
  return u"client." + std::u16string(section) + u"-" + std::u16string(key);
}

}  // namespace

HRESULT LegacyClient::GetService(const WCHAR* contract, IUnknown** out) {
  if (!contract) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return ObjectByContract<YzIService>(GetServiceHolder(tw::Utf16ToUtf8(contract).c_str()), out);
}

HRESULT LegacyClient::GetPlugin(const WCHAR* contract, IUnknown** out) {
  if (!contract) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return ObjectByContract<YzIPlugin>(GetPluginHolder(tw::Utf16ToUtf8(contract).c_str()), out);
}

HRESULT LegacyClient::GetProperty(const WCHAR* key, WCHAR** text) {
  if (!key) return E_INVALIDARG;
  if (!text) return E_POINTER;
  *text = CopyStringToYyxAlloc(ReadText(key));
  return S_OK;
}

HRESULT LegacyClient::GetClientSetting(const WCHAR* section, const WCHAR* key, WCHAR** text) {
  if (!section || !key) return E_INVALIDARG;
  if (!text) return E_POINTER;
  StringPtr value;
  const HRESULT read = properties_ ? properties_->GetValue(ClientSettingKey(section, key).c_str(), value.Put()) : E_FAIL;
  if (FAILED(read)) return read;
  *text = CopyStringToYyxAlloc(GetStdStringFromInterface(value.Get(), u""));
  return S_OK;
}

HRESULT LegacyClient::SetClientSetting(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (!section || !key || !value) return E_INVALIDARG;
  if (!properties_) return E_FAIL;
  return properties_->SetValue(ClientSettingKey(section, key).c_str(), value);
}
