// The browsing history (plug-in "HistoryManager"). An entry is a YzIStringDictionary with "id",
// "uri", "name", "favicon", "lastvisit" (decimal seconds) and "count". Every operation but
// RemoveEntry, FindNext and Clear loads the file first. The object's destructor follows these
// operations in its table. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIHistoryManager : public IUnknown {
 public:
  // Records a visit from "uri", "name", "favicon", "lastvisit" and "count".
  STDMETHOD(Add)(YzIStringDictionary* entry) = 0;
  // S_OK whether or not an entry had the id.
  STDMETHOD(RemoveEntry)(LPCWSTR id) = 0;
  // The first entry of the address; S_FALSE, out untouched, when there is none.
  STDMETHOD(Get)(LPCWSTR uri, YzIStringDictionary** entry) = 0;
  // Starts a walk over the entries with from <= lastvisit < to; S_FALSE when none matches.
  STDMETHOD(FindFirst)(LONGLONG from, LONGLONG to) = 0;
  // The walk's next entry; S_FALSE at its end.
  STDMETHOD(FindNext)(YzIStringDictionary** entry) = 0;
  STDMETHOD(Clear)() = 0;
  // The addresses of the ten most visited entries.
  STDMETHOD(GetAll)(YzIStringArray** uris) = 0;
  // The addresses of the entries with from <= lastvisit < to, oldest first.
  STDMETHOD(GetUrisInRange)(LONGLONG from, LONGLONG to, YzIStringArray** uris) = 0;
  // At most ten entries matching the text, newest first.
  STDMETHOD(Query)(LPCWSTR text, YzIArray** entries) = 0;
  // Every entry, oldest first.
  STDMETHOD(GetEntries)(YzIArray** entries) = 0;
  // S_OK also when no entry has the id; out is then left untouched.
  STDMETHOD(GetById)(LPCWSTR id, YzIStringDictionary** entry) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHistoryManager, "1095A80A-B32B-48EA-B4B4-E52EC01E9DCB")
