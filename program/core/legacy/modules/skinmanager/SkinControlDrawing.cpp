// The skinned drawing of controls, tabs, bars and menus: which picture, primitive, cell size
// and cell each part of a control is drawn with for its state.
#include <algorithm>

#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "modules/skinmanager/SkinManagerModule.h"
#include "platform/gdi.h"
#include "platform/gdi/gdiplus.h"

namespace {

// Cell order is normal, hot, pressed. Hot is tested first, so a state with both bits gives 1 and
// not 2.
int HotPressedCell(DWORD state) { return (state & SkinStateHot) ? 1 : (state & SkinStatePressed) ? 2 : 0; }

// The first matching bit decides, in the order hot, disabled, pressed, default, which is not the
// order of the cells. A state with default and pressed gives cell 2.
int ButtonCell(DWORD state) {
  if (state & SkinStateHot) return 4;
  if (state & SkinStateDisabled) return 3;
  if (state & SkinStatePressed) return 2;
  if (state & SkinStateDefault) return 1;
  return 0;
}

// Turns a null rectangle into an empty one, so callers that only pass it on need no test. Methods
// that read the members themselves check for null first.
RECT Rect(const RECT* rect) { return rect ? *rect : RECT{}; }

}  // namespace

// These queries ask for the picture's name and load nothing themselves. A true answer does not
// replace the result of the matching draw method, which can still fail in Load.
bool SkinManager::HasLogoSkin() { return Named(kLogoSkin); }
bool SkinManager::HasBackgroundSkin() { return Named(kBackgroundSkin); }
bool SkinManager::HasBackgroundCloseSkin() { return Named(kBackgroundCloseSkin); }
bool SkinManager::HasButtonSkin() { return Named(kButtonSkin); }
bool SkinManager::HasFlatButtonSkin() { return Named(kFlatButtonSkin); }
bool SkinManager::HasTabScrollSkin() { return Named(kTabScrollSkin); }
bool SkinManager::HasTabCloseSkin() { return Named(kTabCloseSkin); }
bool SkinManager::HasSelectTabCloseSkin() { return Named(kSelectTabCloseSkin); }
bool SkinManager::HasExplorerBarCloseSkin() { return Named(kExplorerBarCloseSkin); }
bool SkinManager::HasExplorerBarSplitterSkin() { return Named(kExplorerBarSplitterSkin); }
bool SkinManager::HasExplorerBarTitleSkin() { return Named(kExplorerBarTitleSkin); }
bool SkinManager::HasEditSkin() { return Named(kEditSkin); }
bool SkinManager::HasComboBoxSkin() { return Named(kComboBoxSkin); }
// The bar and its indicator are separate pictures drawn by separate calls, so both must be named
// for the control to count as skinned.
bool SkinManager::HasProgressBarSkin() { return Named(kProgressBarSkin) && Named(kProgressBarIndicatorSkin); }
bool SkinManager::HasStatusBarSkin() { return Named(kStatusBarSkin); }
bool SkinManager::HasToolBarSkin() { return Named(kToolBarSkin); }
bool SkinManager::HasMenuSkin() { return Named(kMenuSkin); }
bool SkinManager::HasReBarChevronSkin() { return Named(kReBarChevronSkin); }
// The grip is drawn from its own picture by DrawReBarGrip, so a bar picture alone does not count.
bool SkinManager::HasReBarSkin() { return Named(kReBarSkin) && Named(kReBarGripSkin); }
bool SkinManager::IsReBarSkinTypeBar() { return Is(reBarSkinType_, kBar); }
bool SkinManager::HasInformationDockSkin() { return Named(kInformationDockSkin); }
bool SkinManager::HasExplorerBarTabSideBarSkin() { return Named(kExplorerBarTabSideBarSkin); }
bool SkinManager::HasInformationDockButtonSkin() { return Named(kInformationDockButtonSkin); }
bool SkinManager::HasInformationDockCloseSkin() { return Named(kInformationDockCloseSkin); }
bool SkinManager::HasExplorerBarReBarSkin() { return Named(kExplorerBarReBarSkin); }
bool SkinManager::HasSearchBarDropdownMark() { return Named(kSearchBarDropdownMark); }
bool SkinManager::HasToolBarDropDownMarkOnGlass() { return Named(kToolBarDropDownMarkOnGlass); }
bool SkinManager::HasLikeIE7RebarBackgroundSkin() { return Named(kLikeIE7RebarBackgroundSkin); }
bool SkinManager::HasColorComboBoxSkin() { return Named(kColorComboBoxSkin); }

