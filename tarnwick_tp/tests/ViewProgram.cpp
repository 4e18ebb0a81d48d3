// A view of another process for the input helper's tests and the browser's: one window of the
// class its first argument names ("AVL_AVView" by default), which prints its handle and then a
// line for each press that reaches it: "WM_KEYDOWN 116", "WM_SYSKEYDOWN 18", "WM_LBUTTONDOWN 30
// 20" (the name, the key or the point in its client area). With "into CLASS X Y W H" it makes
// itself that child of the first window of the class it finds among the user's windows. The end
// of its standard input ends it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr UINT kQuit = WM_APP + 3;

void Print(const char* name, unsigned long value) {
  std::printf("%s %lu\n", name, value);
  std::fflush(stdout);
}

void PrintPoint(const char* name, LPARAM lParam) {
  std::printf("%s %d %d\n", name, static_cast<int>(static_cast<short>(LOWORD(lParam))),
              static_cast<int>(static_cast<short>(HIWORD(lParam))));
  std::fflush(stdout);
}

LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN: Print("WM_KEYDOWN", static_cast<unsigned long>(wParam)); break;
    case WM_SYSKEYDOWN: Print("WM_SYSKEYDOWN", static_cast<unsigned long>(wParam)); break;
    case WM_LBUTTONDOWN:
      PrintPoint("WM_LBUTTONDOWN", lParam);
      SetFocus(hwnd);  // as a plug-in's view takes the keyboard on a click
      break;
    case WM_LBUTTONUP: PrintPoint("WM_LBUTTONUP", lParam); break;
    case WM_RBUTTONDOWN: PrintPoint("WM_RBUTTONDOWN", lParam); break;
    case WM_RBUTTONUP: PrintPoint("WM_RBUTTONUP", lParam); break;
    case WM_MBUTTONDOWN: PrintPoint("WM_MBUTTONDOWN", lParam); break;
    case WM_MBUTTONUP: PrintPoint("WM_MBUTTONUP", lParam); break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(hwnd, &paint);
      return 0;
    }
    case kQuit: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string className = tw::Utf8ToUtf16(argc >= 2 ? argv[1] : "AVL_AVView");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ViewProc;
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);
  HWND view = CreateWindowExW(0, className.c_str(), u"view", WS_POPUP, 0, 0, 200, 150, nullptr, nullptr, nullptr,
                              nullptr);
  if (!view) return 3;
  if (argc >= 8 && std::strcmp(argv[2], "into") == 0) {
    HWND holder = FindWindowW(tw::Utf8ToUtf16(argv[3]).c_str(), nullptr);
    if (!holder) return 4;
    SetWindowLongW(view, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
    SetParent(view, holder);
    SetWindowPos(view, HWND_TOP, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                 SWP_NOACTIVATE);
    ShowWindow(view, SW_SHOWNA);
  }
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(view)));
  std::fflush(stdout);
  std::thread([view] {
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    PostMessageW(view, kQuit, 0, 0);
  }).detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  ::_exit(0);
}
