/*
 * Turns a derived class's drawing and message handling into a native popup window, and gives the
 * module's small windows their scaling, font and colour-key drawing helpers. CreateHandle passes
 * the object to the window, WindowProc stores it there and then offers each message to
 * WindowMessage before its own handling of painting and activation. The form keeps its bounds in
 * fields, so they can be set before the window exists and are used when it is created. The link
 * between window and object is cut from whichever side goes first.
 */
#include "tabbar/BaseForm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIValueObjects.h"
#include "framework/ResourceReleaser.h"
#include "framework/WindowClass.h"
#include "layout/ModuleDpi.h"

namespace {

// Overwrites the values in place, so a second call on the same bounds scales them again.
void ScaleBounds(TControlBounds* bounds, bool withMargins) {
  if (!bounds) return;
  for (double* value : {&bounds->Width, &bounds->Height, &bounds->X, &bounds->Y}) *value = ScaleFloat(*value);
  if (withMargins)
    for (double* value : {&bounds->MarginLeft, &bounds->MarginTop, &bounds->MarginRight, &bounds->MarginBottom})
      *value = ScaleFloat(*value);
}

// The screen's pixels per inch, which the UI font's logical height is measured in.
int ScreenDpiY() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // A zero here would become the divisor of the callers' MulDiv, which then returns -1 instead of
  // a height.
  return dpi > 0 ? dpi : 96;
}

bool UIFont(IServiceCoreWrap* serviceCore, LOGFONTW* font) {
  if (!serviceCore) return false;
  ComPtr<YzIGraphicsService> graphics;
  serviceCore->GetGraphicsService(graphics.Put());
  ComPtr<YzIHandle> handle;
  HANDLE value = nullptr;
  // The font is only read through this handle and is not deleted here.
  if (!graphics || FAILED(graphics->GetUIFont(handle.Put())) || !handle || FAILED(handle->GetValue(&value)) || !value)
    return false;
  // A font without a face describes nothing to draw with.
  return GetObjectW(HGDIOBJ(value), sizeof(LOGFONTW), font) == int(sizeof(LOGFONTW)) && font->lfFaceName[0];
}

// The forms' classes go with the module's last window, so that the module can unload.
std::vector<std::u16string>& RegisteredClasses() {
  static std::vector<std::u16string> names;
  return names;
}

// A class can be unregistered only once its windows are gone. Emptying the list makes the next
// CreateHandle that registers a class ask for this release again.
void UnregisterFormClasses() {
  for (const std::u16string& name : RegisteredClasses()) UnregisterClassW(name.c_str(), nullptr);
  RegisteredClasses().clear();
}

}  // namespace

// Draws on a transparent canvas first, then decides pixel by pixel: alpha 127 becomes the key,
// alpha 128 becomes the same colour at full opacity. Blending straight onto the key would leave a
// fringe of mixed colours that no longer equal it.
void PaintOnColourKey(HDC dc, const RECT& client, const std::function<void(Gdiplus::Graphics&)>& draw) {
  if (client.right <= 0 || client.bottom <= 0) return;
  Gdiplus::Bitmap canvas(client.right, client.bottom, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    draw(graphics);
  }
  const Gdiplus::Color key(255, GetRValue(kFormColourKey), GetGValue(kFormColourKey), GetBValue(kFormColourKey));
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      Gdiplus::Color pixel;
      canvas.GetPixel(x, y, &pixel);
      canvas.SetPixel(x, y, pixel.GetA() < 128 ? key : Gdiplus::Color(255, pixel.GetR(), pixel.GetG(), pixel.GetB()));
    }
  // The explicit size keeps one canvas pixel to one client pixel, whatever resolution the DC
  // reports.
  Gdiplus::Graphics(dc).DrawImage(&canvas, Gdiplus::Rect(0, 0, client.right, client.bottom));
}

// Without a picture the whole client area still gets the key colour.
void PaintOnColourKey(HDC dc, const RECT& client, TBitmap* picture, const Gdiplus::Rect& at) {
  PaintOnColourKey(dc, client, [&](Gdiplus::Graphics& graphics) {
    if (picture) graphics.DrawImage(picture, at);
  });
}

void ScaleImageControl(TControlBounds* image, bool withMargins) { ScaleBounds(image, withMargins); }
void ScaleLabelControl(TControlBounds* label, bool withMargins) { ScaleBounds(label, withMargins); }
void ScaleLayoutControl(TControlBounds* layout, bool withMargins) { ScaleBounds(layout, withMargins); }
void ScaleEditControl(TControlBounds* edit) { ScaleBounds(edit, false); }

HFONT TTextLabel::CreateFont() const {
  LOGFONTW font{};
  // A negative height asks GDI for the character height without internal leading, so Size 12
  // becomes -12.
  font.lfHeight = -LONG(std::lround(Size));
  font.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // At most 31 characters are copied, which leaves the zero terminator from the initialised
  // structure in place.
  const std::size_t length = std::min<std::size_t>(FaceName.size(), LF_FACESIZE - 1);
  std::copy_n(FaceName.begin(), length, font.lfFaceName);
  return CreateFontIndirectW(&font);
}

// Measures in a memory DC, so no window is needed. If the font cannot be created the DC's default
// font is measured, and without a DC the size stays 0 x 0.
SIZE TTextLabel::NaturalSize() const {
  SIZE size{};
  if (Text.empty()) return size;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFont();
  HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
  if (dc) GetTextExtentPoint32W(dc, Text.c_str(), int(Text.size()), &size);
  // The font has to leave the DC before it is deleted.
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  return size;
}

