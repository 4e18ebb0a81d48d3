// "eventmanager.yx", the event bus of the older module interface. An old event is a GUID that
// is also the id of the interface its notifications come through: a sender counts the sinks that
// serve the event, takes each by index, asks it for the event's interface and calls it. The
// module keeps the sinks in registration order and caches, per event id, the sinks that serve
// it until a sink is added. UI thread.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "base/LegacyHelpers.h"
#include "modules/LegacyModule.h"
#include "ombrixlib/YIEventSinks.h"

class EventManagerModule final : public LegacyModule<EventManagerModule, ModuleInterface<YIEventManager>> {
 public:
  EventManagerModule();

  bool STDMETHODCALLTYPE FinalizePlugin() override;
  bool STDMETHODCALLTYPE AddPlugin(IUnknown* object) override;
  bool STDMETHODCALLTYPE AddSink(YIEventSink* sink) override;
  int STDMETHODCALLTYPE GetSinkCount(REFGUID eventId) override;
  YIEventSink* STDMETHODCALLTYPE GetSink(REFGUID eventId, int index) override;

 private:
  ~EventManagerModule() override;

  // By the first 32-bit part, the two 16-bit parts, then the eight bytes.
  struct EventIdLess {
    bool operator()(const GUID& a, const GUID& b) const {
      if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
      if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
      if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
      return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
    }
  };
  void Clear();

  std::vector<LegacyInterfacePtr<YIEventSink>> sinks_;
  std::map<GUID, std::vector<LegacyInterfacePtr<YIEventSink>>, EventIdLess> cache_;
};
