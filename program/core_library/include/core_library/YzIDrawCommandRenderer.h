// The renderer that paints a widget document onto one surface (a device context, a window or an
// image): its document and render rectangle, the draw-command items added to it, the layout,
// the paint and its colours. Made by GraphicsService; UI thread only, the count is atomic.
#pragma once

#include "core_library/YzIXml.h"

class YzIFontObject;

class YzIDrawCommandRenderer : public IUnknown {
 public:
  // image: an image object of GraphicsService; the rectangles are device pixels, the source
  // and border in 96-DPI units.
  STDMETHOD(AddImage)(IUnknown* image, const RECT* destination, const RECT* source) = 0;
  STDMETHOD(AddBox)(IUnknown* image, const RECT* destination, const RECT* source, const RECT* border) = 0;
  STDMETHOD(AddString)(YzIFontObject* font, LPCWSTR text, const RECT* rect) = 0;
  STDMETHOD(MeasureText)(YzIFontObject* font, LPCWSTR text, bool prefix, RECT* measured) = 0;
  STDMETHOD(GetDocument)(YzIXmlDocument** document) = 0;
  STDMETHOD(SetDocument)(YzIXmlDocument* document, const RECT* rect) = 0;
  STDMETHOD(SetRect)(const RECT* rect) = 0;
  STDMETHOD(GetContentSize)(SIZE* size) = 0;
  STDMETHOD(GetMaximumSize)(SIZE* size) = 0;
  STDMETHOD(GetPreferredSize)(SIZE* size) = 0;
  STDMETHOD(Layout)() = 0;
  STDMETHOD(Reset)() = 0;
  // element: null paints the document's root.
  STDMETHOD(Render)(YzIXmlElement* element) = 0;
  // 0xAARRGGBB.
  STDMETHOD(SetBackgroundColor)(DWORD color) = 0;
  STDMETHOD(SetThemeBackground)(INT state, const RECT* part, const RECT* second) = 0;
  STDMETHOD(SetTextColor)(DWORD color) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDrawCommandRenderer, "BFFAA5C1-7EAE-4E5A-BC94-28A7E359C89E")
