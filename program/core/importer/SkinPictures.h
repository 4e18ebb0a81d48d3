// The wizard's and the progress window's pictures: "skin://widget/module/Importer/..." found
// through GraphicResourceService and drawn alpha-blended. A missing picture draws nothing.
// UI thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core_library/DibImage.h"
#include "platform/gdi.h"

namespace importer {

class SkinPictures {
 public:
  // The picture of that file name, loaded at its first use; null when it cannot be found.
  const DibImage* Get(const std::u16string& name);

  // At its own size, or stretched to width x height.
  static void Draw(HDC dc, const DibImage* picture, int x, int y, int width = -1, int height = -1);
  // The picture's top third stretched over the rectangle's top, its bottom third over the
  // bottom, its middle third over the rest.
  static void DrawBands(HDC dc, const DibImage* picture, const RECT& area);
  // The colour of the picture's centre pixel, or `fallback` without the picture.
  static COLORREF CentreColour(const DibImage* picture, COLORREF fallback);

 private:
  std::map<std::u16string, std::unique_ptr<DibImage>> loaded_;
};

}  // namespace importer
