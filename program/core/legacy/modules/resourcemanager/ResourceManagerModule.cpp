/*
 * Builds the shared GDI objects when the module is constructed, and loads skin pictures when they
 * are first asked for. Skin fonts take a separate route: they stay empty until the event manager
 * reports that fonts are ready, and then they are built from the skin manager's menu font. A skin
 * change drops the cached icons and images, so the next request loads them from the new skin.
 * Dialog translation reads texts and fonts by section and control id, and remembers the fonts it
 * makes per dialog. Picture loaders give the caller a reference to release, while the
 * pointer-returning getters expose storage that the module keeps and may refill.
 */
#include "modules/resourcemanager/ResourceManagerModule.h"

#include <cstdlib>

#include "core_library/DirectoryPaths.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"
#include "modules/resourcemanager/ResourceImages.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kModuleGuid[] = u"{F917D093-4A4F-49e7-BC72-4AEC12C7E73C}";
constexpr IID kEventManagerId = tw::GuidFromText("70DC123B-CF93-4E3E-A8E4-883C1EEE1239");
constexpr IID kSkinManagerModuleId = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");
// Full red and full blue with no green, so the value reads the same in RGB and BGR byte order.
// GetDefaultImageList uses it as the transparent colour.
constexpr COLORREF kMagenta = 0xFF00FF;

// The copies of the skin fonts whose addresses GetSkinFont and GetSkinBoldFont hand out.
HFONT g_skinFontCopy = nullptr;
HFONT g_skinBoldFontCopy = nullptr;

bool IsWindows6OrLater() { return YMisc::IsWinNT() && (YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0)); }

// Takes the handle by reference and clears it, so a second pass over the same array deletes
// nothing twice.
void DeleteFont(HFONT& font) {
  if (font) DeleteObject(font);
  font = nullptr;
}

std::u16string DirectoryPath(const char16_t* key) {
  // The leading :: reaches the two-argument function, which this one-argument helper would
  // otherwise hide by having the same name.
  return ::DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), key);
}

// An unknown skin directory gives an empty string rather than a bare "widget/", which would be a
// relative path; callers test for empty. No separator is inserted, so the directory has to end
// with one.
std::u16string SkinWidgetFolder() {
  const std::u16string skins = DirectoryPath(u"rc.skins.default");
  return skins.empty() ? skins : skins + u"widget/";
}

std::u16string Translated(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback) {
  const CStringW text = TranslateLegacyText(file, section, key, fallback);
  return std::u16string(text.GetString(), text.GetLength());
}

// Turns the two characters backslash and n, as written in a translation file, into a real CR LF
// pair. Both are two characters long, so the text keeps its length and the search resumes right
// behind the replacement: a hit at 3 continues at 5.
std::u16string WithLineBreaks(std::u16string text) {
  for (std::size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 2))
    text.replace(at, 2, u"\r\n");
  return text;
}

}  // namespace

// --- the image cache ---

ImageCache& ImageCache::Instance() {
  static ImageCache cache;
  // The static initialiser runs once, so the handler is registered a single time. The comma
  // expression only supplies a value to store, and the lambda needs no capture because the cache
  // is static.
  static const bool reset = (tw::RegisterPlatformResetHandler([] { cache.ResetForTests(); }), true);
  (void)reset;
  return cache;
}

// Having no client counts as disabled.
bool ImageCache::Enabled() const {
  YIClient* client = YyxGetClient();
  return client && client->IsFileCacheEnabled();
}

void ImageCache::Start() { Enabled(); }

// Both paths report a miss; they differ only in that a disabled cache also has its files removed.
bool ImageCache::Lookup() {
  if (Enabled()) return false;
  Invalidate();
  return false;
}

void ImageCache::Invalidate() {
  Enabled();
  // The files are deleted once per process. Later calls return here until ResetForTests clears the
  // flag.
  if (invalid_) return;
  WCHAR* folder = nullptr;
  if (YyxGetSpecialPath(YYX_PATH_SHARED_MEMORY, &folder) && folder) {
    const std::u16string base(folder);
    DeleteFileW((base + u"images_unicode.dat").c_str());
    DeleteFileW((base + u"images.png").c_str());
    YyxFree(folder);
  }
  // Set even when the folder could not be found or a deletion failed, so neither is tried again.
  invalid_ = true;
}

