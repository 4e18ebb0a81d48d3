// The WM_PAINT handlers of the field's windows that draw their whole client area themselves:
// BeginPaint, the drawing over the client rectangle, EndPaint; the buffered form draws into an
// off-screen picture first and copies it at once, so that nothing flickers. UI thread.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include "core_library/DibImage.h"
#include "core_library/YzWindow.h"
#include "platform/user.h"

namespace portal_field {

inline YzWindow::MessageHandler PaintClientWith(std::function<void(HDC dc, const RECT& client)> paint) {
  return [paint = std::move(paint)](HWND window, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    paint(dc, client);
    EndPaint(window, &ps);
    return LRESULT(0);
  };
}

inline YzWindow::MessageHandler PaintBufferedWith(std::function<void(HDC dc, const RECT& client)> paint) {
  return PaintClientWith([paint = std::move(paint)](HDC dc, const RECT& client) {
    DibImage buffer;
    buffer.Create(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    paint(buffer.dc, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer.dc, 0, 0, SRCCOPY);
  });
}

}  // namespace portal_field
