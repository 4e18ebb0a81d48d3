// The interface of the image objects that GraphicsService hands out. It has no operations of
// its own: the core reads an image object through the accessors of ImageObject.h.
#pragma once

#include "platform/com/unknown.h"

class YzIImageObject : public IUnknown {};
TW_DECLARE_INTERFACE_ID(YzIImageObject, "0D8937A4-C762-44FA-A9DF-D91EA0CA754D")
// The second id the core's image objects answer, with the same object: how the core tells its
// own image objects from look-alikes before it reaches inside them.
inline constexpr IID kImageRefInterfaceId = tw::GuidFromText("79B68AD6-C499-4476-BFDA-810B02002C66");
