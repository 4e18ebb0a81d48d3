// "skinmanager.yx": the skin of OmbrixLib's controls and of the old-interface widgets. It reads
// the skin definition file (which pictures the skin names, its switches, numbers and colours),
// draws every skinned part of a control, tab, bar, menu or window frame from those pictures, and
// answers the 41 skin colours through its second interface YISkinColors. One object per process
// (PluginService keeps it); pictures load on first draw through the resource manager module and
// stay until the skin is unloaded. UI thread; the count is atomic.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/LegacyHelpers.h"
#include "modules/skinmanager/SkinColorTable.h"
#include "modules/skinmanager/SkinPicture.h"
#include "ombrixlib/YDC.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YStringIdManager.h"
#include "platform/com/object.h"

// Private readers here take it by reference only, so the forward declaration is enough and files
// that include this header need not know the settings class.
class YSetting;

// The drawing-state bits callers pass; each operation tests them in its own order.
enum SkinState : DWORD {
  // The values are separate bits, so a caller can combine them: a control both hot and pressed
  // arrives as 0x110. Test with & rather than ==, and mind the order of the tests, since the first
  // one that matches decides the look.
  SkinStateHot = 0x10,
  SkinStatePressed = 0x100,
  SkinStateDefault = 0x1000,
  SkinStateDisabled = 0x10000,
  SkinStateSelectedTab = 0x100000,
  // Shares a hex digit with SkinStateSelectedTab but not a bit, so both together read 0x300000.
  SkinStateInactive = 0x200000,
};

// Every id of the one skin interface: the library asks for different ones of them before it
// uses later operations of the table.
inline constexpr IID kSkinManagerIds[] = {
    tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0"), tw::GuidFromText("6905D44B-56EF-44C4-9916-60F0326417DB"),
    tw::GuidFromText("02A88675-5FF9-4FEB-9ADD-2A1D3314F23A"), tw::GuidFromText("E222631C-1DB5-4EE5-BE00-B8609737B5AB"),
    tw::GuidFromText("907B9B84-36FA-4C72-B798-3B66A380778C"), tw::GuidFromText("DBFA1392-557D-451D-8818-69B72A556D89"),
    tw::GuidFromText("0C09571C-D072-45B4-84CB-F54F063BF92A"), tw::GuidFromText("4DAA21F1-FCF6-4233-9B5D-857EE88189EE"),
    tw::GuidFromText("FB28DEAE-E3A1-4D42-B49A-E15072611032"),
};
// Kept apart from kSkinManagerIds because these ids lead to the YISkinColors table. An id put in
// the wrong list would hand the caller a table whose slots hold other operations.
inline constexpr IID kSkinColorIds[] = {tw::GuidFromText("6C3DEE9F-03DB-4672-81B3-CB929D80F6B9"),
                                        tw::GuidFromText("C16C7C7A-F95F-4E77-948B-7104AD791E39")};

