#include "installer/LayeredProgressDialog.h"

#include <cmath>
#include <vector>

#include "installer/InstallerSupport.h"
#include "ombrixlib/YDC.h"
#include "platform/atl/dialog.h"
#include "platform/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/kernel/object.h"
#include "platform/kernel/thread.h"

namespace {

constexpr DWORD kCentred = 0x0800;  // DS_CENTER
constexpr UINT_PTR kAnimationTimer = 1000;
constexpr UINT kAnimationMillis = 64;
constexpr UINT kTaskEnded = WM_APP + 0x61;
constexpr COLORREF kOutside = RGB(255, 0, 255);
constexpr COLORREF kTextColor = RGB(200, 204, 209);
// Without the panel picture the window is a plain dark panel of the picture's usual size.
constexpr int kPlainWidth = 280;
constexpr int kPlainHeight = 135;
constexpr COLORREF kPlainPanel = RGB(36, 40, 46);
constexpr int kIndicatorFrames = 8;
const char16_t kInstanceProperty[] = u"THIS_INSTANCE";

std::u16string SkinPicture(const char16_t* name) {
  return installer::ParentFolder(installer::Folder(u"client.exec")) + u"resources/skins/default/controls/" + name;
}

std::unique_ptr<Gdiplus::Image> LoadSkinPicture(const char16_t* name) {
  const std::u16string path = SkinPicture(name);
  if (!installer::FileExists(path)) return nullptr;
  std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(path.c_str()));
  if (!image || image->GetWidth() == 0) return nullptr;
  return image;
}

// The outline of the panel: one rectangle per run of pixels that are not the outside colour.
HRGN RegionOfPicture(const YMemDC& surface) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < surface.GetHeight(); ++y) {
    int start = -1;
    for (int x = 0; x <= surface.GetWidth(); ++x) {
      const bool inside = x < surface.GetWidth() && (surface.GetPixel(x, y) & 0xFFFFFF) != kOutside;
      if (inside && start < 0) start = x;
      if (!inside && start >= 0) {
        HRGN run = CreateRectRgn(start, y, x, y + 1);
        CombineRgn(region, region, run, RGN_OR);
        DeleteObject(run);
        start = -1;
      }
    }
  }
  return region;
}

HFONT CreateTextFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font = {};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) font = metrics.lfMenuFont;
  if (font.lfHeight == 0) font.lfHeight = -12;
  font.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&font);
}

}  // namespace

struct YLayeredProgressDialog::Pictures {
  std::unique_ptr<Gdiplus::Image> panel, indicator, logo;
  YMemDC surface;  // the panel over the outside colour
  HFONT font = nullptr;
  ~Pictures() {
    if (font) DeleteObject(font);
  }
};

YLayeredProgressDialog::YLayeredProgressDialog(HWND owner) : owner_(owner) {}
YLayeredProgressDialog::~YLayeredProgressDialog() = default;

void YLayeredProgressDialog::SetTask(int value, YLayeredProgressTask task, void* data, void* extra) {
  value_ = value;
  task_ = task;
  data_ = data;
  extra_ = extra;
}

INT_PTR YLayeredProgressDialog::Run() {
  WTL::CMemDlgTemplate dialog;
  dialog.Create(true, u"", 0, 0, 186, 90, WS_POPUP | kCentred | DS_CONTROL | DS_SETFONT, WS_EX_TOOLWINDOW,
                u"MS Shell Dlg", 8);
  return DialogBoxIndirectParamW(nullptr, dialog.GetTemplatePtr(), owner_, &DialogProc, reinterpret_cast<LPARAM>(this));
}

void YLayeredProgressDialog::SetTitle(const std::u16string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  text_ = text;
}

void YLayeredProgressDialog::SetFinalMessage(const std::u16string& text) {
  animating_ = false;
  SetTitle(text);
  Sleep(200);
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  Sleep(100);
}

std::u16string YLayeredProgressDialog::Text() const {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

void YLayeredProgressDialog::Hide() { FadeOut(); }

INT_PTR YLayeredProgressDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<YLayeredProgressDialog*>(GetPropW(window, kInstanceProperty));
  switch (message) {
    case WM_INITDIALOG:
      self = reinterpret_cast<YLayeredProgressDialog*>(lParam);
      SetPropW(window, kInstanceProperty, self);
      self->window_ = window;
      self->OnInitDialog();
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      if (self) self->DrawFrame(self->animating_);
      return TRUE;
    }
    case WM_CTLCOLORDLG: {
      static HBRUSH outside = CreateSolidBrush(kOutside);
      return reinterpret_cast<INT_PTR>(outside);
    }
    case kTaskEnded:
      EndDialog(window, static_cast<INT_PTR>(wParam));
      return TRUE;
    case WM_COMMAND:
    case WM_CLOSE:
      return TRUE;  // only the task ends the window
    case WM_DESTROY:
      if (self) {
        KillTimer(window, kAnimationTimer);
        self->window_ = nullptr;
      }
      RemovePropW(window, kInstanceProperty);
      return FALSE;
    default:
      return FALSE;
  }
}

