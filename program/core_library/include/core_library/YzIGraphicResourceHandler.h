// What a component registers with GraphicResourceService for a scheme of its own ("favicon",
// "mono-favicon"): it turns the scheme's addresses into local files. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIGraphicResourceHandler : public IUnknown {
 public:
  // request: nonzero when the caller wants a missing resource fetched. E_NOTIMPL declines: the
  // service then answers as if no handler were registered; any other answer is the caller's.
  STDMETHOD(Resolve)(LPCWSTR url, YzIString** path, BYTE request) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGraphicResourceHandler, "E8F6D6C9-2DAD-43CC-A215-2621945C44B5")