// The size is cleared before the name is tested, so a caller without a logo skin gets 0 by 0 along
// with false.
bool SkinManager::GetLogoSize(SIZE* size) {
  if (!size) return false;
  *size = SIZE{};
  if (!Named(kLogoSkin)) return false;
  size->cx = pictures_[kLogoSkin].width;
  size->cy = pictures_[kLogoSkin].height;
  return true;
}

bool SkinManager::DrawLogo(HDC dc, const RECT* rect) {
  SkinPicture& logo = pictures_[kLogoSkin];
  if (!rect || !Load(logo, false)) return false;
  // The right-hand place is measured back from the edge: with right at 800 and a logo 120 wide, x
  // is 680. The logo keeps its own size and is not fitted to the rectangle.
  const int x = Is(logoSkinPosition_, kLeft) ? 0 : rect->right - logo.width;
  if (logo.state == SkinPicture::kBitmap) {
    // MERGECOPY combines the picture with the brush selected in dc by a bitwise AND, so that brush
    // affects the result; a white one leaves the picture as it is.
    BitBlt(dc, x, rect->top, logo.width, logo.height, logo.memoryDc, 0, 0, MERGECOPY);
  } else if (YIImageGraphics* graphics = images_ ? images_->CreateGraphicsForDC(dc) : nullptr) {
    graphics->DrawImagePart(logo.image, x, rect->top, 0, 0, logo.width, logo.height);
    graphics->Release();
  }
  return true;
}

bool SkinManager::DrawBackground(HDC dc, const RECT* rect) {
  if (!Load(kBackgroundSkin, true)) return false;
  DrawTiled(Source(), dc, pictures_[kBackgroundSkin], Rect(rect));
  return true;
}

bool SkinManager::DrawBackgroundClose(HDC dc, int x, int y, DWORD state) {
  if (!Load(kBackgroundCloseSkin, false)) return false;
  DrawImageCell(Source(), dc, pictures_[kBackgroundCloseSkin], x, y, ScaleByDpi(16), HotPressedCell(state));
  return true;
}

bool SkinManager::DrawButton(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kButtonSkin, true)) return false;
  // The picture holds five cells of 19 by 19 in the order that ButtonCell numbers them.
  DrawNineGrid(Source(), dc, pictures_[kButtonSkin], Rect(rect), 19, 19, ButtonCell(state));
  return true;
}

bool SkinManager::DrawFlatButton(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kFlatButtonSkin, true)) return false;
  // Normal and hot share cell 0; cell 1 is for pressed without hot.
  const int cell = (state & SkinStateHot) ? 0 : (state & SkinStatePressed) ? 1 : 0;
  DrawNineGrid(Source(), dc, pictures_[kFlatButtonSkin], Rect(rect), 15, 15, cell);
  return true;
}

bool SkinManager::DrawTabScroll(HDC dc, int x, int y, int arrow, DWORD state) {
  if (!Load(kTabScrollSkin, false)) return false;
  // Each arrow has three cells in a row, normal, hot and pressed: arrow 1 when pressed is 1 * 3 +
  // 2 = cell 5.
  DrawImageCell(Source(), dc, pictures_[kTabScrollSkin], x, y, 15, arrow * 3 + HotPressedCell(state));
  return true;
}

bool SkinManager::DrawTabClose(HDC dc, int x, int y, DWORD state) {
  if (!Load(kTabCloseSkin, false)) return false;
  DrawImageCell(Source(), dc, pictures_[kTabCloseSkin], x, y, 15, HotPressedCell(state));
  return true;
}