void YLayeredProgressDialog::OnInitDialog() {
  if (!task_) {
    EndDialog(window_, 2);
    return;
  }
  pictures_ = std::make_unique<Pictures>();
  pictures_->panel = LoadSkinPicture(u"progress_dialog_panel.png");
  pictures_->indicator = LoadSkinPicture(u"progress_dialog_indicator.png");
  pictures_->logo = LoadSkinPicture(u"progress_dialog_logo.png");
  width_ = pictures_->panel ? static_cast<int>(pictures_->panel->GetWidth()) : kPlainWidth;
  height_ = pictures_->panel ? static_cast<int>(pictures_->panel->GetHeight()) : kPlainHeight;
  // Centred over the owner, or over the screen without one.
  RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner_) GetWindowRect(owner_, &over);
  SetWindowPos(window_, nullptr, over.left + (over.right - over.left - width_) / 2,
               over.top + (over.bottom - over.top - height_) / 2, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
  pictures_->surface.Create(width_, height_);
  HDC surface = pictures_->surface.GetHdc();
  RECT all = {0, 0, width_, height_};
  HBRUSH fill = CreateSolidBrush(pictures_->panel ? kOutside : kPlainPanel);
  FillRect(surface, &all, fill);
  DeleteObject(fill);
  if (pictures_->panel) {
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromHDC(surface));
    if (graphics) graphics->DrawImage(pictures_->panel.get(), 0, 0, width_, height_);
    SetWindowRgn(window_, RegionOfPicture(pictures_->surface), TRUE);
  }
  pictures_->font = CreateTextFont();
  SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetAlpha(0);
  animating_ = true;
  SetTimer(window_, kAnimationTimer, kAnimationMillis, &OnTimer);
  HANDLE thread = CreateThread(nullptr, 0, &TaskThread, this, 0, nullptr);
  if (!thread) {
    KillTimer(window_, kAnimationTimer);
    EndDialog(window_, 2);
    return;
  }
  CloseHandle(thread);
}

DWORD YLayeredProgressDialog::TaskThread(void* argument) {
  auto* self = static_cast<YLayeredProgressDialog*>(argument);
  const bool ok = self->task_(self->value_, self, self->data_, self->extra_);
  self->Hide();
  PostMessageW(self->window_, kTaskEnded, ok ? 1 : 2, 0);
  return 0;
}

void YLayeredProgressDialog::OnTimer(HWND window, UINT, UINT_PTR, DWORD) {
  auto* self = static_cast<YLayeredProgressDialog*>(GetPropW(window, kInstanceProperty));
  if (self) self->DrawFrame(self->animating_);
}

void YLayeredProgressDialog::DrawFrame(bool indicator) {
  if (!window_ || !pictures_) return;
  HDC dc = GetDC(window_);
  if (!dc) return;
  YMemDC frame;
  frame.Create(width_, height_);
  HDC target = frame.GetHdc();
  BitBlt(target, 0, 0, width_, height_, pictures_->surface.GetHdc(), 0, 0, SRCCOPY);
  {
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromHDC(target));
    if (graphics && indicator && pictures_->indicator) {
      const int frameWidth = static_cast<int>(pictures_->indicator->GetWidth()) / kIndicatorFrames;
      const int frameHeight = static_cast<int>(pictures_->indicator->GetHeight());
      const Gdiplus::Rect place((width_ - frameWidth) / 2, 60, frameWidth, frameHeight);
      graphics->DrawImage(pictures_->indicator.get(), place, frameWidth * static_cast<int>(frames_ % kIndicatorFrames), 0,
                          frameWidth, frameHeight, Gdiplus::UnitPixel);
    }
    if (graphics && pictures_->logo) graphics->DrawImage(pictures_->logo.get(), 10, 10);
  }
  if (indicator) ++frames_;
  const std::u16string text = Text();
  HGDIOBJ oldFont = SelectObject(target, pictures_->font);
  SetTextColor(target, kTextColor);
  SetBkMode(target, TRANSPARENT);
  RECT line = {0, 30, width_, height_};
  DrawTextW(target, text.c_str(), static_cast<int>(text.size()), &line,
            DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_NOCLIP);
  SelectObject(target, oldFont);
  BitBlt(dc, 0, 0, width_, height_, target, 0, 0, SRCCOPY);
  ReleaseDC(window_, dc);
  if (!visible_) FadeIn();
}

void YLayeredProgressDialog::SetAlpha(BYTE alpha) {
  if (window_) SetLayeredWindowAttributes(window_, 0, alpha, LWA_ALPHA);
}

void YLayeredProgressDialog::FadeIn() {
  visible_ = true;
  for (int alpha = 0; alpha <= 224; alpha += 16) {
    SetAlpha(static_cast<BYTE>(alpha));
    Sleep(16);
  }
  SetAlpha(228);
}

void YLayeredProgressDialog::FadeOut() {
  if (!visible_) return;
  for (int step = 0; step < 45; ++step) {
    const double curve = 1.0 - std::pow(2.0, -10.0 * step / 45.0);
    const int alpha = 228 - static_cast<int>(228 * curve);
    if (alpha < 15) break;
    SetAlpha(static_cast<BYTE>(alpha));
    Sleep(16);
  }
  SetAlpha(0);
  visible_ = false;
}

namespace {

struct TaskCall {
  bool (*task)(InstallerProgress& progress, void* data);
  void* data;
};

bool RunTaskCall(int, YLayeredProgressDialog* dialog, void* data, void*) {
  auto* call = static_cast<TaskCall*>(data);
  return call->task(*dialog, call->data);
}

}  // namespace

bool RunWithProgress(HWND owner, bool (*task)(InstallerProgress& progress, void* data), void* data) {
  TaskCall call{task, data};
  YLayeredProgressDialog dialog(owner);
  dialog.SetTask(0, &RunTaskCall, &call, nullptr);
  return dialog.Run() == 1;
}
