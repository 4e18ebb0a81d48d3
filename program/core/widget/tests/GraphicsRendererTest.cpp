/*
 * Exercises the renderers a graphics service makes for four kinds of target: a device context, a
 * loaded image, a caller's GDI+ bitmap and a window. The tests paint a root rectangle through one
 * shared helper and then read the target's own pixels back, inside and outside that rectangle. The
 * fixture installs the renderer factory before it creates the service and takes both down in the
 * opposite order. Targets that offer no drawing surface must make the service fail with E_FAIL.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DrawCommandRenderer.h"
#include "GraphicsService.h"
#include "XmlDocument.h"
#include "XmlElement.h"
#include "core_library/ImageObject.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

class GraphicsRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The DPI object is shared by the whole process, so it is reset before and after each test to
    // keep a scale from leaking between tests.
    ScreenDpi::Instance() = ScreenDpi{};
    SetRendererFactory(&MakeDrawCommandRenderer);
    service_ = GraphicsService::Create();
  }
  void TearDown() override {
    service_.Reset();
    SetRendererFactory(nullptr);
    ScreenDpi::Instance() = ScreenDpi{};
  }

  // Paints an opaque background over `area`: the renderer stores 0xFF3366CC so that the
  // surface shows red 0xCC, green 0x66, blue 0x33.
  static void PaintBackground(YzIDrawCommandRenderer* renderer, const RECT& area) {
    auto document = ComPtr<XmlDocument>::Adopt(new XmlDocument);
    // A failing ASSERT leaves only this helper; the calling test carries on to its pixel checks.
    ASSERT_EQ(document->Parse(u"<layout/>", -1), S_OK);
    // Nothing lays the document out here, so the root gets its rectangle by hand. The checks
    // outside `area` rely on the paint stopping at its edges.
    document->Root()->SetRect(0x22, area.left, area.top, area.right, area.bottom);
    ASSERT_EQ(renderer->SetDocument(document.Get(), &area), S_OK);
    renderer->SetBackgroundColor(0xFF3366CC);
    ASSERT_EQ(renderer->Render(nullptr), S_OK);
  }

  tw::testing::ScopedTempDir dir_;
  TestServiceCore core_;  // no services: the renderer lays nothing out and reads no setting
  ComPtr<GraphicsService> service_;
};

TEST_F(GraphicsRendererTest, DeviceContextRendererDrawsIntoTheSelectedBitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 16;
  // A negative height makes the bitmap top-down, so the pixel at (x, y) starts at byte (y * 16 +
  // x) * 4 of `bits`.
  info.bmiHeader.biHeight = -16;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  {
    // The scope releases the renderer and its handle before the pixels are read and the device
    // context is deleted.
    HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateDc(dc, false, nullptr));
    const RECT rect{0, 0, 16, 16};
    ComPtr<YzIDrawCommandRenderer> renderer;
    ASSERT_EQ(service_->CreateRenderer(handle.Get(), &rect, renderer.Put()), S_OK);
    PaintBackground(renderer.Get(), RECT{0, 0, 8, 8});
  }
  const BYTE* pixel = static_cast<const BYTE*>(bits);
  // A 32-bit DIB stores blue, green, red, alpha in that order.
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{0x33, 0x66, 0xCC, 0xFF}));
  // Byte (8 * 16 + 8) * 4 + 3 = 547 is the alpha of pixel (8, 8), the first one diagonally past
  // the painted square. A new DIB section is zeroed, so 0 means untouched.
  EXPECT_EQ(pixel[(8 * 16 + 8) * 4 + 3], 0);  // outside the root's rectangle
  // A bitmap cannot be deleted while it is selected, so the previous one goes back first.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // A device context without a 32-bit DIB section offers nothing to draw into.
  HDC bare = CreateCompatibleDC(nullptr);
  // A fresh memory device context holds just a 1x1 monochrome bitmap.
  HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateDc(bare, false, nullptr));
  const RECT rect{0, 0, 1, 1};
  YzIDrawCommandRenderer* none = nullptr;
  EXPECT_EQ(service_->CreateRenderer(handle.Get(), &rect, &none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  DeleteDC(bare);
}

TEST_F(GraphicsRendererTest, ImageRenderersDrawIntoTheImagesOwnPixels) {
  const std::string path = dir_.path() + "/white.png";
  WritePng(path, 6, 6, 0xFFFFFFFF);
  ComPtr<YzIImageObject> image;
  ASSERT_EQ(service_->LoadImage(tw::Utf8ToUtf16(path).c_str(), 60, image.Put()), S_OK);
  ComPtr<YzIDrawCommandRenderer> renderer;
  ASSERT_EQ(service_->CreateImageRenderer(image.Get(), renderer.Put()), S_OK);
  // Covers the left three of six columns: (1, 1) is painted and (4, 1) keeps the file's white.
  PaintBackground(renderer.Get(), RECT{0, 0, 3, 6});
  Gdiplus::Color drawn, kept;
  GetImageBitmap(image.Get())->GetPixel(1, 1, &drawn);
  GetImageBitmap(image.Get())->GetPixel(4, 1, &kept);
  EXPECT_EQ(drawn.GetValue(), 0xFFCC6633u);
  EXPECT_EQ(kept.GetValue(), 0xFFFFFFFFu);

  // The renderer keeps the image it draws into alive.
  image.Reset();
  // With the test's reference and the service's caches gone, the second Render depends on the
  // reference the renderer holds itself.
  service_->ClearCaches();
  EXPECT_EQ(renderer->Render(nullptr), S_OK);
}

TEST_F(GraphicsRendererTest, ImagePointerRenderersWriteTheirPaintBackIntoTheBitmap) {
  // Declared before the handle and the renderer that use it, so it is destroyed after both.
  Gdiplus::Bitmap bitmap(4, 4, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(0xFF00FF00));
  HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateObject(&bitmap));
  const RECT rect{0, 0, 4, 4};
  ComPtr<YzIDrawCommandRenderer> renderer;
  ASSERT_EQ(service_->CreateRenderer(handle.Get(), &rect, renderer.Put()), S_OK);
  PaintBackground(renderer.Get(), RECT{0, 0, 2, 4});
  Gdiplus::Color drawn, kept;
  // The renderer is still alive here, so its paint must have reached the bitmap by the time Render
  // returned.
  bitmap.GetPixel(0, 0, &drawn);
  bitmap.GetPixel(3, 0, &kept);
  EXPECT_EQ(drawn.GetValue(), 0xFFCC6633u);
  EXPECT_EQ(kept.GetValue(), 0xFF00FF00u);
}

TEST_F(GraphicsRendererTest, WindowRenderersNeedAWindowWithADrawingSurface) {
  tw::testing::TestWindow windowHolder(tw::testing::TestWindowOptions{.style = WS_POPUP, .width = 40, .height = 30});
  HWND window = windowHolder;
  ASSERT_TRUE(window);
  const RECT rect{0, 0, 40, 30};
  {
    HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateWindow(window));
    ComPtr<YzIDrawCommandRenderer> renderer;
    ASSERT_EQ(service_->CreateRenderer(handle.Get(), &rect, renderer.Put()), S_OK);
    PaintBackground(renderer.Get(), RECT{0, 0, 10, 10});
  }
  // The frame reached the window's own surface.
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0xCC, 0x66, 0x33));
  ReleaseDC(window, dc);
  {
    // A renderer made before the window grew still paints all of it.
    HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateWindow(window));
    ComPtr<YzIDrawCommandRenderer> renderer;
    ASSERT_EQ(service_->CreateRenderer(handle.Get(), &rect, renderer.Put()), S_OK);
    // The renderer was made for 40x30. Pixel (70, 50), checked below, lies outside that size and
    // inside the new 80x60.
    SetWindowPos(window, nullptr, 0, 0, 80, 60, SWP_NOZORDER | SWP_NOMOVE);
    PaintBackground(renderer.Get(), RECT{0, 0, 80, 60});
  }
  dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 70, 50), RGB(0xCC, 0x66, 0x33));
  ReleaseDC(window, dc);
  DestroyWindow(window);
  HandlePtr none = HandlePtr::Adopt(YziHandle::CreateWindow(nullptr));
  YzIDrawCommandRenderer* renderer = nullptr;
  EXPECT_EQ(service_->CreateRenderer(none.Get(), &rect, &renderer), E_FAIL);
}

}  // namespace
