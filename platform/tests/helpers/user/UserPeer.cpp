// A second process for the cross-process window tests.
//   UserPeer serve        owns a message-only window "UserPeerWindow", prints its handle and
//                         pumps until a WM_COPYDATA with dwData 0 asks it to end; one with
//                         dwData 9 keeps its procedure busy until standard input closes;
//                         a message of WM_USER or above answers wParam + 2 × lParam, and
//                         WM_USER + 9 is busy as dwData 9 is;
//   UserPeer foreground   reads commands from standard input, one a line: "lock" and "unlock"
//                         call LockSetForegroundWindow and print "1" or "0" for its answer;
//                         ends at the end of its input, still holding what it holds;
//   UserPeer probe <pid>  runs as another user (effective uid 65534) and asks the window
//                         server of <pid> for a window: exit 10 when refused, 11 when
//                         answered, 12 when it could not connect.
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/root.h"
#include "platform/user.h"

namespace {

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->dwData == 0) PostQuitMessage(0);
    if (cds->dwData == 9) {
      // Busy without retrieving messages, until the test lets go (or a minute has passed).
      pollfd in{0, POLLIN, 0};
      ::poll(&in, 1, 60000);
    }
    // Answer with the sum of the bytes, so the sender sees that the data arrived whole.
    LRESULT sum = 0;
    for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const unsigned char*>(cds->lpData)[i];
    return sum + static_cast<LRESULT>(cds->dwData) * 1000 + (wParam ? 1 : 0) * 1000000;
  }
  if (msg >= WM_USER) {
    if (msg == WM_USER + 9) {
      pollfd in{0, POLLIN, 0};
      ::poll(&in, 1, 60000);
    }
    return static_cast<LRESULT>(wParam) + 2 * lParam;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int Serve() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PeerProc;
  wc.lpszClassName = u"UserPeerWindow";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"UserPeerWindow", u"peer", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!w) return 3;
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(w)));
  std::fflush(stdout);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

int Foreground() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    const UINT code = std::strncmp(line, "unlock", 6) == 0 ? LSFW_UNLOCK : LSFW_LOCK;
    std::printf("%d\n", LockSetForegroundWindow(code) ? 1 : 0);
    std::fflush(stdout);
  }
  return 0;
}

int Probe(const char* pid) {
  const std::string path = tw::PlatformRuntimeFolder("user-sockets") + "/" + pid + ".sock";
  // Another user, keeping root's file access so that only the peer check can refuse us.
  if (::setresuid(static_cast<uid_t>(-1), 65534, static_cast<uid_t>(-1)) != 0) return 4;
  ::setfsuid(0);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 12;
  // A find request for any top-level window.
  std::uint32_t frame[2 + 5] = {1, 20, 0, 0, 0, 0, 0};
  if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof frame)) return 10;
  char reply[16];
  return ::recv(fd, reply, sizeof reply, 0) > 0 ? 11 : 10;
}

}  // namespace

int main(int argc, char** argv) {
  // The window server's threads may still be finishing an answer when the loop ends: leave
  // without running static destructors under them.
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) ::_exit(Serve());
  if (argc >= 2 && std::strcmp(argv[1], "foreground") == 0) return Foreground();
  // The leak checker at exit cannot follow a process that changed its user: leave at once.
  if (argc >= 3 && std::strcmp(argv[1], "probe") == 0) ::_exit(Probe(argv[2]));
  return 64;
}
