// The Internet security manager: the zone of an address from its scheme and host alone. No
// zone mapping is kept (no trusted or restricted sites), so the other operations leave the
// decision to their caller.
#include <cctype>
#include <string>

#include "platform/com/object.h"
#include "platform/net/zones.h"
#include "platform/utf16.h"

namespace tw::net {
namespace {

// The zone of an address: "file:" the local machine, a host without a dot the local intranet,
// any other host the Internet; nothing for text that is no address.
bool ZoneOf(const std::u16string& url, DWORD* zone) {
  const std::size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char16_t c = url[i];
    const bool schemeChar = (c < 0x80 && std::isalnum(static_cast<unsigned char>(c))) || c == u'+' || c == u'-' || c == u'.';
    if (!schemeChar) return false;
  }
  const std::u16string scheme = WideLower(url.substr(0, colon));
  if (scheme == u"file") {
    *zone = URLZONE_LOCAL_MACHINE;
    return true;
  }
  std::u16string host;
  if (url.compare(colon + 1, 2, u"//") == 0) {
    const std::size_t start = colon + 3;
    host = url.substr(start, url.find_first_of(u"/?#\\", start) - start);
    if (const std::size_t at = host.rfind(u'@'); at != std::u16string::npos) host.erase(0, at + 1);
    if (!host.empty() && host[0] == u'[') {
      host = host.substr(0, host.find(u']') + 1);  // an IPv6 literal, whose colons are no port
    } else if (const std::size_t port = host.find(u':'); port != std::u16string::npos) {
      host.erase(port);
    }
  }
  *zone = !host.empty() && host.find(u'.') == std::u16string::npos && host[0] != u'[' ? URLZONE_INTRANET
                                                                                    : URLZONE_INTERNET;
  return true;
}

class SecurityManager final : public tw::ComObject<SecurityManager, IInternetSecurityManager> {
 public:
  STDMETHODIMP SetSecuritySite(IUnknown*) override { return S_OK; }
  STDMETHODIMP GetSecuritySite(IUnknown** site) override {
    if (!site) return E_POINTER;
    *site = nullptr;
    return S_OK;
  }
  STDMETHODIMP MapUrlToZone(LPCWSTR url, DWORD* zone, DWORD) override {
    if (!zone) return E_POINTER;
    *zone = URLZONE_INTERNET;
    if (!url || !ZoneOf(url, zone)) return E_INVALIDARG;
    return S_OK;
  }
  STDMETHODIMP GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP ProcessUrlAction(LPCWSTR, DWORD, BYTE*, DWORD, BYTE*, DWORD, DWORD, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP SetZoneMapping(DWORD, LPCWSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetZoneMappings(DWORD, IEnumString**, DWORD) override { return E_NOTIMPL; }
};

const DWORD g_securityManagerClass =
    tw::RegisterComClass(CLSID_InternetSecurityManager, [](IUnknown* outer, REFIID riid, void** object) {
      if (outer) return CLASS_E_NOAGGREGATION;
      auto manager = SecurityManager::Make();
      return manager ? manager->QueryInterface(riid, object) : E_OUTOFMEMORY;
    });

}  // namespace
}  // namespace tw::net

HRESULT CoInternetCreateSecurityManager(IUnknown*, IInternetSecurityManager** manager, DWORD) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  auto made = tw::net::SecurityManager::Make();
  if (!made) return E_OUTOFMEMORY;
  *manager = made.Detach();
  return S_OK;
}
