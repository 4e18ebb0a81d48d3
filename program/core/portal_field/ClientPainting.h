// The WM_PAINT handler of the field's windows that draw their whole client area themselves:
// BeginPaint, the drawing over the client rectangle, EndPaint. UI thread.
#pragma once

#include <functional>
#include <utility>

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

}  // namespace portal_field
