#include "modules/skinmanager/SkinManagerModule.h"

#include <cstdlib>

#include "core_library/ServiceLookup.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kModuleGuid[] = u"{38B50896-C460-4094-B2E3-DBC0094DFF1F}";

constexpr const char16_t* kKeywordTexts[] = {u"stretch", u"tile",  u"right-tile", u"bar",    u"auto", u"enable",
                                             u"disable", u"left",  u"right",      u"center", u"none"};

constexpr const char16_t* kPictureKeys[SkinManager::kPictureCount] = {
    u"BackgroundCloseSkin", u"BackgroundSkin", u"ButtonSkin", u"FlatButtonSkin", u"TabCloseSkin", u"TabScrollSkin",
    u"SelectTabCloseSkin", u"ExplorerBarCloseSkin", u"ExplorerBarSplitterSkin", u"ExplorerBarTitleSkin", u"EditSkin",
    u"ColorComboBoxSkin", u"ComboBoxSkin", u"ToolBarSkin", u"StatusBarSkin", u"ProgressBarSkin",
    u"ProgressBarIndicatorSkin", u"MenuSkin", u"LogoSkin", u"ReBarSkin", u"ReBarGripSkin", u"ReBarChevronSkin",
    u"ReBarInactiveSkin", u"ReBarGripInactiveSkin", u"InformationDockSkin", u"ExplorerBarTabSideBarSkin",
    u"ExplorerBarTabSideBarGripSkin", u"InformationDockButtonSkin", u"InformationDockCloseSkin",
    u"ExplorerBarReBarSkin", u"SearchBarDropdownMark", u"MenuItem1", u"MenuItem2", u"MenuItemDisabled",
    u"MenuItemSeparator", u"MenuItemChecked", u"MenuItemRadio", u"MenuItemHighlight", u"MenuItemHighlightChecked",
    u"MenuItemHighlightRadio", u"MenuItemIconEnable", u"MenuItemIconBkgnd", u"ToolBarDropDownMarkOnGlass",
    u"LikeIE7RebarBackgroundSkin", u"TitleBarCloseButtonSkin", u"TitleBarRestoreButtonSkin",
    u"TitleBarMaximizeButtonSkin", u"TitleBarMinimizeButtonSkin", u"TitleBarSkin", u"FrameTopSkin",
    u"FrameTopRightSkin", u"FrameRightSkin", u"FrameBottomRightSkin", u"FrameBottomSkin", u"FrameBottomLeftSkin",
    u"FrameLeftSkin", u"FrameTopLeftSkin",
};

constexpr IID kResourceManagerId = tw::GuidFromText("000F8F44-E5ED-40E2-9200-EF5B481D0F97");

bool IsWindows6OrLater() { return YMisc::IsWinNT() && (YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0)); }

bool ThemesLoaded() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded();
}

// "XP", "Vista" from Windows 6.0 on, and "Classic" whenever the client is drawn without
// visual styles.
std::u16string SkinVariant() {
  std::u16string variant = IsWindows6OrLater() ? u"Vista" : u"XP";
  YThemeManager* themes = YyxGetThemeManager();
  if (!themes || !themes->IsClientThemed()) variant = u"Classic";
  return variant;
}

std::u16string DefaultSkinFolder() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return {};
  ServiceTextLookup lookup;
  lookup.InitAndLookup(directories.Get(), u"rc.skins.default");
  if (FAILED(lookup.GetResult())) return {};
  const CStringW& text = lookup.GetText();
  return std::u16string(text.GetString(), text.GetLength());
}

std::u16string Text(const YString& text) { return text.c_str() ? std::u16string(text.c_str()) : std::u16string(); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// An invalid first digit counts as 0 for the high half; an invalid second digit adds nothing.
int ParseHexByte(char16_t high, char16_t low) {
  const int h = HexDigit(high);
  const int l = HexDigit(low);
  return (h < 0 ? 0 : h << 4) + (l < 0 ? 0 : l);
}

COLORREF ReadSkinColor(YSetting& setting, const char16_t* key) {
  const std::u16string value = Text(setting.ReadString(key, u""));
  if (value.size() != 7 || value[0] != u'#') return SkinColorUnset;
  const int red = ParseHexByte(value[1], value[2]);
  const int green = ParseHexByte(value[3], value[4]);
  const int blue = ParseHexByte(value[5], value[6]);
  return COLORREF(red | green << 8 | blue << 16);
}

// The C run time's decimal reading: leading blanks and a sign, up to the first non-digit.
int DecimalPrefix(const std::u16string& text) { return std::atoi(tw::Utf16ToUtf8(text).c_str()); }

}  // namespace

