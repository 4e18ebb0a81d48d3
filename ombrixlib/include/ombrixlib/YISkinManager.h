// The skin interface of the host's skin module ("skinmanager.yx"): which pictures the skin
// names, how each part is drawn with them, and the skin's metrics and switches. The host
// implements it; the library's controls, menus and frame call it by position, so the order of
// the slots below is part of the interface. Has operations answer whether the skin names the
// picture; Draw operations answer false when it cannot be drawn, and the caller then paints its
// own look. State words: 16 hot, 256 pressed, 4096 checked or focused, 0x10000 disabled,
// 0x200000 inactive. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"

class YIImage;
class YIImageGraphics;

class YISkinManager : public YIPlugin {
 public:
  virtual bool STDMETHODCALLTYPE SelectSkin(int index) = 0;
  virtual int STDMETHODCALLTYPE GetSkinCount() = 0;
  virtual int STDMETHODCALLTYPE GetSkinName(int index, WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE EnumerateSkins() = 0;
  virtual bool STDMETHODCALLTYPE ReloadSkin() = 0;
  virtual bool STDMETHODCALLTYPE HasLogoSkin() = 0;
  virtual bool STDMETHODCALLTYPE GetLogoSize(SIZE* size) = 0;
  virtual bool STDMETHODCALLTYPE DrawLogo(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasBackgroundSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawBackground(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasBackgroundCloseSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawBackgroundClose(HDC dc, int x, int y, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasButtonSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawButton(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE GetButtonDrawFocus() = 0;
  virtual bool STDMETHODCALLTYPE HasFlatButtonSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawFlatButton(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasTabScrollSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawTabScroll(HDC dc, int x, int y, int arrow, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasTabCloseSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawTabClose(HDC dc, int x, int y, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasSelectTabCloseSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawSelectTabClose(HDC dc, int x, int y, DWORD state) = 0;
  virtual int STDMETHODCALLTYPE GetActiveTabBold() = 0;
  virtual bool STDMETHODCALLTYPE HasExplorerBarCloseSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawExplorerBarClose(HDC dc, int x, int y, DWORD state, bool active) = 0;
  virtual bool STDMETHODCALLTYPE HasExplorerBarSplitterSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawExplorerBarSplitter(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasExplorerBarTitleSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawExplorerBarTitle(HDC dc, const RECT* rect, bool active) = 0;
  virtual bool STDMETHODCALLTYPE HasEditSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawEdit(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasComboBoxSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawComboBox(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE DrawComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE GetComboBoxHoverBoth() = 0;
  virtual bool STDMETHODCALLTYPE HasTabSkin(int position) = 0;
  virtual bool STDMETHODCALLTYPE DrawTab(HDC dc, const RECT* rect, DWORD state, int position) = 0;
  virtual bool STDMETHODCALLTYPE HasTabBgSkin(int position) = 0;
  virtual bool STDMETHODCALLTYPE DrawTabBg(HDC dc, const RECT* rect, int position) = 0;
  virtual bool STDMETHODCALLTYPE HasProgressBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawProgressBar(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE DrawProgressBarIndicator(HDC dc, const RECT* rect, int percent) = 0;
  virtual bool STDMETHODCALLTYPE HasStatusBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawStatusBar(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE DrawStatusBarPane(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE GetStatusBarHideFirstPaneFrame() = 0;
  virtual bool STDMETHODCALLTYPE HasToolBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawToolBarButton(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE DrawToolBarDropDown(HDC dc, const RECT* rect, bool pressed) = 0;
  virtual bool STDMETHODCALLTYPE DrawDropDownMark(HDC dc, const RECT* rect, int rightOffset) = 0;
  virtual bool STDMETHODCALLTYPE GetToolBarShiftPressed() = 0;
  virtual bool STDMETHODCALLTYPE GetToolBarShiftHovered() = 0;
  virtual bool STDMETHODCALLTYPE HasMenuSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawMenuBarItem(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasReBarChevronSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawReBarChevron(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasReBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawReBar(HDC dc, const RECT* rect, bool withLogo) = 0;
  virtual bool STDMETHODCALLTYPE DrawToolBarSkins(HDC dc, int count, const int* ids, const RECT* rects) = 0;
  virtual bool STDMETHODCALLTYPE IsReBarSkinTypeBar() = 0;
  virtual bool STDMETHODCALLTYPE DrawReBarBand(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE GetReBarDrawHorzBorder() = 0;
  virtual bool STDMETHODCALLTYPE GetReBarDrawVertBorder() = 0;
  // The same question as HasReBarSkin, standing a second time in the table.
  virtual bool STDMETHODCALLTYPE HasReBarSkinAgain() = 0;
  virtual bool STDMETHODCALLTYPE DrawReBarGrip(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE GetButtonDrawIcon() = 0;
  virtual bool STDMETHODCALLTYPE HasTabSkinEx(int position, int set) = 0;
  virtual bool STDMETHODCALLTYPE DrawTabEx(HDC dc, const RECT* rect, DWORD state, int position, int set) = 0;
  virtual bool STDMETHODCALLTYPE HasTabBgSkinEx(int position, int set) = 0;
  virtual bool STDMETHODCALLTYPE DrawTabBgEx(HDC dc, const RECT* rect, int position, int set) = 0;
  virtual int STDMETHODCALLTYPE GetActiveTabBoldEx(int set) = 0;
  virtual bool STDMETHODCALLTYPE HasInformationDockSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawInformationDock(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasExplorerBarTabSideBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawExplorerBarTabSideBar(HDC dc, const RECT* rect, bool selected) = 0;
  virtual bool STDMETHODCALLTYPE HasInformationDockButtonSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawInformationDockButton(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE GetInformationDockButtonDrawFocus() = 0;
  virtual bool STDMETHODCALLTYPE HasInformationDockCloseSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawInformationDockClose(HDC dc, int x, int y, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE HasExplorerBarReBarSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawExplorerBarReBar(HDC dc, const RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE HasSearchBarDropdownMark() = 0;
  virtual int STDMETHODCALLTYPE GetSearchBarDropdownMarkWidth() = 0;
  virtual bool STDMETHODCALLTYPE DrawSearchBarDropdownMark(HDC dc, int x, int y) = 0;
  // Menu parts: 1 and 2 a normal item of row stripe 0 and 1, 3 a disabled selected item, 4 a
  // separator, 5 a check, 6 a radio mark, 7 a selected item, 8 a selected check, 9 a selected
  // radio mark, 10 a checked item's icon frame, 11 the icon column.
  virtual bool STDMETHODCALLTYPE HasMenuItemSkin(int part) = 0;
  virtual bool STDMETHODCALLTYPE DrawMenuItemSkin(HDC dc, const RECT* rect, int part) = 0;
  virtual int STDMETHODCALLTYPE GetMenuItemWidth(int textWidth) = 0;
  virtual int STDMETHODCALLTYPE GetMenuItemHeight(int textHeight, bool separator) = 0;
  virtual int STDMETHODCALLTYPE GetMenuIconWidth() = 0;
  virtual int STDMETHODCALLTYPE GetMenuTextOffset() = 0;
  virtual int STDMETHODCALLTYPE GetMenuSeparatorOffset() = 0;
  virtual bool STDMETHODCALLTYPE HasToolBarDropDownMarkOnGlass() = 0;
  virtual bool STDMETHODCALLTYPE DrawToolBarDropDownMarkOnGlass(HDC dc, const RECT* rect, bool enabled) = 0;
  // kind: 1 vertical, 0 horizontal.
  virtual bool STDMETHODCALLTYPE DrawSplitter(HDC dc, const RECT* rect, int kind) = 0;
  virtual bool STDMETHODCALLTYPE HasLikeIE7RebarBackgroundSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawLikeIE7RebarBackground(HDC dc, const RECT* rect) = 0;
  // A YyxAlloc copy of the face name; the caller frees it with YyxFree.
  virtual void STDMETHODCALLTYPE GetMenuItemFontName(WCHAR** face) = 0;
  virtual SHORT STDMETHODCALLTYPE GetMenuItemFontSize() = 0;
  virtual BYTE STDMETHODCALLTYPE GetMenuItemFontCharSet() = 0;
  virtual bool STDMETHODCALLTYPE HasColorComboBoxSkin() = 0;
  virtual bool STDMETHODCALLTYPE DrawColorComboBox(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE DrawColorComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) = 0;
  virtual bool STDMETHODCALLTYPE IsFrameSkinEnabled() = 0;
  // 1 left, 2 right, 3 centre, 0 none.
  virtual int STDMETHODCALLTYPE GetTitleBarTextPosition() = 0;
  virtual bool STDMETHODCALLTYPE GetTitleBarTextOffset(POINT* offset) = 0;
  virtual bool STDMETHODCALLTYPE DrawTitleBar(HDC dc, const RECT* rect, bool active) = 0;
  // 2 right, 1 left, 0 none.
  virtual int STDMETHODCALLTYPE GetSystemButtonPosition() = 0;
  // command: SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE or SC_RESTORE.
  virtual bool STDMETHODCALLTYPE GetCaptionButtonRect(RECT* rect, UINT command) = 0;
  virtual bool STDMETHODCALLTYPE DrawCaptionButton(HDC dc, const RECT* rect, UINT command, DWORD state) = 0;
  // 1 left, 2 right, 0 none.
  virtual int STDMETHODCALLTYPE GetApplicationIconPosition() = 0;
  virtual bool STDMETHODCALLTYPE GetApplicationIconOffset(POINT* offset) = 0;
  // Parts: 0 top edge, 1 top-right, 2 right edge, 3 bottom-right, 4 bottom edge, 5 bottom-left,
  // 6 left edge, 7 top-left.
  virtual bool STDMETHODCALLTYPE GetFramePartRect(RECT* rect, int part) = 0;
  virtual bool STDMETHODCALLTYPE DrawFramePart(HDC dc, const RECT* rect, int part, bool active) = 0;
  // The region belongs to the caller.
  virtual bool STDMETHODCALLTYPE CreateFrameRegion(HRGN* region, const RECT* windowRect) = 0;
  virtual bool STDMETHODCALLTYPE GetMenuItemUseVistaHighlight() = 0;
  virtual bool STDMETHODCALLTYPE CreateFrameCornerRegion(HRGN* region, int part, const RECT* windowRect) = 0;
  // Drawing primitives of the frame over one of the module's own pictures.
  virtual bool STDMETHODCALLTYPE DrawImageCellTransparent(HDC dc, void* picture, int x, int y, int cellWidth,
                                                          int cell) = 0;
  virtual bool STDMETHODCALLTYPE DrawImageCellOnGraphics(YIImageGraphics* graphics, YIImage* image, const RECT* rect,
                                                         int cellWidth, int cellHeight, int cell) = 0;
  virtual bool STDMETHODCALLTYPE DrawImageCellStretched(HDC dc, void* picture, const RECT* rect, int cellWidth,
                                                        int cellHeight, int cell) = 0;
  virtual bool STDMETHODCALLTYPE DrawImageCellTiled(HDC dc, void* picture, const RECT* rect, int cellWidth,
                                                    int cellHeight, int cell) = 0;
};
TW_DECLARE_INTERFACE_ID(YISkinManager, "0C09571C-D072-45B4-84CB-F54F063BF92A")

// Further ids the one skin interface answers; the library asks for them before it uses the
// later operations of the table.
inline constexpr IID IID_YISkinManagerGlass = tw::GuidFromText("DBFA1392-557D-451D-8818-69B72A556D89");
inline constexpr IID IID_YISkinManagerGradation = tw::GuidFromText("FB28DEAE-E3A1-4D42-B49A-E15072611032");
inline constexpr IID IID_YISkinColorsAlternate = tw::GuidFromText("C16C7C7A-F95F-4E77-948B-7104AD791E39");
