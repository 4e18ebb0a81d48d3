// The module's export: a new, unopened endpoint that the caller owns.
#include <new>

#include "IpcEndpoint.h"

extern "C" __attribute__((visibility("default"))) ipc_interface* GetIpcInterface() {
  try {
    return new (std::nothrow) tw::ipc::ipc_impl();
  } catch (...) {
    return nullptr;
  }
}
