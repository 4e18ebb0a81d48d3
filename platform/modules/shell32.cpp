// "shell32.dll": a file's property store by its name, for callers that bind it by name. Only
// link files carry properties here. Any thread; the store belongs to the caller's thread.
#include <new>

#include "platform/com/propsys.h"
#include "platform/shell/shelllink.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Bind contexts do not exist here: every caller passes none.
MODULE_EXPORT HRESULT SHGetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx*, GETPROPERTYSTOREFLAGS flags,
                                                        REFIID iid, void** store) {
  try {
    return tw::LinkFilePropertyStore(path, flags, iid, store);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
