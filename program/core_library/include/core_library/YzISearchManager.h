// The searches of the browser (plug-in "SearchManager"): runs a search with an engine or relays a
// find-in-page command, installs OpenSearch descriptions and keeps its copy of the engine list.
// Engines are YzIStringDictionary objects of texts; their Guids name them. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzISearchManager : public IUnknown {
 public:
  // id: an engine Guid or one of the find commands; parameters ("action", "effect-keyboard",
  // "from-tab-guid" and the like) may be null.
  STDMETHOD(Search)(LPCWSTR id, LPCWSTR words, YzIStringDictionary* parameters) = 0;
  // Asks for the description at the address to be installed, after the user agrees.
  STDMETHOD(AddSearchProvider)(LPCWSTR uri) = 0;
  STDMETHOD(AddEngine)(YzIStringDictionary* engine) = 0;
  // The results of "SearchManagerHelper.GetSearchEngineList" as they come.
  STDMETHOD(GetSearchEngineList)(YzIStringArray** list) = 0;
  // The Guids of the engines whose property equals the value.
  STDMETHOD(GetEngines)(LPCWSTR property, LPCWSTR value, YzIStringArray** guids) = 0;
  STDMETHOD(GetEngine)(LPCWSTR guid, YzIStringDictionary** engine) = 0;
};
TW_DECLARE_INTERFACE_ID(YzISearchManager, "9B8C0674-E9EA-4A82-9C2F-57A86E02B9B4")
