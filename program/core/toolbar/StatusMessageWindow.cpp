// The floating status chip of the status text (see StatusTextBar.h).
#include <algorithm>

#include "StatusTextBar.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/MenuFont.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"

namespace toolbar {
namespace {

// SetTimer under an id that is already running replaces that timer. SetText uses this to restart
// the widening delay, FadeStep to speed up the fade.
constexpr UINT_PTR kFadeTimer = 0, kWidenTimer = 1, kCursorTimer = 2;
constexpr COLORREF kTextColour = RGB(206, 206, 206);

// ChipWidth, the pointer check and the placing all measure the page through this, so they agree on
// its edges: 0 to 1198 becomes -1 to 1199, 1200 wide.
RECT Grown(RECT r) {
  InflateRect(&r, 1, 1);
  return r;
}

// Null when the service, the path or the file fails; LoadSkin then has nothing cached and tries
// again at the next Render.
std::unique_ptr<DibImage> LoadSkinPicture(const char16_t* address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath(address, path.Put(), 0))) return {};
  auto picture = std::make_unique<DibImage>();
  if (FAILED(picture->LoadFileDirect(tab::TextOf(path.Get()).c_str()))) return {};
  return picture;
}

// The picture as a nine-grid with borders of four pixels.
void DrawNineGrid(HDC dc, const DibImage& picture, int width, int height) {
  constexpr int b = 4;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int pw = picture.width, ph = picture.height;
  // Column edges in the target and in the picture. At width 100 the target has 0, 4, 96, 100; at
  // width 6 the middle column would run from 4 back to 2, and the size check below skips it.
  const int xs[] = {0, b, width - b, width}, sxs[] = {0, b, pw - b, pw};
  const int ys[] = {0, b, height - b, height}, sys[] = {0, b, ph - b, ph};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      if (xs[column + 1] > xs[column] && ys[row + 1] > ys[row])
        AlphaBlend(dc, xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row], picture.dc, sxs[column],
                   sys[row], sxs[column + 1] - sxs[column], sys[row + 1] - sys[row], blend);
}

// WS_CAPTION is two style bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain non-zero
// test would also accept a window with just a border.
bool MainWindowHasCaption() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  return main && (GetWindowLongPtrW(main, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

}  // namespace

ComPtr<StatusMessageWindow> StatusMessageWindow::Make() {
  return ComPtr<StatusMessageWindow>::Adopt(new StatusMessageWindow());
}

// The listeners hold a plain pointer to this object, so they go before anything else is torn down.
StatusMessageWindow::~StatusMessageWindow() {
  if (subscriptions_) subscriptions_->RemoveAll();
  if (Window()) Destroy();
}

// Handlers are added before the window is made, so that they are in place for its first messages.
// After a failure there is no window, and SetText, Render and UpdateWindowPos return early.
bool StatusMessageWindow::CreateChip() {
  if (Window()) return true;
  AddHandlers();
  if (!CreateWithClass(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"StatusMessageWindow", u"StatusMessageWindow", WS_POPUP,
                       GetWidgetHwnd(u"MainWindow")))
    return false;
  if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager")) {
    ComPtr<YzIHandle> handle;
    if (SUCCEEDED(GetHandle(handle.Put())) && handle) order->AddWindow(handle.Get(), 90);
  }
  RECT area{};
  if (SUCCEEDED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &area))) SetPageArea(area);
  subscriptions_ = EventSubscriptions::Make();
  // The area is read again after a size change, when the new layout is in place; the chip itself
  // is not moved here.
  Listen(subscriptions_.Get(), {u"XmlWidget.WindowWidgetChanged"}, [this](const std::u16string&, YzIEvent* event) {
    if (tab::EventParameter(event, u"event") != u"SizeChange" || tab::EventParameter(event, u"timing") != u"after")
      return S_OK;
    RECT changed{};
    if (SUCCEEDED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &changed))) SetPageArea(changed);
    return S_OK;
  });
  return true;
}

void StatusMessageWindow::AddHandlers() {
  // The pointer over the chip sends its moves to this window, which makes the chip step aside at
  // once.
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND window, UINT, WPARAM, LPARAM) {
    if (IsWindowVisible(window)) UpdateWindowPos();
    return LRESULT(0);
  });
  AddMessageHandler(WM_TIMER, [this](HWND, UINT, WPARAM id, LPARAM) {
    OnTimer(id);
    return LRESULT(0);
  });
  // Whatever hides the window also stops its timers, so a fade or a pointer check never runs on
  // unseen.
  AddMessageHandler(WM_SHOWWINDOW, [](HWND window, UINT message, WPARAM shown, LPARAM lParam) {
    if (!shown)
      for (UINT_PTR id : {kFadeTimer, kWidenTimer, kCursorTimer}) KillTimer(window, id);
    return DefWindowProcW(window, message, shown, lParam);
  });
}

