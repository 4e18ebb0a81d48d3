// The stand-in for the maker's updater, "OmbrixUpdate.exe /connect": a message-only window of
// class "OmbrixUpdateHiddenMessageWindow" that answers the WM_COPYDATA text "?ready" with 200
// and takes the "/update_html ..." commands. Every command line and command it receives is
// appended to "OmbrixUpdate.log" in its own folder, beside the pages and texts it was given.
// The first "/update_html" command ends it (status 0). What tests make of it is chosen by
// the file "mode" in its folder:
//   "exit6"      ends with status 6 at once, as the updater does when it has told the user of
//                a failure itself;
//   "never-idle" never waits for messages, so it never becomes ready for input, until its
//                mode file goes;
//   "no-window"  becomes ready for input but makes no window, and ends after a second.
// It ends by itself after 60 seconds in any case.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

std::string g_folder;

void Log(const std::string& line) { std::ofstream(g_folder + "OmbrixUpdate.log", std::ios::app) << line << "\n"; }

std::string Mode() {
  std::ifstream file(g_folder + "mode");
  std::string mode;
  std::getline(file, mode);
  return mode;
}

LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::u16string text;
    if (data && data->lpData && data->cbData >= sizeof(char16_t))
      text.assign(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t) - 1);
    Log("command " + tw::Utf16ToUtf8(text));
    if (text == u"?ready") return 200;
    if (text.rfind(u"/update_html", 0) == 0) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::string path = tw::Utf16ToUtf8(program);
  g_folder = path.substr(0, path.find_last_of('/') + 1);
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  Log("started " + arguments);

  const std::string mode = Mode();
  if (mode == "exit6") return 6;
  if (mode == "never-idle") {
    // Until the test that made it removes its folder.
    for (int i = 0; i < 1200 && Mode() == mode; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
  }
  SetTimer(nullptr, 0, 60000, nullptr);
  if (mode == "no-window") {
    SetTimer(nullptr, 0, 1000, nullptr);
    MSG message{};
    GetMessageW(&message, nullptr, 0, 0);
    return 0;
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &WindowProcedure;
  windowClass.lpszClassName = u"OmbrixUpdateHiddenMessageWindow";
  RegisterClassExW(&windowClass);
  if (!CreateWindowExW(0, windowClass.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) return 3;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && !message.hwnd) break;
    DispatchMessageW(&message);
  }
  // The platform's threads still serve the window's peers: ending without the static
  // destructors keeps them from meeting destroyed objects.
  std::fflush(nullptr);
  ::_exit(0);
}
