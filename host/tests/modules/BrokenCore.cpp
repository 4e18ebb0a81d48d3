// Stand-ins for a broken Core.yx: one without GetFunction, one whose GetFunction has no
// GetServiceCore, and one whose GetServiceCore fails.
#include <cstring>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#if BROKEN_CORE_SERVICE_CORE_FAILS
namespace {
// E_FAIL, and the out-pointer left as it was.
int FailingGetServiceCore(void**) { return static_cast<int>(0x80004005u); }
}  // namespace

MODULE_EXPORT void* GetFunction(const char* name) {
  if (name && std::strcmp(name, "GetServiceCore") == 0) return reinterpret_cast<void*>(&FailingGetServiceCore);
  return nullptr;
}
#elif BROKEN_CORE_HAS_GET_FUNCTION
MODULE_EXPORT void* GetFunction(const char*) { return nullptr; }
#else
MODULE_EXPORT void* NotGetFunction(const char*) { return nullptr; }
#endif
