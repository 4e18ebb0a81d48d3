// The look of the plug-in's trees over the platform's tree control: every row is drawn whole by
// the tree's parent at the item pre-paint stage, into an off-screen bitmap copied in one go so
// that a row never flickers: the skin's hover and selection backgrounds (stronger while the tree
// has the keyboard), a separator line, the 16-pixel icon (a tab group's colour tile, else the
// node's icon from the shared cache, else the default page icon) and the title cut with an
// ellipsis. UI thread; owns the pictures it loaded.
#pragma once

#include <memory>
#include <vector>

#include "framework/Graphics.h"
#include "framework/ServiceCoreWrap.h"
#include "model/ImageCache.h"
#include "platform/commctrl.h"
#include "views/TreeViewNodes.h"

class TTarnwickTreeViewLook {
 public:
  // The six row backgrounds, again at each call; a missing file leaves its background out.
  void LoadSkinImages(IServiceCoreWrap* serviceCore);
  // The tab-group colour tiles, cut from the strip the first time only: tile i is colour i.
  void LoadTabGroupIcons(IServiceCoreWrap* serviceCore);
  int TabGroupIconCount() const { return int(FTabGroupIcons.size()); }

  struct TRow {
    TTarnwickTreeViewNode* node = nullptr;
    bool separator = false;
    int groupIcon = -1;  // a tile of the strip, or -1
  };
  // Draws the row of an item pre-paint notification of `tree` and answers the notification;
  // every other stage asks for the items' notifications.
  LRESULT CustomDraw(HWND tree, const NMTVCUSTOMDRAW& draw, const TRow& row, ITarnwickImageCacheManager* cache, HFONT font);

  int NodeLeftOffset = 4;
  int RootNodeLeftOffset = 4;

 private:
  void LoadSeparator();

  IServiceCoreWrap* FServiceCore = nullptr;  // borrowed from the window that shows the tree
  TPngImage FHoverImage, FSelectImage, FSelectActiveImage;
  TPngImage FHoverImage_NoFocus, FSelectImage_NoFocus, FSelectActiveImage_NoFocus;
  TPngImage FSeparatorImage;
  bool FSeparatorLoaded = false;
  bool FTabGroupIconsLoaded = false;
  std::vector<std::unique_ptr<TPngImage>> FTabGroupIcons;
};

// The picture stretched over the rectangle with its three-pixel border kept as it is, as the
// skin's row backgrounds are drawn.
void DrawNineGrid(HDC dc, const RECT& rect, const TPngImage& image, int border = 3);