void ImageCache::CreateMarker() {
  WCHAR* folder = nullptr;
  if (!YyxGetSpecialPath(YYX_PATH_SHARED_MEMORY, &folder) || !folder) return;
  const std::u16string path = std::u16string(folder) + u"delete_cache";
  // The path already holds its own copy of the folder name, so the allocation can go before the
  // file is opened.
  YyxFree(folder);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_ALL, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// --- the module ---

void ResourceManagerModule::FontHolder::Free() {
  // With no font there is nothing to undo, which lets FinalizePlugin and the destructor both call
  // this.
  if (!font) return;
  // GDI does not reliably delete a font that is still selected into a DC, so the earlier object
  // goes back first.
  if (dc && replaced) SelectObject(dc, replaced);
  // A holder that does not own its font merely forgets the handle.
  if (owns) DeleteObject(font);
  font = nullptr;
  replaced = nullptr;
  dc = nullptr;
}

ResourceManagerModule::ResourceManagerModule() {
  CreateSystemResources(true);
  // Builds nothing yet: skinFontsBlocked_ starts as true, so the skin fonts remain null until
  // OnFontsReady lifts the block.
  RebuildSkinFonts();
}

ResourceManagerModule::~ResourceManagerModule() {
  skinFont_.Free();
  skinBoldFont_.Free();
}

// Succeeds even without a client or event manager; the module then works but hears of no skin
// changes.
bool ResourceManagerModule::InitializePlugin() {
  YIClient* client = YyxGetClient();
  void* manager = nullptr;
  if (client && client->GetModuleInterface(kEventManagerId, &manager) && manager) {
    auto* events = static_cast<YIEventManager*>(manager);
    // The class inherits YIEventSink through three sink interfaces, so the cast has to name which
    // one is registered.
    events->AddSink(static_cast<YISkinEventSink*>(this));
    events->Release();
  }
  ImageCache::Instance().Start();
  return true;
}

// Each handle and reference is cleared after release, so a repeated call finds nothing left to
// free.
bool ResourceManagerModule::FinalizePlugin() {
  DeleteSystemResources();
  skinFont_.Free();
  skinBoldFont_.Free();
  if (pageIcon_) DestroyIcon(pageIcon_);
  pageIcon_ = nullptr;
  if (commonIcons_) commonIcons_->Release();
  commonIcons_ = nullptr;
  if (pageIconImage_) pageIconImage_->Release();
  pageIconImage_ = nullptr;
  ImageCache::Instance().Stop();
  return true;
}

void ResourceManagerModule::GetPluginGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(kModuleGuid);
}

// Overwrites the handle arrays without freeing what they held, so DeleteSystemResources must run
// before any call after the first. With scaleDefaultFonts the height is 12 pixels scaled by DPI;
// without it, the height of the system menu font is used.
void ResourceManagerModule::CreateSystemResources(bool scaleDefaultFonts) {
  NONCLIENTMETRICSW metrics{};
  // The size of the structure without its padded-border field, which every version accepts.
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  // Copies just height, weight, italic and face from the menu font. The other fields stay zero,
  // which leaves the choice to GDI's defaults.
  LOGFONTW font{};
  font.lfHeight = metrics.lfMenuFont.lfHeight;
  font.lfWeight = metrics.lfMenuFont.lfWeight;
  font.lfItalic = metrics.lfMenuFont.lfItalic;
  std::copy(std::begin(metrics.lfMenuFont.lfFaceName), std::end(metrics.lfMenuFont.lfFaceName), font.lfFaceName);
  HDC screen = GetDC(nullptr);
  // The character set comes from the font currently selected in the screen DC, not from the menu
  // font.
  font.lfCharSet = BYTE(GetTextCharsetInfo(screen, nullptr, 0));
  ReleaseDC(nullptr, screen);
  // A negative height asks for character height, without internal leading, rather than cell
  // height.
  if (scaleDefaultFonts) font.lfHeight = ScaleByDpi(-12);
  defaultFonts_[0] = CreateFontIndirectW(&font);
  // Each variant starts from the plain font and changes only its own attributes. Bold and
  // underline therefore keep an italic menu font italic, while the italic variant also resets the
  // weight to normal.
  LOGFONTW bold = font;
  bold.lfWeight = FW_BOLD;
  defaultFonts_[1] = CreateFontIndirectW(&bold);
  LOGFONTW italic = font;
  italic.lfItalic = 1;
  italic.lfWeight = FW_NORMAL;
  defaultFonts_[2] = CreateFontIndirectW(&italic);
  LOGFONTW underline = font;
  underline.lfUnderline = 1;
  defaultFonts_[3] = CreateFontIndirectW(&underline);

  // Slot 0 is black. The system colours follow one place later, so COLOR_BTNHIGHLIGHT at i = 0
  // lands in slot 1 and COLOR_3DDKSHADOW at i = 3 in slot 4; GetPen and GetBrush use these
  // indexes.
  pens_[0] = CreatePen(PS_SOLID, 1, 0);
  brushes_[0] = CreateSolidBrush(0);
  const int systemColors[4] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_3DDKSHADOW};
  for (int i = 0; i < 4; ++i) {
    pens_[i + 1] = CreatePen(PS_SOLID, 1, GetSysColor(systemColors[i]));
    brushes_[i + 1] = CreateSolidBrush(GetSysColor(systemColors[i]));
  }
  // Positive heights are cell heights, unlike the negative default font height above.
  const int heights[2] = {9, 12};
  for (int i = 0; i < 2; ++i)
    symbolFonts_[i] = CreateFontW(heights[i], 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, u"Marlett");
}

