// The browsing history's plug-in interface ("HistoryManager" by contract). Its callers in other
// areas use the operations declared here; the history area declares its further operations
// after them. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIHistoryManager : public IUnknown {
 public:
  // Records a visit: "uri", "name", "favicon" and "lastvisit" (decimal seconds).
  STDMETHOD(Add)(YzIStringDictionary* entry) = 0;
  STDMETHOD(RemoveEntry)(LPCWSTR id) = 0;
  // The entry of the address, with its "name" (the page title); a failure when there is none.
  STDMETHOD(Get)(LPCWSTR address, YzIStringDictionary** entry) = 0;
  // The addresses of every entry, in the manager's order.
  STDMETHOD(GetAll)(YzIStringArray** addresses) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHistoryManager, "1095A80A-B32B-48EA-B4B4-E52EC01E9DCB")
