// YStringIdManager: gives every distinct text a small id (from 1, in order of first request)
// for the life of the library's managers. The list is shared by all manager objects and freed
// with the last one. UI thread, no lock.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

class YYX_API YStringIdManager : public YObject {
 public:
  YStringIdManager();
  ~YStringIdManager() override;
  YStringIdManager& operator=(const YStringIdManager&) { return *this; }

  // Texts are compared exactly.
  int StringToId(const WCHAR* text);
  // The stored text, valid until the last manager is gone; null for 0 and unknown ids.
  const WCHAR* IdToString(int id);
};
