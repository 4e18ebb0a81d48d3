// The kernel tests' peer program (helpers/KernelPeer.cpp), started through CreateProcessW: the
// tests are about what the platform does with a child and with objects it shares.
#pragma once

#include <string>

#include "platform/kernel.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace tw::testing {

inline std::u16string KernelPeerPath() { return Utf8ToUtf16(TestProgramFolder() + "/tarnwick_kernel_peer"); }

// `arguments` is the rest of a Windows command line after the program.
inline ChildProcess StartKernelPeer(const std::u16string& arguments, DWORD creationFlags = 0,
                                    STARTUPINFOW* startup = nullptr) {
  return ChildProcess::ThroughPlatform(u"\"" + KernelPeerPath() + u"\" " + arguments, creationFlags, startup);
}

}  // namespace tw::testing
