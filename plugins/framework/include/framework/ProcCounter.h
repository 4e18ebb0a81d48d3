// A stopwatch on the performance counter, for the modules' measurements of their own work. One
// stopwatch belongs to one thread at a time.
#pragma once

#include <cmath>

#include "platform/kernel.h"

class TProcCounter {
 public:
  // On the performance counter's own frequency.
  TProcCounter() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    FFreq = frequency.QuadPart;
  }
  // Counter values read as ticks of this many a second.
  explicit TProcCounter(LONGLONG frequency) : FFreq(frequency) {}

  void Start() { FStart = Now(); }
  void Stop() { FStop = Now(); }
  // Milliseconds from Start to Stop: truncated, rounded to the nearest (halves to the even one),
  // and whole.
  LONGLONG GetTime() const { return LONGLONG(GetTimeReal()); }
  LONGLONG GetRoundedTime() const { return LONGLONG(std::nearbyint(GetTimeReal())); }
  double GetTimeReal() const { return FFreq ? double(FStop - FStart) * 1000.0 / double(FFreq) : 0.0; }
  LONGLONG GetFreq() const { return FFreq; }

 private:
  static LONGLONG Now() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
  }

  LONGLONG FFreq = 0;
  LONGLONG FStart = 0;
  LONGLONG FStop = 0;
};