SkinManager::SkinManager() { colors_.Reset(); }

SkinManager::~SkinManager() {
  UnloadSkin();
  if (images_) images_->Release();
  if (resources_) resources_->Release();
}

bool SkinManager::InitializePlugin() {
  for (int i = 0; i < kKeywordCount; ++i) keywords_[i] = TypeId(kKeywordTexts[i]);
  LoadSkin();
  return true;
}

bool SkinManager::FinalizePlugin() {
  UnloadSkin();
  return true;
}

void SkinManager::GetPluginGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(kModuleGuid);
}

bool SkinManager::SelectSkin(int index) {
  DropTabCaches();
  WCHAR* name = nullptr;
  GetSkinName(index, &name);
  // The client keeps its one skin: the request changes nothing there.
  if (YIClient* client = YyxGetClient()) client->Reserved9(reinterpret_cast<UINT_PTR>(name));
  YyxFree(name);
  return true;
}

int SkinManager::GetSkinCount() {
  EnumerateSkins();
  return int(skinNames_.size());
}

int SkinManager::GetSkinName(int index, WCHAR** name) {
  EnumerateSkins();
  if (!name) return 0;
  *name = nullptr;
  if (index < 0 || std::size_t(index) >= skinNames_.size()) return 0;
  *name = CopyStringToYyxAlloc(skinNames_[std::size_t(index)]);
  return 1;
}

