// The page data store (plug-in "PageDataManager"): small texts kept per page id (the id of a
// tab, of a browser or of a bookmark item) under setting-like keys such as "client.Security",
// each stamped with the local time of its last write. In memory only. UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIPageDataManager : public IUnknown {
 public:
  // The page's own entry; E_FAIL when the page or the key has none.
  STDMETHOD(GetValue)(LPCWSTR pageId, LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetValue)(LPCWSTR pageId, LPCWSTR key, LPCWSTR value) = 0;
  // S_FALSE when the key was not stored.
  STDMETHOD(RemoveValue)(LPCWSTR pageId, LPCWSTR key) = 0;
  // The page's own entries as key to value; E_FAIL when it has none.
  STDMETHOD(GetValues)(LPCWSTR pageId, YzIStringDictionary** values) = 0;
  STDMETHOD(SetValues)(LPCWSTR pageId, YzIStringDictionary* values) = 0;
  // The newest value among the records bound to the page, else the setting of the same key;
  // E_FAIL for an id that is no tab, browser or bookmark item, or when neither gives a text.
  STDMETHOD(GetPageValue)(LPCWSTR pageId, LPCWSTR key, YzIString** value) = 0;
  // The newest value of every key in the records bound to the page; no setting fall-back.
  STDMETHOD(GetPageValues)(LPCWSTR pageId, YzIStringDictionary** values) = 0;
  // The whole store as JSON: page id, then key, then {"value", "lastupdate"}. The first text
  // is not used.
  STDMETHOD(ExportJson)(LPCWSTR text, YzIString** json) = 0;
  // Adds the entries of such a JSON text with their stamps, replacing entries of the same key.
  STDMETHOD(ImportJson)(LPCWSTR text, LPCWSTR json) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPageDataManager, "D7F2C115-F96F-474A-A5E7-D340BAB134E2")
