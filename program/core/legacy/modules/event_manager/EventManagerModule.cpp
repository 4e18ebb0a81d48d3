/*
 * Sinks are stored in registration order, and a count for an event records the ones that serve it.
 * Later lookups by index read that record; without one they walk the list and ask each sink again.
 * Adding a sink drops the records.
 */
#include "modules/event_manager/EventManagerModule.h"

namespace {

// A new reference of the sink's own YIEventSink interface.
YIEventSink* SinkInterfaceOf(YIEventSink* sink) {
  YIEventSink* own = nullptr;
  if (FAILED(sink->QueryInterface(__uuidof(YIEventSink), reinterpret_cast<void**>(&own)))) return nullptr;
  return own;
}

}  // namespace

EventManagerModule::EventManagerModule() : LegacyModule(u"{4C83E447-86DB-41c4-B1FA-5CC3F3F31E9D}") {}

EventManagerModule::~EventManagerModule() { Clear(); }

void EventManagerModule::Clear() {
  cache_.clear();
  sinks_.clear();
}

bool EventManagerModule::FinalizePlugin() {
  Clear();
  return true;
}

bool EventManagerModule::AddPlugin(IUnknown* object) {
  if (!object) return false;
  YIEventSink* sink = nullptr;
  if (FAILED(object->QueryInterface(__uuidof(YIEventSink), reinterpret_cast<void**>(&sink))) || !sink) return false;
  AddSink(sink);
  // AddSink took its own reference, so the one from the query ends here.
  sink->Release();
  return true;
}

// A null sink is not stored, yet the answer is still true. A sink added twice is listed and
// counted twice.
bool EventManagerModule::AddSink(YIEventSink* sink) {
  if (sink) {
    sink->AddRef();
    sinks_.emplace_back(sink);
  }
  // A new sink may serve any event that was counted before.
  cache_.clear();
  return true;
}

int EventManagerModule::GetSinkCount(REFGUID eventId) {
  auto cached = cache_.find(eventId);
  if (cached != cache_.end()) return int(cached->second.size());
  // This creates the entry even when no sink serves the event, so a count of zero is cached too.
  std::vector<LegacyInterfacePtr<YIEventSink>>& serving = cache_[eventId];
  for (const auto& sink : sinks_) {
    if (!sink->IsEventEnabled(eventId)) continue;
    if (YIEventSink* own = SinkInterfaceOf(sink.Get())) serving.emplace_back(own);
  }
  return int(serving.size());
}

YIEventSink* EventManagerModule::GetSink(REFGUID eventId, int index) {
  if (index < 0) return nullptr;
  auto cached = cache_.find(eventId);
  if (cached != cache_.end()) {
    if (std::size_t(index) >= cached->second.size()) return nullptr;
    YIEventSink* sink = cached->second[std::size_t(index)].Get();
    // The cache keeps its reference; the caller gets one to release.
    sink->AddRef();
    return sink;
  }
  int seen = 0;
  for (const auto& sink : sinks_) {
    if (!sink->IsEventEnabled(eventId)) continue;
    // With sinks A (disabled), B and C, index 1 passes B at seen 0 and returns C.
    if (seen++ == index) return SinkInterfaceOf(sink.Get());
  }
  return nullptr;
}
