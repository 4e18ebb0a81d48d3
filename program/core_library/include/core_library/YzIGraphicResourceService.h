// GraphicResourceService's interface, which turns resource addresses ("skin://", "menu://",
// "widget://" and the schemes of registered providers) into files and keeps dynamic images by
// address, and the provider interface through which a component resolves a scheme of its own.
// UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

// Resolves the addresses of one scheme. E_NOTIMPL declines: the service then resolves the
// address as if no provider were registered; any other answer is the caller's.
class YzIGraphicResourceProvider : public IUnknown {
 public:
  STDMETHOD(GetResourcePath)(LPCWSTR url, YzIString** path, BYTE flag) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGraphicResourceProvider, "15A73119-16EA-42D4-A920-D8A46F1B6ADA")

class YzIGraphicResourceService : public IUnknown {
 public:
  // scheme: the text before "://".
  STDMETHOD(RegisterResourceProvider)(LPCWSTR scheme, YzIGraphicResourceProvider* provider) = 0;
  STDMETHOD(UnregisterResourceProvider)(LPCWSTR scheme) = 0;
  // flag: passed through to the scheme's provider.
  STDMETHOD(GetResourcePath)(LPCWSTR url, YzIString** path, BYTE flag) = 0;
  STDMETHOD(GetImage)(LPCWSTR url, IUnknown** image) = 0;
  STDMETHOD(CacheImage)(LPCWSTR key, IUnknown* image) = 0;
  STDMETHOD(CacheImageFor)(LPCWSTR key, IUnknown* image, UINT milliseconds) = 0;
  STDMETHOD(RemoveCachedImage)(LPCWSTR key) = 0;
  STDMETHOD(ClearAll)() = 0;
  STDMETHOD(DiscardGeneratedFiles)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGraphicResourceService, "26DDE873-08DE-4DE1-A4F3-D7F72B242CDA")
