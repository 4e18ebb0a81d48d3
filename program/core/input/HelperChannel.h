// The channel to the input helpers (the low-level hook program and the hooks in the page-engine
// processes): two queues of commands out ("Send" for the page engines' hooks, "SendLL" for the
// helper program), one queue of event lines in ("Recv"), and a shared block of three input state
// words, all named from the core's process id. Lines are UTF-16LE without a terminating zero;
// a line that does not fit or finds its queue full is dropped. The objects are owner-only, so
// only the user's own processes reach them. UI thread (the words may be read anywhere).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/kernel/message_queue.h"

namespace input {

class HelperChannel {
 public:
  enum class Queue { kSend, kSendLow };

  // "TarnwickTP_MainProc<pid>" and its objects; null when one of them cannot be made.
  static std::unique_ptr<HelperChannel> Create(unsigned long processId);
  static std::u16string BaseName(unsigned long processId);

  void Send(Queue queue, const std::u16string& line);
  // One received line, up to its first zero character; nothing when none waits.
  std::optional<std::u16string> Receive();
  // Signalled whenever a helper sends a line; null when the queue has no such event.
  HANDLE Arrivals() const { return receive_ ? receive_->ArrivalEvent() : nullptr; }
  // The input state words: buttons seen by the page engines, by the helper program, and touch.
  std::atomic<std::uint32_t>& Word(int index) const;

 private:
  HelperChannel() = default;
  std::unique_ptr<tw::NamedMessageQueue> send_, sendLow_, receive_;
  std::unique_ptr<tw::NamedSharedBlock> share_;
};

}  // namespace input
