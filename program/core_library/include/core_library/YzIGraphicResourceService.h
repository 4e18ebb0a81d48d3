// GraphicResourceService's interface, which turns resource addresses ("skin://", "menu://",
// "widget://" and the schemes of registered handlers) into files and keeps dynamic images by
// address.
// UI thread only.
#pragma once

#include "core_library/YzIGraphicResourceHandler.h"
#include "core_library/YzIValueObjects.h"

class YzIGraphicResourceService : public IUnknown {
 public:
  // scheme: the text before "://".
  STDMETHOD(RegisterSchemeHandler)(LPCWSTR scheme, YzIGraphicResourceHandler* handler) = 0;
  STDMETHOD(UnregisterSchemeHandler)(LPCWSTR scheme) = 0;
  // flag: passed through to the scheme's handler.
  STDMETHOD(GetResourcePath)(LPCWSTR url, YzIString** path, BYTE flag) = 0;
  STDMETHOD(GetImage)(LPCWSTR url, IUnknown** image) = 0;
  STDMETHOD(CacheImage)(LPCWSTR key, IUnknown* image) = 0;
  STDMETHOD(CacheImageFor)(LPCWSTR key, IUnknown* image, UINT milliseconds) = 0;
  STDMETHOD(RemoveCachedImage)(LPCWSTR key) = 0;
  STDMETHOD(ClearAll)() = 0;
  STDMETHOD(DiscardGeneratedFiles)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGraphicResourceService, "26DDE873-08DE-4DE1-A4F3-D7F72B242CDA")
