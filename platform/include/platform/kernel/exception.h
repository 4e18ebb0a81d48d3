// What an exception filter is given. Here a C++ exception that leaves a thread's routine stands
// for a structured exception (code kCppExceptionCode, no context); processor faults end the
// process and reach no filter.
#pragma once

#include "platform/base.h"

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)
#define EXCEPTION_MAXIMUM_PARAMETERS 15

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  LPVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
struct CONTEXT;
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

namespace tw {
// The code Microsoft's compiler gives a C++ exception ("msc" and 0xE0).
inline constexpr DWORD kCppExceptionCode = 0xE06D7363;
}  // namespace tw
