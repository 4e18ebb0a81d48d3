// Run-time binding of optional system functions: a function is looked up by name on its first
// use and remembered; a missing library or function binds a fallback that sets the thread's
// last error to kFunctionAbsentError and gives the "not there" answer. UI thread; no lock, so
// two first calls at once may resolve twice, with the same result.
#pragma once

#include "platform/kernel/module.h"

namespace ombrixlib {

inline constexpr DWORD kFunctionAbsentError = 0xE0000001;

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

// One library handle shared by its functions, loaded on first need and never freed. A failed
// load is not remembered, so the next function of the library tries again.
struct OptionalLibrary {
  const char16_t* name;
  HMODULE handle = nullptr;

  HMODULE Load() {
    if (!handle) handle = LoadLibraryW(name);
    return handle;
  }
};

template <class Signature>
struct OptionalFunction {
  bool resolved = false;
  Signature* function = nullptr;

  // `libraries` must all load; the function is taken from the first.
  template <size_t count>
  Signature* Get(OptionalLibrary* (&&libraries)[count], const char* name, Signature* fallback) {
    if (resolved) return function;
    resolved = true;
    try {
      Signature* found = nullptr;
      bool loaded = true;
      for (OptionalLibrary* library : libraries) loaded = library->Load() != nullptr && loaded;
      if (loaded) found = reinterpret_cast<Signature*>(GetProcAddress(libraries[0]->handle, name));
      function = found ? found : fallback;
    } catch (...) {
      // Interrupted: resolve again next time.
      resolved = false;
      return fallback;
    }
    return function;
  }
};

}  // namespace ombrixlib
