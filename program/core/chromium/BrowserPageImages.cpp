// The pictures of one browser's page: the thumbnail the engine last sent, which the "Snapshot"
// command copies out, and the snapshots that become its tab's "snapshot-image". UI thread.
#include "BrowserPageImages.h"

#include <algorithm>
#include <cstring>

#include "ChromiumBrowser.h"
#include "PackedSnapshot.h"
#include "core_library/ValueObjects.h"
#include "platform/gdi.h"
#include "platform/user.h"

void BrowserPageImages::OnThumbnailCreated(int width, int height, int rowBytes,
                                           const std::function<void(DibImage&)>& fill) {
  if (thumbnail_.bits && thumbnail_.stride != rowBytes) thumbnail_.Reset();
  if (!thumbnail_.bits) thumbnail_.Create(width, height);
  if (thumbnail_.stride == rowBytes && fill) fill(thumbnail_);
}

HRESULT BrowserPageImages::CopyThumbnail(int width, int height, bool raw, bool, bool, const std::u16string&,
                                         bool centerImage, YzIDictionary* values) {
  if (!values) return E_FAIL;
  DibImage& thumbnail = thumbnail_;
  if (raw) {
    if (width <= 0 || height <= 0) return E_FAIL;
    DibImage copy;
    copy.Create(width, height);
    if (!copy.bits) return E_FAIL;
    // A plain copy of what the thumbnail has; the rest stays clear.
    const int rows = std::min(height, thumbnail.height), columns = std::min(width, thumbnail.width);
    for (int row = 0; thumbnail.bits && row < rows; ++row) {
      std::memcpy(copy.bits + std::size_t(row) * copy.stride, thumbnail.bits + std::size_t(row) * thumbnail.stride,
                  std::size_t(columns) * 4);
    }
    // The handle owns a section of its own; the copy goes with this function.
    auto section = static_cast<HBITMAP>(CopyImage(copy.image, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!section) return E_FAIL;
    ComPtr<YziHandle> handle = ComPtr<YziHandle>::Adopt(YziHandle::CreateBitmap(section, true));
    if (!handle) {
      DeleteObject(section);
      return E_FAIL;
    }
    return values->SetValue(u"result", static_cast<YzIHandle*>(handle.Get()));
  }
  ComPtr<YzIMemory> png;
  if (FAILED(thumbnail.SaveStream(png.Put(), u"image/png", width, height, centerImage, 5)) || !png) return E_FAIL;
  return values->SetValue(u"result", png.Get());
}

void BrowserPageImages::CaptureEngineWindow() {
  HWND window = EngineWindowOf(&browser_);
  if (!window) return;
  HWND host = GetParent(window);
  if (!host) return;
  RECT client{};
  GetClientRect(host, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  DibImage image;
  image.Create(width, height);
  if (!image.bits) return;
  // The host's whole content, drawn by its windows themselves, one pixel to the left so that
  // the engine window's frame edge stays out.
  HDC hostDc = GetDC(host);
  HDC memory = CreateCompatibleDC(hostDc);
  HBITMAP bitmap = CreateCompatibleBitmap(hostDc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PrintWindow(host, memory, 2);
  // Into the image's own DC: its bitmap is selected there, and a bitmap goes into one DC at a
  // time, so another DC took none and the copy went nowhere (the snapshot stayed empty).
  BitBlt(image.dc, 0, 0, width - 1, height, memory, 1, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(host, hostDc);
  StoreSnapshotImage(image);
}

void BrowserPageImages::StoreSnapshotImage(DibImage& image) {
  ComPtr<YzITab> tab = browser_.FindOwnTab();
  if (!tab) return;
  // Packed, as every tab left behind keeps one; a plain bitmap copy when it cannot be.
  ComPtr<YzIHandle> handle = PackedSnapshot::Pack(image);
  if (!handle) {
    HBITMAP bitmap = image.CopyToBitmap();
    if (!bitmap) return;
    handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateBitmap(bitmap, true));
    if (!handle) {
      DeleteObject(bitmap);
      return;
    }
  }
  auto value = YziVariant::Create(YziVariant::Value(static_cast<IUnknown*>(handle.Get())));
  if (value) tab->SetProperty(u"snapshot-image", value.Get());
}
