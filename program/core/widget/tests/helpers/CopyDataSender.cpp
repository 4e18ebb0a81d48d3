// A second process for the widget window's hand-over tests: sends one WM_COPYDATA to a window
// of the test, as a second start of the browser does, and prints the answer.
//   CopyDataSender <window> <bytes|all> <text>
// <window> is the handle in decimal, <text> UTF-8; its UTF-16 form goes as lpData. "all" sends
// it with its NUL; a number sends only that many bytes of it (no NUL unless they reach it).
// Exit 0 once sent, 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user.h"
#include "platform/utf16.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoul(argv[1], nullptr, 10)));
  std::u16string text = tw::Utf8ToUtf16(argv[3]);
  const DWORD all = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  const DWORD bytes = std::strcmp(argv[2], "all") == 0 ? all : static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  if (bytes > all) return 2;
  COPYDATASTRUCT data{0, bytes, text.data()};
  const LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  std::printf("%ld\n", static_cast<long>(answer));
  std::fflush(stdout);
  return 0;
}
