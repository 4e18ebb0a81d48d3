#include "TridentNavigation.h"

#include "core_library/UrlEscaping.h"
#include "platform/com.h"
#include "platform/kernel.h"

namespace {

constexpr char16_t kJavaScriptScheme[] = u"javascript:";
constexpr std::size_t kJavaScriptSchemeLength = 11;
constexpr HRESULT kScriptSyntaxError = HRESULT(0x80020101);  // OLESCRIPT_E_SYNTAX
constexpr HRESULT kControlBusy = HRESULT(0x800700AA);       // HRESULT_FROM_WIN32(ERROR_BUSY)
constexpr int kBusyAttempts = 150;
constexpr DWORD kBusyWaitMs = 100;

bool StartsWithJavaScript(const std::u16string& address) {
  if (address.size() < kJavaScriptSchemeLength) return false;
  for (std::size_t i = 0; i < kJavaScriptSchemeLength; ++i) {
    char16_t c = address[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != kJavaScriptScheme[i]) return false;
  }
  return true;
}

// A VARIANT that clears itself.
struct OwnedVariant {
  OwnedVariant() { VariantInit(&value); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
  ~OwnedVariant() { VariantClear(&value); }
  VARIANT value;
};

HRESULT CallControl(IWebBrowser2* control, const TridentNavigationRequest& request, bool asPost) {
  OwnedVariant empty;
  if (!asPost) {
    BSTR address = SysAllocStringLen(request.address.data(), UINT(request.address.size()));
    const HRESULT hr = control->Navigate(address, &empty.value, &empty.value, &empty.value, &empty.value);
    SysFreeString(address);
    return hr;
  }
  OwnedVariant url, data, headers;
  url.value.vt = VT_BSTR;
  url.value.bstrVal = SysAllocStringLen(request.address.data(), UINT(request.address.size()));
  headers.value.vt = VT_BSTR;
  headers.value.bstrVal = SysAllocStringLen(request.headers.data(), UINT(request.headers.size()));
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, ULONG(request.postData.size()));
  if (!bytes) return E_OUTOFMEMORY;
  void* target = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(bytes, &target)) && target) {
    if (!request.postData.empty()) std::memcpy(target, request.postData.data(), request.postData.size());
    SafeArrayUnaccessData(bytes);
  }
  data.value.vt = VT_ARRAY | VT_UI1;
  data.value.parray = bytes;
  return control->Navigate2(&url.value, &empty.value, &empty.value, &data.value, &headers.value);
}

}  // namespace

std::u16string ResolveHomeAddress(const std::u16string& address, const std::u16string& homePage) {
  return address == u"about:home" ? homePage : address;
}

bool RunJavaScriptAddress(const std::u16string& address, const RunPageScript& runScript) {
  if (!StartsWithJavaScript(address) || !runScript) return false;
  if (address.find(u'%') != std::u16string::npos) {
    const HRESULT decoded = runScript(UnescapeUrlText(address));
    if (SUCCEEDED(decoded)) return true;
    // Only an escape that broke the script's syntax is tried again as typed.
    if (decoded != kScriptSyntaxError) return false;
  }
  return SUCCEEDED(runScript(address));
}

HRESULT NavigateControl(IWebBrowser2* control, const TridentNavigationRequest& request) {
  if (!control) return E_POINTER;
  const bool asPost = request.post && (!request.headers.empty() || !request.postData.empty());
  HRESULT hr = S_OK;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    if (attempt > 0) Sleep(kBusyWaitMs);
    hr = CallControl(control, request, asPost);
    if (hr != kControlBusy) break;
  }
  return hr;
}
