// The other process of the kernel tests: runs the commands on its command line in order,
// keeping every named object it opens until it ends. Exit codes: 0 done, 2 bad command,
// 3 a wait or open timed out, 4 a check failed.
//   event-create NAME | event-open NAME | event-set NAME | event-wait NAME
//   mutex-create-owned NAME | mutex-take NAME (exit 5 when the take was of an abandoned mutex)
//   relay event|semaphore IN OUT COUNT: COUNT times waits for IN, then sets or releases OUT
//   mutex-relay MUTEX HELD GO BACK COUNT: takes MUTEX, then COUNT times sets the event HELD,
//     waits for GO, releases MUTEX, waits for BACK and takes MUTEX again; releases it at the end
//     (exit 5 when a take was of an abandoned mutex)
//   map-create NAME SIZE TEXT | map-open-write NAME TEXT | close NAME (an object it opened)
//   env-is VARIABLE VALUE | hang | exit CODE
//   echo-args FILE ARG...: writes the arguments it was given, each ended by a NUL, to FILE
//   replace-writers FILE SIZE_A SIZE_B COUNT: COUNT times waits for the event writer-wanted,
//     forks a writer that replaces FILE's contents, in turn, with SIZE_B bytes 'b' and SIZE_A
//     bytes 'a' and releases the semaphore replaced after each, until the event writer-kill
//     has it killed; then sets writer-gone (exit 4 when a writer failed before its kill)
// Its file version (a version note) is what the version tests read from another program.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

TW_PROGRAM_VERSION(1, 5, 5, 3);