bool SkinManager::DrawSelectTabClose(HDC dc, int x, int y, DWORD state) {
  SkinPicture& picture = pictures_[kSelectTabCloseSkin];
  if (!Load(picture, false)) return false;
  int cell = 1;
  // Below 31 pixels there is room for two cells of 15 at most, so just cells 0 and 1 are used.
  // Wider pictures use cells 0 to 4. The state is compared as a whole value here, not bit by bit,
  // so a combination such as hot with selected ends at cell 1.
  if (picture.width < 31) {
    cell = state == SkinStateDefault ? 0 : 1;
  } else if (state == SkinStateHot) {
    cell = 3;
  } else if (state == SkinStatePressed) {
    cell = 4;
  } else if (state == SkinStateDefault) {
    cell = 0;
  } else if (state == SkinStateSelectedTab) {
    cell = 2;
  }
  DrawImageCell(Source(), dc, picture, x, y, 15, cell);
  return true;
}

bool SkinManager::DrawExplorerBarClose(HDC dc, int x, int y, DWORD state, bool active) {
  if (!Load(kExplorerBarCloseSkin, false)) return false;
  // Cells 0 to 2 serve the active bar and 3 to 5 the inactive one: hot on an inactive bar is 1 + 3
  // = cell 4.
  DrawImageCell(Source(), dc, pictures_[kExplorerBarCloseSkin], x, y, 15, HotPressedCell(state) + (active ? 0 : 3));
  return true;
}

bool SkinManager::DrawExplorerBarSplitter(HDC dc, const RECT* rect) {
  if (!Load(kExplorerBarSplitterSkin, false)) return false;
  DrawTiled(Source(), dc, pictures_[kExplorerBarSplitterSkin], Rect(rect));
  return true;
}

bool SkinManager::DrawExplorerBarTitle(HDC dc, const RECT* rect, bool active) {
  if (!Load(kExplorerBarTitleSkin, false)) return false;
  DrawNineGrid(Source(), dc, pictures_[kExplorerBarTitleSkin], Rect(rect), 13, 13, active ? 0 : 1);
  return true;
}

bool SkinManager::DrawEdit(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kEditSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kEditSkin], Rect(rect), 15, 15, (state & SkinStateHot) ? 1 : 0);
  return true;
}

bool SkinManager::DrawComboBox(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kComboBoxSkin, true)) return false;
  // Default is tested before hot. The body uses cells 0 to 2 of this picture; the drop-down button
  // takes 3 to 5 of the same one.
  const int cell = (state & SkinStateDefault) ? 2 : (state & SkinStateHot) ? 1 : 0;
  DrawNineGrid(Source(), dc, pictures_[kComboBoxSkin], Rect(rect), ScaleByDpi(24), ScaleByDpi(25), cell);
  return true;
}

bool SkinManager::DrawComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kComboBoxSkin, true)) return false;
  // Pressed wins over hot here, the reverse of HotPressedCell: a state with both bits gives cell
  // 5.
  const int cell = (state & SkinStatePressed) ? 5 : (state & SkinStateHot) ? 4 : 3;
  DrawCenteredCell(Source(), dc, pictures_[kComboBoxSkin], Rect(rect), ScaleByDpi(24), ScaleByDpi(25), cell);
  return true;
}

bool SkinManager::DrawProgressBar(HDC dc, const RECT* rect) {
  if (!Load(kProgressBarSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kProgressBarSkin], Rect(rect), 15, 15, 0);
  return true;
}

bool SkinManager::DrawProgressBarIndicator(HDC dc, const RECT* rect, int percent) {
  if (!Load(kProgressBarIndicatorSkin, true)) return false;
  DrawProgressIndicator(Source(), dc, pictures_[kProgressBarIndicatorSkin], Rect(rect), percent,
                        int(progressBarIndicatorPaddingX_), int(progressBarIndicatorPaddingY_));
  return true;
}

bool SkinManager::DrawStatusBar(HDC dc, const RECT* rect) {
  if (!Load(kStatusBarSkin, true)) return false;
  const RECT bar = Rect(rect);
  SkinPicture& picture = pictures_[kStatusBarSkin];
  // Cell 0 is the bar itself, 1 a pane and 2 the size grip, all 13 by 13 in one picture.
  if (Is(statusBarSkinType_, kStretch)) DrawNineGrid(Source(), dc, picture, bar, 13, 13, 0);
  else DrawTiledCell(Source(), dc, picture, bar, 13, 0);
  // A 13 by 13 square, one pixel in from the right and bottom edges: for a bar ending at 800, 600
  // it runs from 786, 586 to 799, 599. It is drawn after the bar, which would otherwise cover it.
  const RECT grip{bar.right - 14, bar.bottom - 14, bar.right - 1, bar.bottom - 1};
  DrawNineGrid(Source(), dc, picture, grip, 13, 13, 2);
  return true;
}

