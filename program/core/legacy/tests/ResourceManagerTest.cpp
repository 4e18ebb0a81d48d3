/*
 * Drives the resource manager module through its interfaces and checks what comes out: pixels on a
 * canvas, files in a folder, counts and null pointers. A picture test typically writes a small
 * file below the widget folder, loads it by its skin-relative name, draws it over a known
 * background and reads single pixels back. The fixture asks for one module by name under different
 * interfaces. Images, graphics and lists come back as raw pointers, and the code that got one
 * releases it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LegacyModuleFixture.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "core_library/YzITranslatorService.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/TestWindow.h"

namespace {

using legacy_testing::LegacyModuleTest;
using legacy_testing::PixelTable;
using tw::testing::DibCanvas;

// No test here draws this colour, so a pixel that still has it was left unpainted. The top byte is
// zero, which lets it be compared directly with what Rgb() returns.
constexpr std::uint32_t kBackground = 0x00102030;
constexpr std::uint32_t kMagenta = 0xFF00FF;

class ResourceManagerTest : public LegacyModuleTest {
 protected:
  ComPtr<YIResourceManager> Resources() { return ModuleByName<YIResourceManager>("resourcemanager.yx"); }
  ComPtr<YISkinImages> Images() { return ModuleByName<YISkinImages>("resourcemanager.yx"); }

  // YyxGetSpecialPath gives out a string that the caller frees with YyxFree. The path takes its
  // own UTF-8 copy first, so it outlives the buffer. A null result becomes an empty path.
  static std::filesystem::path SharedFolder() {
    WCHAR* folder = nullptr;
    EXPECT_TRUE(YyxGetSpecialPath(YYX_PATH_SHARED_MEMORY, &folder));
    const std::filesystem::path path(tw::Utf16ToUtf8(folder ? folder : u""));
    YyxFree(folder);
    return path;
  }

  // Draws the image at (0, 0) into a canvas of the background colour through a DC graphics.
  void DrawAt(YIImage* image, DibCanvas& canvas) {
    // ASSERT_NE leaves only this helper when no graphics is made; the calling test goes on and
    // meets an unpainted canvas. The graphics is released before the pixels are read.
    YIImageGraphics* graphics = Images()->CreateGraphicsForDC(canvas.dc);
    ASSERT_NE(nullptr, graphics);
    graphics->DrawImage(image, 0, 0, image->GetWidth(), image->GetHeight());
    graphics->Release();
  }
};

PixelTable Row(std::initializer_list<std::uint32_t> pixels) {
  return PixelTable{int(pixels.size()), 1, std::vector<std::uint32_t>(pixels)};
}

// Drops the top byte, whatever the drawing left there: 0xFFFF00FF compares as 0xFF00FF.
std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// Needs a module that has not yet handled a skin change: the first OnSkinChanged deletes both
// files, the second leaves a new one alone, and both answer true, so the result does not tell
// whether anything was deleted.
TEST_F(ResourceManagerTest, TheImageCacheFilesGoOnceAndClearingLeavesTheMarker) {
  const auto folder = SharedFolder();
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the module looks for it.
  auto touch = [&](const char* name) { std::ofstream(folder / name) << "x"; };
  touch("images.png");
  touch("images_unicode.dat");
  auto sink = ModuleByName<YISkinEventSink>("resourcemanager.yx");
  ASSERT_TRUE(sink);
  EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YIResourceCacheSink)));
  EXPECT_TRUE(sink->OnSkinChanged());
  EXPECT_FALSE(std::filesystem::exists(folder / "images.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "images_unicode.dat"));

  // The cache is known stale for the rest of the process: new files are not looked at again.
  touch("images.png");
  EXPECT_TRUE(sink->OnSkinChanged());
  EXPECT_TRUE(std::filesystem::exists(folder / "images.png"));

  auto cleared = ModuleByName<YIResourceCacheSink>("resourcemanager.yx");
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->OnCacheCleared());
  EXPECT_TRUE(std::filesystem::exists(folder / "delete_cache"));
  std::filesystem::remove(folder / "images.png");
}

// Both files hold the same three pixels, so only the format can account for the difference in the
// middle one: the background shows through from the BMP, magenta is painted from the PNG.
TEST_F(ResourceManagerTest, MagentaInBitmapsIsTransparentButNotInPng) {
  WritePicture(WidgetFile("common/keyed.bmp"), Row({0xFF0000, kMagenta, 0x00FF00}));
  WritePicture(WidgetFile("common/keyed.png"), Row({0xFF0000, kMagenta, 0x00FF00}));
  YIImage* bmp = Images()->LoadSkinImage(u"common/keyed.bmp");
  YIImage* png = Images()->LoadSkinImage(u"common/keyed.png");
  ASSERT_NE(nullptr, bmp);
  ASSERT_NE(nullptr, png);
  DibCanvas fromBmp(3, 1, true, kBackground), fromPng(3, 1, true, kBackground);
  DrawAt(bmp, fromBmp);
  DrawAt(png, fromPng);
  EXPECT_EQ(0xFF0000u, Rgb(fromBmp.At(0, 0)));
  EXPECT_EQ(kBackground, Rgb(fromBmp.At(1, 0)));
  EXPECT_EQ(0x00FF00u, Rgb(fromBmp.At(2, 0)));
  EXPECT_EQ(kMagenta, Rgb(fromPng.At(1, 0)));
  bmp->Release();
  png->Release();
  EXPECT_EQ(nullptr, Images()->LoadSkinImage(u"common/missing.png"));
}

// A skin that names a folder where a picture belongs (or no name, which is the skin's own folder)
// gets no picture, and the program goes on.
TEST_F(ResourceManagerTest, ANameThatIsAFolderGivesNoPicture) {
  // The folder bears a picture's name, so a check that the path exists is not enough to refuse it.
  std::filesystem::create_directories(WidgetFile("common/folder.png"));
  EXPECT_EQ(nullptr, Images()->LoadSkinImage(u"common/folder.png"));
  EXPECT_EQ(nullptr, Images()->LoadSkinImage(u"common/"));
  EXPECT_EQ(nullptr, Images()->LoadSkinImage(u""));
}

TEST_F(ResourceManagerTest, PointDrawingRefusesCountsOtherThanThreeOrFour) {
  WritePicture(WidgetFile("common/red.png"), PixelTable{2, 2, std::vector<std::uint32_t>(4, 0xFF0000)});
  YIImage* image = Images()->LoadSkinImage(u"common/red.png");
  ASSERT_NE(nullptr, image);
  // The first three are top left, top right and bottom left, which map the 2 x 2 image onto the
  // whole canvas. The array has five entries so that a count of 5 stays inside it.
  const POINT corners[5] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {0, 0}};
  // Four points go on to GDI+ as they are; only the counts the module refuses are checked here.
  for (int count : {2, 3, 5}) {
    SCOPED_TRACE(count);
    DibCanvas canvas(2, 2, true, kBackground);
    YIImageGraphics* graphics = Images()->CreateGraphicsForDC(canvas.dc);
    graphics->DrawImagePoints(image, corners, count);
    graphics->Release();
    EXPECT_EQ(count == 3 ? 0xFF0000u : kBackground, Rgb(canvas.At(0, 0)));
  }
  image->Release();
}

TEST_F(ResourceManagerTest, ImagesSaveAsBitmapOrPngOnly) {
  WritePicture(WidgetFile("common/source.png"), Row({0x123456, 0xABCDEF}));
  YIImage* image = Images()->LoadSkinImage(u"common/source.png");
  ASSERT_NE(nullptr, image);
  const auto saved = std::filesystem::path(root_.path()) / "saved.png";
  // The name ends in .png both times and only the number changes: 2 is refused and leaves no file,
  // 1 writes one.
  EXPECT_FALSE(image->Save(2, tw::Utf8ToUtf16(saved.string()).c_str()));
  EXPECT_FALSE(std::filesystem::exists(saved));
  EXPECT_TRUE(image->Save(1, tw::Utf8ToUtf16(saved.string()).c_str()));
  image->Release();

  // LoadImageFile is given a full path, not a name below the skin folder. Both colours must come
  // back exactly, which a lossy format would not promise.
  auto loader = ModuleByName<YIImageLoader>("resourcemanager.yx");
  YIImage* reloaded = loader->LoadImageFile(tw::Utf8ToUtf16(saved.string()).c_str());
  ASSERT_NE(nullptr, reloaded);
  DibCanvas canvas(2, 1, true, kBackground);
  DrawAt(reloaded, canvas);
  EXPECT_EQ(0x123456u, Rgb(canvas.At(0, 0)));
  EXPECT_EQ(0xABCDEFu, Rgb(canvas.At(1, 0)));
  reloaded->Release();
}

TEST_F(ResourceManagerTest, StripListsTakeWholeCellsOnly) {
  YIImageListEx* list = Images()->CreateImageList();
  ASSERT_NE(nullptr, list);
  YIImage* wide = Images()->CreateImage(40, 16);
  EXPECT_TRUE(list->AddImage(wide));  // no cell size yet: nothing is added
  EXPECT_EQ(0, list->GetImageCount());
  // The cell size must come before AddImage. 40 / 16 gives two whole cells and the 8 pixels left
  // over are dropped. AddImage answers true even when it adds no cell, so the count is what has to
  // be checked.
  list->SetImageSize(16, 16);
  EXPECT_TRUE(list->AddImage(wide));  // 40 pixels hold two cells of 16
  EXPECT_EQ(2, list->GetImageCount());
  EXPECT_FALSE(list->AddImage(nullptr));
  wide->Release();
  list->Release();
}

TEST_F(ResourceManagerTest, DefaultImageListAndIconsNeedTheirFiles) {
  auto resources = Resources();
  ASSERT_TRUE(resources);
  EXPECT_EQ(nullptr, resources->LoadSkinIcon(u""));
  EXPECT_EQ(nullptr, resources->LoadSkinIcon(u"absent.ico"));
  // Without icons.bmp the first call has no list; later calls give the (empty) slot.
  EXPECT_EQ(nullptr, resources->GetDefaultImageList());
  // A non-null slot does not mean there is a list in it: a caller has to test both the pointer and
  // what it points at. The address stays the same from call to call.
  HIMAGELIST* slot = resources->GetDefaultImageList();
  ASSERT_NE(nullptr, slot);
  EXPECT_EQ(slot, resources->GetDefaultImageList());
}

TEST_F(ResourceManagerTest, DefaultImageListCutsIconsBmpIntoSixteenPixelCells) {
  PixelTable strip{48, 16, std::vector<std::uint32_t>(48 * 16, 0x3366CC)};
  WritePicture(WidgetFile("icons.bmp"), strip);
  // icons.bmp is in place before the first request, so that call already gives a filled slot. The
  // strip is 48 pixels wide: 48 / 16 = 3 images.
  HIMAGELIST* list = Resources()->GetDefaultImageList();
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, *list);
  EXPECT_EQ(3, ImageList_GetImageCount(*list));
}

// A 2 x 2 icon file of one opaque colour (32 bits a pixel, an empty mask).
void WriteIconFile(const std::filesystem::path& path, std::uint32_t pixel) {
  std::string data;
  // Icon files are little-endian: the low byte goes first, and put32 writes the low half before
  // the high one, so 0x2040C0 becomes C0 40 20 00.
  auto put16 = [&](unsigned v) { data += char(v & 0xFF), data += char(v >> 8 & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // Header 40, four pixels of 4 bytes 16, two mask rows padded to 4 bytes 8: 64 in all. The 22
  // given below as the offset is the 6-byte directory plus this one 16-byte entry.
  const std::uint32_t imageSize = 40 + 2 * 2 * 4 + 2 * 4;
  put16(0), put16(1), put16(1);                                  // the directory: one icon
  data += char(2), data += char(2), data += char(0), data += char(0);
  put16(1), put16(32), put32(imageSize), put32(22);              // its entry
  put32(40), put32(2), put32(4), put16(1), put16(32);            // the header: twice the height
  // The remaining six fields of the 40-byte header: 16 bytes are written above and 6 * 4 = 24
  // follow.
  for (int i = 0; i < 6; ++i) put32(0);
  for (int i = 0; i < 4; ++i) put32(pixel | 0xFF000000u);        // colours
  for (int i = 0; i < 2; ++i) put32(0);                          // mask rows: all shown
  std::ofstream(path, std::ios::binary) << data;
}

TEST_F(ResourceManagerTest, SkinIconsLoadFromIcoFilesInAnyCaseAndFromPictures) {
  auto resources = Resources();
  WriteIconFile(WidgetFile("PAGE.ICO"), 0x2040C0);
  WritePicture(WidgetFile("page.png"), PixelTable{2, 2, std::vector<std::uint32_t>(4, 0x40C020)});
  // The two files differ in colour, so the pixel tells which one was loaded. The caller owns each
  // icon and destroys it.
  for (const char16_t* name : {u"PAGE.ICO", u"page.png"}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(name));
    HICON icon = resources->LoadSkinIcon(name);
    ASSERT_NE(nullptr, icon);
    DibCanvas canvas(2, 2, true, kBackground);
    DrawIconEx(canvas.dc, 0, 0, icon, 2, 2, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(name[0] == u'P' ? 0x2040C0u : 0x40C020u, Rgb(canvas.At(1, 1)));
    DestroyIcon(icon);
  }
}

// The current language has no translations: the default table's texts show as they are.
class UntranslatingService final
    : public tw::UncountedComObject<YzITranslatorService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP LoadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetLanguage(LPCWSTR, YzILanguageTable**) override { return E_NOTIMPL; }
  STDMETHODIMP UnloadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentLanguage(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP Translate(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateRaw(LPCWSTR, LPCWSTR* result) override {
    *result = nullptr;
    return S_FALSE;
  }
};

// The texts and fonts of a dialog come from the default language table.
TEST_F(ResourceManagerTest, DialogSettingsSetTextsAndAFontThatWindows6DrawsOneStepSmaller) {
  UntranslatingService translator;
  core_.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator));
  struct Unregister {
    TestServiceCore& core;
    ~Unregister() { core.Remove("TranslatorService"); }
  } unregister{core_};
  const auto langs = std::filesystem::path(root_.path()) / "langs";
  std::filesystem::create_directories(langs);
  std::ofstream(langs / "1041.ini", std::ios::binary)
      << "[SetupDialog.Main]\r\nTitle=Setting up\r\nFontName=DejaVu Sans\r\nFontSize=10\r\n"
         "100=first\\nsecond\r\n";
  directories_.paths[u"rc.langs.default.lang"] = tw::Utf8ToUtf16(langs.string() + "/");
  const struct {
    DWORD major;
    LONG height;
    const char16_t* childFace;
  } cases[] = {{5, -13, u"DejaVu Sans"}, {6, -12, u"MS UI Gothic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.major);
    tw::testing::ScopedSystemSettings system;
    system->majorVersion = c.major;
    system.Apply();
    tw::testing::TestWindow dialog;
    HWND label = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, dialog, reinterpret_cast<HMENU>(100),
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, label);
    Resources()->ApplyDialogSetting(dialog, u"SetupDialog", u"Main");
    WCHAR text[64] = {};
    GetWindowTextW(dialog, text, 64);
    EXPECT_EQ(std::u16string(u"Setting up"), text);
    GetWindowTextW(label, text, 64);
    EXPECT_EQ(std::u16string(u"first\r\nsecond"), text);
    LOGFONTW font{};
    ASSERT_NE(0, GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font, &font));
    EXPECT_EQ(c.height, font.lfHeight);
    EXPECT_EQ(std::u16string(c.childFace), font.lfFaceName);
    Resources()->ReleaseDialogFont(dialog);
  }
}

}  // namespace
