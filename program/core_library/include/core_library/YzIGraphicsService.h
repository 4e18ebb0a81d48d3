// GraphicsService's interface (renderers, decoded images, fonts for the render layer and the
// user-interface fonts) and the font object it makes. UI thread only.
#pragma once

#include "core_library/YzIImageObject.h"
#include "core_library/YzIValueObjects.h"

// The render layer's renderer, declared with the widget documents it paints.
class YzIDrawCommandRenderer;

// A font for the render layer's text: its HFONT stays the font object's.
class YzIFontObject : public IUnknown {
 public:
  // A handle object of kind font that does not own the HFONT.
  STDMETHOD(GetFontHandle)(YzIHandle** handle) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIFontObject, "346C00F6-1A2E-4C8D-BBE4-661D2037A6E0")
// The font object's second id, answered with the same interface.
inline constexpr IID kYzIFontObjectAlternateId = tw::GuidFromText("8E8C7416-6469-473A-AB75-6878071D786F");

// CreateFont's style flags.
inline constexpr DWORD kYzFontBold = 0x1;
inline constexpr DWORD kYzFontItalic = 0x2;
inline constexpr DWORD kYzFontUnderline = 0x4;
inline constexpr DWORD kYzFontStrikeout = 0x8;
inline constexpr DWORD kYzFontGrey = 0x1000;  // the colour becomes 0xFF808080

class YzIGraphicsService : public IUnknown {
 public:
  // target: a handle of kind device context, window or GDI+ image.
  STDMETHOD(CreateRenderer)(YzIHandle* target, const RECT* rect, YzIDrawCommandRenderer** renderer) = 0;
  STDMETHOD(CreateImageRenderer)(IUnknown* image, YzIDrawCommandRenderer** renderer) = 0;
  // lifetime: seconds until the decoded image goes stale.
  STDMETHOD(LoadImage)(LPCWSTR path, UINT lifetime, YzIImageObject** image) = 0;
  STDMETHOD(LoadImageFromMemory)(LPCWSTR key, YzIMemory* bytes, UINT lifetime, YzIImageObject** image) = 0;
  STDMETHOD(CreateFont)(LPCWSTR face, float size, DWORD color, DWORD flags, YzIFontObject** font) = 0;
  STDMETHOD(GetUIFont)(YzIHandle** font) = 0;
  // S_OK for a new handle, S_FALSE for one made before.
  STDMETHOD(GetUIFontEx)(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font) = 0;
  STDMETHOD(GetMessageFont)(YzIHandle** font) = 0;
  STDMETHOD(GetMessageFontEx)(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font) = 0;
  STDMETHOD(RemoveImage)(LPCWSTR key) = 0;
  STDMETHOD(ClearCaches)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGraphicsService, "584832EA-A9C7-47A8-9468-899826085E07")
// GraphicsService's second id, answered with the same interface.
inline constexpr IID kYzIGraphicsServiceAlternateId = tw::GuidFromText("4F001443-AA39-4431-8BDB-20DA9D842012");
