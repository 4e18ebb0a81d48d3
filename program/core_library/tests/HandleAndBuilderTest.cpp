#include <gtest/gtest.h>

#include "ValueTestSupport.h"
#include "platform/gdi.h"

namespace {

TEST(YziHandle, DestroysOnlyWhatItOwns) {
  HBITMAP owned = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP borrowed = CreateBitmap(2, 2, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(owned && borrowed && dc);
  YziHandle::CreateBitmap(owned, true)->Release();
  YziHandle::CreateBitmap(borrowed, false)->Release();
  YziHandle::CreateDc(dc, true, nullptr)->Release();
  EXPECT_FALSE(DeleteObject(owned));  // already gone
  EXPECT_TRUE(DeleteObject(borrowed));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(YziHandleBuilder, KeepsExactlyTheGivenValues) {
  ComPtr<YzIHandleBuilder> builder = YziHandleBuilder::Create();
  ComPtr<YzIHandle> handle;
  ASSERT_EQ(builder->CreateHandle(handle.Put(), reinterpret_cast<HANDLE>(0x1234), 0x77, TRUE, nullptr), S_OK);
  HANDLE value = nullptr;
  DWORD type = 0;
  EXPECT_EQ(handle->GetValue(&value), S_OK);
  EXPECT_EQ(handle->GetType(&type), S_OK);
  EXPECT_EQ(value, reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(type, 0x77u);
  EXPECT_EQ(handle->GetValue(nullptr), E_POINTER);
  EXPECT_EQ(builder->CreateHandle(nullptr, nullptr, 0, FALSE, nullptr), E_POINTER);

  auto window = ComPtr<YziHandle>::Adopt(YziHandle::CreateWindow(reinterpret_cast<HWND>(0x10)));
  window->GetType(&type);
  EXPECT_EQ(type, kYzHandleWindow);
}

TEST(YziStringBuilder, RefusesNullText) {
  ComPtr<YzIStringBuilder> builder = YziStringBuilder::Create();
  StringPtr string;
  EXPECT_EQ(builder->CreateString(string.Put(), nullptr), E_INVALIDARG);
  ASSERT_EQ(builder->CreateString(string.Put(), u""), S_OK);
  EXPECT_EQ(TextOf(string.Get()), u"");
}

TEST(YziMemoryBuilder, WrapsTheCallersBlockAndAnswersBothIds) {
  auto builder = YziMemoryBuilder::Create();
  char block[4] = {1, 2, 3, 4};
  ComPtr<YzIMemory> memory;
  ASSERT_EQ(builder->CreateMemory(memory.Put(), block, 4), S_OK);
  LPVOID data = nullptr;
  memory->GetData(&data);
  EXPECT_EQ(data, block);

  ComPtr<YzIMemoryBuilder> second;
  EXPECT_EQ(builder->QueryInterface(kYzIMemoryBuilderAlternateId, second.PutVoid()), S_OK);
  EXPECT_EQ(second.Get(), static_cast<YzIMemoryBuilder*>(builder.Get()));
}

TEST(YziMemoryBuilder, EncodesImagesByExactMimeType) {
  auto builder = YziMemoryBuilder::Create();
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  auto notImage = ComPtr<YziHandle>::Adopt(YziHandle::CreateBitmap(bitmap, true));
  ComPtr<YzIMemory> memory;
  EXPECT_EQ(builder->CreateFromImage(memory.Put(), notImage.Get(), u"image/png"), TYPE_E_TYPEMISMATCH);

  Gdiplus::Bitmap picture(3, 2);
  auto image = ComPtr<YziHandle>::Adopt(YziHandle::CreateObject(&picture));
  EXPECT_EQ(builder->CreateFromImage(memory.Put(), image.Get(), u"IMAGE/PNG"), E_FAIL);
  EXPECT_EQ(builder->CreateFromImage(memory.Put(), image.Get(), nullptr), E_INVALIDARG);
  auto empty = ComPtr<YziHandle>::Adopt(YziHandle::CreateObject(nullptr));
  EXPECT_EQ(builder->CreateFromImage(memory.Put(), empty.Get(), u"image/png"), E_INVALIDARG);

  ASSERT_EQ(builder->CreateFromImage(memory.Put(), image.Get(), u"image/png"), S_OK);
  ULONG size = 0;
  LPVOID data = nullptr;
  memory->GetSize(&size);
  memory->GetData(&data);
  ASSERT_GT(size, 8u);
  EXPECT_EQ(static_cast<unsigned char*>(data)[1], 'P');
}

TEST(YziMemoryBuilder, ReadsAWholeStreamFromItsStart) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  stream->Write("abcdef", 6, &written);
  ComPtr<YzIMemory> memory;
  ASSERT_EQ(YziMemoryBuilder::CreateFromStream(memory.Put(), stream), S_OK);
  ULONG size = 0;
  LPVOID data = nullptr;
  memory->GetSize(&size);
  memory->GetData(&data);
  EXPECT_EQ(std::string(static_cast<char*>(data), size), "abcdef");
  stream->Release();
  EXPECT_EQ(YziMemoryBuilder::CreateFromStream(memory.Put(), nullptr), E_INVALIDARG);
}

}  // namespace

#include "core_library/GlobalMemoryBlock.h"

namespace {

TEST(GlobalMemoryBlock, AllocatesZeroedBlocksAndReplacesThem) {
  GlobalMemoryBlock block;
  HGLOBAL first = block.Allocate(16);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(block.Size(), 16u);
  EXPECT_EQ(block.Flags(), UINT(GMEM_ZEROINIT));
  auto* bytes = static_cast<unsigned char*>(block.Lock());
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0);
  bytes[0] = 5;
  // A second allocation unlocks and frees the first block.
  ASSERT_NE(block.Allocate(4), nullptr);
  EXPECT_EQ(block.Size(), 4u);
  EXPECT_EQ(GlobalSize(first), 0u);
  block.Free();
  EXPECT_EQ(block.Handle(), nullptr);
  EXPECT_EQ(block.Size(), 0u);
  EXPECT_EQ(block.Lock(), nullptr);
}

}  // namespace
