// WaitForInputIdle across processes: a process notes that one of its threads waited for input
// with nothing queued as a marker file named by its process id in the runtime folder, and holds
// the file (a shared flock) until it ends or the platform is reset, when it removes it. A marker
// left by a process that was killed, even under an id the system has given to another process
// since, is held by nobody: it never reads as that other process being idle, and the next
// process to note its own removes it.
#pragma once

namespace tw::user {

// Notes this process idle, once until the next platform reset. Any thread.
void NoteInputIdle();

}  // namespace tw::user