double LabelTextHeight(const TTextLabel& label) {
  if (label.Text.empty()) return label.Bounds.Height;
  const SIZE size = label.NaturalSize();
  return size.cy > 0 ? size.cy : label.Bounds.Height;
}

// An empty label borrows a character for the measurement and gets its empty text back, hence the
// non-const reference. A text 16 pixels high gives 20.
int LabelHeightForFont(TTextLabel& label) {
  const bool empty = label.Text.empty();
  if (empty) label.Text = u"あ";
  const int height = int(std::lround(LabelTextHeight(label))) + 4;
  if (empty) label.Text.clear();
  return height;
}

bool GetUIFont(IServiceCoreWrap* serviceCore, std::u16string* faceName, int* height) {
  if (faceName) faceName->clear();
  if (height) *height = 0;
  LOGFONTW font{};
  if (!UIFont(serviceCore, &font)) return false;
  std::u16string face(font.lfFaceName);
  if (face.size() > 32) face.resize(32);
  if (faceName) *faceName = face;
  // Fonts described by character height have a negative lfHeight: -12 on a 96-DPI screen with a
  // module DPI of 144 gives 18.
  if (height) *height = -MulDiv(font.lfHeight, GetModuleDpi(), ScreenDpiY());
  return true;
}

bool ApplyUIFontToLabel(IServiceCoreWrap* serviceCore, bool bold, TTextLabel* label, COLORREF color, bool setColor,
                        double sizeBase) {
  LOGFONTW font{};
  if (!label || !UIFont(serviceCore, &font)) return false;
  label->FaceName = font.lfFaceName;
  // Subtracting the negative height adds it: a base of -1 with a scaled height of -12 gives 11
  // pixels.
  label->Size = sizeBase - MulDiv(font.lfHeight, GetModuleDpi(), ScreenDpiY());
  if (setColor) label->Color = color;
  // Bold is only ever switched on here; a label that is bold already stays so when `bold` is
  // false.
  if (bold) label->Bold = true;
  return true;
}

void HostAsChildControl(HWND form, YzIHandle* parent, IServiceCoreWrap* serviceCore, YzIHandle** window) {
  constexpr LONG kPopupStyle = LONG(0x80000000);  // WS_POPUP
  constexpr LONG kChildStyle = 0x40000000;        // WS_CHILD
  // The style changes before SetParent, which does not exchange WS_POPUP for WS_CHILD itself.
  SetWindowLongW(form, GWL_STYLE, (GetWindowLongW(form, GWL_STYLE) & ~kPopupStyle) | kChildStyle);
  HANDLE host = nullptr;
  if (parent && SUCCEEDED(parent->GetValue(&host))) ::SetParent(form, static_cast<HWND>(host));
  // Window handles carry 32 significant bits even in 64-bit processes, so the narrowing to INT
  // loses nothing.
  if (window && serviceCore) serviceCore->CreateHandleValue(static_cast<INT>(reinterpret_cast<std::intptr_t>(form)), window);
}

// The derived part is already destroyed here. Clearing the pointer first keeps the messages sent
// by DestroyWindow from reaching its Paint or WindowMessage.
TBaseFormXE7::~TBaseFormXE7() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// Once a window exists a further call succeeds and ignores its arguments.
bool TBaseFormXE7::CreateHandle(const char16_t* className, DWORD extendedStyle) {
  if (window_) return true;
  const TWindowClassRegistration made = RegisterWindowClassOnce(className, &TBaseFormXE7::WindowProc);
  if (made == TWindowClassRegistration::Failed) return false;
  if (made == TWindowClassRegistration::Registered) {
    if (RegisteredClasses().empty()) RegisterReleaseOnLastUse(&UnregisterFormClasses);
    RegisteredClasses().push_back(className);
  }
  // Messages sent during creation already reach WindowMessage while window_ is still null, so
  // overrides must cope with an empty Handle().
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | extendedStyle, className, u"", WS_POPUP, left_, top_,
                            width_, height_, nullptr, nullptr, nullptr, this);
  return window_ != nullptr;
}

void TBaseFormXE7::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  RECT now{};
  if (window_ && GetWindowRect(window_, &now) &&
      (now.left != left || now.top != top || now.right != left + width || now.bottom != top + height))
    SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Raised last, so the handler sees the new bounds in both the fields and the window.
  if (resized && OnResize) OnResize();
}

void TBaseFormXE7::ShowNoActivate() {
  if (window_) ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void TBaseFormXE7::Hide() {
  if (window_) ShowWindow(window_, SW_HIDE);
}

void TBaseFormXE7::Invalidate() const {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// For a popup window this slot sets the owner, not a parent: the form then stays above its owner
// and is hidden when the owner is minimised.
void TBaseFormXE7::AttachTo(HWND owner) {
  if (window_ && HWND(GetWindowLongPtrW(window_, GWLP_HWNDPARENT)) != owner)
    SetWindowLongPtrW(window_, GWLP_HWNDPARENT, LONG_PTR(owner));
}

bool TBaseFormXE7::WindowMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

LRESULT TBaseFormXE7::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TBaseFormXE7*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT result = 0;
  // The derived form comes first, even for WM_PAINT and WM_NCDESTROY. An override must return
  // false for WM_NCDESTROY, or window_ keeps a dead handle.
  if (form && form->WindowMessage(message, wParam, lParam, &result)) return result;
  if (form && message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    form->Paint(dc, client);
    EndPaint(window, &paint);
    return 0;
  }
  // The background counts as erased, so Paint has to cover the whole client area itself.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  // The handle is invalid after this message; with window_ null, CreateHandle can make a new
  // window.
  if (form && message == WM_NCDESTROY) {
    form->window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
