/*
 * Fills one array per colour source from the rows of kRows and flattens them into resolved_, which
 * is what GetColor reads. Loading and resolving are separate steps: SetSkinColor writes the skin
 * layer alone, so new skin colours show once Resolve has run. Reset and the two refresh methods
 * reload from Windows or the theme manager and resolve by themselves. SkinColorUnset marks an
 * empty slot in a layer, and the arrays are indexed by id - 1.
 */
#include "modules/skinmanager/SkinColorTable.h"

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"

namespace {

// The published visual-style colour properties read for the theme layer.
enum ThemeColorProperty : int {
  // Rows with this value are skipped by LoadThemeColors, so they go from the skin layer straight
  // to the system colour.
  kNoProperty = 0,
  TMT_MENU = 1605,
  TMT_WINDOW = 1606,
  TMT_MENUTEXT = 1608,
  TMT_CAPTIONTEXT = 1610,
  TMT_HIGHLIGHT = 1614,
  TMT_HIGHLIGHTTEXT = 1615,
  TMT_BTNSHADOW = 1617,
  TMT_GRAYTEXT = 1618,
  TMT_BTNTEXT = 1619,
  TMT_INACTIVECAPTIONTEXT = 1620,
  TMT_BTNHIGHLIGHT = 1621,
  TMT_INFOTEXT = 1624,
};

// A system colour index, or a fixed colour where the system has none.
constexpr int kFixedBlue = -1;

struct ColorRow {
  const char16_t* key;
  int themeProperty;
  int systemColor;
  // A nonzero id must be lower than the row's own id, because Resolve copies a result that has to
  // be worked out already.
  int fallbackId;  // 0: theme, else system
};

// The position is the id: row 0 is id 1. Inserting or moving a row shifts the ids after it, which
// breaks the fallback ids and the two separator ids below.
const ColorRow kRows[kSkinColorCount] = {
    {u"MenuText", TMT_MENUTEXT, COLOR_MENUTEXT, 0},
    {u"MenuHighlight", kNoProperty, COLOR_HIGHLIGHT, 0},
    {u"MenuHighlightText", kNoProperty, COLOR_HIGHLIGHTTEXT, 0},
    {u"ToolBarText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"ToolBarDisabledText", TMT_GRAYTEXT, COLOR_BTNSHADOW, 0},
    {u"ToolBarHighlightText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"ReBarText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"ReBarBorderLight", TMT_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, 0},
    {u"ReBarBorderShadow", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"ReBarBottomSpace", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"TabActiveText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"TabDeactiveText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"StatusBarText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"TabBottomShadow", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"ExplorerBarBottomShadow", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"ExplorerBarActiveTitle", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"ExplorerBarDeactiveTitle", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"BackgroundBorderLight", TMT_WINDOW, COLOR_WINDOW, 0},
    {u"BackgroundBorderShadow", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"BackgroundText", TMT_BTNTEXT, COLOR_BTNTEXT, 0},
    {u"TabUnreadText", kNoProperty, kFixedBlue, 0},
    {u"ScrollTabBkgnd", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"ScrollTabBar", TMT_HIGHLIGHT, COLOR_HIGHLIGHT, 0},
    {u"InformationDockText", TMT_INFOTEXT, COLOR_INFOTEXT, 0},
    {u"MenuItemText1", TMT_MENUTEXT, COLOR_MENUTEXT, 0},
    {u"MenuItemText2", TMT_MENUTEXT, COLOR_MENUTEXT, 0},
    {u"MenuItemBkgnd1", TMT_MENU, COLOR_MENU, 0},
    {u"MenuItemBkgnd2", TMT_MENU, COLOR_MENU, 0},
    {u"MenuItemHighlightText", TMT_HIGHLIGHTTEXT, COLOR_HIGHLIGHTTEXT, 0},
    {u"MenuItemHighlightBkgnd", TMT_HIGHLIGHT, COLOR_HIGHLIGHT, 0},
    {u"MenuItemDisabledText", TMT_GRAYTEXT, COLOR_GRAYTEXT, 0},
    {u"MenuItemSeparatorLight", TMT_BTNSHADOW, COLOR_BTNSHADOW, 0},
    {u"MenuItemSeparatorShadow", TMT_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, 0},
    {u"TitleBarActiveText", TMT_CAPTIONTEXT, COLOR_CAPTIONTEXT, 0},
    {u"TitleBarInactiveText", TMT_INACTIVECAPTIONTEXT, COLOR_INACTIVECAPTIONTEXT, 0},
    {u"DockText", TMT_BTNTEXT, COLOR_BTNTEXT, 7},
    {u"DockToolBarText", TMT_BTNTEXT, COLOR_BTNTEXT, 4},
    {u"DockToolBarDisabledText", TMT_GRAYTEXT, COLOR_BTNSHADOW, 5},
    {u"DockToolBarHighlightText", TMT_BTNTEXT, COLOR_BTNTEXT, 6},
    {u"ReBarInactiveBorderLight", TMT_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, 8},
    {u"ReBarInactiveBorderShadow", TMT_BTNSHADOW, COLOR_BTNSHADOW, 9},
};

// The menu separator colours of the newer visual styles, whatever the style itself gives.
constexpr int kSeparatorLightId = 32;
constexpr int kSeparatorShadowId = 33;
// COLORREF keeps blue in the high byte, so this is red 0xE1, green 0xE1, blue 0xE3.
constexpr COLORREF kNewerSeparatorLight = 0xE3E1E1;
constexpr COLORREF kNewerSeparatorShadow = 0xFFFEFA;

bool IsWindows6OrLater() { return YMisc::IsWinNT() && (YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0)); }

HWND ClientMainWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

}  // namespace

const char16_t* SkinColorTable::KeyOf(int id) { return Valid(id) ? kRows[id - 1].key : nullptr; }

// Drops the skin's colours, so they must be set again afterwards and followed by Resolve. loaded_
// is raised last because LoadThemeColors tests it: the first call skips the style, later ones read
// it.
void SkinColorTable::Reset() {
  resolved_ = Unset();
  skin_ = Unset();
  system_ = Unset();
  LoadThemeColors();
  LoadSystemColors();
  Resolve();
  loaded_ = true;
}

void SkinColorTable::SetSkinColor(int id, COLORREF color) {
  if (Valid(id)) skin_[id - 1] = color;
}

// Reads the layers and not resolved_, so a colour from SetSkinColor counts as 1 even before
// Resolve. An id out of range gives 3.
int SkinColorTable::GetColorSource(int id) const {
  if (!Valid(id)) return 3;
  if (skin_[id - 1] != SkinColorUnset) return 1;
  return theme_[id - 1] != SkinColorUnset ? 2 : 3;
}

COLORREF SkinColorTable::GetColor(int id) const { return Valid(id) ? resolved_[id - 1] : SkinColorUnset; }

void SkinColorTable::RefreshSystemColors() {
  LoadSystemColors();
  Resolve();
}

void SkinColorTable::RefreshThemeColors() {
  LoadThemeColors();
  Resolve();
}

void SkinColorTable::LoadSystemColors() {
  // GetSysColor has no index -1, so that row gets its value here; 0x00FF0000 is pure blue in
  // COLORREF order.
  for (int i = 0; i < kSkinColorCount; ++i)
    system_[i] = kRows[i].systemColor == kFixedBlue ? 0x00FF0000 : GetSysColor(kRows[i].systemColor);
}

void SkinColorTable::LoadThemeColors() {
  // Emptied before the early return, so that no colours of an earlier style stay behind when
  // themes are off.
  theme_ = Unset();
  YThemeManager* themes = YyxGetThemeManager();
  // The first reset of the process, before anything was shown, leaves the style out.
  if (!loaded_ || !themes || !themes->IsLoaded()) return;
  const HWND window = ClientMainWindow();
  // Remembers whether this method did the opening, so that theme data already in use for the
  // window is not closed at the end.
  bool openedHere = false;
  bool open = themes->IsThemeEnabled(window);
  if (!open) {
    open = themes->OpenThemeData(window, u"Window");
    openedHere = true;
  }
  if (open) {
    for (int i = 0; i < kSkinColorCount; ++i) {
      if (kRows[i].themeProperty == kNoProperty) continue;
      COLORREF color = 0;
      // A failed lookup leaves the slot unset, and Resolve then takes the system colour.
      if (themes->GetThemeColor(window, 0, 0, kRows[i].themeProperty, &color, 0) >= 0) theme_[i] = color;
      // Waits for id 33 (i is 32), when the style's values for both separators have been read and
      // can be overwritten.
      if (i + 1 == kSeparatorShadowId && IsWindows6OrLater()) {
        theme_[kSeparatorLightId - 1] = kNewerSeparatorLight;
        theme_[kSeparatorShadowId - 1] = kNewerSeparatorShadow;
      }
    }
  }
  if (openedHere) themes->CloseThemeData(window);
}

// One ascending pass is enough for the fallbacks: for id 36 without a skin colour, resolved_[6] of
// id 7 is already final and is copied.
void SkinColorTable::Resolve() {
  for (int i = 0; i < kSkinColorCount; ++i) {
    if (skin_[i] != SkinColorUnset) resolved_[i] = skin_[i];
    else if (kRows[i].fallbackId) resolved_[i] = resolved_[kRows[i].fallbackId - 1];
    else if (theme_[i] != SkinColorUnset) resolved_[i] = theme_[i];
    else resolved_[i] = system_[i];
  }
}

// Asks about the window given to SetThemeWindow, not the client's main window, and is false until
// one is set.
bool SkinColorTable::IsThemeActive() const {
  YThemeManager* themes = YyxGetThemeManager();
  return themeWindow_ && themes && themes->IsLoaded() && themes->IsThemeEnabled(themeWindow_);
}
