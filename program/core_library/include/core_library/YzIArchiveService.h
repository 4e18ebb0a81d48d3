// ArchiveService's interface: lists, extracts and reads the entries of zip archives. Entry names
// are given with '\' between their parts. No state between calls; any thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIArchiveService : public IUnknown {
 public:
  STDMETHOD(ExtractAll)(LPCWSTR archive, LPCWSTR destination) = 0;
  STDMETHOD(ListEntries)(LPCWSTR archive, YzIStringArray** names) = 0;
  STDMETHOD(ExtractMatching)(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination) = 0;
  STDMETHOD(ReadEntry)(LPCWSTR archive, LPCWSTR prefix, YzIMemory** bytes) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIArchiveService, "7EB698B6-A586-46F7-94D4-DC7FC11330EE")
