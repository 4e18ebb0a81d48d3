#include "GestureTraceWindow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/gdi/functions.h"
#include "platform/utf16.h"

namespace input {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr INT kTraceOrder = 80;

// The setting as the C run-time reads an integer in the base (0: C notation); the default when
// it is missing or does not fit 32 bits, 0 for a text without digits.
int SettingNumber(YzIPropertyService* properties, const char16_t* key, int fallback, int base) {
  const auto text = FindSettingText(properties, key);
  if (!text) return fallback;
  const std::string bytes = tw::Utf16ToUtf8(*text);
  errno = 0;
  const long long value = std::strtoll(bytes.c_str(), nullptr, base);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return fallback;
  return static_cast<int>(value);
}

ComPtr<YzIWindowOrderManager> WindowOrder() { return PluginByName<YzIWindowOrderManager>("WindowOrderManager"); }

}  // namespace

void GestureTraceWindow::Make() {
  AddMessageHandler(WM_CREATE, [](HWND window, UINT, WPARAM, LPARAM) -> LRESULT {
    SetLayeredWindowAttributes(window, kWhite, 0, LWA_COLORKEY);
    return 1;
  });
  AddMessageHandler(WM_PAINT, [this](HWND window, UINT, WPARAM, LPARAM) { return Paint(window); });
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  CreateWithClass(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"MouseTraceWindow", u"MouseTraceWindow", WS_POPUP,
                  GetWidgetHwnd(u"MainWindow"));
  if (!Window()) return;
  if (auto order = WindowOrder()) {
    auto handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(Window()));
    order->AddWindow(handle.Get(), kTraceOrder);
  }
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    colour_ = static_cast<COLORREF>(SettingNumber(properties.Get(), u"client.MouseExtension-TraceColor", 255, 0));
    width_ = SettingNumber(properties.Get(), u"client.MouseExtension-TraceWidth", 5, 10);
  }
}

void GestureTraceWindow::Show(int left, int top, int right, int bottom) {
  if (!Window()) Make();
  if (!Window()) return;
  points_.clear();
  MoveWindow(Window(), left, top, right - left, bottom - top, TRUE);
  ShowWindow(Window(), SW_SHOWNA);
}

void GestureTraceWindow::AddPoint(int x, int y) {
  if (!Window()) return;
  POINT point{x, y};
  ScreenToClient(Window(), &point);
  points_.push_back(point);
  RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE);
}

void GestureTraceWindow::Hide() {
  if (!Window()) return;
  points_.clear();
  // Painted empty, that is fully transparent, before it goes.
  RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
  ShowWindow(Window(), SW_HIDE);
}

STDMETHODIMP GestureTraceWindow::Close() {
  if (Window())
    if (auto order = WindowOrder()) {
      auto handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(Window()));
      order->RemoveWindow(handle.Get());
    }
  return YzWindow::Close();
}

LRESULT GestureTraceWindow::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HPEN pen = CreatePen(PS_SOLID, width_, colour_);
  HGDIOBJ oldPen = SelectObject(memory, pen);
  const COLORREF background = SetBkColor(memory, kWhite);
  ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  SetBkColor(memory, background);
  if (!points_.empty()) {
    MoveToEx(memory, points_.front().x, points_.front().y, nullptr);
    for (std::size_t i = 1; i < points_.size(); ++i) LineTo(memory, points_[i].x, points_[i].y);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldPen);
  SelectObject(memory, oldBitmap);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(window, &paint);
  return 0;
}

}  // namespace input