// One object with two interface bases, each reached through its own id list. The template
// arguments name the array entries one by one, so an id added to kSkinManagerIds or kSkinColorIds
// is not answered until its index is listed here too. YIPlugin is a base of both interfaces and
// would be ambiguous, so its id is tied to the YISkinManager side alone. The order of the virtual
// functions belongs to the interfaces; the order of the overrides below has no effect on callers.
class SkinManager final
    : public tw::ComObject<
          SkinManager,
          tw::AlsoAnswers<NullDispatch<YISkinManager>, kSkinManagerIds[0], kSkinManagerIds[1], kSkinManagerIds[2],
                          kSkinManagerIds[3], kSkinManagerIds[4], kSkinManagerIds[5], kSkinManagerIds[6],
                          kSkinManagerIds[7], kSkinManagerIds[8], __uuidof(YIPlugin)>,
          tw::AlsoAnswers<NullDispatch<YISkinColors>, kSkinColorIds[0], kSkinColorIds[1]>>,
      public YObject {
 public:
  SkinManager();

  // YIPlugin, shared by both interfaces
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override;
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }

  // YISkinColors
  int STDMETHODCALLTYPE GetColorSource(int colorId) override { return colors_.GetColorSource(colorId); }
  // The color operations go straight to colors_ and touch no other member, so they do not depend
  // on whether a skin is loaded or its pictures could be opened.
  COLORREF STDMETHODCALLTYPE GetColor(int colorId) override { return colors_.GetColor(colorId); }
  void STDMETHODCALLTYPE RefreshSystemColors() override { colors_.RefreshSystemColors(); }
  void STDMETHODCALLTYPE RefreshThemeColors() override { colors_.RefreshThemeColors(); }
  void STDMETHODCALLTYPE ResolveColors() override { colors_.Resolve(); }
  void STDMETHODCALLTYPE SetThemeWindow(HWND window) override { colors_.SetThemeWindow(window); }
  HWND STDMETHODCALLTYPE GetThemeWindow() override { return colors_.GetThemeWindow(); }
  bool STDMETHODCALLTYPE IsThemeActive() override { return colors_.IsThemeActive(); }

  // YISkinManager
  bool STDMETHODCALLTYPE SelectSkin(int index) override;
  int STDMETHODCALLTYPE GetSkinCount() override;
  int STDMETHODCALLTYPE GetSkinName(int index, WCHAR** name) override;
  void STDMETHODCALLTYPE EnumerateSkins() override;
  bool STDMETHODCALLTYPE ReloadSkin() override;
  bool STDMETHODCALLTYPE HasLogoSkin() override;
  bool STDMETHODCALLTYPE GetLogoSize(SIZE* size) override;
  bool STDMETHODCALLTYPE DrawLogo(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasBackgroundSkin() override;
  bool STDMETHODCALLTYPE DrawBackground(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasBackgroundCloseSkin() override;
  bool STDMETHODCALLTYPE DrawBackgroundClose(HDC dc, int x, int y, DWORD state) override;
  bool STDMETHODCALLTYPE HasButtonSkin() override;
  bool STDMETHODCALLTYPE DrawButton(HDC dc, const RECT* rect, DWORD state) override;
  // Answered from the stored switch without opening a picture, like the other inline getters
  // below. Before a skin sets the switch the caller gets the initial value of the field, here
  // true.
  bool STDMETHODCALLTYPE GetButtonDrawFocus() override { return buttonDrawFocus_; }
  bool STDMETHODCALLTYPE HasFlatButtonSkin() override;
  bool STDMETHODCALLTYPE DrawFlatButton(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE HasTabScrollSkin() override;
  bool STDMETHODCALLTYPE DrawTabScroll(HDC dc, int x, int y, int arrow, DWORD state) override;
  bool STDMETHODCALLTYPE HasTabCloseSkin() override;
  bool STDMETHODCALLTYPE DrawTabClose(HDC dc, int x, int y, DWORD state) override;
  bool STDMETHODCALLTYPE HasSelectTabCloseSkin() override;
  bool STDMETHODCALLTYPE DrawSelectTabClose(HDC dc, int x, int y, DWORD state) override;
  // The operations without a set are the Ex forms with set 0. Keeping the logic in the Ex forms
  // means that an old caller and a new one asking for set 0 cannot get different answers.
  int STDMETHODCALLTYPE GetActiveTabBold() override { return GetActiveTabBoldEx(0); }
  bool STDMETHODCALLTYPE HasExplorerBarCloseSkin() override;
  bool STDMETHODCALLTYPE DrawExplorerBarClose(HDC dc, int x, int y, DWORD state, bool active) override;
  bool STDMETHODCALLTYPE HasExplorerBarSplitterSkin() override;
  bool STDMETHODCALLTYPE DrawExplorerBarSplitter(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasExplorerBarTitleSkin() override;
  bool STDMETHODCALLTYPE DrawExplorerBarTitle(HDC dc, const RECT* rect, bool active) override;
  bool STDMETHODCALLTYPE HasEditSkin() override;
  bool STDMETHODCALLTYPE DrawEdit(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE HasComboBoxSkin() override;
  bool STDMETHODCALLTYPE DrawComboBox(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE DrawComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE GetComboBoxHoverBoth() override { return comboBoxHoverBoth_; }
  // Set 0 again; DrawTab below passes the same set, so the question and the drawing refer to the
  // same picture.
  bool STDMETHODCALLTYPE HasTabSkin(int position) override { return HasTabSkinEx(position, 0); }
  bool STDMETHODCALLTYPE DrawTab(HDC dc, const RECT* rect, DWORD state, int position) override {
    return DrawTabEx(dc, rect, state, position, 0);
  }
  bool STDMETHODCALLTYPE HasTabBgSkin(int position) override { return HasTabBgSkinEx(position, 0); }
  bool STDMETHODCALLTYPE DrawTabBg(HDC dc, const RECT* rect, int position) override {
    return DrawTabBgEx(dc, rect, position, 0);
  }
  bool STDMETHODCALLTYPE HasProgressBarSkin() override;
  bool STDMETHODCALLTYPE DrawProgressBar(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE DrawProgressBarIndicator(HDC dc, const RECT* rect, int percent) override;
  bool STDMETHODCALLTYPE HasStatusBarSkin() override;
  bool STDMETHODCALLTYPE DrawStatusBar(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE DrawStatusBarPane(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE GetStatusBarHideFirstPaneFrame() override { return statusBarHideFirstPaneFrame_; }
  bool STDMETHODCALLTYPE HasToolBarSkin() override;
  bool STDMETHODCALLTYPE DrawToolBarButton(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE DrawToolBarDropDown(HDC dc, const RECT* rect, bool pressed) override;
  bool STDMETHODCALLTYPE DrawDropDownMark(HDC dc, const RECT* rect, int rightOffset) override;
  bool STDMETHODCALLTYPE GetToolBarShiftPressed() override { return toolBarShiftPressed_; }
  bool STDMETHODCALLTYPE GetToolBarShiftHovered() override { return toolBarShiftHovered_; }
  bool STDMETHODCALLTYPE HasMenuSkin() override;
  bool STDMETHODCALLTYPE DrawMenuBarItem(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE HasReBarChevronSkin() override;
  bool STDMETHODCALLTYPE DrawReBarChevron(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasReBarSkin() override;
  bool STDMETHODCALLTYPE DrawReBar(HDC dc, const RECT* rect, bool withLogo) override;
  bool STDMETHODCALLTYPE DrawToolBarSkins(HDC dc, int count, const int* ids, const RECT* rects) override;
  bool STDMETHODCALLTYPE IsReBarSkinTypeBar() override;
  bool STDMETHODCALLTYPE DrawReBarBand(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE GetReBarDrawHorzBorder() override { return reBarDrawHorzBorder_; }
  bool STDMETHODCALLTYPE GetReBarDrawVertBorder() override { return reBarDrawVertBorder_; }
  // Fills a second slot of the interface table with the answer of HasReBarSkin. The slot has to
  // stay, as removing it would shift the operations after it for callers that use the table.
  bool STDMETHODCALLTYPE HasReBarSkinAgain() override { return HasReBarSkin(); }
  bool STDMETHODCALLTYPE DrawReBarGrip(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE GetButtonDrawIcon() override { return buttonDrawIcon_; }
  bool STDMETHODCALLTYPE HasTabSkinEx(int position, int set) override;
  bool STDMETHODCALLTYPE DrawTabEx(HDC dc, const RECT* rect, DWORD state, int position, int set) override;
  bool STDMETHODCALLTYPE HasTabBgSkinEx(int position, int set) override;
  bool STDMETHODCALLTYPE DrawTabBgEx(HDC dc, const RECT* rect, int position, int set) override;
  int STDMETHODCALLTYPE GetActiveTabBoldEx(int set) override;
  bool STDMETHODCALLTYPE HasInformationDockSkin() override;
  bool STDMETHODCALLTYPE DrawInformationDock(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasExplorerBarTabSideBarSkin() override;
  bool STDMETHODCALLTYPE DrawExplorerBarTabSideBar(HDC dc, const RECT* rect, bool selected) override;
  bool STDMETHODCALLTYPE HasInformationDockButtonSkin() override;
  bool STDMETHODCALLTYPE DrawInformationDockButton(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE GetInformationDockButtonDrawFocus() override { return informationDockButtonDrawFocus_; }
  bool STDMETHODCALLTYPE HasInformationDockCloseSkin() override;
  bool STDMETHODCALLTYPE DrawInformationDockClose(HDC dc, int x, int y, DWORD state) override;
  bool STDMETHODCALLTYPE HasExplorerBarReBarSkin() override;
  bool STDMETHODCALLTYPE DrawExplorerBarReBar(HDC dc, const RECT* rect) override;
  bool STDMETHODCALLTYPE HasSearchBarDropdownMark() override;
  int STDMETHODCALLTYPE GetSearchBarDropdownMarkWidth() override;
  bool STDMETHODCALLTYPE DrawSearchBarDropdownMark(HDC dc, int x, int y) override;
  bool STDMETHODCALLTYPE HasMenuItemSkin(int part) override;
  bool STDMETHODCALLTYPE DrawMenuItemSkin(HDC dc, const RECT* rect, int part) override;
  int STDMETHODCALLTYPE GetMenuItemWidth(int textWidth) override;
  int STDMETHODCALLTYPE GetMenuItemHeight(int textHeight, bool separator) override;
  int STDMETHODCALLTYPE GetMenuIconWidth() override;
  int STDMETHODCALLTYPE GetMenuTextOffset() override;
  int STDMETHODCALLTYPE GetMenuSeparatorOffset() override;
  bool STDMETHODCALLTYPE HasToolBarDropDownMarkOnGlass() override;
  bool STDMETHODCALLTYPE DrawToolBarDropDownMarkOnGlass(HDC dc, const RECT* rect, bool enabled) override;
  bool STDMETHODCALLTYPE DrawSplitter(HDC dc, const RECT* rect, int kind) override;
  bool STDMETHODCALLTYPE HasLikeIE7RebarBackgroundSkin() override;
  bool STDMETHODCALLTYPE DrawLikeIE7RebarBackground(HDC dc, const RECT* rect) override;
  void STDMETHODCALLTYPE GetMenuItemFontName(WCHAR** face) override;
  // The field is an unsigned WORD and the interface wants a signed SHORT, so a size above 32767
  // comes out negative: 40000 is returned as -25536.
  SHORT STDMETHODCALLTYPE GetMenuItemFontSize() override { return SHORT(menuItemFontSize_); }
  BYTE STDMETHODCALLTYPE GetMenuItemFontCharSet() override { return menuItemFontCharSet_; }
  bool STDMETHODCALLTYPE HasColorComboBoxSkin() override;
  bool STDMETHODCALLTYPE DrawColorComboBox(HDC dc, const RECT* rect, DWORD state) override;
  bool STDMETHODCALLTYPE DrawColorComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) override;
  // A window asks this before it gives up its system frame, so the answer covers the frame as a
  // whole and not single pieces of it.
  bool STDMETHODCALLTYPE IsFrameSkinEnabled() override { return frameComplete_; }
  int STDMETHODCALLTYPE GetTitleBarTextPosition() override;
  bool STDMETHODCALLTYPE GetTitleBarTextOffset(POINT* offset) override;
  bool STDMETHODCALLTYPE DrawTitleBar(HDC dc, const RECT* rect, bool active) override;
  int STDMETHODCALLTYPE GetSystemButtonPosition() override;
  bool STDMETHODCALLTYPE GetCaptionButtonRect(RECT* rect, UINT command) override;
  bool STDMETHODCALLTYPE DrawCaptionButton(HDC dc, const RECT* rect, UINT command, DWORD state) override;
  int STDMETHODCALLTYPE GetApplicationIconPosition() override;
  bool STDMETHODCALLTYPE GetApplicationIconOffset(POINT* offset) override;
  bool STDMETHODCALLTYPE GetFramePartRect(RECT* rect, int part) override;
  bool STDMETHODCALLTYPE DrawFramePart(HDC dc, const RECT* rect, int part, bool active) override;
  bool STDMETHODCALLTYPE CreateFrameRegion(HRGN* region, const RECT* windowRect) override;
  bool STDMETHODCALLTYPE GetMenuItemUseVistaHighlight() override { return menuItemUseVistaHighlight_; }
  bool STDMETHODCALLTYPE CreateFrameCornerRegion(HRGN* region, int part, const RECT* windowRect) override;
  // The picture crosses the interface as an untyped pointer, so the compiler cannot check what a
  // caller hands over here or in the stretched and tiled forms.
  bool STDMETHODCALLTYPE DrawImageCellTransparent(HDC dc, void* picture, int x, int y, int cellWidth,
                                                  int cell) override;
  bool STDMETHODCALLTYPE DrawImageCellOnGraphics(YIImageGraphics* graphics, YIImage* image, const RECT* rect,
                                                 int cellWidth, int cellHeight, int cell) override;
  bool STDMETHODCALLTYPE DrawImageCellStretched(HDC dc, void* picture, const RECT* rect, int cellWidth,
                                                int cellHeight, int cell) override;
  bool STDMETHODCALLTYPE DrawImageCellTiled(HDC dc, void* picture, const RECT* rect, int cellWidth, int cellHeight,
                                            int cell) override;

  // The skin pictures by their keys in the definition file.
  enum Picture {
    // The values index pictures_ and therefore run from 0 without gaps. A new picture goes before
    // kPictureCount, which sizes the array and must stay last.
    kBackgroundCloseSkin, kBackgroundSkin, kButtonSkin, kFlatButtonSkin, kTabCloseSkin, kTabScrollSkin,
    kSelectTabCloseSkin, kExplorerBarCloseSkin, kExplorerBarSplitterSkin, kExplorerBarTitleSkin, kEditSkin,
    kColorComboBoxSkin, kComboBoxSkin, kToolBarSkin, kStatusBarSkin, kProgressBarSkin, kProgressBarIndicatorSkin,
    kMenuSkin, kLogoSkin, kReBarSkin, kReBarGripSkin, kReBarChevronSkin, kReBarInactiveSkin, kReBarGripInactiveSkin,
    kInformationDockSkin, kExplorerBarTabSideBarSkin, kExplorerBarTabSideBarGripSkin, kInformationDockButtonSkin,
    kInformationDockCloseSkin, kExplorerBarReBarSkin, kSearchBarDropdownMark,
    kMenuItem1, kMenuItem2, kMenuItemDisabled, kMenuItemSeparator, kMenuItemChecked, kMenuItemRadio,
    kMenuItemHighlight, kMenuItemHighlightChecked, kMenuItemHighlightRadio, kMenuItemIconEnable,
    kMenuItemIconBkgnd, kToolBarDropDownMarkOnGlass, kLikeIE7RebarBackgroundSkin,
    kTitleBarCloseButtonSkin, kTitleBarRestoreButtonSkin, kTitleBarMaximizeButtonSkin,
    // From kFrameTopSkin on, the frame pieces run clockwise, an edge followed by the corner next
    // to it: kFrameTopSkin + 1 is the top right corner and + 2 the right edge.
    kTitleBarMinimizeButtonSkin, kTitleBarSkin, kFrameTopSkin, kFrameTopRightSkin, kFrameRightSkin,
    kFrameBottomRightSkin, kFrameBottomSkin, kFrameBottomLeftSkin, kFrameLeftSkin, kFrameTopLeftSkin,
    kPictureCount
  };
  // The picture of the key, for the frame primitives and tests.
  SkinPicture& PictureOf(Picture picture) { return pictures_[picture]; }

 private:
  // Private, so code outside the class can neither put a SkinManager on the stack nor delete one
  // through this type; its life ends through the reference count.
  ~SkinManager() override;

  // These are positions in keywords_ and not the ids that the type fields hold. Compare through
  // Is, which does the lookup; kKeywordCount sizes the array and stays last.
  enum Keyword { kStretch, kTile, kRightTile, kBar, kAuto, kEnable, kDisable, kLeft, kRight, kCenter, kNone, kKeywordCount };
  // Pairs a picture with the number it is looked up by, because such numbers need not be
  // consecutive and so cannot serve as array indexes.
  struct NumberedPicture {
    int number = 0;
    SkinPicture picture;
  };
  // A plain struct without a destructor of its own: the image reference is not given back by
  // itself, so release it before the pointer is overwritten or the entry dropped.
  struct TabCache {
    YMemDC dc;
    YIImage* image = nullptr;  // one reference
  };

  bool LoadSkin();
  void UnloadSkin();
  void ResetSkin();
  void ReadControls(YSetting& setting, const std::u16string& variant);
  // The parts of the [Controls] section, in the order ReadControls reads them.
  class ControlsSection;
  // The readers take the section as const and return nothing, so what they find can only be left
  // in the members. A value that one reader needs from another has to be read earlier.
  void ReadTabControls(const ControlsSection& section);
  void ReadBarControls(const ControlsSection& section);
  void ReadReBarControls(const ControlsSection& section);
  void ReadDockControls(const ControlsSection& section);
  void ReadMenuControls(const ControlsSection& section);
  void ReadToolBarNumbers(const ControlsSection& section);
  void ReadSkinTypes(const ControlsSection& section);
  void ReadFrameControls(const ControlsSection& section);
  void ReadPicture(const ControlsSection& section, Picture picture);
  void ReadVariantPicture(const ControlsSection& section, Picture picture, const std::u16string& fallback);
  int ReadType(const ControlsSection& section, const char16_t* key, const char16_t* fallback);
  void ReadSettings(YSetting& setting);
  void ReadColors(YSetting& setting);
  // Needed whenever the tab pictures change or go away, since a cache left behind would go on
  // showing the earlier skin.
  void DropTabCaches();
  void ComputeMenuMetrics();
  // Built afresh for each use from borrowed pointers, with no reference taken. LinkResourceManager
  // has to come before the first draw: with a null pointer EnsureLoaded marks the picture as
  // failed, and it then stays undrawn until it is unloaded, even if the interfaces arrive later.
  SkinPictureSource Source() const { return {resources_, images_}; }
  // Turns a type word of the definition file into a number once, so that drawing compares integers
  // instead of strings.
  int TypeId(const std::u16string& text) { return ids_.StringToId(text.c_str()); }
  // The first argument is an id from ids_, the second a position. Is(reBarSkinType_, kTile)
  // compares the field with keywords_[1], not with 1.
  bool Is(int id, Keyword keyword) const { return id == keywords_[keyword]; }
  // Tells that the skin names a picture, not that its file can be opened. A part can therefore be
  // reported as skinned while Load still returns false, so drawing code has to check Load as well.
  bool Named(Picture picture) const { return pictures_[picture].Named(); }
  // Loads the picture; false when it cannot be drawn.
  bool Load(Picture picture, bool keyColors) { return EnsureLoaded(Source(), pictures_[picture], keyColors); }
  // For pictures held outside pictures_, such as those of the tabs or the numbered ones, which
  // have no Picture key.
  bool Load(SkinPicture& picture, bool keyColors) { return EnsureLoaded(Source(), picture, keyColors); }
  // Returns a reference into this object, so unloading the skin changes the picture behind it; do
  // not keep it across a reload.
  SkinPicture& TabPicture(int position, int set, bool background);
  void LinkResourceManager();

  SkinColorTable colors_;
  std::vector<std::u16string> skinNames_;
  // An id has meaning within this table only. The keywords and the type fields must both come from
  // it, or Is compares unrelated numbers.
  YStringIdManager ids_;
  // Starts as zeros, and so do the type fields. Until it is filled, an unset type equals every
  // keyword, so the fill has to come before the first use of Is.
  std::array<int, kKeywordCount> keywords_{};

  // The loaded skin.
  std::array<SkinPicture, kPictureCount> pictures_;
  // Plain arrays without a bounds check: the set must be 0 or 1 and the position 0 to 3 before
  // they are used as indexes here or in tabBackgrounds_.
  SkinPicture tabPictures_[2][4];
  SkinPicture tabBackgrounds_[2][4];
  // Room for ten; numberedCount_ tells how many entries are in use and must not pass 10, since
  // nothing checks the index.
  NumberedPicture numbered_[10];
  int numberedCount_ = 0;
  SkinPicture turnedSplitter_;
  bool turnedSplitterMade_ = false;
  int toolBarSkinXLeft_ = 0;
  // The initial values from here on are the behavior for a skin that leaves a key out. They have
  // to be in force again before another skin is read, or a switch of the previous skin would carry
  // over into one that does not mention it.
  bool buttonDrawFocus_ = true;
  bool comboBoxHoverBoth_ = false;
  bool statusBarHideFirstPaneFrame_ = false;
  bool toolBarShiftPressed_ = true;
  bool toolBarShiftHovered_ = false;
  bool reBarDrawHorzBorder_ = false;
  bool reBarDrawVertBorder_ = false;
  bool reBarUseElegance_ = false;
  bool buttonDrawIcon_ = true;
  bool informationDockButtonDrawFocus_ = true;
  bool menuItemSeparatorBeginsWithText_ = false;
  bool menuItemUseVistaHighlight_ = true;
  // IsFrameSkinEnabled returns this as it is, so it must be settled by the end of a load and not
  // worked out while a window is drawing.
  bool frameComplete_ = false;
  // The type fields hold ids from ids_, not Keyword values, and 0 means that nothing has been read
  // yet. Test them with Is.
  int informationDockSkinType_ = 0;
  int explorerBarTabSideBarSkinType_ = 0;
  int explorerBarReBarSkinType_ = 0;
  int menuItemSkinType_ = 0;
  int menuItemSeparatorSkinType_ = 0;
  int likeIE7RebarBackgroundSkinType_ = 0;
  int reBarSkinType_ = 0;
  int reBarGripSkinType_ = 0;
  // One entry for each tab set, so the two sets can fill their backgrounds in different ways.
  int tabBgSkinType_[2] = {};
  int statusBarSkinType_ = 0;
  int progressBarIndicatorSkinType_ = 0;
  int titleBarSkinType_ = 0;
  int frameSkinType_ = 0;
  int titleBarTextPosition_ = 0;
  int systemButtonPosition_ = 0;
  int applicationIconPosition_ = 0;
  int logoSkinPosition_ = 0;
  int activeTabBold_[2] = {};
  // The menu measures are unsigned while the getters return int. Convert before subtracting: 16 -
  // 20 in DWORD gives 4294967292, not -4.
  DWORD menuItemHeight_ = 0;
  DWORD menuItemSeparatorHeight_ = 0;
  DWORD menuItemIconWidth_ = 0;
  DWORD menuItemTextOffset_ = 0;
  DWORD menuItemSeparatorOffset_ = 0;
  std::u16string menuItemFontName_;
  WORD menuItemFontSize_ = 0;
  // 1 is DEFAULT_CHARSET, which leaves the choice to the system when the skin names no character
  // set.
  BYTE menuItemFontCharSet_ = 1;
  // DrawProgressIndicator limits the padding it is given to 0 to 10, so a value of 25 has the
  // effect of 10.
  DWORD progressBarIndicatorPaddingX_ = 1;
  DWORD progressBarIndicatorPaddingY_ = 1;
  // One point serves both maximize and restore: they have a picture each, but a window shows one
  // or the other in the same place.
  POINT maximizeRestoreButton_{};
  POINT minimizeButton_{};
  POINT closeButton_{};
  // Unlike the offsets around it, this one does not start at zero, so an icon without a position
  // in the skin still stands clear of the window's corner.
  POINT applicationIcon_{6, 7};
  POINT titleBarText_{};
  // One rectangle for each corner of the frame, empty until filled.
  RECT cornerRects_[4]{};
  // Says that the three cached values below are out of date and ComputeMenuMetrics has to run
  // before they are read. It starts as false, so without a skin the initial 16, 22 and 0 are valid
  // answers.
  bool menuMetricsDirty_ = false;
  int cachedMenuIconWidth_ = 16;
  int cachedMenuTextOffset_ = 22;
  int cachedMenuSeparatorOffset_ = 0;
  // A flag of its own because an empty skinNames_ cannot tell a search that found nothing from one
  // that has not run.
  bool skinsListed_ = false;

  // 2 * 4 * 4 = 32 entries, any of which may hold an image reference, so dropping the caches has
  // to walk all three dimensions.
  TabCache tabCaches_[2][4][4];

  // The resource manager's interfaces, fetched at the first load of the process.
  YIResourceManager* resources_ = nullptr;
  // Used apart from resources_: this one opens png pictures and supplies drawing surfaces, the
  // other opens bmp files. A loaded bitmap can thus still be drawn when images_ is null.
  YISkinImages* images_ = nullptr;
};
