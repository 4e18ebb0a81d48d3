/*
 * Offers the Windows module calls on top of the dynamic linker, with made-up handle numbers in
 * place of dlopen's pointers. One table for the process, under a recursive lock, ties each handle
 * to a linker reference, a link map, a canonical path and a load count. Load finds a file and
 * enters it or raises its count; FreeLibrary lowers the count and gives the linker's reference
 * back at zero. Modules that the linker loaded by other means are entered as pinned when their
 * handle is asked for, and FreeLibrary leaves those alone. The main program is the first entry and
 * stays there, which lookups with a null module rely on.
 */
#include "platform/kernel/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

constexpr std::uintptr_t kMainModuleHandle = 0x400000;
constexpr std::uintptr_t kFirstModuleHandle = 0x10000000;
// Handles run 0x10000000, 0x10010000 and so on. They are not reused after an unload, so a stale
// handle finds no entry instead of a newer module. They are not image addresses, and nothing can
// be read through them.
constexpr std::uintptr_t kModuleHandleStep = 0x10000;

struct ModuleEntry {
  std::uintptr_t handle;
  void* dl;             // the dynamic linker's handle; one reference held for the entry
  const link_map* map;  // to tell the module's own exports from those of its dependencies
  std::string path;     // canonical, UTF-8
  // Loads not yet freed. The entry holds one linker reference however high this goes, and the
  // count has no effect while the entry is pinned.
  int count;
  bool pinned;  // the main program or a module loaded by other means: never unloaded here
};

struct ModuleTable {
  // Recursive: a module's static constructors run inside dlopen, under this lock, and may ask
  // for their own handle (tw::ThisModule).
  std::recursive_mutex lock;
  // Entries are held by pointer so that a ModuleEntry* stays valid when the vector grows.
  std::vector<std::unique_ptr<ModuleEntry>> entries;
  std::uintptr_t next = kFirstModuleHandle;
};

// Resolves links and relative parts so that one file reached by two paths gets one entry. A path
// that can't be resolved comes back unchanged.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// "/a/b.so" gives "/a", "/b.so" gives "/", and "b.so" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const link_map* LinkMapOf(void* dl) {
  link_map* map = nullptr;
  if (dl && ::dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

// Built on first use, with the main program as its first entry. It is not destroyed, so static
// destructors can still free modules at exit.
ModuleTable& Table() {
  static ModuleTable* table = [] {
    auto* t = new ModuleTable;
    void* self = ::dlopen(nullptr, RTLD_NOW);
    t->entries.push_back(std::unique_ptr<ModuleEntry>(
        new ModuleEntry{kMainModuleHandle, self, LinkMapOf(self), Canonical(ExecutablePath()), 1, true}));
    return t;
  }();
  return *table;
}

// Caller holds the table's lock.
ModuleEntry* FindByHandle(ModuleTable& t, HMODULE module) {
  const auto value = reinterpret_cast<std::uintptr_t>(module);
  for (auto& entry : t.entries)
    if (entry->handle == value) return entry.get();
  return nullptr;
}

ModuleEntry* FindByPath(ModuleTable& t, const std::string& canonical) {
  for (auto& entry : t.entries)
    if (entry->path == canonical) return entry.get();
  return nullptr;
}

ModuleEntry* FindByName(ModuleTable& t, const std::u16string& name) {
  for (auto& entry : t.entries)
    if (tw::WideCompareNoCase(tw::Utf8ToUtf16(NameOf(entry->path)), name) == 0) return entry.get();
  return nullptr;
}

// Takes over the caller's linker reference; the caller must not close dl afterwards.
ModuleEntry* AddEntry(ModuleTable& t, void* dl, const std::string& canonical, bool pinned) {
  t.entries.push_back(std::unique_ptr<ModuleEntry>(new ModuleEntry{t.next, dl, LinkMapOf(dl), canonical, 1, pinned}));
  t.next += kModuleHandleStep;
  return t.entries.back().get();
}

// Enters a module that the dynamic linker has loaded by other means. Caller holds the lock.
ModuleEntry* AdoptLoaded(ModuleTable& t, const std::string& path) {
  const std::string canonical = Canonical(path);
  if (ModuleEntry* known = FindByPath(t, canonical)) return known;
  // RTLD_NOLOAD makes this succeed only for a module already in memory, yet it still takes a
  // reference. The pinned entry keeps that reference, so the module can't vanish while its handle
  // is in use.
  void* dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  return AddEntry(t, dl, canonical, true);
}

// A name of `folder` equal to `name` without regard to case, exact match first.
std::string FindInFolder(const std::string& folder, const std::u16string& name) {
  const std::string exact = folder + "/" + tw::Utf16ToUtf8(name);
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::string();
  std::string found;
  // If several names differ only in case, the first that readdir returns wins. The file's type is
  // not checked here; Load does that through KindOf.
  while (dirent* entry = ::readdir(dir)) {
    if (tw::WideCompareNoCase(tw::Utf8ToUtf16(entry->d_name), name) == 0) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Finds the file that holds this very code by asking the linker which object contains
// LoadLibraryW.
std::string PlatformLibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&LoadLibraryW), &info) && info.dli_fname)
    return FolderOf(Canonical(info.dli_fname));
  return std::string();
}

