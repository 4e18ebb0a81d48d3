#include "page/PageCapture.h"

#include <algorithm>
#include <vector>

#include "framework/ServiceCoreWrap.h"
#include "page/WrapBrowser.h"
#include "platform/gdi/gdiplus.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"

namespace {

void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Until the browser is idle and the least time has passed: the engine answers a trivial
// script only after the scrolls asked before it are done, and the window is painted anew.
void WaitForRender(HWND window, IWrapBrowser* browser, IWrapBrowserDocument* document) {
  const DWORD start = GetTickCount();
  const bool chromium = browser && browser->IsChromium();
  do {
    ProcessMessages();
    Sleep(1);
    if (chromium && document) {
      std::u16string ignored;
      document->EvaluateScript(u"(function() {\n  return \"test\";\n})();", ignored);
    }
    ProcessMessages();
    if (window) {
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
    }
    ProcessMessages();
  } while ((browser && browser->IsBusy()) || GetTickCount() - start < kPageCaptureRenderWaitMillis);
  ProcessMessages();
}

// The browser window as the platform composes it (other processes' windows inside it too),
// client area at (0, 0) of an offscreen bitmap of the client size.
class TWindowPrint {
 public:
  explicit TWindowPrint(HWND window) : window_(window) {
    RECT client{};
    GetClientRect(window, &client);
    size_ = SIZE{client.right - client.left, client.bottom - client.top};
    RECT frame{};
    POINT origin{0, 0};
    GetWindowRect(window, &frame);
    ClientToScreen(window, &origin);
    offset_ = POINT{origin.x - frame.left, origin.y - frame.top};
    HDC screen = GetDC(window);
    dc_ = CreateCompatibleDC(screen);
    // The whole window, frame included, so that the client area can be cut from it.
    bitmap_ = CreateCompatibleBitmap(screen, std::max<LONG>(1, frame.right - frame.left),
                                     std::max<LONG>(1, frame.bottom - frame.top));
    ReleaseDC(window, screen);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~TWindowPrint() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  TWindowPrint(const TWindowPrint&) = delete;
  TWindowPrint& operator=(const TWindowPrint&) = delete;

  // A block of the client area at (0, 0), `width` × `height`, into `target` at (x, y).
  void CopyTo(HDC target, int x, int y, int width, int height) {
    PrintWindow(window_, dc_, PW_RENDERFULLCONTENT);
    BitBlt(target, x, y, width, height, dc_, offset_.x, offset_.y, SRCCOPY);
  }

 private:
  HWND window_;
  SIZE size_{};
  POINT offset_{};
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

bool Fits(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && width * height <= kPageCaptureMaxPixels;
}

// The result cut to `width` × `height` (its top left part).
std::unique_ptr<TBitmap> Cut(std::unique_ptr<TBitmap> result, int width, int height) {
  if (width >= result->Width() && height >= result->Height()) return result;
  auto cut = std::make_unique<TBitmap>(std::min(width, result->Width()), std::min(height, result->Height()));
  BitBlt(cut->Canvas(), 0, 0, cut->Width(), cut->Height(), result->Canvas(), 0, 0, SRCCOPY);
  return cut;
}

struct TScrollState {
  IWrapBrowserElement* element;
  HWND window;
  IWrapBrowser* browser;
  IWrapBrowserDocument* document;
  const TRenderWait& wait;
  void Wait() const { wait(window, browser, document); }
};

// Tile by tile: each row left to right until the page scrolls no further, then the next row,
// until the page does not scroll further down or the page's height is reached.
std::unique_ptr<TBitmap> CaptureWholePage(TWindowPrint& print, const TScrollState& s, SIZE page, SIZE view) {
  auto result = std::make_unique<TBitmap>(page.cx, page.cy);
  TBitmap tile(view.cx, view.cy);
  if (result->Empty() || tile.Empty()) return result;
  int lastTop = 0, left = 0, top = 0;
  // Every tile moves the scroll by a view at most; a page that keeps moving is cut off here.
  const int rowLimit = page.cy / std::max<LONG>(1, view.cy) + 2, columnLimit = page.cx / std::max<LONG>(1, view.cx) + 2;
  s.Wait();
  for (int row = 0; row < rowLimit; ++row) {
    int lastLeft = 0;
    for (int column = 0; column < columnLimit; ++column) {
      print.CopyTo(tile.Canvas(), 0, 0, view.cx, view.cy);
      s.Wait();
      left = s.element->GetScrollLeft();
      top = s.element->GetScrollTop();
      BitBlt(result->Canvas(), left, top, view.cx, view.cy, tile.Canvas(), 0, 0, SRCCOPY);
      if (left + view.cx >= page.cx) break;
      s.element->SetScrollLeft(left + view.cx);
      s.element->Refresh();
      if (s.element->GetScrollLeft() == lastLeft) break;
      lastLeft = s.element->GetScrollLeft();
      s.Wait();
    }
    if (top + view.cy >= page.cy) break;
    s.element->SetScrollLeft(0);
    s.element->SetScrollTop(top + view.cy);
    s.element->Refresh();
    if (s.element->GetScrollTop() == lastTop) break;
    lastTop = s.element->GetScrollTop();
    s.Wait();
  }
  return Cut(std::move(result), left + view.cx, top + view.cy);
}

std::unique_ptr<TBitmap> Capture(IWrapBrowserWindow* window, bool scroll, const TRenderWait& wait) {
  HWND handle = window->GetWindowHandle();
  ComPtr<IWrapBrowser> browser = window->GetBrowser();
  ComPtr<IWrapBrowserDocument> document = browser ? browser->GetDocument(0) : nullptr;
  ComPtr<IWrapBrowserElement> scrolling = document ? document->GetScrollingElement() : nullptr;
  ComPtr<IWrapBrowserElement> viewport = document ? document->GetViewportElement() : nullptr;
  if (!scrolling || !viewport) return std::make_unique<TBitmap>();
  TScrollState state{scrolling.Get(), handle, browser.Get(), document.Get(), wait};
  const int savedTop = scrolling->GetScrollTop(), savedLeft = scrolling->GetScrollLeft();
  if (scroll) {
    state.Wait();
    scrolling->SetScrollTop(0);
    scrolling->SetScrollLeft(0);
    state.Wait();
    scrolling->Refresh();
  }
  const SIZE page{scrolling->GetScrollWidth(), scrolling->GetScrollHeight()};
  const SIZE view{viewport->GetClientLeft() + viewport->GetClientWidth(), viewport->GetClientTop() + viewport->GetClientHeight()};
  std::unique_ptr<TBitmap> result;
  TWindowPrint print(handle);
  if (!scroll) {
    if (!Fits(view.cx, view.cy)) return nullptr;
    result = std::make_unique<TBitmap>(view.cx, view.cy);
    if (!result->Empty()) print.CopyTo(result->Canvas(), 0, 0, view.cx, view.cy);
    return result;
  }
  // The page chooses its scroll sizes: a picture beyond the bound is refused before any bitmap.
  if (Fits(page.cx, page.cy) && Fits(view.cx, view.cy)) result = CaptureWholePage(print, state, page, view);
  scrolling->SetScrollTop(savedTop);
  scrolling->SetScrollLeft(savedLeft);
  state.Wait();
  return result;
}

CLSID PngEncoder() {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (size && Gdiplus::GetImageEncoders(count, size, encoders) == Gdiplus::Ok)
    for (UINT i = 0; i < count; ++i)
      if (encoders[i].MimeType && std::u16string(encoders[i].MimeType) == u"image/png") return encoders[i].Clsid;
  return CLSID{};
}

}  // namespace

std::unique_ptr<TBitmap> CaptureBrowserWindowWith(IWrapBrowserWindow* window, bool scroll, const TRenderWait& wait) {
  if (!window) return nullptr;
  try {
    return Capture(window, scroll, wait);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TBitmap> CaptureBrowserWindow(IWrapBrowserWindow* window, bool scroll) {
  return CaptureBrowserWindowWith(window, scroll, WaitForRender);
}

std::unique_ptr<TBitmap> CapturePage(IServiceCoreWrap* serviceCore, YzIBrowser*, bool scroll) {
  ComPtr<IWrapBrowserWindow> window = CreateActiveBrowserWindow(serviceCore, false);
  return window ? CaptureBrowserWindow(window.Get(), scroll) : nullptr;
}

std::unique_ptr<TCapturedPng> BitmapToPng(const TBitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  // Opaque: the window's pixels carry no alpha of their own.
  std::vector<DWORD> pixels(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    const DWORD* row = bitmap.ScanLine(y);
    DWORD* out = pixels.data() + std::size_t(y) * std::size_t(bitmap.Width());
    for (int x = 0; x < bitmap.Width(); ++x) out[x] = row[x] | 0xFF000000u;
  }
  Gdiplus::Bitmap image(bitmap.Width(), bitmap.Height(), bitmap.Width() * 4, Gdiplus::PixelFormat32bppARGB,
                        reinterpret_cast<BYTE*>(pixels.data()));
  if (image.GetLastStatus() != Gdiplus::Ok) return nullptr;
  const CLSID encoder = PngEncoder();
  auto png = std::make_unique<TCapturedPng>();
  if (image.SaveToMemory(&png->Data, &encoder) != Gdiplus::Ok || png->Data.empty()) return nullptr;
  png->Width = bitmap.Width();
  png->Height = bitmap.Height();
  return png;
}

std::unique_ptr<TCapturedPng> CapturePagePng(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool scroll) {
  std::unique_ptr<TBitmap> bitmap = CapturePage(serviceCore, browser, scroll);
  return bitmap ? BitmapToPng(*bitmap) : nullptr;
}

bool TCapturedPng::SaveToFile(const std::u16string& fileName) const {
  HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done = WriteFile(file, Data.data(), DWORD(Data.size()), &written, nullptr) && written == Data.size();
  CloseHandle(file);
  return done;
}
