// One picture of the skin and the primitives that draw it. A picture is a strip of equal cells
// side by side, one per state; it loads its file on first use, a ".bmp" as a GDI bitmap in a
// memory DC and a ".png" as an alpha image of the resource manager, and keeps it until the skin
// is unloaded. The pixel loops (key colours, the green-keyed copy) work pixel by pixel and are
// meant for the small pictures skins are made of. UI thread.
#pragma once

#include <string>

#include "ombrixlib/YIResourceManager.h"
#include "platform/gdi.h"

// The resource manager's interfaces the pictures are loaded and drawn through; null members
// make loading fail and image drawing do nothing.
struct SkinPictureSource {
  YIResourceManager* resources = nullptr;
  YISkinImages* images = nullptr;
};

struct SkinPicture {
  enum State { kNotLoaded = 0, kFailed = 1, kBitmap = 2, kImage = 3 };

  SkinPicture() = default;
  SkinPicture(const SkinPicture&) = delete;
  SkinPicture& operator=(const SkinPicture&) = delete;
  ~SkinPicture() { Clear(); }

  bool Named() const { return !name.empty(); }
  // Frees what was loaded and forgets the name.
  void Clear();
  // Drops the loaded picture but keeps the name, so that the next use loads it again.
  void Unload();

  std::u16string name;
  HBITMAP bitmap = nullptr;
  HGDIOBJ replaced = nullptr;
  HDC memoryDc = nullptr;
  YIImage* workImage = nullptr;  // one reference
  State state = kNotLoaded;
  YIImage* image = nullptr;  // one reference while the state is kImage
  int width = 0;
  int height = 0;
};

// Loads the picture on first use; true when it is drawable. replaceKeyColors turns the magenta
// and yellow pixels of a bitmap into the button face and window colours.
bool EnsureLoaded(const SkinPictureSource& source, SkinPicture& picture, bool replaceKeyColors);
// An image picture flattened on magenta into a bitmap, for the primitives that need one.
void ConvertToBitmap(SkinPicture& picture);
// The picture becomes the source turned by 270 degrees.
void CopyFromImage(const SkinPictureSource& source, SkinPicture& picture, YIImage* image);

void DrawImageCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, int x, int y, int cellWidth,
                   int cell);
void DrawNineGrid(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int cellWidth,
                  int cellHeight, int cell);
void DrawCenteredCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int cellWidth,
                      int cellHeight, int cell);
void DrawTiledCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int cellSize,
                   int cell);
void DrawTiled(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect);
void DrawRightTiled(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect);
void DrawVerticalStrip(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int cell);
void DrawProgressIndicator(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect,
                           int percent, int paddingX, int paddingY);
// The whole picture stretched to the rect.
void DrawStretched(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect);
