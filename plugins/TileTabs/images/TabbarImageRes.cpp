/*
 * Fixes the table of the tab bar's images and fills its slots on demand. One static table ties
 * each property to a file name or to one column of a strip, and a property's position there is
 * also its index in bitmaps_. Image searches the table for the property and hands the position to
 * Load, which reads the file or, for a slice, first loads the strip by the same path and then cuts
 * the column. FileOf decides where a file lies: it asks the service when there is one, else it
 * joins folder, name and extension.
 */
#include "images/TabbarImageRes.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {

// An empty folder stays empty, since a delimiter alone would name the root.
std::u16string WithDelimiter(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

// Gives one digit only: 6 gives "6", but 10 would give ":".
std::u16string Number(int n) { return std::u16string(1, char16_t(u'0' + n)); }

// The image table: files first in the order of their properties, the slices of the six tab-name
// strips and of the group-bar strip last.
std::vector<TTabbarImageRes::Slot> MakeSlots() {
  // The table comes to 149 entries, 128 files and 21 slices. bitmaps_ has kImageCount places and
  // is indexed by the same positions without a check, so a new entry needs a larger count too.
  std::vector<TTabbarImageRes::Slot> slots;
  // Without an image name the file is called like the property. strip and column keep their -1, by
  // which Load tells a file from a slice.
  auto file = [&](std::u16string property, std::u16string image = {}) {
    slots.push_back({property, image.empty() ? property : image});
  };
  for (const char16_t* name : {u"TabProgress", u"TabClose", u"TabCloseHovered", u"TabClosePressed"}) file(name);
  file(u"TabProtected", u"TabBadgeProtected");
  for (const char16_t* state : {u"Ready", u"Hovered", u"Pressed"})
    file(std::u16string(u"TabProtected") + state, std::u16string(u"TabBadgeProtected") + state);
  file(u"TabBookmarked", u"TabBadgeBookmarked");
  for (const char16_t* state : {u"Ready", u"Hovered", u"Pressed"})
    file(std::u16string(u"TabBookmarked") + state, std::u16string(u"TabBadgeBookmarked") + state);
  for (const char16_t* name : {u"TabBadgeBookmarkedProtected", u"TabBoundHovered", u"TabBlank", u"TabActive",
                               u"TabActiveInactive"})
    file(name);
  // Taken just before the six strips are added, so it is the slot of the first one, 17; strip n
  // lies in slot 17 + n - 1. The strips must stay together and in this order.
  const std::size_t nameStrips = slots.size();
  for (int n = 1; n <= 6; ++n) file(u"TabNameBackground" + Number(n));
  for (const char16_t* name : {u"TabbarBackgroundLeft", u"TabbarBackgroundFill", u"TabbarBackgroundRight",
                               u"TabbarBackgroundInactiveLeft", u"TabbarBackgroundInactiveFill",
                               u"TabbarBackgroundInactiveRight"})
    file(name);
  file(u"TabbarBack", u"TopBarBackground");
  file(u"TabbarBackInactive", u"TopbarBackgroundInactive");
  for (const char16_t* name : {u"HoldAndGoFeedback", u"TabCloseFlickWipe", u"TabGroupLeftActive", u"TabGroupActive",
                               u"TabGroupRightActive", u"TabGroupLeftActiveInactive", u"TabGroupActiveInactive",
                               u"TabGroupRightActiveInactive", u"TabgroupbarSeparator"})
    file(name);
  const std::size_t groupStrip = slots.size();
  file(u"TabGroupbarBackground");
  for (const char16_t* name : {u"TabGroupActiveMune", u"TabGroupActiveMunePressed", u"CabinetTabDragBadgeClose",
                               u"TabGroupDragHoveredLeft", u"TabGroupDragHoveredFill", u"TabGroupDragHoveredRight"})
    file(name);
  for (const char16_t* kind : {u"TabGroup", u"TabGroupPrivate"}) {
    for (int n = 1; n <= 6; ++n) file(kind + Number(n));
    for (int n = 1; n <= 6; ++n) file(kind + Number(n) + u"Active");
  }
  for (const char16_t* kind : {u"TabbarCabinet", u"TabbarCabinetPrivate"})
    for (const char16_t* state : {u"", u"Hovered", u"Pressed"})
      for (int n = 1; n <= 6; ++n) file(kind + Number(n) + state);
  for (const char16_t* state : {u"", u"Hovered", u"Pressed"}) file(std::u16string(u"TabbarCabinetOpened") + state);
  for (const char16_t* state : {u"", u"Hovered", u"Pressed"})
    for (int n = 1; n <= 6; ++n) file(u"TabbarAdd" + Number(n) + state);
  const char16_t* const columns[] = {u"Left", u"Fill", u"Right"};
  // Left, Fill and Right are columns 0, 1 and 2. "TabNameBackgroundLeft3" gets strip 17 + 3 - 1 =
  // 19 and column 0.
  for (int n = 1; n <= 6; ++n)
    for (int column = 0; column < 3; ++column)
      slots.push_back({u"TabNameBackground" + std::u16string(columns[column]) + Number(n), {},
                       int(nameStrips) + n - 1, column});
  for (int column = 0; column < 3; ++column)
    slots.push_back({u"TabGroupbarBackground" + std::u16string(columns[column]), {}, int(groupStrip), column});
  return slots;
}

}  // namespace

TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager(IServiceCoreWrap* serviceCore,
                                                               std::u16string baseImageId)
    : BaseImageId_(std::move(baseImageId)), ServiceCore_(serviceCore) {
  if (ServiceCore_) BaseDir_ = WithDelimiter(ServiceCore_->GetSkinImagePath(BaseImageId_.c_str()));
}

TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager(std::u16string baseDir)
    : BaseDir_(WithDelimiter(std::move(baseDir))) {}

std::u16string TTarnwickBitmapResourceManager::FileOf(std::u16string_view name) const {
  // The service resolves each image by its full address, so BaseDir_ plays no part here when there
  // is a service.
  if (ServiceCore_) {
    const std::u16string address = BaseImageId_ + std::u16string(name) + Extension;
    return ServiceCore_->GetSkinImagePath(address.c_str());
  }
  return BaseDir_ + std::u16string(name) + Extension;
}

void TTarnwickBitmapResourceManager::LoadBitmap(std::unique_ptr<TBitmap>& slot, std::u16string_view name) {
  const std::u16string file = FileOf(name);
  if (file.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::unique_ptr<TBitmap> bitmap(TBitmap::FromFile(file.c_str()));
  // The slot is assigned only after the bitmap has decoded with a width above 0, so a failed load
  // leaves it as it was.
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0) slot = std::move(bitmap);
}

std::unique_ptr<TBitmap> TTarnwickBitmapResourceManager::SliceBitmap(TBitmap* source, int columnCount, int index) {
  if (!source || columnCount <= 0) return nullptr;
  // Whole-number division: a strip 100 pixels wide gives three columns of 33, column 2 starts at
  // 66 and the last pixel is left out.
  const int width = static_cast<int>(source->GetWidth()) / columnCount;
  const int height = static_cast<int>(source->GetHeight());
  // At least 1 x 1, so that a strip narrower than its column count still gives a valid,
  // transparent bitmap.
  auto slice = std::make_unique<TBitmap>(std::max(width, 1), std::max(height, 1), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics graphics(slice.get());
  graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
  graphics.DrawImage(source, Gdiplus::Rect(0, 0, width, height), index * width, 0, width, height, Gdiplus::UnitPixel);
  return slice;
}

const std::vector<TTabbarImageRes::Slot>& TTabbarImageRes::Slots() {
  static const std::vector<Slot> slots = MakeSlots();
  return slots;
}

TBitmap* TTabbarImageRes::Load(std::size_t slot) {
  // A filled slot is never replaced, so a pointer handed out stays valid as long as the set lives.
  if (bitmaps_[slot]) return bitmaps_[slot].get();
  const Slot& entry = Slots()[slot];
  // A strip's own slot is a file, so the call for a slice goes only one level deep. If the strip
  // is missing, SliceBitmap gets null and the slice's slot stays empty as well.
  if (entry.strip < 0) LoadBitmap(bitmaps_[slot], entry.image);
  else bitmaps_[slot] = SliceBitmap(Load(static_cast<std::size_t>(entry.strip)), 3, entry.column);
  return bitmaps_[slot].get();
}

TBitmap* TTabbarImageRes::Image(std::u16string_view property) {
  const std::vector<Slot>& slots = Slots();
  // The comparison is exact, case included.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].property == property) return Load(i);
  return nullptr;
}
