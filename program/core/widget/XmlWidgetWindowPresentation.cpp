// The widget window's presentation: the back buffer the render target draws into, showing it,
// the desktop-glass margins, the active look, the tooltip, the system menu, the drag image and
// the window's temporary folder.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "WidgetElementAccess.h"
#include "XmlWidgetWindow.h"
#include "core_library/DibImage.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

using namespace widget_access;

namespace {

// The memory DCs of the back buffers: a few are kept for the next buffer instead of being
// deleted, shared by every window of the process.
constexpr int kCachedDcs = 4;
std::atomic<HDC> cachedDcs[kCachedDcs];

// The atomic exchange reads and empties a slot in one step, so two threads cannot get the same DC.
// When the slots are empty a new memory DC is made; that can fail and give null, which
// WidgetBackBuffer::Create tests for.
HDC TakeCachedDc() {
  for (auto& slot : cachedDcs) {
    if (HDC dc = slot.exchange(nullptr)) return dc;
  }
  return CreateCompatibleDC(nullptr);
}

// The caller must have selected its own bitmap out first, since TakeCachedDc hands the DC on as it
// is. When the four slots are full, the DC is deleted.
void GiveBackDc(HDC dc) {
  for (auto& slot : cachedDcs) {
    // Set anew for each slot: a failed compare_exchange_strong writes the slot's current DC into
    // this variable, and the next comparison would then no longer look for an empty slot.
    HDC empty = nullptr;
    if (slot.compare_exchange_strong(empty, dc)) return;
  }
  DeleteDC(dc);
}

// The cached DCs belong to the platform state they were made in.
void ForgetCachedDcs() {
  for (auto& slot : cachedDcs) slot.store(nullptr);
}
const bool cachedDcsReset = (tw::RegisterPlatformResetHandler(&ForgetCachedDcs), true);

constexpr UINT kMenuBarItemCommand = 0x1234;  // the menu-bar entry the frame adds to the system menu
constexpr size_t kDragTextLength = 16;

bool GlassAvailable() {
  BOOL composed = FALSE;
  return IsThemeActive() && IsOsVersionAtLeast(6, 0, 0) && SUCCEEDED(DwmIsCompositionEnabledDynamic(&composed)) &&
         composed;
}

// x clamped into the horizontal work area of the monitor nearest to the point when the point is
// on no monitor.
int ClampToNearestMonitorX(int x, int y) {
  // With a work area from 0 to 1920, a point (2500, 300) on no monitor gives 1920. A point on a
  // monitor keeps its x even outside the work area, and y only helps to choose the monitor.
  const POINT point{x, y};
  if (MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) return x;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) return x;
  return std::clamp<int>(x, info.rcWork.left, info.rcWork.right);
}

// The picture over the rectangle as a nine-grid: corners of `edge` pixels unscaled, edges
// stretched along their side, the centre stretched both ways.
void DrawNineGrid(DibImage& target, const RECT& area, DibImage& picture, int edge) {
  if (!target.graphics || !picture.bitmap) return;
  const int sw = picture.width, sh = picture.height;
  // Four cuts per axis bound three cells. A picture 20 wide with edge 2 is cut at 0, 2, 18 and 20,
  // an area 100 wide at 0, 2, 98 and 100, so only the middle cell is stretched, from 16 to 96.
  const int sx[4] = {0, edge, sw - edge, sw}, sy[4] = {0, edge, sh - edge, sh};
  const int dx[4] = {area.left, area.left + edge, area.right - edge, area.right};
  const int dy[4] = {area.top, area.top + edge, area.bottom - edge, area.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const Gdiplus::Rect destination(dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]);
      // An area no wider than two edges has no room for the middle: with edge 2, width 4 leaves 0
      // and width 3 leaves -1, and such cells are left out.
      if (destination.Width <= 0 || destination.Height <= 0) continue;
      target.graphics->DrawImage(picture.bitmap.get(), destination, sx[column], sy[row], sx[column + 1] - sx[column],
                                 sy[row + 1] - sy[row], Gdiplus::UnitPixel);
    }
  }
}

}  // namespace

// --- the back buffer ---

