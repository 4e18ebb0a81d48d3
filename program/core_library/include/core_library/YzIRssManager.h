// The feed store (plug-in "RssManager"): the parsed entries of the feeds that bookmarks name,
// fetched by its own worker. Asking for a feed it does not know adds it and queues its download.
// UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIRssManager : public IUnknown {
 public:
  // state: 2 when the feed is loaded, 1 while it is being fetched. entries: a new array of
  // YzITextPair (title, link) in the feed's order; none for a feed that has just been queued.
  // E_INVALIDARG without an address, E_POINTER without the out arguments.
  STDMETHOD(GetFeed)(LPCWSTR uri, INT* state, YzIArray** entries) = 0;
  // Queues the feed for the worker to fetch now (once while it is queued). E_INVALIDARG without
  // an address.
  STDMETHOD(RequestUpdate)(LPCWSTR uri) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIRssManager, "717EFECC-058C-4AB8-A776-51FD3B59BAB7")
