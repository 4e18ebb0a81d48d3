/*
 * Checks the image cache of GraphicsService, image loading from files and memory, and the creation
 * of fonts and renderers. The fixture gives each test a new service, a temporary folder and a
 * virtual clock, and afterwards clears the process-wide font source and screen DPI. Cached
 * pictures are CachedImage objects that several image objects may share, so tests compare the
 * private data of image objects to tell whether a picture was decoded again. LoadImage and
 * FindCachedImage treat old entries differently: the first reuses an entry whatever its age, the
 * second drops a stale one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "FontObject.h"
#include "GraphicsService.h"
#include "GraphicsTestSupport.h"
#include "SystemFonts.h"
#include "core_library/ImageObject.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/VirtualClock.h"

namespace {

using GraphicsServicePtr = ComPtr<GraphicsService>;

std::u16string Key(int i) { return u"/images/" + tw::Utf8ToUtf16(std::to_string(i)) + u".png"; }

class GraphicsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenDpi::Instance() = ScreenDpi{};
    service_ = GraphicsService::Create();
  }
  void TearDown() override {
    service_.Reset();
    // A test's source may capture its locals by reference, and these are gone by now, so it must
    // not stay installed for the next test.
    SetSystemFontSource({});
    ScreenDpi::Instance() = ScreenDpi{};
  }

  // A new image that only the cache will hold once stored.
  void Put(const std::u16string& key) {
    // The latest possible time keeps FindCachedImage from dropping the entry as stale, so that
    // only the size limit or a removal can take it out.
    ComPtr<CachedImage> image = CachedImage::Create(key, boost::posix_time::ptime(boost::posix_time::max_date_time));
    service_->PutCachedImage(key, image.Get());
  }

  tw::testing::VirtualClock clock_;
  tw::testing::ScopedTempDir dir_;
  GraphicsServicePtr service_;
};

TEST_F(GraphicsServiceTest, TheImageCacheDropsTheLeastRecentlyUsedBeyond3000) {
  for (int i = 0; i < 3000; ++i) Put(Key(i));
  EXPECT_EQ(service_->CachedImageCount(), 3000u);
  // A lookup protects the oldest entry from being the next one dropped.
  ASSERT_TRUE(service_->FindCachedImage(Key(0)));
  // The cache is full, so this store pushes one entry out. Key 0 was the oldest until the lookup
  // above renewed it, which leaves key 1 as the next to go.
  Put(Key(3000));
  EXPECT_EQ(service_->CachedImageCount(), 3000u);
  EXPECT_TRUE(service_->FindCachedImage(Key(0)));
  EXPECT_FALSE(service_->FindCachedImage(Key(1)));

  // Storing under a present key replaces its image and makes it the most recent.
  ComPtr<CachedImage> replacement = CachedImage::Create(Key(2), {});
  // Key 2 is now the oldest entry. Replacing its image moves it to the recent end without changing
  // the count, so the next store drops key 3 instead.
  service_->PutCachedImage(Key(2), replacement.Get());
  EXPECT_EQ(service_->CachedImageCount(), 3000u);
  Put(Key(3001));
  EXPECT_EQ(service_->FindCachedImage(Key(2)), replacement.Get());
  EXPECT_FALSE(service_->FindCachedImage(Key(3)));
  replacement.Reset();
}

TEST_F(GraphicsServiceTest, AKeyStoredAgainAfterItsEntryWentKeepsOnePlace) {
  Put(Key(0));
  EXPECT_EQ(service_->RemoveImage(Key(0).c_str()), S_OK);
  // If the removal had left the key's old place in the order of use behind, the key would now have
  // two, and the old one could later cost the live entry its life.
  Put(Key(0));
  // A stale entry dropped by a lookup gives its place up too.
  ComPtr<CachedImage> stale = CachedImage::Create(Key(1), boost::posix_time::ptime(boost::gregorian::date(2000, 1, 1)));
  // Dated in 2000, the entry is stale as soon as it is stored, so the lookup below drops it and
  // answers with nothing.
  service_->PutCachedImage(Key(1), stale.Get());
  stale.Reset();
  EXPECT_FALSE(service_->FindCachedImage(Key(1)));
  Put(Key(1));
  // Keys 0 and 1 with these 2998 make exactly 3000. A leftover place for either key would push the
  // total past the limit and drop one of them.
  for (int i = 2; i < 3000; ++i) Put(Key(i));
  EXPECT_EQ(service_->CachedImageCount(), 3000u);
  EXPECT_TRUE(service_->FindCachedImage(Key(0)));
  EXPECT_TRUE(service_->FindCachedImage(Key(1)));
}

TEST_F(GraphicsServiceTest, LoadImageDecodesAFileOnceWhileItsEntryLives) {
  const std::string path = dir_.path() + "/a.png";
  WritePng(path, 5, 3);
  const std::u16string widePath = tw::Utf8ToUtf16(path);
  ComPtr<YzIImageObject> first, second;
  ASSERT_EQ(service_->LoadImage(widePath.c_str(), 0, first.Put()), S_OK);
  RECT bounds = GetImageBounds(first.Get());
  EXPECT_EQ(bounds.right, 5);
  EXPECT_EQ(bounds.bottom, 3);
  EXPECT_EQ(GetImageSourceText(first.Get()), widePath);

  // Stale already, but LoadImage does not look at the age.
  clock_.Advance(5000);
  // The file now holds a picture of another size, so a second decoding could not go unnoticed.
  WritePng(path, 7, 7);
  ASSERT_EQ(service_->LoadImage(widePath.c_str(), 0, second.Put()), S_OK);
  // Each call hands out a new image object, but both refer to the same decoded picture.
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(GetImagePrivateData(first.Get()), GetImagePrivateData(second.Get()));
  // This lookup does mind the age: it finds the entry stale and removes it, which is why the count
  // is 0 further down.
  EXPECT_FALSE(service_->FindCachedImage(widePath));

  WriteText(dir_.path() + "/broken.png", "not a picture");
  for (const char* name : {"broken.png", "missing.png"}) {
    const std::u16string bad = tw::Utf8ToUtf16(dir_.path() + "/" + std::string(name));
    // A file that cannot be decoded and one that does not exist fail alike, and neither leaves an
    // entry in the cache.
    EXPECT_EQ(service_->LoadImage(bad.c_str(), 60, first.Put()), E_FAIL) << name;
  }
  EXPECT_EQ(service_->CachedImageCount(), 0u);
  EXPECT_EQ(service_->LoadImage(nullptr, 0, first.Put()), E_INVALIDARG);
  EXPECT_EQ(service_->LoadImage(widePath.c_str(), 0, nullptr), E_POINTER);
}

TEST_F(GraphicsServiceTest, LoadImageFromMemoryReplacesTheEntryOfItsKey) {
  DibImage picture;
  picture.Create(4, 4);
  ComPtr<YzIMemory> png;
  ASSERT_EQ(picture.SaveStream(png.Put(), u"image/png", 0, 0, false, 0), S_OK);
  ComPtr<YzIImageObject> first, second;
  ASSERT_EQ(service_->LoadImageFromMemory(u"skin://a.png?alpha=80", png.Get(), 1, first.Put()), S_OK);
  ASSERT_EQ(service_->LoadImageFromMemory(u"skin://a.png?alpha=80", png.Get(), 1, second.Put()), S_OK);
  // Unlike LoadImage, loading from memory decodes anew even when the key is present, and the new
  // picture takes the place of the old.
  EXPECT_NE(GetImagePrivateData(first.Get()), GetImagePrivateData(second.Get()));
  EXPECT_EQ(service_->FindCachedImage(u"skin://a.png?alpha=80"), GetImagePrivateData(second.Get()));
  EXPECT_EQ(GetImageBounds(second.Get()).right, 4);
  EXPECT_EQ(service_->CachedImageCount(), 1u);

  ComPtr<YzIMemory> junk = YziMemory::Create(3, "abc");
  EXPECT_EQ(service_->LoadImageFromMemory(u"skin://a.png?alpha=80", junk.Get(), 1, first.Put()), E_FAIL);
  // The junk was refused before the cache was touched, so the last good picture is still stored
  // under the key.
  EXPECT_EQ(service_->FindCachedImage(u"skin://a.png?alpha=80"), GetImagePrivateData(second.Get()));
  EXPECT_EQ(service_->LoadImageFromMemory(nullptr, png.Get(), 1, first.Put()), E_INVALIDARG);
  EXPECT_EQ(service_->LoadImageFromMemory(u"k", nullptr, 1, first.Put()), E_INVALIDARG);

  EXPECT_EQ(service_->RemoveImage(u"skin://a.png?alpha=80"), S_OK);
  EXPECT_EQ(service_->RemoveImage(u"skin://a.png?alpha=80"), S_FALSE);
  EXPECT_EQ(service_->RemoveImage(nullptr), E_INVALIDARG);
  // The image objects handed out keep their pictures.
  EXPECT_TRUE(GetImageBitmap(second.Get()));
}

// Reads the height back from the GDI font behind the handle. A negative height measures the
// characters and a positive one the whole cell, so the sign matters in the comparisons.
LONG HeightOf(YzIHandle* handle) {
  HANDLE value = nullptr;
  handle->GetValue(&value);
  LOGFONTW font{};
  GetObjectW(value, sizeof font, &font);
  return font.lfHeight;
}

TEST_F(GraphicsServiceTest, InterfaceFontsAreMadeOncePerStyleFromTheSystemMetrics) {
  int reads = 0;
  SystemFontSource source;
  source.readNonClientFonts = [&](LOGFONTW* menu, LOGFONTW* message) {
    // Counts how often the service asks for the system metrics, which tells fonts kept from fonts
    // made anew.
    ++reads;
    *menu = LOGFONTW{};
    menu->lfHeight = -16;
    // Ten characters: the nine of the name and the terminating zero.
    std::copy_n(u"Menu Face", 10, menu->lfFaceName);
    *message = *menu;
    std::copy_n(u"Text Face", 10, message->lfFaceName);
    return true;
  };
  SetSystemFontSource(source);

  HandlePtr first, second, plain, message;
  EXPECT_EQ(service_->GetUIFontEx(1, 0, 0, 0, first.Put()), S_OK);
  // S_FALSE tells the caller that the font for this style already existed; the handle is the same
  // object.
  EXPECT_EQ(service_->GetUIFontEx(1, 0, 0, 0, second.Put()), S_FALSE);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(service_->GetUIFont(plain.Put()), S_OK);
  EXPECT_NE(plain.Get(), first.Get());
  // Menu fonts larger than the stock dialog font are held to its height.
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  LOGFONTW stockFont{};
  GetObjectW(stock, sizeof stockFont, &stockFont);
  // Makes sure the limit applies at all. Heights are negative, so the greater number is the
  // smaller font, and the stock font must be smaller than the menu font's -16.
  ASSERT_GT(stockFont.lfHeight, -16);
  EXPECT_EQ(HeightOf(plain.Get()), stockFont.lfHeight);
  EXPECT_EQ(service_->GetMessageFont(message.Put()), S_OK);
  // The limit is for menu fonts; the message font keeps the height that the system gave.
  EXPECT_EQ(HeightOf(message.Get()), -16);
  // The four font requests so far have cost two reads in all. The request after ClearCaches costs
  // a third, because its font has to be made again.
  EXPECT_EQ(reads, 2);

  EXPECT_EQ(service_->ClearCaches(), S_OK);
  EXPECT_EQ(service_->GetUIFontEx(1, 0, 0, 0, second.Put()), S_OK);
  // The first handle is still held, so a different address really means a new object.
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(service_->GetUIFontEx(0, 0, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(service_->GetMessageFont(nullptr), E_POINTER);
}

TEST_F(GraphicsServiceTest, FontObjectsCarryTheirKeyColourAndHeight) {
  SystemFontSource source;
  source.readIconTitleFont = [](LOGFONTW* font) {
    *font = LOGFONTW{};
    font->lfHeight = -12;
    return true;
  };
  SetSystemFontSource(source);
  GetScreenDpi();  // the screen's own DPI is read before the client fixes another
  SetScreenDpiOverride(144);

  struct Case {
    const char16_t* face;
    float size;
    DWORD color, flags;
    std::u16string key;
    LONG height;
    DWORD keptColor;
  };
  // A key is the face, the size with two decimals, the colour in hexadecimal without padding and
  // one letter for each known style; the bit 0x10 adds none. Grey replaces the colour itself, in
  // the key and in the object. At 144 DPI the icon-title height of -12 becomes -18 and the default
  // of 14 becomes 21, while a given size is not scaled and loses its fraction: 12.5 gives 12.
  const Case cases[] = {
      // The icon-title font at the screen's scale (the platform's raw DPI is 96).
      {u"", 0.0f, 0xFF112233, kYzFontBold | kYzFontGrey, u",0.00,0xFF808080,B", -18, 0xFF808080},
      {u"Arial", 12.5f, 0x11AABBCC, kYzFontBold | kYzFontUnderline | 0x10, u"Arial,12.50,0x11AABBCC,BU", 12,
       0x11AABBCC},
      // 14 design pixels on the screen.
      {u"Arial", 0.0f, 0xABC, kYzFontItalic | kYzFontStrikeout, u"Arial,0.00,0xABC,IS", 21, 0xABC},
  };
  for (const Case& c : cases) {
    ComPtr<YzIFontObject> font;
    ASSERT_EQ(service_->CreateFont(c.face, c.size, c.color, c.flags, font.Put()), S_OK);
    // The key, the colour and the raw font are read from the concrete class behind the interface.
    auto* object = static_cast<FontObject*>(font.Get());
    EXPECT_EQ(object->GetKey(), c.key);
    EXPECT_EQ(object->GetColor(), c.keptColor);
    HandlePtr handle;
    ASSERT_EQ(font->GetFontHandle(handle.Put()), S_OK);
    EXPECT_EQ(HeightOf(handle.Get()), c.height) << Narrow(c.key);
    HANDLE value = nullptr;
    handle->GetValue(&value);
    EXPECT_EQ(value, object->GetHFONT());
    handle.Reset();
    // The handle object does not own the font.
    EXPECT_EQ(GetObjectType(object->GetHFONT()), DWORD(OBJ_FONT));
    EXPECT_TRUE(font.As<YzIFontObject>());
    UnknownPtr alternate;
    // The font object answers to a second interface identifier as well.
    EXPECT_EQ(font->QueryInterface(kYzIFontObjectAlternateId, alternate.PutVoid()), S_OK);
  }
  // Sizes beyond any font's height are held at the largest one; a size that is no number is the default.
  const std::pair<float, LONG> extremes[] = {
      {1e20f, 2147483520}, {-1e20f, -2147483520}, {std::nanf(""), 21}};
  // 2147483520 is 2^31 - 128, the largest float that still fits a 32-bit LONG; converting 1e20
  // directly would be undefined. The size that is no number falls back to 14 design pixels, 21 at
  // 144 DPI.
  for (const auto& [size, height] : extremes) {
    ComPtr<YzIFontObject> font;
    ASSERT_EQ(service_->CreateFont(u"Arial", size, 0, 0, font.Put()), S_OK);
    HandlePtr handle;
    ASSERT_EQ(font->GetFontHandle(handle.Put()), S_OK);
    EXPECT_EQ(HeightOf(handle.Get()), height) << size;
  }
  ComPtr<YzIFontObject> font;
  EXPECT_EQ(service_->CreateFont(nullptr, 1, 0, 0, font.Put()), E_INVALIDARG);
  EXPECT_EQ(service_->CreateFont(u"", 1, 0, 0, nullptr), E_POINTER);
}

TEST_F(GraphicsServiceTest, RenderersNeedATargetOfAKnownKind) {
  const RECT rect{0, 0, 10, 10};
  YzIDrawCommandRenderer* renderer = nullptr;
  HandlePtr font = HandlePtr::Adopt(YziHandle::CreateFont(nullptr, false));
  HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(nullptr, false, nullptr));
  // A handle of the wrong kind gives E_FAIL, whereas a missing handle or rectangle gives
  // E_INVALIDARG.
  EXPECT_EQ(service_->CreateRenderer(font.Get(), &rect, &renderer), E_FAIL);
  EXPECT_EQ(service_->CreateRenderer(nullptr, &rect, &renderer), E_INVALIDARG);
  EXPECT_EQ(service_->CreateRenderer(dc.Get(), nullptr, &renderer), E_INVALIDARG);
  EXPECT_EQ(service_->CreateRenderer(dc.Get(), &rect, nullptr), E_POINTER);
  // A null device context holds no surface to draw into.
  EXPECT_EQ(service_->CreateRenderer(dc.Get(), &rect, &renderer), E_FAIL);
  // None of the failed calls wrote to the output, so there is nothing to release.
  EXPECT_EQ(renderer, nullptr);

  EXPECT_EQ(service_->CreateImageRenderer(font.Get(), &renderer), E_FAIL);
  ComPtr<ImageRef> empty = ImageRef::Create();
  // The right kind of object, but without a picture in it there is nothing to draw on.
  EXPECT_EQ(service_->CreateImageRenderer(empty.Get(), &renderer), E_FAIL);
  EXPECT_EQ(service_->CreateImageRenderer(nullptr, &renderer), E_INVALIDARG);
  EXPECT_EQ(service_->CreateImageRenderer(empty.Get(), nullptr), E_POINTER);
}

TEST(GraphicsServiceInterfaceTest, AnswersItsInterfacesAndVersion) {
  GraphicsServicePtr service = GraphicsService::Create();
  ComPtr<YzIService> common = service.As<YzIService>();
  ASSERT_TRUE(common);
  StringPtr version;
  ASSERT_EQ(common->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(version.Get(), u""), u"3.0.1");
  ComPtr<YzIGraphicsService> own = common.As<YzIGraphicsService>();
  ASSERT_TRUE(own);
  UnknownPtr alternate;
  EXPECT_EQ(own->QueryInterface(kYzIGraphicsServiceAlternateId, alternate.PutVoid()), S_OK);
  // The second identifier leads to the very same interface pointer, not to a separate object.
  EXPECT_EQ(alternate.Get(), static_cast<IUnknown*>(own.Get()));
  EXPECT_EQ(own->QueryInterface(__uuidof(YzIMemory), alternate.PutVoid()), E_NOINTERFACE);
}

}  // namespace