namespace {

std::map<std::string, HANDLE> g_objects;

// The test makes every object a command opens before it starts the peer: one that is not there
// is the test's fault, and the peer ends with 3 at once instead of waiting for it.
HANDLE OpenOrExit(HANDLE (*open)(DWORD, BOOL, LPCSTR), DWORD access, const char* name) {
  if (HANDLE h = open(access, FALSE, name)) return h;
  std::exit(3);
}

HANDLE OpenSemaphoreByAnsiName(DWORD access, BOOL inherit, LPCSTR name) {
  const std::u16string wide = tw::AnsiToWide(name);
  return OpenSemaphoreW(access, inherit, wide.c_str());
}

bool Signal(HANDLE h, bool semaphore) { return semaphore ? ReleaseSemaphore(h, 1, nullptr) : SetEvent(h); }

// Forking is what makes a writer cheap: a new program would spend most of its time loading.
int ReplaceWriters(const char* file, std::size_t sizeA, std::size_t sizeB, int count) {
  const std::u16string path = tw::Utf8ToUtf16(file);
  const std::string contents[2] = {std::string(sizeA, 'a'), std::string(sizeB, 'b')};
  HANDLE wanted = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, "writer-wanted");
  HANDLE killWanted = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, "writer-kill");
  HANDLE gone = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, "writer-gone");
  HANDLE replaced = OpenOrExit(OpenSemaphoreByAnsiName, SEMAPHORE_ALL_ACCESS, "replaced");
  for (int round = 0; round < count; ++round) {
    if (WaitForSingleObject(wanted, 20000) != WAIT_OBJECT_0) return 3;
    const pid_t peer = ::getpid();
    const pid_t writer = ::fork();
    if (writer < 0) return 4;
    if (writer == 0) {
      // Never outlives the peer, even one that ended before this was set.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != peer) ::_exit(0);
      for (unsigned n = 1;; ++n) {
        if (!tw::ReplaceFileContents(path.c_str(), contents[n % 2])) ::_exit(4);
        if (!ReleaseSemaphore(replaced, 1, nullptr)) ::_exit(4);
      }
    }
    const bool asked = WaitForSingleObject(killWanted, 20000) == WAIT_OBJECT_0;
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    if (!asked) return 3;
    if (!WIFSIGNALED(status)) return 4;
    if (!SetEvent(gone)) return 4;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "echo-args") == 0) {
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 4;
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    std::fclose(out);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string command = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) std::exit(2);
      return argv[++i];
    };
    if (command == "event-create") {
      const char* name = next();
      g_objects[name] = CreateEventA(nullptr, TRUE, FALSE, name);
    } else if (command == "event-open") {
      const char* name = next();
      g_objects[name] = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, name);
    } else if (command == "event-set") {
      if (!SetEvent(g_objects[next()])) return 4;
    } else if (command == "event-wait") {
      if (WaitForSingleObject(g_objects[next()], 10000) != WAIT_OBJECT_0) return 3;
    } else if (command == "mutex-create-owned") {
      const char* name = next();
      g_objects[name] = CreateMutexA(nullptr, TRUE, name);
      if (GetLastError() != ERROR_SUCCESS) return 4;
    } else if (command == "mutex-take") {
      const char* name = next();
      HANDLE h = OpenOrExit(OpenMutexA, MUTEX_ALL_ACCESS, name);
      g_objects[name] = h;
      const DWORD r = WaitForSingleObject(h, 10000);
      if (r == WAIT_ABANDONED) return 5;
      if (r != WAIT_OBJECT_0) return 3;
    } else if (command == "relay") {
      const bool semaphore = std::strcmp(next(), "semaphore") == 0;
      auto open = semaphore ? OpenSemaphoreByAnsiName : OpenEventA;
      const DWORD access = semaphore ? SEMAPHORE_ALL_ACCESS : EVENT_ALL_ACCESS;
      HANDLE in = OpenOrExit(open, access, next());
      HANDLE out = OpenOrExit(open, access, next());
      const int count = std::atoi(next());
      for (int n = 0; n < count; ++n) {
        if (WaitForSingleObject(in, 10000) != WAIT_OBJECT_0) return 3;
        if (!Signal(out, semaphore)) return 4;
      }
      CloseHandle(in);
      CloseHandle(out);
    } else if (command == "mutex-relay") {
      HANDLE mutex = OpenOrExit(OpenMutexA, MUTEX_ALL_ACCESS, next());
      HANDLE held = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, next());
      HANDLE go = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, next());
      HANDLE back = OpenOrExit(OpenEventA, EVENT_ALL_ACCESS, next());
      const int count = std::atoi(next());
      auto take = [&] {
        const DWORD r = WaitForSingleObject(mutex, 10000);
        if (r == WAIT_ABANDONED) std::exit(5);
        if (r != WAIT_OBJECT_0) std::exit(3);
      };
      take();
      for (int n = 0; n < count; ++n) {
        if (!SetEvent(held)) return 4;
        if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) return 3;
        if (!ReleaseMutex(mutex)) return 4;
        if (WaitForSingleObject(back, 10000) != WAIT_OBJECT_0) return 3;
        take();
      }
      if (!ReleaseMutex(mutex)) return 4;
      for (HANDLE h : {mutex, held, go, back}) CloseHandle(h);
    } else if (command == "map-create") {
      const char* name = next();
      const DWORD size = static_cast<DWORD>(std::strtoul(next(), nullptr, 10));
      const char* text = next();
      HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, size, name);
      if (!h) return 4;
      void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
      if (!view) return 4;
      std::memcpy(view, text, std::strlen(text));
      UnmapViewOfFile(view);
      g_objects[name] = h;
    } else if (command == "close") {
      auto it = g_objects.find(next());
      if (it == g_objects.end()) return 4;
      CloseHandle(it->second);
      g_objects.erase(it);
    } else if (command == "map-open-write") {
      const char* name = next();
      const char* text = next();
      HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, TRUE, name);
      void* view = h ? MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
      if (!view) return 4;
      std::memcpy(view, text, std::strlen(text));
      UnmapViewOfFile(view);
      CloseHandle(h);
    } else if (command == "env-is") {
      const char* variable = next();
      const char* value = next();
      const char* actual = std::getenv(variable);
      if (!actual || std::strcmp(actual, value) != 0) return 4;
    } else if (command == "replace-writers") {
      const char* file = next();
      const std::size_t sizeA = std::strtoul(next(), nullptr, 10);
      const std::size_t sizeB = std::strtoul(next(), nullptr, 10);
      return ReplaceWriters(file, sizeA, sizeB, std::atoi(next()));
    } else if (command == "atom-add") {
      if (!GlobalAddAtomW(tw::Utf8ToUtf16(next()).c_str())) return 4;
    } else if (command == "hang") {
      // A program that never ends by itself: the test ends it.
      for (;;) ::pause();
    } else if (command == "exit") {
      return std::atoi(next());
    } else {
      return 2;
    }
  }
  return 0;
}