bool WidgetBackBuffer::Create(int width, int height) {
  Release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so bits_ points at the top row and memory runs in
  // the same direction as y.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = TakeCachedDc();
  if (!dc_) return false;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  width_ = width;
  height_ = height;
  if (!bitmap_) {
    bits_ = nullptr;
    return false;
  }
  previous_ = SelectObject(dc_, bitmap_);
  return true;
}

// The order matters: GDI does not delete a bitmap that is still selected into a DC, and the DC
// must not enter the cache with this bitmap in it, as another window could take it at once. The
// null checks let this run on a buffer that was never created or only half created.
void WidgetBackBuffer::Release() {
  if (dc_) {
    if (previous_) SelectObject(dc_, previous_);
    GiveBackDc(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

// Sizes are compared after rounding, so a resize that rounds to the same buffer size keeps both
// the buffer and the renderer. The renderer's surface is the full rounded buffer, while the layout
// uses the exact width and height.
void XmlWidgetWindow::EnsureBackBuffer(int width, int height) {
  const int w = WidgetBackBuffer::RoundedSize(width), h = WidgetBackBuffer::RoundedSize(height);
  if (backBuffer_.Exists() && (backBuffer_.Width() != w || backBuffer_.Height() != h)) backBuffer_.Release();
  if (!backBuffer_.Exists()) {
    // The old renderer drew into the DC that went back to the cache: it never draws again.
    renderer_.Reset();
    backBuffer_.Create(w, h);
    if (auto graphics = Service<YzIGraphicsService>("GraphicsService")) {
      HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(backBuffer_.Dc(), false, nullptr));
      const RECT surface{0, 0, w, h};
      ComPtr<YzIDrawCommandRenderer> renderer;
      if (dc && SUCCEEDED(graphics->CreateRenderer(dc.Get(), &surface, renderer.Put())) && renderer)
        renderer_ = renderer;
    }
  }
  if (!renderer_) return;
  const RECT view{0, 0, width, height};
  ComPtr<YzIXmlDocument> document;
  if (SUCCEEDED(renderer_->GetDocument(document.Put())) && document) {
    renderer_->SetRect(&view);
    renderer_->Layout();
  } else {
    renderer_->Reset();
    if (layout_) ArrangeLayout(layout_.Get(), view);
  }
  renderer_->SetBackgroundColor(backgroundColor_);
  renderer_->SetTextColor(textColor_);
  SIZE minimum{0, 0};
  if (SUCCEEDED(renderer_->GetContentSize(&minimum))) SetMinSize(minimum);
}

void XmlWidgetWindow::BlitBackBuffer(HDC dc, POINT point) {
  if (!backBuffer_.Bitmap()) return;
  BitBlt(dc, point.x, point.y, backBuffer_.Width(), backBuffer_.Height(), backBuffer_.Dc(), point.x, point.y,
         SRCCOPY);
}

void XmlWidgetWindow::PresentFrame() {
  UINT flags = RDW_INVALIDATE | RDW_NOFRAME;
  // While a message sent from another thread is being handled, the window is only invalidated and
  // paints with a later WM_PAINT; an immediate paint would keep the blocked sender waiting.
  // Otherwise RDW_UPDATENOW paints before RedrawWindow returns.
  if (!InSendMessage()) flags |= RDW_UPDATENOW;
  RedrawWindow(Window(), nullptr, nullptr, flags);
}

void XmlWidgetWindow::RedrawContent() {
  if (!renderer_) return;
  renderer_->Layout();
  renderer_->SetBackgroundColor(backgroundColor_);
  renderer_->SetTextColor(textColor_);
  renderer_->Render(nullptr);
  PresentFrame();
}

// Unlike RedrawContent, this renders without a new layout and without PresentFrame, so the new
// look stays in the back buffer until the window is next painted.
void XmlWidgetWindow::RedrawActiveState() {
  if (!renderer_) return;
  if (GlassAvailable()) {
    RECT client{};
    GetClientRect(Window(), &client);
    const HWND root = GetAncestor(Window(), GA_ROOT);
    POINT origin{0, 0};
    ClientToScreen(root, &origin);
    RECT frame{};
    GetWindowRect(root, &frame);
    // Both values are still screen coordinates, so this must come before the mapping. With the
    // window top at 100 and the client top at 130 the height is 30; if this window is the root
    // itself, the mapped top is -30 and adding 30 makes it 0.
    const LONG captionHeight = origin.y - frame.top;
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&frame), 2);
    frame.top += captionHeight;
    renderer_->SetThemeBackground(GetActiveWindow() == Window() ? 1 : 2, &frame, &client);
  }
  renderer_->Render(nullptr);
}

