// Stand-ins for a broken Core.yx: one without GetFunction, one whose GetFunction has no
// GetServiceCore.
#include <cstddef>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#if BROKEN_CORE_HAS_GET_FUNCTION
MODULE_EXPORT void* GetFunction(const char*) { return nullptr; }
#else
MODULE_EXPORT void* NotGetFunction(const char*) { return nullptr; }
#endif
