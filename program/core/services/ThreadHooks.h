// ThreadHooks: the per-thread window hooks that Core installs on every thread that starts while
// a hook callback is registered; the hook set lives in the core library.
#pragma once

#include "core_library/ThreadHooks.h"
