/*
 * Builds and caches the bitmaps for the service buttons. GetButton looks up a slot by service name
 * and by the look wanted, and on a miss has ComposeButton draw the background, the icon and the
 * blocked overlay into a new bitmap. The cache keeps ownership, so callers hold a borrowed pointer
 * that lasts until Remove is called for that name or the manager is destroyed.
 */
#include "forms/ShareDialogButtons.h"

#include "account/OmbrixPassImageRes.h"
#include "account/ServiceIcons.h"
#include "framework/WICImage.h"

namespace {

std::unique_ptr<TBitmap> ComposeButton(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TOmbrixPassImageRes& images,
                                       TServicePrefference pref, TServiceButtonImageState state,
                                       const std::u16string& serviceName, bool selectable) {
  // This face only sets the picture's size; which face is drawn, if one is, is chosen further
  // down.
  const TPngImage* face = images.Get(u"ws_SelectedN");
  const bool haveFace = face && !face->Empty();
  auto picture = std::make_unique<TBitmap>(haveFace ? face->Width() : kServiceButtonSide, haveFace ? face->Height() : kServiceButtonSide);
  HDC dc = picture->Canvas();
  const bool hot = state == sbisHot;
  const bool selected = pref == spPreffered;
  const TPngImage* background = nullptr;
  // An unselectable button gets no background, even when it is selected or hot.
  if (selectable && selected)
    background = images.Get(hot ? u"ws_SelectedH" : u"ws_SelectedN");
  else if (selectable && hot)
    background = images.Get(u"ws_UnSelectedH");
  if (background) background->Draw(dc, 0, 0);
  const bool enabledIcon = selectable && (selected || hot);
  ISharedWICImage* icon = GetServiceIcon(wrap, icons, images, enabledIcon, serviceName);
  const int iw = icon ? icon->GetWidth() : 0, ih = icon ? icon->GetHeight() : 0;
  const int ix = (picture->Width() - iw) / 2, iy = (picture->Height() - ih) / 2;
  DrawServiceIcon(dc, icon, ix, iy);
  // The overlay's bottom edge sits on the icon's bottom edge.
  if (!selectable && pref != spNonRegistered)
    if (const TPngImage* overlay = images.Get(u"ws_block_overlay")) overlay->Draw(dc, ix, iy + ih - overlay->Height());
  return picture;
}

}  // namespace

const TBitmap* TButtonImageManager::GetButton(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TOmbrixPassImageRes& images,
                                              TServicePrefference pref, TServiceButtonImageState state,
                                              const std::u16string& serviceName, bool selectable) {
  // The index packs the look into 0 to 11: spNonRegistered, hot and selectable give 2 * 4 + 1 * 2
  // + 1 = 11, the last slot. A new enum value needs a larger array.
  std::unique_ptr<TBitmap>& slot = buttons_[serviceName][std::size_t(pref) * 4 + std::size_t(state) * 2 + (selectable ? 1 : 0)];
  if (!slot) {
    slot = ComposeButton(wrap, icons, images, pref, state, serviceName, selectable);
    if (slot) ++builds_;
  }
  return slot.get();
}

void TButtonImageManager::Remove(const std::u16string& serviceName) { buttons_.erase(serviceName); }
