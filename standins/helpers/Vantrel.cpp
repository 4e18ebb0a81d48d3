// The stand-in for the elevated setup helper, "Vantrel.exe Tarnwick": it opens the browser's
// queue ("OMBRIX_TARNWICK_SU", see ombrixlib/YSiSu.h), works off each entry the browser counts
// in and counts it done, and ends at the stop entry or when the browser has gone quiet for a
// while with nothing queued. Files, folders and INI values are changed only inside the writable
// roots: the installation (the parent of the helper's folder), the user's temporary folder and
// the profile named as the third argument when the browser that started the helper holds it
// (its lock file); anything else is passed over. The
// upgrade entry answers 0 in the result word. The browser's registration (type 8) writes its
// class and start-menu keys, and on the desktop its entry, icon and web defaults; type 9 takes
// them away again. The other registrations (11, 12) and module calls (13, 14) are not carried
// out here: they are counted done without effect. Exit status
// 0 after a stop entry, 1 without a queue, 2 for another command line, 3 when the browser left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ombrixlib/YSiSu.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell/default_browser.h"
#include "platform/utf16.h"

namespace {

constexpr auto kIdleLimit = std::chrono::minutes(2);

std::string Narrow(const char16_t* text) { return tw::Utf16ToUtf8(text); }

std::string Real(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string Parent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The profile named on the command line, resolved, when the browser that started the helper
// (the queue's owner, its parent) holds it: the profile's lock file is this user's, names the
// parent and is locked. Empty otherwise: a name alone widens nothing.
std::string HeldProfile(const char* named) {
  if (!named || named[0] != '/') return {};
  const std::string profile = Real(named);
  if (profile.empty() || profile == "/") return {};
  const int fd = ::open((profile + "/tarnwick.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat status {};
  char line[64] = {};
  const bool mine = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
  const bool recorded = mine && ::pread(fd, line, sizeof line - 1, 0) > 0;
  unsigned long holder = 0;
  const bool parents = recorded && std::sscanf(line, "%lu", &holder) == 1 && holder == static_cast<unsigned long>(::getppid());
  const bool locked = parents && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked ? profile : std::string();
}

// The roots changes may be made in, resolved.
std::vector<std::string> WritableRoots(const char* profileArgument) {
  std::vector<std::string> roots;
  const std::string self = Real("/proc/self/exe");
  const std::string install = Parent(Parent(self));
  if (!install.empty()) roots.push_back(install);
  WCHAR temp[MAX_PATH] = {};
  if (GetTempPathW(MAX_PATH, temp)) roots.push_back(Real(Narrow(temp)));
  const std::string profile = HeldProfile(profileArgument);
  if (!profile.empty()) roots.push_back(profile);
  return roots;
}

// The path's folder resolved, and the name in it: a link is checked where it lies.
bool Allowed(const std::vector<std::string>& roots, const char16_t* text) {
  const std::string path = Narrow(text);
  if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos) return false;
  std::string folder = Parent(path);
  std::string resolved;
  while (!folder.empty() && (resolved = Real(folder)).empty()) folder = Parent(folder);
  if (resolved.empty()) return false;
  for (const std::string& root : roots) {
    if (!root.empty() && (resolved == root || resolved.rfind(root + "/", 0) == 0)) return true;
  }
  return false;
}

// What was passed over or failed, for whoever reads the helper's errors.
void Report(const char* what, const YSiSuEntry& e) {
  std::fprintf(stderr, "Vantrel: %s (entry type %d, %s)\n", what, e.type, Narrow(e.text1).c_str());
}

// The registration's names: "company<TAB>product<TAB>application".
std::vector<std::u16string> Names(const char16_t* text) {
  std::vector<std::u16string> names;
  std::u16string rest = text;
  for (std::size_t tab; (tab = rest.find(u'\t')) != std::u16string::npos; rest.erase(0, tab + 1)) names.push_back(rest.substr(0, tab));
  names.push_back(rest);
  names.resize(3);
  return names;
}

bool SetDefault(const std::u16string& subKey, const std::u16string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

const std::u16string kClasses = u"Software\\Classes\\";
const std::u16string kStartMenu = u"Software\\Clients\\StartMenuInternet\\";

// The browser as a web browser of the system: its class (the application's name) opening
// addresses with the program, its start-menu entry, and the desktop's entry, icon and defaults.
bool RegisterBrowser(const YSiSuEntry& e) {
  const std::vector<std::u16string> names = Names(e.text1);
  const std::u16string program = e.text2;
  if (names[2].empty() || program.empty()) return false;
  const std::u16string command = u"\"" + program + u"\" \"%1\"";
  const std::u16string icon = program.substr(0, program.find_last_of(u'/') + 1) + u"tarnwick.128.ico";
  const bool keys = SetDefault(kClasses + names[2], e.text3) &&
                    SetDefault(kClasses + names[2] + u"\\shell\\open\\command", command) &&
                    SetDefault(kClasses + names[2] + u"\\DefaultIcon", u"\"" + program + u"\",0") &&
                    SetDefault(kStartMenu + names[1], names[1]) &&
                    SetDefault(kStartMenu + names[1] + u"\\shell\\open\\command", u"\"" + program + u"\"");
  if (!keys) {
    Report("registry keys not written", e);
    return false;
  }
  if (!tw::WriteBrowserDesktopEntry(program, icon, names[2])) {
    Report("desktop entry not written", e);
    return false;
  }
  return tw::SetBrowserDefaults(tw::BrowserMimeTypes());
}

bool UnregisterBrowser(const YSiSuEntry& e) {
  const std::vector<std::u16string> names = Names(e.text1);
  if (names[2].empty()) return false;
  const auto gone = [](const std::u16string& key) {
    const DWORD status = SHDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  };
  const bool keys = gone(kClasses + names[2]) && (names[1].empty() || gone(kStartMenu + names[1]));
  const bool defaults = tw::RemoveBrowserDefaults();
  return tw::RemoveBrowserDesktopEntry() && keys && defaults;
}

void Carry(YSiSuArea& area, const YSiSuEntry& e, const std::vector<std::string>& roots) {
  const bool inside = Allowed(roots, e.text1) && (e.type != YSU_COPY_FILE && e.type != YSU_MOVE_FILE ? true : Allowed(roots, e.text2));
  if (e.type >= YSU_COPY_FILE && e.type <= YSU_DELETE_PROFILE_KEY && !inside) {
    Report("outside the writable roots, passed over", e);
    return;
  }
  switch (e.type) {
    case YSU_COPY_FILE:
      if (!CopyFileW(e.text1, e.text2, FALSE)) Report("copy failed", e);
      break;
    case YSU_MOVE_FILE:
      if (!MoveFileExW(e.text1, e.text2, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) Report("move failed", e);
      break;
    case YSU_DELETE_FILE:
      DeleteFileW(e.text1);
      break;
    case YSU_CREATE_DIRECTORY:
      CreateDirectoryW(e.text1, nullptr);
      break;
    case YSU_REMOVE_DIRECTORY:
      RemoveDirectoryW(e.text1);
      break;
    case YSU_WRITE_PROFILE_STRING:
      if (!WritePrivateProfileStringW(e.text3, e.text4, e.text2, e.text1)) Report("profile write failed", e);
      break;
    case YSU_DELETE_PROFILE_KEY:
      WritePrivateProfileStringW(e.text3, e.text4, nullptr, e.text1);
      break;
    case YSU_REGISTER_PROGID:
      if (!RegisterBrowser(e)) Report("registration failed", e);
      break;
    case YSU_UNREGISTER_PROGID_EX:
      if (!UnregisterBrowser(e)) Report("unregistration failed", e);
      break;
    case YSU_UPGRADE_VISTA:
      std::atomic_ref<std::int32_t>(area.result).store(0);
      break;
    default:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[2]) != "Tarnwick") return 2;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, YSiSu::kAreaName);
  auto* area = mapping ? static_cast<YSiSuArea*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  if (!area) return 1;
  const std::vector<std::string> roots = WritableRoots(argc > 3 ? argv[3] : nullptr);
  std::atomic_ref<std::int32_t> processed(area->processed), written(area->written);
  auto idleSince = std::chrono::steady_clock::now();
  for (;;) {
    const std::int32_t next = processed.load();
    const std::int32_t count = written.load();
    if (next < count && next >= 0 && next < YSiSu::kEntries) {
      const YSiSuEntry entry = area->entries[next];
      if (entry.type == YSU_STOP) {
        processed.store(next + 1);
        return 0;
      }
      Carry(*area, entry, roots);
      processed.store(next + 1);
      idleSince = std::chrono::steady_clock::now();
      continue;
    }
    if (std::chrono::steady_clock::now() - idleSince > kIdleLimit) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
