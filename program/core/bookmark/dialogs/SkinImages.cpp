/*
 * Builds the image lists from skin addresses and maps label colours to positions in them.
 * MakeSkinImageList resolves an address to a file, loads it and hands the picture, or null, to
 * AddOverWhite, which adds exactly one image either way. That one-for-one rule is what lets
 * LabelColourImage compute an index from a colour number without looking at the list.
 */
#include "SkinImages.h"

#include <cstdint>

#include "core_library/BookmarkFacadeV3.h"
#include "core_library/DibImage.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace bookmark_dialogs {

namespace {

// The position in this table is the colour number stored with a label, so the order must not
// change: 0 is Red and 19 is Pink.
constexpr const char16_t* kLabelColourNames[BookmarkFacadeV3::kLabelColorCount] = {
    u"Red",  u"Green", u"Blue",  u"Yellow", u"Lime",  u"Purple",    u"Aqua",      u"Silver",  u"Magenta", u"Brown",
    u"Olive", u"Navy", u"Gray", u"Black",  u"White", u"BlueGreen", u"PaleGreen", u"SkyBlue", u"Orange",  u"Pink"};

}  // namespace

std::u16string SkinFile(const std::u16string& address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  ComPtr<YzIString> path;
  if (!resources || FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0)) || !path) return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

void AddOverWhite(HIMAGELIST list, const DibImage* picture) {
  int width = 0, height = 0;
  if (!ImageList_GetIconSize(list, &width, &height)) return;
  // Whatever fails below, the list still grows by one image, so that later indexes hold.
  const UINT count = UINT(ImageList_GetImageCount(list));
  DibImage flat;
  flat.Create(width, height);
  if (!flat.dc) {
    // Raising the count adds an image without content, which keeps the next picture at its
    // expected index.
    ImageList_SetImageCount(list, count + 1);
    return;
  }
  const RECT all{0, 0, width, height};
  FillRect(flat.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (picture && picture->dc) {
    // The picture's own alpha is used at full constant strength, so its see-through parts come out
    // white and are masked out below.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(flat.dc, 0, 0, width, height, picture->dc, 0, 0, picture->width, picture->height, blend);
  }
  // GDI may batch drawing; the flush makes sure the blend has reached the bitmap before its bits
  // are touched directly.
  GdiFlush();
  // Flat over white: the list's mask alone says what is transparent, not the picture's alpha.
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(flat.bits + y * flat.stride);
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
  // The list reads a bitmap that no device context holds.
  HBITMAP copy = flat.CopyToBitmap();
  // AddMasked answers -1 on failure; the count is then set from the value taken at the start.
  if (!copy || ImageList_AddMasked(list, copy, RGB(255, 255, 255)) < 0) ImageList_SetImageCount(list, count + 1);
  // The list keeps its own copy of the pixels, so this bitmap is still ours to delete.
  if (copy) DeleteObject(copy);
}

ImageListHolder MakeSkinImageList(int width, int height, const std::vector<std::u16string>& addresses) {
  ImageListHolder list(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, int(addresses.size()), 1));
  if (!list) return list;
  for (const std::u16string& address : addresses) {
    const std::u16string file = SkinFile(address);
    DibImage picture;
    const bool loaded = !file.empty() && SUCCEEDED(picture.LoadFileDirect(file.c_str())) && picture.dc;
    AddOverWhite(list.get(), loaded ? &picture : nullptr);
  }
  return list;
}

std::vector<std::u16string> LabelTagAddresses() {
  std::vector<std::u16string> addresses;
  for (const char16_t* name : kLabelColourNames)
    addresses.push_back(u"skin://widget/module/LabelBookmark/Leftlabel_" + std::u16string(name) + u".png");
  return addresses;
}

std::vector<std::u16string> LabelBadgeAddresses() {
  std::vector<std::u16string> addresses;
  // File numbers start at 1 and have two digits, colour numbers start at 0: colour 9 is
  // FaviconLabel_10Brown.png.
  for (int i = 0; i < BookmarkFacadeV3::kLabelColorCount; ++i)
    addresses.push_back(tw::WideFormat(u"skin://widget/Panel/Bookmark/FaviconLabel_%02d%s.png", i + 1, kLabelColourNames[i]));
  return addresses;
}

// With first = 2, colour 3 is image 5 and colour 20 is -1. The range is tested on the long long,
// before the cast could cut a large value down to a valid one.
int LabelColourImage(int first, long long color) { return color >= 0 && color < BookmarkFacadeV3::kLabelColorCount ? first + int(color) : -1; }

}  // namespace bookmark_dialogs