enum class FileKind { Missing, NotModule, Module };

// Lets Load tell a missing file from one of the wrong format before dlopen is tried. A module is a
// regular, readable file of at least 20 bytes with the ELF magic and the 64-bit class; a file that
// exists but can't be opened counts as NotModule.
FileKind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
  if (!S_ISREG(st.st_mode)) return FileKind::NotModule;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileKind::NotModule;
  unsigned char header[EI_NIDENT + 4] = {};
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_CLASS] != ELFCLASS64)
    return FileKind::NotModule;
  return FileKind::Module;
}

HMODULE AsModule(std::uintptr_t handle) { return reinterpret_cast<HMODULE>(handle); }

// A bare name is sought among the loaded modules, then in the program's folder, then in this
// library's folder, and last by the linker itself. A name with a separator is taken as a path, and
// none of those places is searched.
HMODULE Load(const std::u16string& requested) {
  if (requested.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::u16string name = tw::NormalizeSeparators(requested);
  const bool bare = name.find(u'/') == std::u16string::npos;
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);

  std::string path;
  if (bare) {
    // A bare name matches a loaded module by file name alone, whatever folder it came from, so no
    // second file of that name is loaded.
    if (ModuleEntry* loaded = FindByName(t, name)) {
      ++loaded->count;
      return AsModule(loaded->handle);
    }
    path = FindInFolder(FolderOf(t.entries.front()->path), name);
    if (path.empty()) path = FindInFolder(PlatformLibraryFolder(), name);
  } else {
    path = tw::NativePath(name);
  }

  void* dl = nullptr;
  if (path.empty()) {
    // Last, the dynamic linker's own search (its run paths and library path).
    dl = ::dlopen(tw::Utf16ToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    const link_map* map = LinkMapOf(dl);
    // The linker chose the file, so its link map is asked for the path; the entry needs it for
    // later lookups by path and name.
    path = map && map->l_name ? map->l_name : tw::Utf16ToUtf8(name);
  } else {
    switch (KindOf(path)) {
      case FileKind::Missing: SetLastError(ERROR_MOD_NOT_FOUND); return nullptr;
      case FileKind::NotModule: SetLastError(ERROR_BAD_EXE_FORMAT); return nullptr;
      case FileKind::Module: break;
    }
  }
  const std::string canonical = Canonical(path);
  if (ModuleEntry* loaded = FindByPath(t, canonical)) {
    // The entry already holds its one reference, so the extra one from the linker's search is
    // given back.
    if (dl) ::dlclose(dl);
    ++loaded->count;
    return AsModule(loaded->handle);
  }
  // Taken before dlopen, whose constructors may enter modules through tw::ModuleHandleOf. An entry
  // at or past this index was added during the call.
  const std::size_t entriesBefore = t.entries.size();
  if (!dl) dl = ::dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    // An ELF file the linker refuses outright (an executable, another machine) is not a
    // module; one whose dependencies are missing is reported as a missing module.
    const char* why = ::dlerror();
    // The linker reports failures only as text, so the cause is guessed from its wording; a
    // message that matches none of these counts as a missing module.
    const bool badFormat = why && (std::strstr(why, "executable") || std::strstr(why, "wrong ELF class") ||
                                   std::strstr(why, "invalid ELF header") || std::strstr(why, "ELF file"));
    SetLastError(badFormat ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // dlopen returns the same handle for an object that is already loaded, so equal handles reveal a
  // module that the path lookup missed.
  for (std::size_t i = 0; i < t.entries.size(); ++i) {
    ModuleEntry& entry = *t.entries[i];
    if (entry.dl != dl) continue;
    ::dlclose(dl);  // the entry holds its own reference
    if (i >= entriesBefore) {
      // Entered by the module's own constructors asking for their handle: this load is its
      // first, and it is unloaded like any other.
      entry.pinned = false;
    } else {
      ++entry.count;  // the same module under another name
    }
    return AsModule(entry.handle);
  }
  return AsModule(AddEntry(t, dl, canonical, false)->handle);
}

// The size counts the terminating null. A name of 10 units needs a size of 11 and returns 10; with
// a size of 8 it is cut to 7 units and a null, and 8 is returned, so a result equal to the size
// means truncation. Size 0 is handled first because size - 1 would wrap.
DWORD CopyModuleName(const std::u16string& name, LPWSTR buffer, DWORD size) {
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() < size) {
    std::memcpy(buffer, name.data(), (name.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(buffer, name.data(), (size - 1) * sizeof(WCHAR));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// Copies the path out under the lock, as the entry may be erased once the lock is released. A null
// module means the main program.
bool ModulePath(HMODULE module, std::string* path) {
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  ModuleEntry* entry = module ? FindByHandle(t, module) : t.entries.front().get();
  if (!entry) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  *path = entry->path;
  return true;
}

}  // namespace

namespace tw {

// Finds the object whose mapped image contains the address. Entries are compared by link map
// first, since the linker gives the main program an empty name that no path lookup could match.
HMODULE ModuleHandleOf(const void* addressInModule) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!addressInModule ||
      !::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  for (auto& entry : t.entries)
    if (entry->map == map) return AsModule(entry->handle);
  if (!map->l_name || !*map->l_name) return AsModule(kMainModuleHandle);  // the program itself
  ModuleEntry* entry = AdoptLoaded(t, map->l_name);
  if (!entry) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return AsModule(entry->handle);
}

bool IsOwnModulePath(const std::string& path) {
  const std::string canonical = Canonical(path);
  if (KindOf(canonical) != FileKind::Module) return false;
  if (FolderOf(canonical) == PlatformLibraryFolder()) return true;
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  ModuleEntry* entry = FindByPath(t, canonical);
  // An adopted module is pinned and so does not count as own; the main program is pinned too, and
  // is let through by its handle.
  return entry && (!entry->pinned || entry->handle == kMainModuleHandle);
}

}  // namespace tw

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(fileName);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(tw::AnsiToWide(fileName));
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  // The two flags let through have no effect: Load is not told of them, so dependencies are
  // resolved and constructors run as usual.
  if (!fileName || file || (flags & LOAD_LIBRARY_AS_DATAFILE) ||
      (flags & ~(DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(fileName);
}

BOOL FreeLibrary(HMODULE module) {
  void* unload = nullptr;
  {
    ModuleTable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    ModuleEntry* entry = FindByHandle(t, module);
    if (!entry) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (entry->pinned) return TRUE;
    if (--entry->count > 0) return TRUE;
    // Copied out before the erase below destroys the entry. Once that is gone, no lookup can hand
    // out the handle while the module is being unloaded.
    unload = entry->dl;
    for (auto it = t.entries.begin(); it != t.entries.end(); ++it)
      if (it->get() == entry) {
        t.entries.erase(it);
        break;
      }
  }
  // The module's destructors run here, outside the table lock.
  ::dlclose(unload);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!procName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Windows passes an export's ordinal as a small number in place of the name pointer. It must be
  // caught before it is read as a string, and as ELF symbols have no ordinals, the lookup fails.
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* dl = nullptr;
  const link_map* own = nullptr;
  {
    ModuleTable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    ModuleEntry* entry = module ? FindByHandle(t, module) : t.entries.front().get();
    if (!entry) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    dl = entry->dl;
    own = entry->map;
  }
  ::dlerror();
  void* address = ::dlsym(dl, procName);
  // dlsym also searches the module's dependencies; only the module's own exports count.
  Dl_info info{};
  link_map* map = nullptr;
  // A name that the module merely gets from a library it links to, such as malloc from the C
  // library, is dropped here. Without a link map for the entry the check is skipped and the
  // address stands.
  if (address && own && ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map != own)
    address = nullptr;
  if (!address) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

// Does not raise the load count, so the result must not be passed to FreeLibrary on its own
// account.
HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return AsModule(kMainModuleHandle);
  const std::u16string name = tw::NormalizeSeparators(moduleName);
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (name.find(u'/') != std::u16string::npos) {
    const std::string canonical = Canonical(tw::NativePath(name));
    if (ModuleEntry* entry = FindByPath(t, canonical)) return AsModule(entry->handle);
    if (ModuleEntry* entry = AdoptLoaded(t, canonical)) return AsModule(entry->handle);
  } else {
    if (ModuleEntry* entry = FindByName(t, name)) return AsModule(entry->handle);
    // A module the dynamic linker loaded by other means (a dependency, or a dlopen of its own).
    struct Search {
      const std::u16string* name;
      std::string found;
    } search{&name, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          auto* s = static_cast<Search*>(data);
          if (!info->dlpi_name || !*info->dlpi_name) return 0;
          if (tw::WideCompareNoCase(tw::Utf8ToUtf16(NameOf(info->dlpi_name)), *s->name) != 0) return 0;
          // The name is copied, as the linker's string is not ours to keep. Adoption, which calls
          // dlopen, waits until the walk is over; returning 1 ends the walk at the first match.
          s->found = info->dlpi_name;
          return 1;
        },
        &search);
    if (!search.found.empty())
      if (ModuleEntry* entry = AdoptLoaded(t, search.found)) return AsModule(entry->handle);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // A null buffer is accepted with size 0 alone, which then fails with ERROR_INSUFFICIENT_BUFFER
  // and writes nothing.
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  if (!ModulePath(module, &path)) return 0;
  return CopyModuleName(tw::Utf8ToUtf16(path), fileName, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  if (!ModulePath(module, &path)) return 0;
  // Converted before the size is checked, because the buffer is measured in bytes of the ANSI
  // text. From here on the results follow the same rules as CopyModuleName.
  const std::string ansi = tw::WideToAnsi(tw::Utf8ToUtf16(path));
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (ansi.size() < size) {
    std::memcpy(fileName, ansi.c_str(), ansi.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(ansi.size());
  }
  std::memcpy(fileName, ansi.data(), size - 1);
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