void ResourceManagerModule::DeleteSystemResources() {
  for (HPEN& pen : pens_) {
    if (pen) DeleteObject(pen);
    pen = nullptr;
  }
  for (HBRUSH& brush : brushes_) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  for (HFONT& font : symbolFonts_) DeleteFont(font);
  for (HFONT& font : defaultFonts_) DeleteFont(font);
}

// The arrays are refilled in place, so pointers from GetPen, GetBrush or GetDefaultFont stay valid
// but lead to new handles; a handle value copied earlier is dead. The result speaks for the skin
// fonts alone and is false while they are blocked.
bool ResourceManagerModule::RefreshSystemResources() {
  DeleteSystemResources();
  CreateSystemResources(false);
  return RebuildSkinFonts();
}

bool ResourceManagerModule::RebuildSkinFonts() {
  // The old fonts go before anything is checked, so each early return below leaves both skin fonts
  // null.
  skinFont_.Free();
  skinBoldFont_.Free();
  if (skinFontsBlocked_) return false;
  YIClient* client = YyxGetClient();
  void* module = nullptr;
  if (!client || !client->GetModuleInterface(kSkinManagerModuleId, &module) || !module) return false;
  auto* unknown = static_cast<IUnknown*>(module);
  YISkinManager* skin = nullptr;
  unknown->QueryInterface(__uuidof(YISkinManager), reinterpret_cast<void**>(&skin));
  // The queried interface carries its own reference, so the first one can be dropped whether or
  // not the query succeeded.
  unknown->Release();
  if (!skin) return false;
  WCHAR* face = nullptr;
  skin->GetMenuItemFontName(&face);
  // Copied before the allocation is freed; a null face becomes an empty name and is rejected
  // below.
  const std::u16string name(face ? face : u"");
  YyxFree(face);
  const SHORT size = skin->GetMenuItemFontSize();
  const BYTE charset = skin->GetMenuItemFontCharSet();
  skin->Release();
  if (name.empty() || size == 0) return false;
  skinFont_.font = CreateFontW(size, 0, 0, 0, FW_DONTCARE, 0, 0, 0, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, 0, name.c_str());
  skinBoldFont_.font = CreateFontW(size, 0, 0, 0, FW_BOLD, 0, 0, 0, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, 0, name.c_str());
  return true;
}

std::u16string ResourceManagerModule::FindSkinFile(const WCHAR* name) const {
  YString found;
  if (!name || !YMisc::IsFileExistInFolder(3, 8, name, found) || !found.c_str()) return {};
  return found.c_str();
}

