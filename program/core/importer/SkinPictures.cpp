#include "SkinPictures.h"

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicResourceService.h"

namespace importer {

const DibImage* SkinPictures::Get(const std::u16string& name) {
  auto found = loaded_.find(name);
  if (found != loaded_.end()) return found->second.get();
  std::unique_ptr<DibImage> picture;
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (resources &&
      SUCCEEDED(resources->GetResourcePath((u"skin://widget/module/Importer/" + name).c_str(), path.Put(), 0)) && path) {
    picture = std::make_unique<DibImage>();
    if (FAILED(picture->LoadFileDirect(GetStdStringFromInterface(path.Get(), {}).c_str())) || !picture->dc) picture.reset();
  }
  return loaded_.emplace(name, std::move(picture)).first->second.get();
}

void SkinPictures::Draw(HDC dc, const DibImage* picture, int x, int y, int width, int height) {
  if (!picture || !picture->dc) return;
  if (width < 0) width = picture->width;
  if (height < 0) height = picture->height;
  if (width <= 0 || height <= 0) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, picture->dc, 0, 0, picture->width, picture->height, blend);
}

void SkinPictures::DrawBands(HDC dc, const DibImage* picture, const RECT& area) {
  if (!picture || !picture->dc) return;
  const int third = picture->height / 3;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (third <= 0 || width <= 0 || height <= 0) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int rest = picture->height - 2 * third;
  AlphaBlend(dc, area.left, area.top, width, third, picture->dc, 0, 0, picture->width, third, blend);
  AlphaBlend(dc, area.left, area.top + third, width, std::max(0, height - 2 * third), picture->dc, 0, third,
             picture->width, rest, blend);
  AlphaBlend(dc, area.left, area.bottom - third, width, third, picture->dc, 0, picture->height - third, picture->width,
             third, blend);
}

COLORREF SkinPictures::CentreColour(const DibImage* picture, COLORREF fallback) {
  if (!picture || !picture->bits || picture->width <= 0 || picture->height <= 0) return fallback;
  const BYTE* pixel = picture->bits + std::size_t(picture->height / 2) * std::size_t(picture->stride) +
                      std::size_t(picture->width / 2) * 4;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

}  // namespace importer
