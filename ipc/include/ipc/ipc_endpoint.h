// The endpoint that "ipc.yx" hands out, for programs that link the protocol library instead of
// loading the module (the engine stand-in, the benchmarks).
#pragma once

#include "ipc/ipc_interface.h"

namespace tw::ipc {

// A new, unopened endpoint that the caller owns, or null when memory runs out.
ipc_interface* CreateEndpoint();

}  // namespace tw::ipc
