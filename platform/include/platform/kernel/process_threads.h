// The calling process's own threads, listed without a snapshot of the system's.
#pragma once

#include <vector>

#include "platform/base.h"

namespace tw {

// The ids of the calling process's threads: those a thread snapshot of the system names with
// this process as their owner, without reading every other process's threads. Any thread.
TW_PLATFORM_API std::vector<DWORD> ThreadsOfThisProcess();

}  // namespace tw