bool SkinManager::DrawStatusBarPane(HDC dc, const RECT* rect) {
  if (!Load(kStatusBarSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kStatusBarSkin], Rect(rect), 13, 13, 1);
  return true;
}

bool SkinManager::DrawToolBarButton(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kToolBarSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kToolBarSkin], Rect(rect), ScaleByDpi(26), ScaleByDpi(26),
               HotPressedCell(state));
  return true;
}

bool SkinManager::DrawToolBarDropDown(HDC dc, const RECT* rect, bool pressed) {
  if (!Load(kToolBarSkin, true)) return false;
  // The strips follow the three button cells 0 to 2 that DrawToolBarButton uses in the same
  // picture.
  DrawVerticalStrip(Source(), dc, pictures_[kToolBarSkin], Rect(rect), pressed ? 4 : 3);
  return true;
}

// Uses no skin picture: the mark is the character "6" in the symbol font of resources_, drawn in
// the text colour of dc.
bool SkinManager::DrawDropDownMark(HDC dc, const RECT* rect, int rightOffset) {
  if (!rect) return true;
  HFONT* symbol = resources_ ? resources_->GetSymbolFont(0) : nullptr;
  // Must come before the Gdiplus::Font below, which is built from whatever font dc has selected at
  // that moment.
  HGDIOBJ previous = symbol && *symbol ? SelectObject(dc, *symbol) : nullptr;
  {
    // The inner block ends the life of the GDI+ objects before the old font goes back, since plain
    // GDI calls should not touch a DC that a Graphics still holds.
    Gdiplus::Graphics graphics(dc);
    Gdiplus::Font font(dc);
    const COLORREF text = GetTextColor(dc);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(text), GetGValue(text), GetBValue(text)));
    const Gdiplus::PointF origin(Gdiplus::REAL(rect->right - rightOffset - 4),
                                 Gdiplus::REAL((rect->bottom - rect->top) / 2 - 5));
    graphics.DrawString(u"6", -1, &font, origin, &brush);
  }
  if (previous) SelectObject(dc, previous);
  return true;
}

bool SkinManager::DrawMenuBarItem(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kMenuSkin, true)) return false;
  // Pressed is cell 1 and hot cell 2 in this picture, the other way round from HotPressedCell,
  // which therefore cannot be used here.
  const int cell = (state & SkinStateHot) ? 2 : (state & SkinStatePressed) ? 1 : 0;
  DrawNineGrid(Source(), dc, pictures_[kMenuSkin], Rect(rect), 15, 15, cell);
  return true;
}

bool SkinManager::DrawReBarChevron(HDC dc, const RECT* rect) {
  if (!rect || !Load(kReBarChevronSkin, false)) return false;
  // Centres the 14 pixel cell: between left 100 and right 120, x is 100 + (20 - 14) / 2 = 103.
  const int x = rect->left + (rect->right - rect->left - 14) / 2;
  const int y = rect->top + (rect->bottom - rect->top - 14) / 2;
  DrawImageCell(Source(), dc, pictures_[kReBarChevronSkin], x, y, 14, 0);
  return true;
}

bool SkinManager::DrawReBar(HDC dc, const RECT* rect, bool withLogo) {
  if (!Load(kReBarSkin, false)) return false;
  SkinPicture& picture = pictures_[kReBarSkin];
  // The right-tile type takes effect just when a logo is wanted; without one it is tiled like the
  // remaining types.
  if (Is(reBarSkinType_, kStretch)) DrawNineGrid(Source(), dc, picture, Rect(rect), 9, 9, 0);
  else if (withLogo && Is(reBarSkinType_, kRightTile)) DrawRightTiled(Source(), dc, picture, Rect(rect));
  else DrawTiled(Source(), dc, picture, Rect(rect));
  // The logo goes on top of the finished bar, and its own failure does not change the result.
  if (withLogo && HasLogoSkin()) DrawLogo(dc, rect);
  return true;
}

