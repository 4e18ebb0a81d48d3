// How the core reaches the old-interface event sinks: the marker of its own bridges and the
// walk over the sinks of one event. UI thread.
#pragma once

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YyxMemory.h"

// The marker of the core's own sinks: broadcasts that the core starts skip them, so that no
// event comes back to the core as a copy of itself.
class YICoreEventBridge : public YIEventSink {};
TW_DECLARE_INTERFACE_ID(YICoreEventBridge, "D33416C4-9CEA-418F-BA78-A661636749AC")

// True when the sink is one of the core's own bridges.
inline bool IsCoreEventBridge(IUnknown* sink) {
  IUnknown* marker = nullptr;
  if (!sink || FAILED(sink->QueryInterface(__uuidof(YICoreEventBridge), reinterpret_cast<void**>(&marker))) ||
      !marker)
    return false;
  marker->Release();
  return true;
}

// Each sink of the event that answers its interface, in index order; visit answers true to stop.
template <class Sink, class Visit>
void ForEachLegacySink(Visit visit) {
  YIClient* client = YyxGetClient();
  if (!client) return;
  YIEventManager* manager = nullptr;
  if (!client->GetModuleInterface(__uuidof(YIEventManager), reinterpret_cast<void**>(&manager)) || !manager) return;
  LegacyInterfacePtr<YIEventManager> held(manager);
  const int count = manager->GetSinkCount(__uuidof(Sink));
  for (int i = 0; i < count; ++i) {
    LegacyInterfacePtr<YIEventSink> sink(manager->GetSink(__uuidof(Sink), i));
    if (!sink) continue;
    Sink* typed = nullptr;
    if (FAILED(sink->QueryInterface(__uuidof(Sink), reinterpret_cast<void**>(&typed))) || !typed) continue;
    LegacyInterfacePtr<Sink> heldSink(typed);
    if (visit(typed)) return;
  }
}
