// A second X client for the end-to-end tests: puts a text on the clipboard as another program
// would, keeps answering requests for it until standard input ends, and then exits.
//   ClipboardSetter <text>
// Prints "put" once the text is on the clipboard. Exit 0, 1 when the clipboard cannot be taken,
// 2 for wrong arguments.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/com/stream.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

bool PutText(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool put = false;
  if (block) {
    if (void* data = GlobalLock(block)) {
      std::memcpy(data, text.c_str(), bytes);
      GlobalUnlock(block);
      put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!put) GlobalFree(block);
  }
  CloseClipboard();
  return put;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (!PutText(tw::Utf8ToUtf16(argv[1]))) {
    std::fprintf(stderr, "ClipboardSetter: the clipboard could not be taken (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::printf("put\n");
  std::fflush(stdout);
  // The display thread answers the other clients' requests; this thread only waits for the end.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
