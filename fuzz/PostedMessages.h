// Shared by the fuzz targets whose code posts to the thread: runs what was posted, so that one
// input's work is done before the next input's starts. Delayed work waits for a clock that does
// not move in a fuzz run and stays queued. libFuzzer's thread.
#pragma once

#include "platform/user.h"

namespace fuzz {

inline void RunPosted() {
  MSG message;
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
}

}  // namespace fuzz
