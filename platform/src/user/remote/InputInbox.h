// The input that other processes send to the windows of one of our threads, read by that thread
// itself in its message wait: a key for the engine's page window becomes a message in the thread
// that handles it, woken once, instead of passing through a server thread that wakes it in turn.
// Each such thread has an inbox: the connections that peers made its input channels (Remote.cpp
// hands them over), and a word in memory shared with the peers that they bump after each frame,
// which the thread's message waits sleep on with their other reasons to wake.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/NamedObject.h"
#include "platform/base.h"

namespace tw::user {

// Where a thread of another process answers the input it handled from one of this thread's
// channels to it, in this thread's section: `fast` is the last ticket answered there. A ticket
// that must follow what that thread posted to us meanwhile is answered the server's way instead,
// in order behind those posts, and stands in `slow` until this thread has seen it answered: no
// fast answer goes past it until then.
struct InputAnswerSlot {
  std::uint32_t fast;
  std::uint32_t slow;
};
inline constexpr int kInputAnswerSlots = 64;
// The shared section of an inbox.
struct InputInboxSection {
  kernel::ChangeWords wake;
  std::uint32_t reserved[14];
  InputAnswerSlot answers[kInputAnswerSlots];
};

// The name of the shared section that holds the wake word of the inbox of thread `thread` of
// process `pid`.
std::u16string InputInboxName(DWORD pid, DWORD thread);

// On a server thread: makes ready the inbox of our thread `thread` (its wake word made), when that
// thread has a message queue; false when it has none.
bool PrepareInputInbox(DWORD thread);
// On a server thread, after PrepareInputInbox: the connection `fd` from `peer` is an input
// channel of that thread's inbox from now on, read and closed by that thread only. The input it
// brings is answered in slot `slot` of the inbox of `peer`'s thread `answerThread` (none for 0).
void AdoptInputChannel(DWORD thread, int fd, DWORD peer, DWORD answerThread, int slot);

// For a thread about to open a channel: a slot of its own inbox (made when it has a queue and
// none yet) where the channel's input is answered; -1 when it has no inbox or no slot is left.
int ReserveInputAnswerSlot();
// The calling thread's own inbox section; null without an inbox.
InputInboxSection* ThisThreadInboxSection();

// Where the input now being carried out from a channel is answered; null for input that came
// the server's way. For the thread carrying it out.
struct InputAnswerTarget;
std::shared_ptr<InputAnswerTarget> CurrentInputAnswerTarget();
// Answers `ticket` in its sender's section, waking the sender only when it waits for it: true
// when it went so. False when it must go the server's way: `postedSince` (this thread posted to
// the sender's process since its last answer) or an earlier such answer not yet seen.
bool AnswerThroughInbox(const std::shared_ptr<InputAnswerTarget>& target, std::uint32_t ticket, bool postedSince);
// Our thread `thread` has its input of `ticket` answered the server's way: the fast answers that
// waited behind it go again. Any thread.
void SeeSlowInputAnswer(DWORD thread, std::uint32_t ticket);

// The calling thread's inbox, for its message waits: the word to sleep on (null without an
// inbox); whether frames came since the thread last took them (WaitLock() may be held); and the
// taking, which carries each frame out as the server thread would (the input joins the queue in
// the order sent). Never blocks.
std::uint32_t* InputInboxWakeWord();
bool InputInboxHasNews();
void TakeInputInbox();

}  // namespace tw::user