bool SkinManager::DrawToolBarSkins(HDC dc, int count, const int* ids, const RECT* rects) {
  // Null arrays end the loop at once, which still returns true, as does an id without a numbered
  // picture.
  for (int i = 0; ids && rects && i < count; ++i) {
    for (int n = 0; n < numberedCount_; ++n) {
      if (numbered_[n].number != ids[i]) continue;
      if (Load(numbered_[n].picture, false)) {
        RECT target = rects[i];
        // Moves the left edge only, so the strip gets narrower by the offset instead of shifting
        // as a whole.
        target.left += toolBarSkinXLeft_;
        DrawTiled(Source(), dc, numbered_[n].picture, target);
      }
      // The first entry with the number settles the id, even when its picture fails to load.
      break;
    }
  }
  return true;
}

bool SkinManager::DrawReBarBand(HDC dc, const RECT* rect) {
  if (!Load(kReBarSkin, false)) return false;
  // Drawn as a nine grid whatever reBarSkinType_ says, unlike the whole bar in DrawReBar.
  DrawNineGrid(Source(), dc, pictures_[kReBarSkin], Rect(rect), 9, 9, 0);
  return true;
}

bool SkinManager::DrawReBarGrip(HDC dc, const RECT* rect) {
  if (!Load(kReBarGripSkin, false)) return false;
  if (Is(reBarGripSkinType_, kStretch)) DrawNineGrid(Source(), dc, pictures_[kReBarGripSkin], Rect(rect), 3, 9, 0);
  else DrawTiled(Source(), dc, pictures_[kReBarGripSkin], Rect(rect));
  return true;
}

// A nonzero set counts as 1 and a position outside 0 to 3 as 0: position 5 of set 2 reads [1][0].
// A slot without a name falls back to position 0 of its set, which may be unnamed too, so callers
// still have to test the result.
SkinPicture& SkinManager::TabPicture(int position, int set, bool background) {
  SkinPicture(&pictures)[2][4] = background ? tabBackgrounds_ : tabPictures_;
  const int s = set ? 1 : 0;
  const int p = position >= 0 && position < 4 ? position : 0;
  return pictures[s][p].Named() ? pictures[s][p] : pictures[s][0];
}

bool SkinManager::HasTabSkinEx(int position, int set) { return TabPicture(position, set, false).Named(); }
bool SkinManager::HasTabBgSkinEx(int position, int set) { return TabPicture(position, set, true).Named(); }

bool SkinManager::DrawTabBgEx(HDC dc, const RECT* rect, int position, int set) {
  SkinPicture& picture = TabPicture(position, set, true);
  if (!Load(picture, false)) return false;
  if (Is(tabBgSkinType_[set ? 1 : 0], kStretch)) DrawNineGrid(Source(), dc, picture, Rect(rect), 15, 15, 0);
  else DrawTiled(Source(), dc, picture, Rect(rect));
  return true;
}

