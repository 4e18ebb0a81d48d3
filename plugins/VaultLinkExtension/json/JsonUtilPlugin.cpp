#include "json/JsonUtilPlugin.h"

#include "json/JsonValueObjectReader.h"

STDMETHODIMP TJsonUtilPlugin::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIPlugin, YzIJsonUtil>::Query(this, iid, out);
}

// The core reads every file through the plug-in that says it is available, for speed alone; this
// reader makes the same objects through the core's factory and builders, one call each, and
// takes more than twice the core's own time for a session file (bench/VaultLinkBench), so it
// declines. Its parses stay for callers that ask for them.
STDMETHODIMP TJsonUtilPlugin::IsAvailable(bool* available) {
  if (available) *available = false;
  return S_OK;
}

namespace {

// The core takes a failed call for no plug-in: errors surface only as a null result.
template <class Value, class Read>
HRESULT ParseInto(IServiceCoreWrap* serviceCore, LPCWSTR text, bool localDictionaries, Value** out, Read read) {
  if (!out) return S_OK;
  *out = nullptr;
  if (!text) return S_OK;
  try {
    *out = (TJsonValueObjectReader(serviceCore, localDictionaries).*read)(text).Detach();
  } catch (...) {
    *out = nullptr;
  }
  return S_OK;
}

}  // namespace

STDMETHODIMP TJsonUtilPlugin::ParseDictionary(LPCWSTR text, bool localDictionaries, YzIDictionary** dictionary) {
  return ParseInto(ServiceCoreWrap().Get(), text, localDictionaries, dictionary, &TJsonValueObjectReader::ReadDictionary);
}

STDMETHODIMP TJsonUtilPlugin::ParseArray(LPCWSTR text, bool localDictionaries, YzIArray** array) {
  return ParseInto(ServiceCoreWrap().Get(), text, localDictionaries, array, &TJsonValueObjectReader::ReadArray);
}