// The caller owns the returned icon. An .ico file is loaded by Windows and copied through an icon
// image; other formats are decoded by a skin image that then produces the icon.
HICON ResourceManagerModule::LoadSkinIcon(const WCHAR* name) {
  if (!name || !*name) return nullptr;
  const std::u16string folder = SkinWidgetFolder();
  if (folder.empty()) return nullptr;
  const std::u16string path = folder + name;
  if (!YMisc::IsFileExist(path.c_str())) return nullptr;
  // The length test keeps substr in range. The comparison ignores case, so "PAGE.ICO" also counts
  // as an icon file.
  const bool icoFile = path.size() >= 4 && tw::WideCompareNoCase(path.substr(path.size() - 4), u".ico") == 0;
  if (!icoFile) {
    SkinImage* image = NewSkinImage();
    if (!image) return nullptr;
    HICON icon = image->LoadFromFile(path.c_str()) ? image->CreateHIcon() : nullptr;
    image->Release();
    return icon;
  }
  // Zero width and height without LR_DEFAULTSIZE keep the size stored in the file.
  HICON loaded = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  YIImage* wrapper = CreateIconImage(loaded);
  // The wrapper holds its own copy, so the loaded handle is destroyed even if no wrapper was made.
  if (loaded) DestroyIcon(loaded);
  if (!wrapper) return nullptr;
  HICON copy = wrapper->CreateHIcon();
  wrapper->Release();
  return copy;
}