// Draws each tab look once into a cache for its set, position and cell, then copies it from there.
// A bitmap picture is copied straight to dc; an image picture is laid over a freshly drawn tab
// background.
bool SkinManager::DrawTabEx(HDC dc, const RECT* rect, DWORD state, int position, int set) {
  SkinPicture& picture = TabPicture(position, set, false);
  if (!rect || !Load(picture, true)) return false;
  const int cell = (state & SkinStateHot) ? 2 : (state & SkinStateSelectedTab) ? 3 : (state & SkinStateDefault) ? 1 : 0;
  // Limits set and position as TabPicture does, because they index tabCaches_ here. A position
  // that borrows the picture of position 0 still keeps a cache of its own.
  const int s = set ? 1 : 0;
  const int p = position >= 0 && position < 4 ? position : 0;
  TabCache& cache = tabCaches_[s][p][cell];
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  if (picture.state == SkinPicture::kBitmap) {
    // Only existence and size are compared, so changing a picture means its caches must be dropped
    // as well. Tabs of one look with different sizes redraw the cache in turn.
    if (!cache.dc.IsCreated() || cache.dc.GetWidth() != w || cache.dc.GetHeight() != h) {
      cache.dc.Create(w, h);
      DrawNineGrid(Source(), cache.dc.GetHdc(), picture, RECT{0, 0, w, h}, 19, 19, cell);
    }
    BitBlt(dc, rect->left, rect->top, w, h, cache.dc.GetHdc(), 0, 0, SRCCOPY);
    return true;
  }
  // There is nothing to paint in an empty rectangle, and the return comes before an image of that
  // size would be requested.
  if (w <= 0 || h <= 0 || !images_) return true;
  if (!cache.image || cache.image->GetWidth() != w || cache.image->GetHeight() != h) {
    if (cache.image) cache.image->Release();
    cache.image = images_->CreateImage(w, h);
    if (!cache.image) return true;
    if (YIImageGraphics* graphics = images_->CreateGraphicsForImage(cache.image)) {
      HDC imageDc = graphics->GetDC();
      DrawNineGrid(Source(), imageDc, picture, RECT{0, 0, w, h}, 19, 19, cell);
      graphics->Release();
    }
    // The picture shares the new image with the cache and takes a reference of its own, so either
    // holder can release without freeing it for the other.
    if (picture.workImage) picture.workImage->Release();
    picture.workImage = cache.image;
    picture.workImage->AddRef();
  }
  RECT clipBox{};
  GetClipBox(dc, &clipBox);
  // Keeps the background drawn below inside the tab, as its rectangle starts at 0, 0.
  // SelectClipRgn works with a copy of the region, so the handle can be deleted straight away.
  HRGN tabClip = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  SelectClipRgn(dc, tabClip);
  DeleteObject(tabClip);
  // Starts at the origin of dc and not at the tab's corner, so the background is laid out from
  // there: for a tab from x 100 to 200 it spans 0 to 200 and the clip shows the right half.
  const RECT background{0, 0, rect->right, rect->bottom};
  DrawTabBgEx(dc, &background, position, set);
  if (YIImageGraphics* graphics = images_->CreateGraphicsForDC(dc)) {
    graphics->DrawImagePart(cache.image, rect->left, rect->top, 0, 0, w, h);
    graphics->Release();
  }
  // Puts back the bounding rectangle taken before the tab's clip was set, so later drawing in dc
  // is not confined to this tab.
  HRGN restored = CreateRectRgn(clipBox.left, clipBox.top, clipBox.right, clipBox.bottom);
  SelectClipRgn(dc, restored);
  DeleteObject(restored);
  return true;
}

bool SkinManager::DrawInformationDock(HDC dc, const RECT* rect) {
  if (!Load(kInformationDockSkin, true)) return false;
  if (Is(informationDockSkinType_, kStretch))
    DrawNineGrid(Source(), dc, pictures_[kInformationDockSkin], Rect(rect), 32, 32, 0);
  else DrawTiled(Source(), dc, pictures_[kInformationDockSkin], Rect(rect));
  return true;
}

bool SkinManager::DrawExplorerBarTabSideBar(HDC dc, const RECT* rect, bool selected) {
  if (!rect || !Load(kExplorerBarTabSideBarSkin, false)) return false;
  const int s = selected ? 1 : 0;
  if (Is(explorerBarTabSideBarSkinType_, kStretch))
    DrawNineGrid(Source(), dc, pictures_[kExplorerBarTabSideBarSkin], *rect, 6, 6, s);
  else DrawTiledCell(Source(), dc, pictures_[kExplorerBarTabSideBarSkin], *rect, 6, s);
  SkinPicture& grip = pictures_[kExplorerBarTabSideBarGripSkin];
  // The bar is already painted at this point, so false can also mean a bar without its grip.
  if (!Load(grip, false)) return false;
  // The grip's place is handed back through the caller's rectangle.
  RECT* gripRect = const_cast<RECT*>(rect);
  gripRect->right += 1;
  // Centres the grip, and the order matters: top is worked out from the old bottom, and bottom
  // from the new top. With top 100, bottom 200 and a grip 20 high, top becomes 100 + 50 - 10 = 140
  // and bottom 160.
  gripRect->top = gripRect->top + (gripRect->bottom - gripRect->top) / 2 - grip.height / 2;
  gripRect->bottom = gripRect->top + grip.height;
  DrawNineGrid(Source(), dc, grip, *gripRect, 6, grip.height, s);
  return true;
}

bool SkinManager::DrawInformationDockButton(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kInformationDockButtonSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kInformationDockButtonSkin], Rect(rect), 19, 19, ButtonCell(state));
  return true;
}

