// Keeps C++ exceptions from crossing an interface or a module boundary: an operation that may
// throw runs inside GuardHResult, which answers what was thrown as an HRESULT.
#pragma once

#include <utility>

#include "platform/base.h"

// To be called inside a catch block: the core's HRESULT exception gives its HRESULT, running out
// of memory and impossible lengths E_OUTOFMEMORY, anything else E_FAIL.
HRESULT HResultFromCurrentException() noexcept;

// To be called inside a catch block that goes on without what it caught: in the dev build it
// writes where, and what was caught, to standard error, so that a swallowed fault is seen.
// Nothing in release builds.
void ReportCurrentException(const char* where) noexcept;

template <class F>
HRESULT GuardHResult(F&& operation) noexcept {
  try {
    return std::forward<F>(operation)();
  } catch (...) {
    return HResultFromCurrentException();
  }
}
