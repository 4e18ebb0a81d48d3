// Test programs that run many tests in one process meet the core afresh in each test. Core.yx,
// once loaded by its bare name (by a test, or by a lookup that found no stored core), stays
// loaded for the rest of the program: between tests its services end and its start is
// forgotten through the module's testing entry, and the program's own stored service core and
// kept services are forgotten, so that the next lookup finds and starts the core again. The product does neither:
// it finds its core once and keeps it. Copies of Core that a test loads from a folder of its
// own are reset the same way: the loader's search by bare name may find one of them first.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIServices.h"
#include "platform/root.h"

namespace core_testing {

// The paths of every loaded module whose file is named "Core.yx".
inline std::vector<std::string> LoadedCoreModules() {
  std::vector<std::string> paths;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const char* name = info->dlpi_name;
        const char* slash = name ? std::strrchr(name, '/') : nullptr;
        if (slash && std::strcmp(slash + 1, "Core.yx") == 0) static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
      },
      &paths);
  return paths;
}

inline void ResetCoreBetweenTests() {
  SetStoredServiceCore(nullptr);
  ForgetKeptServicesForTesting();
  using ResetFunction = HRESULT (*)();
  for (const std::string& path : LoadedCoreModules()) {
    // Already loaded: this takes a reference only for the call and loads nothing.
    void* core = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!core) continue;
    if (auto reset = reinterpret_cast<ResetFunction>(::dlsym(core, "ResetCoreForTesting"))) reset();
    ::dlclose(core);
  }
}

// Called once, before the first test: the platform's reset runs its handlers in the order they
// came, so the core's services end first, while the windows and the root they use are there.
inline bool InstallCoreResetBetweenTests() {
  tw::RegisterPlatformResetHandler(&ResetCoreBetweenTests);
  return true;
}

}  // namespace core_testing
