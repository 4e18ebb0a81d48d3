// The module's export: a new, unopened endpoint that the caller owns.
#include "ipc/ipc_endpoint.h"

extern "C" __attribute__((visibility("default"))) ipc_interface* GetIpcInterface() {
  try {
    return tw::ipc::CreateEndpoint();
  } catch (...) {
    return nullptr;
  }
}
