// What the render layer needs of GraphicsService and its font objects beyond their shared
// interfaces, and how GraphicsService makes renderers without knowing the render layer. The
// interfaces have private ids and are found by QueryInterface, so the shared interfaces keep
// their slots and the render layer never casts to a service's class. UI thread only.
#pragma once

#include <string>

#include "core_library/ImageObject.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/gdi.h"

// GraphicsService's image cache for the core's own code.
class IRenderImageCache : public IUnknown {
 public:
  // No reference is added: the caller takes its own. A stale entry is dropped and gives null;
  // a found one becomes the most recently used.
  virtual CachedImage* FindCachedImage(const std::u16string& key) = 0;
  // Stores `image` (taking a reference) as the most recently used entry, replacing the key's
  // old image, and drops the least recently used entry beyond the limit.
  virtual void PutCachedImage(const std::u16string& key, CachedImage* image) = 0;
  // Removes the key's entry (`image` is its image as the caller found it); the cache's
  // reference is released unless the caller takes it over.
  virtual void DropCachedImage(const std::u16string& key, CachedImage* image, bool keepReference) = 0;
};
TW_DECLARE_INTERFACE_ID(IRenderImageCache, "975AD231-4C71-47D4-BB61-9661CA90F5D8")

// A font object made by GraphicsService: the HFONT stays the object's.
class IRenderFont : public IUnknown {
 public:
  virtual HFONT GetHFONT() const = 0;
  virtual DWORD GetColor() const = 0;
  // "%s,%.2f,0x%X,%s" of face, size, colour and styles: the render layer shares fonts by it.
  virtual const std::u16string& GetKey() const = 0;
};
TW_DECLARE_INTERFACE_ID(IRenderFont, "2A6A4CCE-A5FF-4A5A-8ADA-6460A7E3A03F")

// The surface a renderer draws on, as GraphicsService's callers name it.
struct RendererSurface {
  enum class Kind { Dc, Window, GdiplusBitmap, CachedImage };
  Kind kind = Kind::Dc;
  HDC dc = nullptr;
  HWND window = nullptr;
  Gdiplus::Bitmap* bitmap = nullptr;
  CachedImage* image = nullptr;  // its own pixels are drawn into; the renderer keeps it alive
};

// Makes a renderer for the surface that borrows `graphics` (the service outlives its
// renderers): S_OK with one reference in `out`, E_FAIL when the surface cannot be drawn on.
using RendererFactory = HRESULT (*)(YzIGraphicsService* graphics, const RendererSurface& surface, const RECT& rect,
                                    YzIDrawCommandRenderer** out);

// Installed by whoever composes the core before the first renderer is asked for; without one,
// GraphicsService makes no renderers. Not thread-safe: set it at start-up.
void SetRendererFactory(RendererFactory factory);
RendererFactory GetRendererFactory();

// The font object's render-layer side, or null for a font object of another maker. Borrowed:
// it lives as long as `font`.
IRenderFont* AsRenderFont(YzIFontObject* font);
