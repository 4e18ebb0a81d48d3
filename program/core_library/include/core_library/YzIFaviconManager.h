// The older favicon store's interface (core service "FaviconManager"): the favicon address each
// page declared, the icon files it downloaded into "favicon.json" of the favicon folder, and
// its queue of downloads. Plug-in modules reach it through the service core. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIFaviconManager : public IUnknown {
 public:
  // S_OK with the page's icon file, S_FALSE with the default page icon. E_INVALIDARG, E_POINTER.
  STDMETHOD(GetPageFaviconPath)(LPCWSTR uri, YzIString** path) = 0;
  // Queues the page's favicon once per run; always S_OK with the default page icon.
  STDMETHOD(RequestFavicon)(LPCWSTR uri, YzIString** path) = 0;
  // Links the page to its favicon ("favicon.ico" of its site without a reference); E_FAIL when
  // no address could be made.
  STDMETHOD(CreateLink)(LPCWSTR uri, LPCWSTR faviconHref, YzIString** faviconUri) = 0;
  // The page's favicon address; E_FAIL when it has none.
  STDMETHOD(GetLink)(LPCWSTR uri, YzIString** faviconUri) = 0;
  STDMETHOD(RemoveLink)(LPCWSTR uri) = 0;
  // Queues a fresh download; S_OK with the current icon path, E_FAIL when there is none yet.
  STDMETHOD(UpdateFavicon)(LPCWSTR faviconUri, YzIString** path) = 0;
  // The favicon's icon file; E_FAIL when it has no icon entry.
  STDMETHOD(GetFaviconPath)(LPCWSTR faviconUri, YzIString** path) = 0;
  // Forgets the favicon's icon entry; its file stays.
  STDMETHOD(RemoveFavicon)(LPCWSTR faviconUri) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIFaviconManager, "7DC0A2A8-74DC-4303-834F-CFED091A3A4F")