RECT StatusMessageWindow::PageArea() const {
  std::lock_guard<std::mutex> guard(pageAreaLock_);
  return pageArea_;
}

void StatusMessageWindow::SetPageArea(const RECT& area) {
  std::lock_guard<std::mutex> guard(pageAreaLock_);
  pageArea_ = area;
}

// With a page 1200 wide and a text of 500, the full width is min(510, 1100) = 510 and the short
// mode cuts it to 400. The result is negative on a page narrower than 100, which Render raises to
// 1.
int StatusMessageWindow::ChipWidth(int textWidth) const {
  const RECT area = Grown(PageArea());
  const int pageWidth = area.right - area.left;
  int width = std::min(textWidth + 10, pageWidth - 100);
  if (shortMode_) width = std::min(width, pageWidth / 3);
  // Set by UpdateWindowPos when the pointer leaves too little room; it overrides both limits until
  // the next text.
  if (fixedWidth_) width = fixedWidthValue_;
  return width;
}

// An empty text starts the fade but leaves text_ alone, because each fade step draws the old text
// again. A new text stops a running fade, returns to full opacity and starts over in short mode.
void StatusMessageWindow::SetText(const std::u16string& text) {
  const std::u16string shown = FilterStatusText(text);
  HWND window = Window();
  if (shown.empty()) {
    // Only a chip at full opacity starts to fade; one already fading keeps its faster timer.
    if (window && IsWindowVisible(window) && alpha_ == kShownAlpha) SetTimer(window, kFadeTimer, 100, nullptr);
    return;
  }
  // A text of a window behind another application's stays unseen.
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (!window || !main || GetForegroundWindow() != main) return;
  text_ = shown;
  KillTimer(window, kFadeTimer);
  alpha_ = kShownAlpha;
  shortMode_ = true;
  fixedWidth_ = false;
  Render();
  UpdateWindowPos();
  // The pointer check starts with the change from hidden to shown; further texts on a visible chip
  // leave it as it is.
  if (!IsWindowVisible(window)) {
    ShowWindowInZOrder(window, SW_SHOW);
    SetTimer(window, kCursorTimer, 15, nullptr);
  }
  SetTimer(window, kWidenTimer, 1000, nullptr);
}

void StatusMessageWindow::OnTimer(UINT_PTR id) {
  HWND window = Window();
  if (id == kFadeTimer) return FadeStep();
  if (id == kWidenTimer) {
    shortMode_ = false;
    KillTimer(window, kWidenTimer);
    Render();
    UpdateWindowPos();
    return;
  }
  if (id != kCursorTimer) return;
  // The page area is in the main window's client coordinates, the cursor in screen coordinates,
  // hence the mapping before the test.
  RECT area = Grown(PageArea());
  HWND main = GetWidgetHwnd(u"MainWindow");
  MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&area), 2);
  InflateRect(&area, 1, 1);
  POINT cursor{};
  GetCursorPos(&cursor);
  if (PtInRect(&area, cursor)) return;
  KillTimer(window, kCursorTimer);
  SetText(u"");
}

// The first step comes after 100 ms and the rest every 10 ms: 204, 179, 154 and so on to 29, 4, 0.
// At 0 the window is hidden; further calls do nothing.
void StatusMessageWindow::FadeStep() {
  if (alpha_ <= 0) return;
  const bool first = alpha_ == kShownAlpha;
  alpha_ = NextFadeAlpha(alpha_);
  Render();
  HWND window = Window();
  if (alpha_ == 0) {
    if (window) {
      KillTimer(window, kFadeTimer);
      ShowWindowInZOrder(window, SW_HIDE);
    }
    return;
  }
  if (first && window) SetTimer(window, kFadeTimer, 10, nullptr);
}

// The two pictures are cached apart, so a switch between captioned and full-screen window picks
// the other one at the next Render without reloading.
bool StatusMessageWindow::LoadSkin() {
  auto& picture = MainWindowHasCaption() ? skinCaption_ : skinFullScreen_;
  if (!picture)
    picture = LoadSkinPicture(MainWindowHasCaption() ? u"skin://widget/StatusBar/StatusbarChip2.png"
                                                     : u"skin://widget/StatusBar/StatusbarChip_Fullscreen.png");
  return bool(picture);
}

