// The draw commands: painting a widget element tree by the `method` of each element (images,
// icons, nine-part boxes, tiles, frames, window fills and texts), children after their parent,
// culled against the clip rectangle of a clipping ancestor. The renderer supplies the surface
// through DrawCommandCanvas: its targets, its font table, its image lookup and its colours.
// UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core_library/YzIXml.h"
#include "platform/base.h"

// An image found for a resource address; the canvas keeps it alive for the paint.
struct CanvasImage {
  int width = 0;
  int height = 0;
  const void* token = nullptr;
};

// A font described by a font text "face,size,0xAABBGGRR,style letters".
struct FontSpec {
  std::u16string face;
  float size = 0;       // character height in pixels, negative, scaled; 0 for the system's size
  uint32_t color = 0;   // 0xAABBGGRR
  uint32_t style = 0;   // 1 bold, 2 italic, 4 underline, 8 strikeout, 0x1000 disabled
};

struct GlowRequest {
  bool glow = false;
  int size = 3;
  std::u16string color;  // "RRGGBB" in hexadecimal, empty for the theme's own glow
};

class DrawCommandCanvas {
 public:
  virtual float ScaleFactor() const = 0;
  virtual int ScaleByDpi(int length) const = 0;
  virtual uint32_t DefaultTextColor() const = 0;  // 0xAABBGGRR
  virtual COLORREF BackgroundColor() const = 0;   // 0xBBGGRR
  // The image of a resource address: resolved path, image cache, resource service.
  virtual std::optional<CanvasImage> FindImage(const std::u16string& address) = 0;
  virtual void DrawImage(const CanvasImage& image, const RECT& destination, const RECT& source) = 0;
  virtual void DrawIcon(const CanvasImage& image, const RECT& destination, const RECT& source) = 0;
  virtual void FillSolid(const RECT& area, COLORREF color) = 0;
  // The font table: fonts made once per font text.
  virtual bool HasFont(const std::u16string& fontText) = 0;
  virtual bool CreateFont(const std::u16string& fontText, const FontSpec& font) = 0;
  virtual void DrawString(const std::u16string& fontText, const std::u16string& text,
                          const RECT& area, UINT format, const GlowRequest& glow) = 0;
  // The pixels that drawing can reach, when known; what lies outside them is not drawn.
  virtual std::optional<RECT> SurfaceBounds() const { return std::nullopt; }

 protected:
  ~DrawCommandCanvas() = default;
};

// Reads a font text; none when it is not of the form "face,size,[0x...],style".
std::optional<FontSpec> ParseFontText(const std::u16string& text, float scale, uint32_t defaultColor);

// left, top truncated after scaling; right and bottom from the scaled extents.
RECT ScaleRect(const RECT& rect, float factor);

// Whether rect lies inside clip (always when either is absent).
bool IsRectInside(const RECT* rect, const RECT* clip);

// Makes the font of a font text in the canvas's table when it is not there yet (an empty text
// gives the default font); false when it cannot be made.
bool EnsureFont(DrawCommandCanvas& canvas, const std::u16string& fontText);

// Paints the element and its subtree.
void DrawElement(DrawCommandCanvas& canvas, YzIXmlElement* element, const RECT* clip);
