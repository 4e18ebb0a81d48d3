// The helper's command thread: it opens the two queues of the channel, hands the core's commands
// to the helper and sends the helper's lines, at most one of each per round, until it is told to
// stop. A round with nothing to do waits up to 10 ms for a command or a line.
#pragma once

#include <atomic>
#include <string>

#include "InputHelper.h"

namespace tp {

struct ChannelNames {
  std::u16string commands;  // base + "SendLL"
  std::u16string lines;     // base + "Recv"
};

// Runs until `stop` is set; ends early, silently, when a queue cannot be opened. `lineQueued`
// is an event the hooks set when they queue a line. Its own thread.
void RunCommandThread(InputHelper& helper, const ChannelNames& names, const std::atomic<bool>& stop,
                      HANDLE lineQueued);

}  // namespace tp
