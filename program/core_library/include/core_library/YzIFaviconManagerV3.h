// The favicon store's interface (plug-in "FaviconManagerV3"): the favicon address each page
// declared, the local icon files by page or by favicon address, and the queued downloads of
// missing icons. Every address argument may carry the "favicon://" prefix. Callers keep working
// without icons when the plug-in is missing. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIFaviconManagerV3 : public IUnknown {
 public:
  // Records that the page uses the favicon, announced before and after. E_INVALIDARG for null.
  STDMETHOD(CreateLink)(LPCWSTR uri, LPCWSTR faviconUri) = 0;
  // The favicon address recorded for the page; E_FAIL when it has none.
  STDMETHOD(GetLink)(LPCWSTR uri, YzIString** faviconUri) = 0;
  // S_OK with the page's icon file, S_FALSE with the default icon.
  STDMETHOD(GetPageFaviconPath)(LPCWSTR uri, YzIString** path) = 0;
  // S_OK with the favicon's icon file, S_FALSE with the default icon.
  STDMETHOD(GetFaviconPath)(LPCWSTR faviconUri, YzIString** path) = 0;
  // Queues the download of the page's favicon (task "YzFaviconManagerV3.RequestFavicon"); E_FAIL
  // when the page has no favicon address.
  STDMETHOD(RequestFavicon)(LPCWSTR uri) = 0;
  // Starts the download of the favicon at once, the address doubling as the page key.
  STDMETHOD(DownloadFavicon)(LPCWSTR faviconUri) = 0;
  // The address's key in the store: 32 lower-case hexadecimal digits of the unchanged address.
  STDMETHOD(HashUri)(LPCWSTR uri, YzIString** hash) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIFaviconManagerV3, "58C445E5-8B84-446E-A019-891A41A050DE")