HBITMAP ResourceManagerModule::LoadBitmapFile(const WCHAR* name) {
  const std::u16string path = FindSkinFile(name);
  if (path.empty()) return nullptr;
  return static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

// Cuts a horizontal strip into separate bitmaps that the caller must delete. The result tells only
// whether the strip loaded: a null array still gives true, with nothing cut.
bool ResourceManagerModule::LoadBitmapStrip(const WCHAR* name, int cellWidth, int cellHeight, HBITMAP* bitmaps,
                                            int count) {
  HBITMAP source = LoadBitmapFile(name);
  if (!source) return false;
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  HDC sourceDc = CreateCompatibleDC(screen);
  HDC cellDc = CreateCompatibleDC(screen);
  HGDIOBJ previousSource = SelectObject(sourceDc, source);
  for (int i = 0; bitmaps && i < count; ++i) {
    // Made compatible with the screen, because a fresh memory DC holds a monochrome bitmap and
    // would yield monochrome cells.
    HBITMAP cell = CreateCompatibleBitmap(screen, cellWidth, cellHeight);
    HGDIOBJ previousCell = SelectObject(cellDc, cell);
    // Cells lie side by side in the top row: with a width of 16, cell 2 is copied from x = 32.
    BitBlt(cellDc, 0, 0, cellWidth, cellHeight, sourceDc, i * cellWidth, 0, SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so the cell is taken out before it is
    // handed over.
    SelectObject(cellDc, previousCell);
    bitmaps[i] = cell;
  }
  // The strip must leave its DC before it can be deleted.
  SelectObject(sourceDc, previousSource);
  DeleteObject(source);
  DeleteDC(sourceDc);
  DeleteDC(cellDc);
  ReleaseDC(desktop, screen);
  return true;
}

HIMAGELIST* ResourceManagerModule::GetDefaultImageList() {
  if (!imageListMade_) {
    // Set before the attempt, so a missing bitmap is not looked for on each call; OnSkinChanged
    // clears it to allow another try.
    imageListMade_ = true;
    defaultImageList_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    if (!defaultImageList_) return nullptr;
    HBITMAP icons = LoadBitmapFile(u"icons.bmp");
    if (!icons) return nullptr;
    ImageList_AddMasked(defaultImageList_, icons, kMagenta);
    // The image list keeps its own copy of the pixels.
    DeleteObject(icons);
  }
  return &defaultImageList_;
}

HICON* ResourceManagerModule::GetPageIcon() {
  // Unlike the image list, a failed load is tried again on the next call. The returned address is
  // never null, but the icon behind it can be.
  if (!pageIcon_) pageIcon_ = LoadSkinIcon(u"page.ico");
  return &pageIcon_;
}

void ResourceManagerModule::ApplyDialogSetting(HWND dialog, const WCHAR* file, const WCHAR* section) {
  if (!dialog) return;
  // The application-wide setting wins over the dialog's own FontName: clearing the name below
  // leaves the shared default font in use and records nothing in dialogFonts_.
  const bool useGuiFont = Translated(u"Client.ini", u"DialogSetting", u"DefaultGuiFont", u"false") == u"true";
  const std::u16string title = Translated(file, section, u"Title", u"");
  if (!title.empty()) SetWindowTextW(dialog, title.c_str());
  std::u16string fontName = Translated(file, section, u"FontName", u"");
  const std::u16string fontSize = Translated(file, section, u"FontSize", u"9");
  if (useGuiFont) fontName.clear();
  HFONT font = defaultFonts_[0];
  if (!fontName.empty()) {
    HDC dc = GetDC(dialog);
    // Converts points to a character height: 9 points at 96 DPI give -12, and at 144 DPI -18.
    int height = -MulDiv(std::atoi(tw::Utf16ToUtf8(fontSize).c_str()), GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dialog, dc);
    // Moves the height one pixel toward zero, so -12 becomes -11; zero stays zero.
    if (IsWindows6OrLater()) height += height < 0 ? 1 : height > 0 ? -1 : 0;
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DRAFT_QUALITY, 0, fontName.c_str());
    // The dialog does not take ownership of a font set by WM_SETFONT, so it is remembered here
    // until ReleaseDialogFont.
    dialogFonts_.emplace_back(dialog, font);
    SendMessageW(dialog, WM_SETFONT, WPARAM(font), 0);
  }
  WalkDialogChildren(dialog, dialog, font, file, section);
}

// Visits the whole window tree below parent, descendants before the control itself. The dialog
// parameter stays the same throughout the recursion, because it is the key for the shared control
// font.
void ResourceManagerModule::WalkDialogChildren(HWND dialog, HWND parent, HFONT font, const WCHAR* file,
                                               const WCHAR* section) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WalkDialogChildren(dialog, child, font, file, section);
    if (font) SendMessageW(child, WM_SETFONT, WPARAM(font), 0);
    WCHAR className[256] = {};
    if (IsWindows6OrLater() && GetClassNameW(child, className, 256) > 0) {
      // One control font serves the whole dialog: the first control creates it and later ones find
      // it here.
      HFONT controlFont = nullptr;
      for (const auto& entry : controlFonts_)
        if (entry.first == dialog) {
          controlFont = entry.second;
          break;
        }
      if (!controlFont) {
        LOGFONTW logFont{};
        // Keeps size, weight and style of the dialog font and swaps only the face.
        GetObjectW(font, sizeof logFont, &logFont);
        const std::u16string face = u"MS UI Gothic";
        // Clearing the whole array first supplies the terminator, since the copy below brings only
        // the 12 characters of the name.
        std::fill(std::begin(logFont.lfFaceName), std::end(logFont.lfFaceName), u'\0');
        std::copy(face.begin(), face.end(), logFont.lfFaceName);
        controlFont = CreateFontIndirectW(&logFont);
        controlFonts_.emplace_back(dialog, controlFont);
      }
      // Sent after the dialog font, so this one is what the control ends up with.
      SendMessageW(child, WM_SETFONT, WPARAM(controlFont), 0);
    }
    const int id = GetDlgCtrlID(child);
    // Controls with id -1, usual for static labels, cannot be told apart and get no translation.
    // Their children were already handled above.
    if (id == -1) continue;
    // The key is the decimal id: control 1001 takes its text from the entry "1001". An absent or
    // empty entry leaves the existing text alone.
    const std::u16string key = tw::WideFormat(u"%ld", long(id));
    const std::u16string text = Translated(file, section, key.c_str(), u"");
    if (!text.empty()) SetWindowTextW(child, WithLineBreaks(text).c_str());
  }
}

// Points into the vector, so the address holds only until a dialog font is added or removed. Null
// means that the dialog uses no font of its own.
HFONT* ResourceManagerModule::GetDialogFont(HWND dialog) {
  for (auto& entry : dialogFonts_)
    if (entry.first == dialog) return &entry.second;
  return nullptr;
}

void ResourceManagerModule::ReleaseDialogFont(HWND dialog) {
  for (auto it = dialogFonts_.begin(); it != dialogFonts_.end(); ++it)
    if (it->first == dialog) {
      // Controls may still refer to this font, so call this once the dialog no longer draws with
      // it.
      DeleteObject(it->second);
      dialogFonts_.erase(it);
      return;
    }
}

