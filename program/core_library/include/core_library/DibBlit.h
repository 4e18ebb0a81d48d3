// Copying, scaling and alpha-blending rectangles between two 32-bit DIB images with the core's
// own SSE2 pixel loops (nearest pixel, premultiplied source-over), and the Direct2D factory
// bound at run time. Drawing functions run on the thread that owns both images.
#pragma once

#include <cstdint>
#include <vector>

#include "core_library/DibImage.h"
#include "platform/gdi.h"

// D2D1CreateFactory of "d2d1.dll" when both it and "dwrite.dll" can be loaded; otherwise
// E_NOTIMPL with the last error tw::kFunctionAbsentError. Bound once per process, on first use.
HRESULT CreateD2DFactoryDynamic(int factoryType, REFIID riid, const void* options, void** factory);

// Draws the source rectangle of `source` into the destination rectangle of `destination`:
// copied, or blended source-over with `alpha`; scaled when the sizes differ. The last flag has
// no effect. Non-zero when drawn.
int DrawImageScaled(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect,
                    bool alpha, bool flag);
// The same through GDI's BitBlt, StretchBlt and AlphaBlend, for processors without SSE2.
int DrawImageScaledGdi(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect,
                       bool alpha);

// Blends the source part onto (x, y, width, height) when every size is positive and (x, y)
// is not beyond the destination. Always true.
bool AlphaBlendImagePart(DibImage* destination, int x, int y, int width, int height, DibImage* source, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight);

bool HasSse2();

// Where a pixel loop reads and writes, in 18-bit fixed point of source pixels.
struct PixelScaleSetup {
  static constexpr int kShift = 18;
  std::int64_t stepX = 0, stepY = 0;
  std::int64_t startX = 0, startY = 0, endX = 0, endY = 0;
  int columns = 0, rows = 0;  // destination pixels to write
  // Source pixels are read at (sourceX + x position, sourceY + y position); the ranges keep
  // both inside the source image.
  const BYTE* sourceBits = nullptr;
  int sourceX = 0, sourceY = 0;
  BYTE* destinationPixel = nullptr;  // the first pixel written
  int destinationY = 0;              // its row
  int sourceStride = 0, destinationStride = 0;

  // False when nothing is to be drawn.
  bool Set(DibImage* destination, int dx, int dy, int dw, int dh, DibImage* source, int sx, int sy, int sw, int sh);
};

// One part of a split blit: a destination and a source rectangle as x, y, width, height.
struct PixelBlitPart {
  int dx, dy, dw, dh, sx, sy, sw, sh;
};
// Splits a blit in halves while the destination side is at least 512 pixels and the source
// side at least 2, so that the fixed-point positions stay small.
void SplitPixelBlit(const PixelBlitPart& whole, std::vector<PixelBlitPart>* parts);

// The four loops; each unpacks the two rectangles, splits and runs its worker.
void CopyPixelsSse2(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect);
void ScalePixelsSse2(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect);
void BlendPixelsSse2(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect);
void ScaleBlendPixelsSse2(DibImage* destination, const RECT& destinationRect, DibImage* source,
                          const RECT& sourceRect);