void XmlWidgetWindow::UpdateGlassMargins() {
  if (!layout_) return;
  RECT client{};
  GetClientRect(Window(), &client);
  RECT margins{0, 0, 0, 0};
  if (ComPtr<YzIXmlElement> box = FindElement(layout_.Get(), u"OpaqueBox")) {
    // The margins are four band widths, not a rectangle. A client area of 400 by 300 with a box
    // from (10, 40) to (390, 290) gives left 13, top 40, right 13 and bottom 13.
    const RECT b = OwnRect(box.Get(), kRect);
    // The glass surrounds the box and reaches 3 pixels into it at the sides and the bottom.
    margins = RECT{b.left + 3, b.top, client.right - b.right + 3, client.bottom - b.bottom + 3};
    margins.left = std::max<LONG>(margins.left, 0);
    margins.top = std::max<LONG>(margins.top, 0);
    margins.right = std::max<LONG>(margins.right, 0);
    margins.bottom = std::max<LONG>(margins.bottom, 0);
  } else if (OwnBoolByName(Root(layout_.Get()).Get(), u"opaque", false)) {
    margins = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  }
  glassMarginsSet_ = margins;
  SetGlassMargins(&margins);
}

// Copies a freshly made buffer over the top, bottom, left and right bands. Their sizes are the
// ones UpdateGlassMargins last stored, so after a layout change that method has to run first. A
// band of size 0 copies nothing, and if the temporary buffer cannot be made the window is left as
// it is.
void XmlWidgetWindow::ClearGlassBands() {
  RECT frame{};
  GetWindowRect(Window(), &frame);
  MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&frame), 2);
  const POINT o{frame.left, frame.top};
  const int bw = backBuffer_.Width(), bh = backBuffer_.Height();
  WidgetBackBuffer clear;
  if (!clear.Create(WidgetBackBuffer::RoundedSize(frame.right - frame.left),
                    WidgetBackBuffer::RoundedSize(frame.bottom - frame.top)))
    return;
  const RECT& m = glassMarginsSet_;
  HDC dc = GetWindowDC(Window());
  BitBlt(dc, o.x, o.y, bw, m.top, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x, o.y + bh - m.bottom, bw, m.bottom, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x, o.y, m.left, bh, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x + bw - m.right, o.y, m.right, bh, clear.Dc(), o.x, o.y, SRCCOPY);
  ReleaseDC(Window(), dc);
}

// --- tooltip ---

void XmlWidgetWindow::ShowTooltip(const std::u16string& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = ::GetParent(Window());
  // With TTF_IDISHWND the id is the window handle itself. The tooltip control finds a tool by hwnd
  // and uId together, so both must be the same when the text is updated as when the tool was
  // added.
  tool.uId = reinterpret_cast<UINT_PTR>(Window());
  tool.lpszText = const_cast<LPWSTR>(text.c_str());
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(0, u"tooltips_class32", nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 800);
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
    return;
  }
  if (IsWindowVisible(tooltip_)) {
    SendMessageW(tooltip_, TTM_POP, 0, 0);
    SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  }
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  // Without text, or while another window is active, a tip hidden just above stays deactivated and
  // does not come back by itself.
  if (!text.empty() && GetAncestor(Window(), GA_ROOT) == GetActiveWindow()) {
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(tooltip_, TTM_POPUP, 0, 0);
  }
}

// --- the system menu ---

