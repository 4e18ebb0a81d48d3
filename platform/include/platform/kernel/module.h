// Modules: LoadLibrary, GetProcAddress, FreeLibrary and the module handles and file names of
// the running program, over the dynamic linker. HMODULE values are handles of the platform's own
// module table, never the dynamic linker's pointers; the main program is a module that is
// never unloaded. A bare name is looked for in the main program's folder, then in the folder of
// the platform library, then by the dynamic linker's own search; names match without regard to
// case there, as Windows file names do. Failures set ERROR_MOD_NOT_FOUND (no such module, or
// one that cannot be linked) or ERROR_BAD_EXE_FORMAT (a file that is not a module). Any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/base.h"

using FARPROC = void (*)();

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

TW_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR fileName);
// The name in the ANSI code page.
TW_PLATFORM_API HMODULE LoadLibraryA(LPCSTR fileName);
// `file` must be null. A module's own dependencies are found through its run path, so the
// altered search order needs nothing more; the data-file forms are not supported.
TW_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// Lowers the module's count; the module is unloaded when it reaches 0.
TW_PLATFORM_API BOOL FreeLibrary(HMODULE module);
// By name only (ordinals are not supported: ERROR_PROC_NOT_FOUND).
TW_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null: the main program. A name is matched against the loaded modules' file names (or full
// paths), without regard to case; the count is not raised.
TW_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
// Copies the module's full path. When it does not fit, the copy is cut to size - 1
// characters with a terminator, `size` is answered and ERROR_INSUFFICIENT_BUFFER set.
TW_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
TW_PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace tw {

// The module that holds the given address (a function or a variable of it), entered in the
// module table when it was loaded by other means; null when no module holds it. The count is
// not raised.
TW_PLATFORM_API HMODULE ModuleHandleOf(const void* addressInModule);
// Whether the path (UTF-8) is one of our own modules: the main program, a file of the platform
// library's folder, or a module loaded through LoadLibrary.
TW_PLATFORM_API bool IsOwnModulePath(const std::string& path);

// The module whose code calls this: every module gets its own copy of the anchor.
__attribute__((visibility("hidden"))) inline HMODULE ThisModule() {
  static const char anchor = 0;
  return ModuleHandleOf(&anchor);
}

// --- optional system functions ---
//
// Functions that some systems lack are looked up by name at run time, so that a module still
// loads and runs without them. One of two forms serves every caller:
// - OptionalFunction: bound on first use and kept for the process, its libraries never freed;
//   a missing library or function binds a fallback that sets the thread's last error to
//   kFunctionAbsentError and gives the "not there" answer.
// - ScopedLibrary: a library loaded for one use and freed after it.

// The last error that an absent optional function leaves.
inline constexpr DWORD kFunctionAbsentError = 0xE0000001;

// The function of that name in the module, as its type; null when the module lacks it.
template <class Signature>
Signature* ProcAddressAs(HMODULE module, const char* name) {
  return reinterpret_cast<Signature*>(GetProcAddress(module, name));
}

// Fallbacks for an absent function: `Answer<value>` sets the last error and answers the value,
// `Nothing` (for functions without a result) only sets the last error.
template <class Signature>
struct AbsentFunction;

template <class Result, class... Arguments>
struct AbsentFunction<Result(Arguments...)> {
  template <Result answer>
  static Result Answer(Arguments...) {
    SetLastError(kFunctionAbsentError);
    return answer;
  }
};

template <class... Arguments>
struct AbsentFunction<void(Arguments...)> {
  static void Nothing(Arguments...) { SetLastError(kFunctionAbsentError); }
};

// One library handle shared by its optional functions, loaded on first need and never freed.
// A failed load is not remembered, so the next function of the library tries again. Any
// thread: of two first loads at once, one keeps its handle and the other frees its own.
class OptionalLibrary {
 public:
  explicit constexpr OptionalLibrary(const char16_t* name) : name_(name) {}
  OptionalLibrary(const OptionalLibrary&) = delete;
  OptionalLibrary& operator=(const OptionalLibrary&) = delete;

  HMODULE Load() {
    HMODULE known = handle_.load(std::memory_order_acquire);
    if (known) return known;
    HMODULE loaded = LoadLibraryW(name_);
    if (!loaded) return nullptr;
    if (handle_.compare_exchange_strong(known, loaded, std::memory_order_acq_rel)) return loaded;
    FreeLibrary(loaded);
    return known;
  }

 private:
  const char16_t* name_;
  std::atomic<HMODULE> handle_{nullptr};
};

// One optional function, bound on its first use and kept for the process. Any thread: two
// first calls at once may both look it up, with the same result.
template <class Signature>
class OptionalFunction {
 public:
  constexpr OptionalFunction() = default;
  OptionalFunction(const OptionalFunction&) = delete;
  OptionalFunction& operator=(const OptionalFunction&) = delete;

  // `libraries` must all load; the function is taken from the first. Never null.
  template <std::size_t count>
  Signature* Get(OptionalLibrary* (&&libraries)[count], const char* name, Signature* fallback) {
    if (Signature* bound = function_.load(std::memory_order_acquire)) return bound;
    Signature* found = nullptr;
    try {
      bool loaded = true;
      for (OptionalLibrary* library : libraries) loaded = library->Load() != nullptr && loaded;
      if (loaded) found = ProcAddressAs<Signature>(libraries[0]->Load(), name);
    } catch (...) {
      // Interrupted (no memory for the name): look it up again next time.
      return fallback;
    }
    Signature* bound = found ? found : fallback;
    function_.store(bound, std::memory_order_release);
    return bound;
  }

 private:
  std::atomic<Signature*> function_{nullptr};
};

// A library loaded for one use and freed when the holder goes; null when it cannot be loaded.
// Owned by the calling thread.
class ScopedLibrary {
 public:
  explicit ScopedLibrary(const char16_t* name) : module_(LoadLibraryW(name)) {}
  ~ScopedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;

  explicit operator bool() const { return module_ != nullptr; }
  // The function of that name, as its type; null without the library or the function.
  template <class Signature>
  Signature* Function(const char* name) const {
    return module_ ? ProcAddressAs<Signature>(module_, name) : nullptr;
  }

 private:
  HMODULE module_;
};

}  // namespace tw