YIImage* ResourceManagerModule::LoadSkinImage(const WCHAR* name) {
  if (!name || !*name) return nullptr;
  std::u16string address = u"skin://widget/" + std::u16string(name);
  for (char16_t& c : address)
    if (c == u'\\') c = u'/';
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr resolved;
  if (!resources || FAILED(resources->GetResourcePath(address.c_str(), resolved.Put(), 0)) || !resolved) return nullptr;
  const std::u16string path = GetStdStringFromInterface(resolved.Get(), u"");
  if (path.empty() || !YMisc::IsFileExist(path.c_str())) return nullptr;
  SkinImage* image = NewSkinImage();
  // An image that failed to load is released here, so the caller gets either a filled image or
  // null.
  if (image && !image->LoadFromFile(path.c_str())) {
    image->Release();
    return nullptr;
  }
  return image;
}

// Draws one cell of the strip into each existing target, cell 3 at width 16 coming from x = 48.
// The first null target ends the work with false, though earlier targets are already drawn. A
// target that gives no graphics is skipped without changing the result.
bool ResourceManagerModule::Split(YIImage* source, int cellWidth, int cellHeight, YIImage** targets, int count) {
  if (!source) return false;
  for (int i = 0; i < count; ++i) {
    if (!targets || !targets[i]) return false;
    YIImageGraphics* graphics = CreateGraphicsForImage(targets[i]);
    if (!graphics) continue;
    graphics->DrawImagePart(source, 0, 0, i * cellWidth, 0, cellWidth, cellHeight);
    graphics->Release();
  }
  return true;
}

bool ResourceManagerModule::SplitSkinImage(const WCHAR* name, int cellWidth, int cellHeight, YIImage** targets,
                                           int count) {
  YIImage* source = LoadSkinImage(name);
  // Split rejects a null source, so a failed load needs no check of its own.
  const bool split = Split(source, cellWidth, cellHeight, targets, count);
  if (source) source->Release();
  return split;
}

YIImageListEx* ResourceManagerModule::GetCommonIcons() {
  if (!commonIcons_) {
    const std::u16string folder = SkinWidgetFolder();
    if (folder.empty() || !YMisc::IsFileExist((folder + u"common/icons.png").c_str())) return nullptr;
    YIImageListEx* list = CreateImageList();
    if (!list) return nullptr;
    list->SetImageSize(16, 16);
    // The existence check needs the full path, while the list takes the name relative to the
    // widget folder.
    list->AddSkinImage(u"common/icons.png");
    // Stored only once it is set up, so a failed attempt leaves the field null and the next call
    // tries again.
    commonIcons_ = list;
  }
  // The field keeps its own reference and the caller receives another, so a list still in use
  // survives OnSkinChanged.
  commonIcons_->AddRef();
  return commonIcons_;
}

YIImage* ResourceManagerModule::GetPageIconImage() {
  if (!pageIconImage_) {
    const std::u16string folder = SkinWidgetFolder();
    const std::u16string path = folder + u"common/page.ico";
    // The folder is what must be tested for empty, because path always contains at least the
    // relative name.
    if (folder.empty() || !YMisc::IsFileExist(path.c_str())) return nullptr;
    SkinImage* image = NewSkinImage();
    if (!image) return nullptr;
    // A picture that does not load is still kept, empty, until the skin changes.
    image->LoadFromFile(path.c_str());
    pageIconImage_ = image;
  }
  pageIconImage_->AddRef();
  return pageIconImage_;
}

YIImage* ResourceManagerModule::CreateImage(int width, int height) {
  SkinImage* image = NewSkinImage();
  if (image && !image->Create(width, height)) {
    image->Release();
    return nullptr;
  }
  return image;
}

YIImageListEx* ResourceManagerModule::CreateImageList() {
  // Detach passes the new list's reference to the caller instead of releasing it on return.
  return ImageStripList::Make(static_cast<YISkinImages*>(this)).Detach();
}

YIImageGraphics* ResourceManagerModule::CreateGraphicsForDC(HDC dc) {
  ImageGraphics* graphics = NewImageGraphics();
  // A graphics object that could not attach is released, so callers never receive one without a
  // drawing surface.
  if (graphics && !graphics->AttachDC(dc)) {
    graphics->Release();
    return nullptr;
  }
  return graphics;
}