void SkinManager::EnumerateSkins() {
  if (skinsListed_) return;
  skinsListed_ = true;
  skinNames_.clear();
  skinNames_.emplace_back(u"default");
  YIClient* client = YyxGetClient();
  WCHAR* path = nullptr;
  if (!client || !client->GetSpecialPath(17, &path) || !path) return;
  const std::u16string folder(path);
  YyxFree(path);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::u16string name(found.cFileName);
    if (name == u"." || name == u".." || tw::WideCompareNoCase(name, u"default") == 0) continue;
    if (YMisc::IsFileExist((folder + name + u"/skin.ini").c_str())) skinNames_.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool SkinManager::ReloadSkin() {
  UnloadSkin();
  return LoadSkin();
}

void SkinManager::LinkResourceManager() {
  if (resources_) return;
  YIClient* client = YyxGetClient();
  void* manager = nullptr;
  if (!client || !client->GetModuleInterface(kResourceManagerId, &manager) || !manager) return;
  resources_ = static_cast<YIResourceManager*>(manager);
  void* images = nullptr;
  if (SUCCEEDED(resources_->QueryInterface(__uuidof(YISkinImages), &images))) images_ = static_cast<YISkinImages*>(images);
}

void SkinManager::ResetSkin() {
  for (int i = 0; i < kPictureCount; ++i)
    if (i != kExplorerBarTabSideBarSkin && i != kExplorerBarTabSideBarGripSkin) pictures_[std::size_t(i)].Clear();
  for (auto& set : tabPictures_)
    for (SkinPicture& picture : set) picture.Clear();
  for (auto& set : tabBackgrounds_)
    for (SkinPicture& picture : set) picture.Clear();
  reBarSkinType_ = reBarGripSkinType_ = tabBgSkinType_[0] = tabBgSkinType_[1] = statusBarSkinType_ =
      progressBarIndicatorSkinType_ = informationDockSkinType_ = explorerBarReBarSkinType_ = menuItemSkinType_ =
          menuItemSeparatorSkinType_ = keywords_[kTile];
  activeTabBold_[0] = activeTabBold_[1] = keywords_[kAuto];
  progressBarIndicatorPaddingX_ = progressBarIndicatorPaddingY_ = 1;
  buttonDrawFocus_ = toolBarShiftPressed_ = menuItemUseVistaHighlight_ = true;
  comboBoxHoverBoth_ = statusBarHideFirstPaneFrame_ = toolBarShiftHovered_ = false;
  reBarDrawHorzBorder_ = reBarDrawVertBorder_ = false;
  menuItemHeight_ = menuItemSeparatorHeight_ = menuItemIconWidth_ = menuItemTextOffset_ = menuItemSeparatorOffset_ = 0;
  menuItemSeparatorBeginsWithText_ = false;
  logoSkinPosition_ = keywords_[kRight];
  frameComplete_ = false;
  for (RECT& rect : cornerRects_) rect = RECT{};
  menuMetricsDirty_ = true;
  colors_.Reset();
}

bool SkinManager::LoadSkin() {
  LinkResourceManager();
  ResetSkin();
  YSettingManager* settings = YyxGetSettingManager();
  const std::u16string folder = DefaultSkinFolder();
  YSetting* setting =
      settings && !folder.empty() ? settings->GetSetting((folder + u"widget/common/default_skin.ini").c_str()) : nullptr;
  if (!setting) return false;
  ReadControls(*setting, SkinVariant());
  ReadSettings(*setting);
  ReadColors(*setting);
  colors_.RefreshSystemColors();
  colors_.RefreshThemeColors();
  menuMetricsDirty_ = false;
  return true;
}

// The reads of the [Controls] section, with the skin variant whose keys ("ReBarSkinVista")
// win over the plain ones.
class SkinManager::ControlsSection {
 public:
  ControlsSection(YSetting& setting, const std::u16string& variant) : setting_(setting), variant_(variant) {
    setting_.SetSection(u"Controls");
  }
  const std::u16string& Variant() const { return variant_; }
  std::u16string Text(const std::u16string& key, const std::u16string& fallback = std::u16string()) const {
    return ::Text(setting_.ReadString(key.c_str(), fallback.c_str()));
  }
  bool Flag(const char16_t* key, bool fallback) const { return setting_.ReadBool(key, fallback); }
  DWORD Number(const char16_t* key, DWORD fallback) const { return setting_.ReadDWord(key, fallback); }
  YSetting& Setting() const { return setting_; }

 private:
  YSetting& setting_;
  const std::u16string variant_;
};

void SkinManager::ReadControls(YSetting& setting, const std::u16string& variant) {
  const ControlsSection section(setting, variant);
  ReadTabControls(section);
  ReadBarControls(section);
  ReadReBarControls(section);
  ReadDockControls(section);
  ReadMenuControls(section);
  ReadToolBarNumbers(section);
  ReadSkinTypes(section);
  ReadFrameControls(section);
}

void SkinManager::ReadPicture(const ControlsSection& section, Picture picture) {
  pictures_[picture].name = section.Text(kPictureKeys[picture]);
}

void SkinManager::ReadVariantPicture(const ControlsSection& section, Picture picture, const std::u16string& fallback) {
  const std::u16string plain = section.Text(kPictureKeys[picture], fallback);
  pictures_[picture].name = section.Text(kPictureKeys[picture] + section.Variant(), plain);
}

int SkinManager::ReadType(const ControlsSection& section, const char16_t* key, const char16_t* fallback) {
  return TypeId(section.Text(key, fallback));
}

void SkinManager::ReadTabControls(const ControlsSection& section) {
  static constexpr const char16_t* kTabKeys[4] = {u"TabSkin", u"LeftTabSkin", u"BottomTabSkin", u"RightTabSkin"};
  static constexpr const char16_t* kTabBgKeys[4] = {u"TabBgSkin", u"LeftTabBgSkin", u"BottomTabBgSkin",
                                                    u"RightTabBgSkin"};
  for (int set = 0; set < 2; ++set) {
    const std::u16string prefix = set ? u"ExplorerBarTab_" : u"";
    for (int position = 0; position < 4; ++position) {
      std::u16string tab = section.Text(prefix + kTabKeys[position]);
      std::u16string background = section.Text(prefix + kTabBgKeys[position]);
      // The side-bar tabs take the tab bar's pictures where they name none of their own.
      if (set == 1 && tab.empty()) tab = tabPictures_[0][position].name;
      if (set == 1 && background.empty()) background = tabBackgrounds_[0][position].name;
      tabPictures_[set][position].name = tab;
      tabBackgrounds_[set][position].name = background;
    }
  }
}

// The buttons, boxes, tool bar, status bar and progress bar, the menu bar and the logo.
void SkinManager::ReadBarControls(const ControlsSection& section) {
  buttonDrawFocus_ = section.Flag(u"ButtonDrawFocus", true);
  for (Picture picture : {kBackgroundCloseSkin, kBackgroundSkin, kButtonSkin, kFlatButtonSkin, kTabCloseSkin,
                          kTabScrollSkin, kSelectTabCloseSkin, kExplorerBarCloseSkin, kExplorerBarSplitterSkin,
                          kExplorerBarTitleSkin, kEditSkin, kColorComboBoxSkin, kComboBoxSkin})
    ReadPicture(section, picture);
  comboBoxHoverBoth_ = section.Flag(u"ComboBoxHoverBoth", false);
  for (Picture picture : {kToolBarSkin, kStatusBarSkin, kProgressBarSkin, kProgressBarIndicatorSkin})
    ReadPicture(section, picture);
  statusBarHideFirstPaneFrame_ = section.Flag(u"StatusBarHideFirstPaneFrame", false);
  toolBarShiftPressed_ = section.Flag(u"ToolBarShiftPressed", true);
  toolBarShiftHovered_ = section.Flag(u"ToolBarShiftHovered", false);
  ReadPicture(section, kMenuSkin);
  ReadPicture(section, kLogoSkin);
}

// The rebar's pictures by variant; the elegant look brings its own pictures when the skin names
// none.
void SkinManager::ReadReBarControls(const ControlsSection& section) {
  ReadVariantPicture(section, kReBarSkin, u"");
  ReadVariantPicture(section, kReBarGripSkin, u"");
  ReadVariantPicture(section, kReBarChevronSkin, u"");
  reBarDrawHorzBorder_ = section.Flag(u"ReBarDrawHorzBorder", false);
  reBarDrawVertBorder_ = section.Flag(u"ReBarDrawVertBorder", false);
  const bool elegance = section.Flag(u"ReBarUseElegance", section.Variant() == u"Vista");
  reBarUseElegance_ = section.Flag((u"ReBarUseElegance" + section.Variant()).c_str(), elegance);
  if (reBarUseElegance_ && !Named(kReBarSkin) && !Named(kReBarGripSkin) && !Named(kReBarChevronSkin)) {
    pictures_[kReBarSkin].name = u"rebar.png";
    pictures_[kReBarGripSkin].name = u"gripper.png";
    pictures_[kReBarChevronSkin].name = u"chevron.png";
    reBarDrawHorzBorder_ = true;
  }
  ReadVariantPicture(section, kReBarInactiveSkin, pictures_[kReBarSkin].name);
  ReadVariantPicture(section, kReBarGripInactiveSkin, pictures_[kReBarGripSkin].name);
  buttonDrawIcon_ = section.Flag(u"ButtonDrawIcon", true);
}

// The information dock, the side bar and its rebar, and the search bar's mark.
void SkinManager::ReadDockControls(const ControlsSection& section) {
  ReadPicture(section, kInformationDockSkin);
  informationDockSkinType_ = ReadType(section, u"InformationDockSkinType", u"tile");
  ReadPicture(section, kExplorerBarTabSideBarSkin);
  ReadPicture(section, kExplorerBarTabSideBarGripSkin);
  explorerBarTabSideBarSkinType_ = ReadType(section, u"ExplorerBarTabSideBarSkinType", u"tile");
  ReadPicture(section, kInformationDockButtonSkin);
  informationDockButtonDrawFocus_ = section.Flag(u"InformationDockButtonDrawFocus", true);
  ReadPicture(section, kInformationDockCloseSkin);
  ReadPicture(section, kExplorerBarReBarSkin);
  explorerBarReBarSkinType_ = ReadType(section, u"ExplorerBarReBarSkinType", u"tile");
  ReadPicture(section, kSearchBarDropdownMark);
}

// The menu items' pictures, sizes and font, and the metrics made of them.
void SkinManager::ReadMenuControls(const ControlsSection& section) {
  for (int picture = kMenuItem1; picture <= kMenuItemIconBkgnd; ++picture) ReadPicture(section, Picture(picture));
  pictures_[kToolBarDropDownMarkOnGlass].name =
      section.Text(kPictureKeys[kToolBarDropDownMarkOnGlass], u"toolbar_drop_down_glass.png");
  menuItemSkinType_ = ReadType(section, u"MenuItemSkinType", u"tile");
  menuItemSeparatorSkinType_ = ReadType(section, u"MenuItemSeparatorSkinType", u"tile");
  menuItemHeight_ = section.Number(u"MenuItemHeight", 0);
  menuItemSeparatorHeight_ = section.Number(u"MenuItemSeparatorHeight", 0);
  menuItemIconWidth_ = section.Number(u"MenuItemIconWidth", 0);
  menuItemTextOffset_ = section.Number(u"MenuItemTextOffset", 0);
  menuItemSeparatorOffset_ = section.Number(u"MenuItemSeparatorOffset", 0);
  menuItemSeparatorBeginsWithText_ = section.Flag(u"MenuItemSeparatorBeginsWithText", false);
  ReadPicture(section, kLikeIE7RebarBackgroundSkin);
  likeIE7RebarBackgroundSkinType_ = ReadType(section, u"LikeIE7RebarBackgroundSkinType", u"tile");
  menuItemFontName_ = section.Text(u"MenuItemFontName");
  menuItemFontSize_ = section.Setting().ReadWord(u"MenuItemFontSize", 0);
  menuItemFontCharSet_ = section.Setting().ReadByte(u"MenuItemFontCharSet", 1);
  ComputeMenuMetrics();
}

// "ToolBarSkinN" = "number:picture", up to the first that is missing or has no colon.
void SkinManager::ReadToolBarNumbers(const ControlsSection& section) {
  numberedCount_ = 0;
  for (int n = 1; n <= 10; ++n) {
    const std::u16string value = section.Text(tw::WideFormat(u"ToolBarSkin%d", n));
    const auto colon = value.find(u':');
    if (value.empty() || colon == std::u16string::npos) break;
    NumberedPicture& entry = numbered_[numberedCount_++];
    entry.picture.Clear();
    entry.number = DecimalPrefix(value.substr(0, colon));
    entry.picture.name = value.substr(colon + 1);
  }
  const std::u16string xLeft = section.Text(u"ToolBarSkinX_Left");
  if (!xLeft.empty()) toolBarSkinXLeft_ = DecimalPrefix(xLeft);
}

void SkinManager::ReadSkinTypes(const ControlsSection& section) {
  progressBarIndicatorPaddingX_ = section.Number(u"ProgressBarIndicatorPaddingX", 0);
  progressBarIndicatorPaddingY_ = section.Number(u"ProgressBarIndicatorPaddingY", 0);
  reBarSkinType_ = ReadType(section, u"ReBarSkinType", u"tile");
  reBarGripSkinType_ = ReadType(section, u"ReBarGripSkinType", u"tile");
  tabBgSkinType_[0] = ReadType(section, u"TabBgSkinType", u"tile");
  const std::u16string sideBarBgType = section.Text(u"ExplorerBarTabTabBgSkinType");
  tabBgSkinType_[1] = sideBarBgType.empty() ? tabBgSkinType_[0] : TypeId(sideBarBgType);
  statusBarSkinType_ = ReadType(section, u"StatusBarSkinType", u"tile");
  progressBarIndicatorSkinType_ = ReadType(section, u"ProgressBarIndicatorSkinType", u"tile");
}

// The title bar and the frame: complete only when every one of their pictures is named.
void SkinManager::ReadFrameControls(const ControlsSection& section) {
  for (int picture = kTitleBarCloseButtonSkin; picture <= kFrameTopLeftSkin; ++picture)
    ReadPicture(section, Picture(picture));
  frameComplete_ = true;
  for (int picture = kTitleBarCloseButtonSkin; picture <= kFrameTopLeftSkin; ++picture)
    frameComplete_ = frameComplete_ && Named(Picture(picture));
  auto readPoint = [&](const char16_t* x, const char16_t* y, POINT& point, DWORD dx, DWORD dy) {
    point.x = LONG(section.Number(x, dx));
    point.y = LONG(section.Number(y, dy));
  };
  readPoint(u"TitleBarMaximizeRestoreButtonX", u"TitleBarMaximizeRestoreButtonY", maximizeRestoreButton_, 0, 0);
  readPoint(u"TitleBarMinimizeButtonX", u"TitleBarMinimizeButtonY", minimizeButton_, 0, 0);
  readPoint(u"TitleBarCloseButtonX", u"TitleBarCloseButtonY", closeButton_, 0, 0);
  readPoint(u"ApplicationIconX", u"ApplicationIconY", applicationIcon_, 6, 7);
  readPoint(u"TitleBarTextX", u"TitleBarTextY", titleBarText_, 0, 0);
  titleBarSkinType_ = ReadType(section, u"TitleBarSkinType", u"stretch");
  frameSkinType_ = ReadType(section, u"FrameSkinType", u"stretch");
  titleBarTextPosition_ = ReadType(section, u"TitleBarTextPosition", u"left");
  systemButtonPosition_ = ReadType(section, u"SystemButtonPosition", u"right");
  applicationIconPosition_ = ReadType(section, u"ApplicationIconPosition", u"left");
  menuItemUseVistaHighlight_ = section.Flag(u"MenuItemUseVistaHighlight", true);
  logoSkinPosition_ = tw::WideCompareNoCase(section.Text(u"LogoSkinPosition", u"right"), u"left") == 0
                          ? keywords_[kLeft]
                          : keywords_[kRight];
}

void SkinManager::ReadSettings(YSetting& setting) {
  setting.SetSection(u"Settings");
  activeTabBold_[0] = TypeId(Text(setting.ReadString(u"ActiveTabBold", u"auto")));
  const std::u16string sideBar = Text(setting.ReadString(u"ExplorerBarTabActiveTabBold", u"auto"));
  activeTabBold_[1] = sideBar.empty() ? activeTabBold_[0] : TypeId(sideBar);
}

void SkinManager::ReadColors(YSetting& setting) {
  setting.SetSection(u"Colors");
  for (int id = 1; id <= kSkinColorCount; ++id) colors_.SetSkinColor(id, ReadSkinColor(setting, SkinColorTable::KeyOf(id)));
}

void SkinManager::UnloadSkin() {
  for (SkinPicture& picture : pictures_) picture.Clear();
  for (auto& set : tabPictures_)
    for (SkinPicture& picture : set) picture.Clear();
  for (auto& set : tabBackgrounds_)
    for (SkinPicture& picture : set) picture.Clear();
  for (NumberedPicture& entry : numbered_) entry.picture.Unload();
  turnedSplitter_.Clear();
  turnedSplitterMade_ = false;
  DropTabCaches();
}

void SkinManager::DropTabCaches() {
  for (auto& set : tabCaches_)
    for (auto& position : set)
      for (TabCache& cache : position) {
        cache.dc.Destroy();
        if (cache.image) cache.image->Release();
        cache.image = nullptr;
      }
}

void SkinManager::ComputeMenuMetrics() {
  if (!menuMetricsDirty_) return;
  const int themedExtra = IsWindows6OrLater() && ThemesLoaded() ? 4 : 0;
  cachedMenuIconWidth_ = menuItemIconWidth_ ? int(menuItemIconWidth_) : 16 + themedExtra;
  cachedMenuTextOffset_ = cachedMenuIconWidth_ + int(menuItemTextOffset_) + 6 + themedExtra;
  cachedMenuSeparatorOffset_ = int(menuItemSeparatorOffset_);
  if (menuItemSeparatorBeginsWithText_) cachedMenuSeparatorOffset_ += cachedMenuTextOffset_ - int(menuItemTextOffset_);
}

int SkinManager::GetMenuIconWidth() {
  ComputeMenuMetrics();
  return cachedMenuIconWidth_;
}

int SkinManager::GetMenuTextOffset() {
  ComputeMenuMetrics();
  return cachedMenuTextOffset_;
}

int SkinManager::GetMenuSeparatorOffset() {
  ComputeMenuMetrics();
  return cachedMenuSeparatorOffset_;
}

int SkinManager::GetMenuItemWidth(int textWidth) {
  const int themedExtra = IsWindows6OrLater() && ThemesLoaded() ? 4 : 0;
  return textWidth + (menuItemIconWidth_ ? int(menuItemIconWidth_) : 16) + 4 + themedExtra + int(menuItemTextOffset_);
}

int SkinManager::GetMenuItemHeight(int textHeight, bool separator) {
  const DWORD fixed = separator ? menuItemSeparatorHeight_ : menuItemHeight_;
  if (fixed) return int(fixed);
  const bool themes = ThemesLoaded();
  const unsigned menuSize = unsigned(GetSystemMetrics(SM_CYMENUSIZE));
  int extent = int(std::max(unsigned(textHeight), menuSize));
  if (IsWindows6OrLater() && themes) extent += 2 * GetSystemMetrics(SM_CYBORDER);
  if (separator) return themes ? extent / 4 : extent / 2;
  return extent;
}

void SkinManager::GetMenuItemFontName(WCHAR** face) {
  if (face) *face = CopyStringToYyxAlloc(menuItemFontName_);
}

int SkinManager::GetActiveTabBoldEx(int set) {
  const int id = activeTabBold_[set ? 1 : 0];
  if (Is(id, kEnable)) return 1;
  if (Is(id, kDisable)) return 0;
  return 2;
}
