#include <gtest/gtest.h>

#include <string>

#include "core_library/CachedImageExpiry.h"
#include "core_library/ImageObject.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/VirtualClock.h"

namespace {

using boost::posix_time::ptime;

ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// A cached image of width x height whose source is `key`; the caller owns one reference.
CachedImage* MakeImage(const std::u16string& key, int width, int height) {
  ComPtr<CachedImage> image = CachedImage::Create(key, ptime(boost::posix_time::max_date_time));
  image->Image().Create(width, height);
  return image.Detach();
}

RefHolder* HolderOf(IUnknown* object) {
  object->AddRef();
  return RefHolder::Create(object);
}

TEST(ImageObjectTest, AnEmptyImageObjectReadsAsNothing) {
  ComPtr<ImageRef> image = ImageRef::Create();
  RECT bounds = GetImageBounds(image.Get());
  EXPECT_EQ(bounds.right, 0);
  EXPECT_EQ(bounds.bottom, 0);
  EXPECT_EQ(GetImageBitmap(image.Get()), nullptr);
  EXPECT_EQ(GetImagePrivateData(image.Get()), nullptr);
  EXPECT_EQ(GetImageSourceText(image.Get()), u"");
  EXPECT_EQ(GetInnerImageHolder(image.Get()), nullptr);

  // Objects that are not the core's image objects, and null, read the same way.
  ComPtr<YzIString> text = ComPtr<YzIString>::Adopt(YziString::FromChars(u"x"));
  EXPECT_EQ(GetImagePrivateData(text.Get()), nullptr);
  EXPECT_EQ(GetImageBitmap(nullptr), nullptr);
  EXPECT_EQ(GetImageBounds(nullptr).right, 0);
}

TEST(ImageObjectTest, AccessorsReadTheInnerImage) {
  CachedImage* inner = MakeImage(u"/skin/a.png", 6, 4);
  RefHolder* held = ImageRef::CreateHeld();
  ASSERT_TRUE(held);
  ComPtr<IUnknown> object = ComPtr<IUnknown>::FromHolder(held);
  auto* image = static_cast<ImageRef*>(static_cast<YzIImageObject*>(object.Get()));
  image->Set(HolderOf(inner), RECT{0, 0, 6, 4});
  EXPECT_EQ(CountOf(inner), 2u);

  EXPECT_EQ(GetImagePrivateData(object.Get()), inner);
  EXPECT_EQ(GetImageBitmap(object.Get()), inner->Image().bitmap.get());
  EXPECT_EQ(GetImageSourceText(object.Get()), u"/skin/a.png");
  RECT bounds = GetImageBounds(object.Get());
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right, 6);
  EXPECT_EQ(bounds.bottom, 4);
  RefHolder* holder = GetInnerImageHolder(object.Get());
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->Get(), static_cast<IUnknown*>(inner));
  EXPECT_EQ(CountOf(inner), 3u);
  holder->Drop();

  // Both ids of the image object give the same object.
  UnknownPtr first, second;
  EXPECT_EQ(object->QueryInterface(__uuidof(YzIImageObject), first.PutVoid()), S_OK);
  EXPECT_EQ(object->QueryInterface(kImageRefInterfaceId, second.PutVoid()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());

  // Set replaces the inner image; an object of another kind leaves none.
  CachedImage* next = MakeImage(u"/skin/b.png", 2, 2);
  image->Set(HolderOf(next), RECT{0, 0, 2, 2});
  EXPECT_EQ(CountOf(inner), 1u);
  ComPtr<YzIString> text = ComPtr<YzIString>::Adopt(YziString::FromChars(u"x"));
  image->Set(HolderOf(text.Get()), RECT{0, 0, 1, 1});
  EXPECT_EQ(CountOf(next), 1u);
  EXPECT_EQ(GetImagePrivateData(object.Get()), nullptr);
  EXPECT_EQ(CountOf(text.Get()), 1u);

  image->Set(HolderOf(next), RECT{0, 0, 2, 2});
  first.Reset();
  second.Reset();
  object.Reset();  // the last reference releases the inner image
  EXPECT_EQ(CountOf(next), 1u);
  inner->Release();
  next->Release();
}

TEST(ImageObjectTest, ACachedImageExpiresOnceItsTimeHasPassed) {
  tw::testing::VirtualClock clock;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const ptime current(boost::gregorian::date(now.wYear, now.wMonth, now.wDay),
                      boost::posix_time::hours(now.wHour) + boost::posix_time::minutes(now.wMinute) +
                          boost::posix_time::seconds(now.wSecond));
  ComPtr<IUnknown> past = CachedImage::Create(u"a", current - boost::posix_time::seconds(1));
  ComPtr<IUnknown> future = CachedImage::Create(u"b", current + boost::posix_time::seconds(1));
  EXPECT_TRUE(IsCachedImageExpired(*static_cast<CachedImage*>(past.Get())));
  EXPECT_FALSE(IsCachedImageExpired(*static_cast<CachedImage*>(future.Get())));
  clock.Advance(2000);
  EXPECT_TRUE(IsCachedImageExpired(*static_cast<CachedImage*>(future.Get())));
}

TEST(DibImageMemoryTest, ImagesTravelAsMemoryObjects) {
  DibImage picture;
  picture.Create(3, 2);
  DibImage::FillRect(&picture, 0, 0, 3, 2, 0xFF102030);
  ComPtr<YzIMemory> png;
  ASSERT_EQ(picture.SaveStream(png.Put(), u"image/png", 6, 4, false, 0), S_OK);
  DibImage decoded;
  decoded.LoadMemory(png.Get());
  EXPECT_EQ(decoded.width, 6);
  EXPECT_EQ(decoded.height, 4);
  EXPECT_EQ(reinterpret_cast<DWORD*>(decoded.bits)[0], 0xFF102030u);

  EXPECT_EQ(picture.SaveStream(static_cast<YzIMemory**>(nullptr), u"image/png", 0, 0, false, 0), E_POINTER);
  EXPECT_EQ(picture.SaveStream(png.Put(), u"image/none", 0, 0, false, 0), E_FAIL);
  decoded.LoadMemory(static_cast<YzIMemory*>(nullptr));
  EXPECT_EQ(decoded.width, 1);
}

}  // namespace
