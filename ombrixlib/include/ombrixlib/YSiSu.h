// YSiSu: the queue of operations for the elevated setup helper, an outside program that works
// them off with administrator rights. GetInstance gives null when the helper cannot be started.
// UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YYX_API YSiSu {
 public:
  YSiSu& operator=(const YSiSu&) { return *this; }

  // The process-wide queue, with a running helper; null when the helper cannot be started.
  static YSiSu* GetInstance();
  // Stops the helper and deletes the queue.
  static void DeleteInstance();
  // Blocks until the helper has worked off every queued entry.
  static void Join();

  static void RegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName,
                               const WCHAR* executable, const WCHAR* caption, const WCHAR* description);
  static void UnRegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName);
};