UINT XmlWidgetWindow::ShowSystemMenu(int x, int y) {
  // The pair -1, -1 asks for the default place: the client origin, or the lower left corner of the
  // title icon if there is one, with the bottom of the rebar as y when that exists too.
  // TrackPopupMenu expects screen coordinates, hence the conversions.
  if (x == -1 && y == -1) {
    POINT anchor{0, 0};
    ClientToScreen(Window(), &anchor);
    if (ComPtr<YzIXmlElement> icon = FindElement(layout_.Get(), u"TitleIcon-img")) {
      const RECT r = OwnRect(icon.Get(), kRect);
      anchor = POINT{r.left, r.bottom};
      ClientToScreen(Window(), &anchor);
      if (ComPtr<YzIXmlElement> rebar = FindElement(layout_.Get(), u"ClassicRebarBox")) {
        POINT bottom{0, OwnRect(rebar.Get(), kRect).bottom};
        ClientToScreen(Window(), &bottom);
        anchor.y = bottom.y;
      }
    }
    x = anchor.x;
    y = anchor.y;
  }
  // TRUE throws away the window's changed copy of the menu and returns no menu, so a second call
  // fetches the new one. The reset also undoes earlier greying; without it Move and Size would
  // stay grey after a maximized window is restored.
  GetSystemMenu(Window(), TRUE);
  HMENU menu = GetSystemMenu(Window(), FALSE);
  bool maximized = false;
  IsMaximized(&maximized);
  if (maximized) {
    for (UINT command : {UINT(SC_MOVE), UINT(SC_SIZE), UINT(SC_MAXIMIZE)}) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
  } else {
    EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
  }
  auto events = Service<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (parameters) {
    parameters->SetValue(u"id", name_.c_str());
    parameters->SetValue(u"window-id", name_.c_str());
    parameters->SetValue(u"timing", u"before");
  }
  if (events && parameters) events->FireEventNow(u"XmlWidget.ShowSystemMenu", parameters.Get(), nullptr);
  // TPM_RETURNCMD makes the call wait until the menu closes and return the chosen id, or 0 when
  // nothing was chosen. TPM_NONOTIFY suppresses the menu's notification messages, so the code
  // below has to pass the command on itself.
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                           ClampToNearestMonitorX(x, y), y, 0, Window(), nullptr));
  if (events && parameters) {
    parameters->SetValue(u"timing", u"after");
    events->FireEventNow(u"XmlWidget.ShowSystemMenu", parameters.Get(), nullptr);
  }
  if (command == kMenuBarItemCommand) {
    auto visible = YziStringDictionary::Create();
    if (events && visible) {
      visible->SetValue(u"id", u"TitleMenuWidget");
      events->FireEvent(u"Client.Widget.Visible", u"", visible.Get(), false, false, nullptr);
    }
  } else if (command >= 0xF000) {
    // The system uses the low four bits of these ids internally, so 0xF012 becomes 0xF010, which
    // is SC_MOVE. Posting lets this method return before the command runs.
    PostMessageW(Window(), WM_SYSCOMMAND, command & 0xFFF0, 0);
  }
  return command;
}

// --- the drag image ---

