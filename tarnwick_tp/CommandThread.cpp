#include "CommandThread.h"

#include <memory>

#include "platform/kernel/message_queue.h"

namespace tp {

namespace {

// Commands come without a terminating zero, in messages of at most 2046 bytes.
constexpr std::size_t kCommandBytes = 2046;

}  // namespace

void RunCommandThread(InputHelper& helper, const ChannelNames& names, const std::atomic<bool>& stop,
                      HANDLE lineQueued) {
  const std::unique_ptr<tw::NamedMessageQueue> commands = tw::NamedMessageQueue::Open(names.commands);
  const std::unique_ptr<tw::NamedMessageQueue> lines = tw::NamedMessageQueue::Open(names.lines);
  if (!commands || !lines) return;
  while (!stop) {
    bool busy = false;
    if (const std::optional<std::u16string> line = helper.TryPeekLine()) {
      // The zero goes with the line. A full queue keeps it for a later round.
      if (lines->TrySend(line->c_str(), (line->size() + 1) * sizeof(char16_t))) {
        helper.DropSentLine();
        busy = true;
      }
    }
    char16_t buffer[kCommandBytes / sizeof(char16_t) + 1] = {};
    std::size_t received = 0;
    if (commands->TryReceive(buffer, kCommandBytes, &received)) {
      helper.ApplyCommand(std::u16string(buffer));
      busy = true;
    }
    if (!busy) {
      const HANDLE wakes[2] = {commands->ArrivalEvent(), lineQueued};
      WaitForMultipleObjects(wakes[0] ? 2 : 1, wakes[0] ? wakes : wakes + 1, FALSE, 10);
    }
  }
}

}  // namespace tp
