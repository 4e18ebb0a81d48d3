// The platform's record of the process's threads (thread.cpp), for the handle and wait code.
#pragma once

namespace tw::kernel {

// Registers the calling thread on its first call and tells the thread observers; later calls
// do nothing. Called from GetCurrentThreadId's first use on each thread.
void NoteCurrentThread();

}  // namespace tw::kernel