bool SkinManager::DrawInformationDockClose(HDC dc, int x, int y, DWORD state) {
  if (!Load(kInformationDockCloseSkin, false)) return false;
  DrawImageCell(Source(), dc, pictures_[kInformationDockCloseSkin], x, y, 15, HotPressedCell(state));
  return true;
}

bool SkinManager::DrawExplorerBarReBar(HDC dc, const RECT* rect) {
  if (!Load(kExplorerBarReBarSkin, false)) return false;
  // Types other than stretch and tile paint nothing and still return true; the information dock,
  // in contrast, tiles for every type but stretch.
  if (Is(explorerBarReBarSkinType_, kStretch))
    DrawNineGrid(Source(), dc, pictures_[kExplorerBarReBarSkin], Rect(rect), 9, 9, 0);
  else if (Is(explorerBarReBarSkinType_, kTile))
    DrawTiled(Source(), dc, pictures_[kExplorerBarReBarSkin], Rect(rect));
  return true;
}

// Gives 0 when the picture cannot be loaded, and 30 at most.
int SkinManager::GetSearchBarDropdownMarkWidth() {
  if (!Load(kSearchBarDropdownMark, true)) return 0;
  return std::min(pictures_[kSearchBarDropdownMark].width, 30);
}

bool SkinManager::DrawSearchBarDropdownMark(HDC dc, int x, int y) {
  SkinPicture& mark = pictures_[kSearchBarDropdownMark];
  if (!Load(mark, true)) return false;
  // Must keep the same limit as GetSearchBarDropdownMarkWidth, or the mark would not match the
  // width reported there. A mark 40 wide gets a target 30 wide, while its source cell stays 40.
  const int width = std::min(mark.width, 30);
  DrawCenteredCell(Source(), dc, mark, RECT{x, y, x + width, y + mark.height}, mark.width, mark.height, 0);
  return true;
}

bool SkinManager::HasMenuItemSkin(int part) {
  if (part < 1 || part > 11) return false;
  // Parts 1 to 11 map to consecutive Picture values from kMenuItem1 on, so the order of that
  // enumeration must not change. Substitutes used by DrawMenuItemSkin are not considered: part 2
  // may be false here and still be drawn.
  return Named(Picture(kMenuItem1 + part - 1));
}

bool SkinManager::DrawMenuItemSkin(HDC dc, const RECT* rect, int part) {
  if (!rect || part < 1 || part > 11) return false;
  Picture chosen = Picture(kMenuItem1 + part - 1);
  // Parts 2, 8 and 9 may borrow the picture of a related part when they have none of their own.
  if (part == 2 && !Named(kMenuItem2)) chosen = kMenuItem1;
  if (part == 8 && !Named(kMenuItemHighlightChecked)) chosen = kMenuItemChecked;
  if (part == 9 && !Named(kMenuItemHighlightRadio)) chosen = kMenuItemRadio;
  RECT working = *rect;
  if (part == 4) working.left += GetMenuSeparatorOffset();
  SkinPicture& picture = pictures_[chosen];
  if (!Load(picture, true) || picture.width == 0 || picture.height == 0) return false;
  if (picture.state == SkinPicture::kImage) {
    // Created just to learn whether image drawing works on this dc, so that failure is reported
    // before anything is painted.
    YIImageGraphics* probe = images_ ? images_->CreateGraphicsForDC(dc) : nullptr;
    if (!probe) return false;
    probe->Release();
  }
  // Parts 1, 2, 3 and 7 follow the item type and part 4 the separator type; with the stretch type
  // they go to the last branch. Parts 10 and 11 go there in any case.
  const bool itemTiles = (part == 1 || part == 2 || part == 3 || part == 7) && !Is(menuItemSkinType_, kStretch);
  const bool separatorTiles = part == 4 && !Is(menuItemSeparatorSkinType_, kStretch);
  if (itemTiles || separatorTiles) {
    DrawNineGrid(Source(), dc, picture, working, picture.width, picture.height, 0);
  } else if (part == 5 || part == 6 || part == 8 || part == 9) {
    // The middle of the icon column: with left 0 and an icon width of 16, c is (0 + 16 + 4) / 2 =
    // 10, so a picture 16 wide starts at x 2. One 24 wide would start at -2 and is held at 0.
    const int c = (rect->left + GetMenuIconWidth() + 4) / 2;
    const int x = c < picture.width / 2 ? 0 : c - picture.width / 2;
    const int y = std::max(0, int((rect->top + rect->bottom) / 2 - picture.height / 2));
    DrawImageCell(Source(), dc, picture, x, y, picture.width, 0);
  } else {
    DrawStretched(Source(), dc, picture, *rect);
  }
  return true;
}