YIImageGraphics* ResourceManagerModule::CreateGraphicsForImage(YIImage* image) {
  ImageGraphics* graphics = NewImageGraphics();
  if (graphics && !graphics->AttachImage(image)) {
    graphics->Release();
    return nullptr;
  }
  return graphics;
}

YIImage* ResourceManagerModule::CreateIconImage(HICON icon) {
  IconImage* image = NewIconImage();
  if (image) image->SetIcon(icon);
  return image;
}

HFONT ResourceManagerModule::CreateFont(const WCHAR* face, int height, BYTE charset, bool bold, bool italic,
                                        bool underline) {
  return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_DONTCARE, italic, underline, 0, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
}

// Refreshes the copy on each call. The address stays the same, but after the skin fonts are
// rebuilt it holds the old, deleted handle until this is called again; writing through it does not
// touch the module's own font.
HFONT* ResourceManagerModule::GetSkinFont() {
  g_skinFontCopy = skinFont_.font;
  return &g_skinFontCopy;
}

HFONT* ResourceManagerModule::GetSkinBoldFont() {
  g_skinBoldFontCopy = skinBoldFont_.font;
  return &g_skinBoldFontCopy;
}

YIImage* ResourceManagerModule::LoadImageFile(const WCHAR* path) {
  SkinImage* image = NewSkinImage();
  if (image && !image->LoadFromFile(path)) {
    image->Release();
    return nullptr;
  }
  return image;
}

bool ResourceManagerModule::SplitImageFile(const WCHAR* path, int cellWidth, int cellHeight, YIImage** targets,
                                           int count) {
  YIImage* source = LoadImageFile(path);
  const bool split = Split(source, cellWidth, cellHeight, targets, count);
  if (source) source->Release();
  return split;
}

// Accepts exactly the three sink interfaces whose notifications this class handles.
bool ResourceManagerModule::IsEventEnabled(REFGUID eventId) {
  return eventId == __uuidof(YISkinEventSink) || eventId == __uuidof(YIResourceEventSink) ||
         eventId == __uuidof(YIResourceCacheSink);
}

// Drops only what was loaded from skin files; pens, brushes and fonts stay as they are. Nothing is
// reloaded here, since the getters do that on demand.
bool ResourceManagerModule::OnSkinChanged() {
  if (pageIcon_) DestroyIcon(pageIcon_);
  pageIcon_ = nullptr;
  if (defaultImageList_) ImageList_Destroy(defaultImageList_);
  defaultImageList_ = nullptr;
  imageListMade_ = false;
  if (commonIcons_) commonIcons_->Release();
  commonIcons_ = nullptr;
  if (pageIconImage_) pageIconImage_->Release();
  pageIconImage_ = nullptr;
  ImageCache::Instance().Invalidate();
  return true;
}

bool ResourceManagerModule::OnFontsReady(UINT_PTR, UINT_PTR) {
  // Nothing sets the block again, so from here on RefreshSystemResources rebuilds the skin fonts
  // too.
  skinFontsBlocked_ = false;
  RebuildSkinFonts();
  return false;
}

bool ResourceManagerModule::OnImagesStale(UINT_PTR, UINT_PTR) {
  ImageCache::Instance().Invalidate();
  return true;
}

bool ResourceManagerModule::OnCacheCleared() {
  // Deletes the cache files only if that has not happened yet, whereas the marker below is written
  // each time.
  ImageCache::Instance().Invalidate();
  ImageCache::Instance().CreateMarker();
  return true;
}

ComPtr<YIImage> LoadDefaultSkinPicture(const std::u16string& relative) {
  LegacyInterfacePtr<YIResourceManager> resources = ClientModule<YIResourceManager>();
  ComPtr<YIImageLoader> loader;
  const std::u16string skins =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"rc.skins.default");
  if (!resources || FAILED(resources->QueryInterface(__uuidof(YIImageLoader), loader.PutVoid())) || !loader ||
      skins.empty())
    return {};
  // Adopt takes over the reference that the loader returned, without adding another; a failed load
  // gives an empty pointer.
  return ComPtr<YIImage>::Adopt(loader->LoadImageFile((skins + relative).c_str()));
}
