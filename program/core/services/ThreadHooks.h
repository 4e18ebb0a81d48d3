// ThreadHooks: the per-thread window hooks that Core installs on every thread that starts while
// a hook callback is registered. The hook set itself comes with the window layer; until then a
// thread's start and end are noted here and nothing is installed. Called on the thread that
// starts or ends.
#pragma once

#include "platform/base.h"

namespace ThreadHooks {

inline void OnThreadAttach(DWORD threadId) {}
inline void OnThreadDetach(DWORD threadId) {}

}  // namespace ThreadHooks
