// A second process for the end-to-end tests: closes the browser's main window as another
// program would, by posting WM_CLOSE to the top-level window of the class named.
//   WindowCloser <class> <seconds>
// Exit 0 once posted, 1 when no such window came within the seconds, 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// The window appears only once the start has built it; it is looked for this often.
constexpr DWORD kLookAgainMs = 50;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::u16string className = tw::Utf8ToUtf16(argv[1]);
  const DWORD patience = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) * 1000;
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = FindWindowW(className.c_str(), nullptr)) {
      if (!PostMessageW(window, WM_CLOSE, 0, 0)) {
        std::fprintf(stderr, "WindowCloser: posting WM_CLOSE failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
        return 1;
      }
      return 0;
    }
    if (GetTickCount() - start > patience) break;
    Sleep(kLookAgainMs);
  }
  std::fprintf(stderr, "WindowCloser: no window of class %s\n", argv[1]);
  return 1;
}