bool SkinManager::DrawToolBarDropDownMarkOnGlass(HDC dc, const RECT* rect, bool enabled) {
  if (!rect || !Load(kToolBarDropDownMarkOnGlass, true)) return false;
  // Places a 9 by 9 mark, centred in height and ending 3 pixels before the right edge: for top 0,
  // bottom 22 and right 100 it covers 88, 7 to 97, 16.
  const int m = rect->top + (rect->bottom - rect->top) / 2 - 4;
  const RECT mark{rect->right - 12, m, rect->right - 3, m + 9};
  BOOL composition = FALSE;
  // With desktop composition on, black written by GDI shows as clear glass, so this wipes the old
  // mark before the new one is drawn over it.
  if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition) {
    HBRUSH black = CreateSolidBrush(0);
    FillRect(dc, &mark, black);
    DeleteObject(black);
  }
  DrawNineGrid(Source(), dc, pictures_[kToolBarDropDownMarkOnGlass], mark, 9, 9, enabled ? 0 : 1);
  return true;
}

// Kind 1 is the splitter picture as it stands and kind 0 the copy in turnedSplitter_; other kinds
// are refused.
bool SkinManager::DrawSplitter(HDC dc, const RECT* rect, int kind) {
  if (kind == 1) return DrawExplorerBarSplitter(dc, rect);
  if (kind != 0) return false;
  SkinPicture& splitter = pictures_[kExplorerBarSplitterSkin];
  if (!Load(splitter, false)) return false;
  // The copy is made once and kept. The flag is set after success only, so a failed image load is
  // tried again at the next call.
  if (!turnedSplitterMade_) {
    if (splitter.state == SkinPicture::kImage) {
      CopyFromImage(Source(), turnedSplitter_, splitter.image);
    } else {
      // CopyFromImage needs a YIImage, so a splitter not held as one is loaded again by name for
      // the copy, and that reference is released right after.
      YIImage* image = images_ ? images_->LoadSkinImage((u"common/" + splitter.name).c_str()) : nullptr;
      if (!image) return false;
      CopyFromImage(Source(), turnedSplitter_, image);
      image->Release();
    }
    turnedSplitterMade_ = true;
  }
  DrawTiled(Source(), dc, turnedSplitter_, Rect(rect));
  return true;
}

bool SkinManager::DrawLikeIE7RebarBackground(HDC dc, const RECT* rect) {
  if (!Load(kLikeIE7RebarBackgroundSkin, false)) return false;
  SkinPicture& picture = pictures_[kLikeIE7RebarBackgroundSkin];
  if (Is(likeIE7RebarBackgroundSkinType_, kStretch)) DrawNineGrid(Source(), dc, picture, Rect(rect), 9, 9, 0);
  else if (Is(likeIE7RebarBackgroundSkinType_, kRightTile)) DrawRightTiled(Source(), dc, picture, Rect(rect));
  else DrawTiled(Source(), dc, picture, Rect(rect));
  return true;
}

bool SkinManager::DrawColorComboBox(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kColorComboBoxSkin, true)) return false;
  DrawNineGrid(Source(), dc, pictures_[kColorComboBoxSkin], Rect(rect), 15, 15, (state & SkinStateHot) ? 1 : 0);
  return true;
}

bool SkinManager::DrawColorComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) {
  if (!Load(kColorComboBoxSkin, true)) return false;
  // The button faces are cells 2 to 4, after the two body cells of DrawColorComboBox; pressed wins
  // over hot.
  const int cell = (state & SkinStatePressed) ? 4 : (state & SkinStateHot) ? 3 : 2;
  DrawNineGrid(Source(), dc, pictures_[kColorComboBoxSkin], Rect(rect), 15, 15, cell);
  // The arrow in cell 5 is the same for every state and goes centred over the face, so it has to
  // be drawn second.
  DrawCenteredCell(Source(), dc, pictures_[kColorComboBoxSkin], Rect(rect), 15, 15, 5);
  return true;
}
