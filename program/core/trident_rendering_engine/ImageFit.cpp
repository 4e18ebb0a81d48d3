#include "ImageFit.h"

#include "platform/utf16.h"

bool IsImageDocumentAddress(const std::u16string& address) {
  for (const char16_t* extension : {u".jpg", u".jpeg", u".png", u".gif", u".bmp"}) {
    const std::u16string_view suffix(extension);
    if (address.size() >= suffix.size() &&
        tw::WideCompareNoCase(std::u16string_view(address).substr(address.size() - suffix.size()), suffix) == 0)
      return true;
  }
  return false;
}

ImageFitChoice ChooseImageFit(int contentWidth, int contentHeight, int naturalWidth, int naturalHeight) {
  const bool wider = contentWidth < naturalWidth;
  const bool taller = contentHeight < naturalHeight;
  if (!wider && !taller) return {};
  bool byWidth = wider && !taller;
  if (wider && taller)
    byWidth = double(naturalWidth) / contentWidth >= double(naturalHeight) / contentHeight;
  return byWidth ? ImageFitChoice{true, u"100%", u"auto"} : ImageFitChoice{true, u"auto", u"100%"};
}

std::optional<ImagePoint> NaturalSizeScrollTarget(int naturalWidth, int naturalHeight, int displayedWidth,
                                                  int displayedHeight, int offsetX, int offsetY, ImagePoint bodyCenter) {
  if (displayedWidth == 0 || displayedHeight == 0) return std::nullopt;
  return ImagePoint{naturalWidth * offsetX / displayedWidth - bodyCenter.x,
                    naturalHeight * offsetY / displayedHeight - bodyCenter.y};
}
