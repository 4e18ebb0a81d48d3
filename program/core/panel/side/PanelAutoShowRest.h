// The resting rule of the side panel's automatic show: the pointer has to stay put (a jitter
// of up to 5 pixels in x and y between two runs counts as still) for the resting time before
// the panel shows. State of one panel; UI thread only.
#pragma once

#include "platform/user.h"

namespace panel {

class AutoShowRest {
 public:
  // One run of the repeating task: true once the pointer has rested for restMillis. A move of
  // more than 5 pixels since the previous run starts the rest again.
  bool Rested(POINT cursor, DWORD now, DWORD restMillis);
  // CheckTime less the 400 ms the task's own runs take; 0 when CheckTime is 400 or less.
  static DWORD RestFor(long long checkTime) { return checkTime > 400 ? DWORD(checkTime - 400) : 0; }

 private:
  bool seen_ = false;
  bool still_ = false;
  POINT last_{0, 0};
  DWORD stillSince_ = 0;
};

}  // namespace panel
