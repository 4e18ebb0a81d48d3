// The file organiser's own process as the browser meets it on the desktop: one process per
// profile, started with OmbrixFS's command line ("--profile" and the profile's name), owning the
// profile's folder and showing its main window of class "TOmbrixFSMainForm.UnicodeClass" in
// front. The window takes import batches and test commands over WM_COPYDATA (OmbrixFsStandIn.h).
// It prints the window's handle once the window is up and ends when the window is closed.
// With "--send COMMAND" it only hands the command to the profile's running organiser, as a test
// or a person trying it out does: 0 when the organiser did it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "OmbrixFsStandIn.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kMainWindowClass[] = u"TOmbrixFSMainForm.UnicodeClass";

standins::OmbrixFsOrganiser* organiser = nullptr;

LRESULT MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && lParam && organiser)
    return organiser->OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  if (message == standins::kOrganiserRunImports && organiser) {
    organiser->RunDueImports();
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile = "OmbrixFS";
  const char* command = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--profile") == 0) profile = argv[i + 1];
    if (std::strcmp(argv[i], "--send") == 0) command = argv[i + 1];
  }
  const std::u16string profileName = tw::Utf8ToUtf16(profile);
  if (command) {
    HWND running = standins::FindOrganiserWindow(profileName);
    return running && standins::SendOrganiserCommand(running, tw::Utf8ToUtf16(command)) ? 0 : 1;
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = MainWindowProcedure;
  windowClass.lpszClassName = kMainWindowClass;
  if (!RegisterClassExW(&windowClass)) return 2;
  standins::OmbrixFsStandIn standIn({.registerInProcess = false, .shared = true});
  // Before the window, which tells the browser that the organiser runs.
  standIn.AppendLog(u"Organiser " + profileName + u": started");
  HWND window = CreateWindowExW(0, kMainWindowClass, standins::OrganiserWindowTitle(profileName).c_str(), WS_OVERLAPPEDWINDOW,
                                100, 100, 640, 480, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  auto owner = std::make_unique<standins::OmbrixFsOrganiser>(standIn, profileName, window);
  organiser = owner.get();
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  organiser = nullptr;
  standIn.AppendLog(u"Organiser " + profileName + u": ended");
  return 0;
}