int XmlWidgetWindow::BuildDragImage(DragImage* image, RECT* sourceRect, SIZE* iconSize,
                                    const std::u16string& iconSource, const std::u16string& textIn) {
  std::u16string text = textIn;
  if (text.size() > kDragTextLength) text = text.substr(0, kDragTextLength) + u"...";
  auto widgets = Service<YzIWidgetService>("WidgetService");
  auto graphics = Service<YzIGraphicsService>("GraphicsService");
  // The method returns 0 on success as well as on failure, so the result tells a caller nothing;
  // on these early exits *image is left untouched.
  if (!widgets || !graphics || !image || !sourceRect || !iconSize) return 0;
  UnknownPtr found;
  if (FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return 0;
  ComPtr<YzIXmlWidgetWindow> main = found.As<YzIXmlWidgetWindow>();
  if (!main) return 0;
  ComPtr<YzIDrawCommandRenderer> measurer;
  main->GetRenderer(measurer.Put());
  HDC screenDc = nullptr;
  if (!measurer) {
    screenDc = CreateCompatibleDC(nullptr);
    HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(screenDc, false, nullptr));
    const RECT one{0, 0, 1, 1};
    graphics->CreateRenderer(dc.Get(), &one, measurer.Put());
  }
  ComPtr<YzIFontObject> font;
  graphics->CreateFont(u"", 0, 0, 0, font.Put());
  RECT extent{0, 0, 0, 0};
  if (measurer && font) measurer->MeasureText(font.Get(), text.c_str(), false, &extent);

  DibImage icon;
  bool haveIcon = false;
  if (iconSource.find(u"chromium://") != std::u16string::npos) {
    if (auto resources = Service<YzIGraphicResourceService>("GraphicResourceService")) {
      UnknownPtr data;
      if (SUCCEEDED(resources->GetImage(iconSource.c_str(), data.Put())) && data) {
        if (ComPtr<YzIMemory> memory = data.As<YzIMemory>()) {
          icon.LoadMemory(memory.Get());
          haveIcon = icon.image != nullptr;
        }
      }
    }
  } else if (!iconSource.empty()) {
    haveIcon = SUCCEEDED(icon.LoadFileDirect(iconSource.c_str()));
  }
  // Both are in-out values: a zero size becomes 16 by 16, an empty source rectangle becomes the
  // icon-sized part at the top left, and the caller sees the replacements.
  if (iconSize->cx == 0 && iconSize->cy == 0) *iconSize = SIZE{16, 16};
  if (sourceRect->right - sourceRect->left == 0 || sourceRect->bottom - sourceRect->top == 0)
    *sourceRect = RECT{0, 0, iconSize->cx, iconSize->cy};

  // A text 60 wide beside a 16 by 16 icon gives a picture of 84 by 22. The icon is drawn at (3,
  // 3), which leaves 3 pixels above and below it.
  const int width = (extent.right - extent.left) + 8 + iconSize->cx;
  const int height = iconSize->cy + 6;
  DibImage picture;
  picture.Create(width, height);
  HDC dc = picture.dc;
  if (!text.empty()) {
    if (auto resources = Service<YzIGraphicResourceService>("GraphicResourceService")) {
      ComPtr<YzIString> path;
      if (SUCCEEDED(resources->GetResourcePath(u"skin://widget/common/SelectActive.png", path.Put(), 0)) && path) {
        DibImage background;
        if (SUCCEEDED(background.LoadFileDirect(GetStdStringFromInterface(path.Get(), u"").c_str())))
          DrawNineGrid(picture, RECT{0, 0, width, height}, background, 2);
      }
    }
    HFONT gdiFont = nullptr;
    // Declared outside the block below, so the wrapper is still held while its font is selected
    // into the DC.
    HandlePtr fontHandle;
    if (font && SUCCEEDED(font->GetFontHandle(fontHandle.Put())) && fontHandle) {
      HANDLE value = nullptr;
      fontHandle->GetValue(&value);
      gdiFont = static_cast<HFONT>(value);
    }
    HGDIOBJ previousFont = gdiFont ? SelectObject(dc, gdiFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(1, 1, 1));
    RECT textRect = extent;
    OffsetRect(&textRect, iconSize->cx + 2, 0);
    const int textHeight = textRect.bottom - textRect.top;
    textRect.top = (height - textHeight) / 2;
    textRect.bottom = textRect.top + textHeight;
    DrawTextExW(dc, text.data(), int(text.size()), &textRect, DT_SINGLELINE | DT_NOPREFIX, nullptr);
    if (previousFont) SelectObject(dc, previousFont);
  }
  if (haveIcon && picture.graphics && icon.bitmap) {
    const Gdiplus::Rect target(3, 3, iconSize->cx, iconSize->cy);
    picture.graphics->DrawImage(icon.bitmap.get(), target, sourceRect->left, sourceRect->top,
                                sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top,
                                Gdiplus::UnitPixel);
  }
  image->bitmap = picture.CopyToBitmap();
  image->size = SIZE{width, height};
  if (screenDc) DeleteDC(screenDc);
  return 0;
}

// --- the temporary folder ---

std::u16string XmlWidgetWindow::GetTemporaryFolder() {
  // A folder is given only while a DirectoryService is registered, though the service is not used
  // further. An empty string is also the answer when a later step fails.
  if (!Service<IUnknown>("DirectoryService")) return u"";
  char16_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  if (length == 0 || length > MAX_PATH) return u"";
  std::u16string path(buffer, length);
  const CStringW app = ExpandAppPlaceholders(TranslateText(u"{app}", __FILE__, __LINE__));
  path += std::u16string(app.GetString()) + u"TemporaryFolder";
  // PathAddBackslashW writes in place, so there must be room for a backslash and a terminator. A
  // path of 40 characters grows to 42, gets its backslash at index 40 and is then cut to 41.
  path.resize(path.size() + 2);
  PathAddBackslashW(path.data());
  path.resize(tw::WideLength(path.c_str()));
  if (!CreateFolderForPath(path.c_str())) return u"";
  return path;
}
