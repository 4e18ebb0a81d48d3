// YInternetOption: settings of the embedded Internet Explorer engine. Static only; UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YYX_API YInternetOption {
 public:
  YInternetOption& operator=(const YInternetOption&) { return *this; }

  // Writes "Disable Script Debugger" = "yes"/"no" under the engine's existing per-user "Main"
  // key and tells the top-level windows; false when a key is missing or the write fails.
  static bool DisableScriptDebuggingOther(bool disable);
  // Whether that value is a string reading "yes" in any letter case.
  static bool IsDisableScriptDebuggingOther();
};
