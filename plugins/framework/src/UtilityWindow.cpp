#include "framework/UtilityWindow.h"

#include <mutex>

#include "framework/Application.h"
#include "platform/kernel.h"

namespace {

// Registration, creation and destruction of the module's utility windows, from any thread.
std::mutex& UtilityWindowLock() {
  static std::mutex lock;
  return lock;
}

LRESULT UtilityWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* handler = reinterpret_cast<TUtilityWindowHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!handler) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  if (!CallAtModuleBoundary([&] { result = handler->HandleUtilityMessage(window, message, wParam, lParam); }))
    return 0;
  return result;
}

bool RegisterDefaultClass(LPCWSTR className) {
  HINSTANCE instance = tw::ThisModule();
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, className, &existing)) {
    if (existing.lpfnWndProc == DefWindowProcW) return true;
    UnregisterClassW(className, instance);
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

HWND AllocateUtilityWindow(LPCWSTR className, TUtilityWindowHandler* handler) {
  std::lock_guard guard(UtilityWindowLock());
  if (!className) className = kUtilityWindowClass;
  if (!RegisterDefaultClass(className)) return nullptr;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, className, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                tw::ThisModule(), nullptr);
  if (!window || !handler) return window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UtilityWindowProc));
  return window;
}

void DeallocateUtilityWindow(HWND window) {
  if (!window) return;
  std::lock_guard guard(UtilityWindowLock());
  // A message that reaches the window while it goes finds no handler.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}