// Draws the chip anew at the current text, width mode and opacity, and sets chipHeight_, which
// UpdateWindowPos needs; hence callers render first and place afterwards.
void StatusMessageWindow::Render() {
  HWND window = Window();
  if (!window || !LoadSkin()) return;
  const DibImage& skin = MainWindowHasCaption() ? *skinCaption_ : *skinFullScreen_;
  HFONT font = CreateMenuFont(false, false, false);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  RECT measured{0, 0, 0, 0};
  // Measured on the screen's DC because the chip's bitmap can't be made before its size is known.
  DrawTextW(screen, text_.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  chipHeight_ = int(measured.bottom - measured.top) + 12;
  const int width = std::max(1, ChipWidth(int(measured.right - measured.left)));
  DibImage chip;
  chip.Create(width, chipHeight_);
  DrawNineGrid(chip.dc, skin, width, chipHeight_);
  old = SelectObject(chip.dc, font);
  SetTextColor(chip.dc, kTextColour);
  // The picture's middle pixel, stored as blue, green, red, serves as the background colour behind
  // the text.
  const BYTE* centre = skin.bits + (skin.height / 2) * skin.stride + (skin.width / 2) * 4;
  SetBkColor(chip.dc, RGB(centre[2], centre[1], centre[0]));
  SetBkMode(chip.dc, TRANSPARENT);
  RECT area{5, 3, width - 3, chipHeight_ - 3};
  DrawTextW(chip.dc, text_.c_str(), -1, &area, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  // GDI text leaves alpha 0: the drawn pixels become opaque again.
  for (int y = 0; y < chip.height; ++y)
    for (int x = 0; x < chip.width; ++x) {
      BYTE* pixel = chip.bits + y * chip.stride + x * 4;
      if (pixel[3] == 0 && (pixel[0] | pixel[1] | pixel[2])) pixel[3] = 255;
    }
  // The font must leave the DC before it is deleted, since GDI does not delete a selected object.
  SelectObject(chip.dc, old);
  DeleteObject(font);
  if (HBITMAP bitmap = chip.CopyToBitmap()) {
    UpdateLayeredWindowInPlace(window, bitmap, width, chipHeight_, BYTE(alpha_));
    DeleteObject(bitmap);
  }
}

// Tries the lower left first, then just below the page, then the lower right, and narrows the chip
// if even that reaches the pointer.
void StatusMessageWindow::UpdateWindowPos() {
  HWND window = Window(), main = GetWidgetHwnd(u"MainWindow");
  if (!window || !main) return;
  RECT page = Grown(PageArea());
  MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&page), 2);
  RECT own{};
  GetWindowRect(window, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  RECT place{page.left, page.bottom - chipHeight_, page.left + w, page.bottom - chipHeight_ + h};
  POINT cursor{};
  GetCursorPos(&cursor);
  if (PtInRect(&place, cursor)) {
    // Only the chip's top row still overlaps the page; the rest hangs below it.
    place = RECT{page.left, page.bottom - 1, page.left + w, page.bottom - 1 + h};
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    if (desktop.bottom < place.bottom) {
      place = RECT{page.right - w, page.bottom - chipHeight_, page.right, page.bottom - chipHeight_ + h};
      // With the page's right edge at 1000 and the pointer at 700, the chip becomes 280 wide and
      // starts at 720, 20 pixels clear of the pointer.
      if (place.left < cursor.x) {
        fixedWidth_ = true;
        fixedWidthValue_ = page.right - cursor.x - 20;
        place.left = cursor.x + 20;
        Render();
      }
    }
  }
  // Over a full-screen tab bar the chip sits directly above it; while the bar still slides in
  // (its foot below the screen's) the place is taken again shortly.
  HWND bar = FindWindowW(u"FullScreenTabBarWindow", nullptr);
  const bool barShown = bar && IsWindowVisible(bar);
  if (barShown) {
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    place.top = barRect.top - h;
    place.bottom = barRect.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT screen{};
    if (GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor)) screen = monitor.rcMonitor;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    // Each call asks for another one until the bar's foot is within the screen.
    if (screen.bottom < barRect.bottom) UpdateWindowPosLater();
  }
  if ((GetWindowLongPtrW(main, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) OffsetRect(&place, 3, barShown ? -2 : -3);
  // Without activation the main window stays in front, which SetText requires before it shows a
  // text.
  SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void StatusMessageWindow::UpdateWindowPosLater() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The task holds a reference, so the chip outlives the delay even if its owner lets go.
  ComPtr<StatusMessageWindow> self(this);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([self] { self->UpdateWindowPos(); }));
  if (task) tasks->PostDelayedTask(task.Get(), u"StatusMessageWindow.UpdateWindowPos.Later", 2, false);
}

}  // namespace toolbar
