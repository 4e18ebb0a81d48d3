// EventService: named events from any component to the listeners of the name. Listeners are
// held per subscription (name, listener, owner id); firing takes a counted snapshot under the
// registry lock and calls the listeners after it is released, each guarded so that one that
// throws keeps neither the others nor the sender from going on, on the firing thread or, for a
// queued delivery, from the task "YzEventService" on the UI thread (or a worker). Any thread
// may add, remove and fire.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
#include "core_library/CallableAdapters.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

class Event;

// The bare event name of a eventSpec such as "Panel.ShowChanged({'show':'dock'})": the text before
// the first "(" when a "{" follows it, otherwise the whole eventSpec.
std::u16string EventNameOfSpec(std::u16string_view eventSpec);
// Splits a eventSpec into its name (returned) and its JSON argument, whose top-level members are
// stored into `parameters` (overwriting). A JSON error is shown in the "JSON parse error!" box
// and leaves the parameters unchanged.
std::u16string ParseEventSpec(std::u16string_view eventSpec, YzIStringDictionary* parameters);

class EventService final : public tw::ComObject<EventService, YzIEventService, CoreServicePart> {
 public:
  // The calling thread is taken as the UI thread.
  static ComPtr<EventService> Create();

  STDMETHODIMP AddEventListener(LPCWSTR eventId, YzIEventListener* listener, bool synchronous) override;
  STDMETHODIMP RemoveEventListener(LPCWSTR eventId, YzIEventListener* listener) override;
  STDMETHODIMP AddEventListenerEx(LPCWSTR eventId, LPCWSTR ownerId, YzIEventListener* listener,
                                  bool synchronous) override;
  STDMETHODIMP RemoveEventListenersOf(LPCWSTR ownerId) override;
  STDMETHODIMP FireEventNow(LPCWSTR eventSpec, YzIStringDictionary* parameters, YzIStringArray** results) override;
  STDMETHODIMP FireEvent(LPCWSTR eventSpec, LPCWSTR excludedOwnerId, YzIStringDictionary* parameters,
                         bool synchronous, bool background, YzIEventListener* completion) override;

 private:
  friend ComObject;
  struct Subscription {
    ComPtr<YzIEventListener> listener;
    std::u16string owner;  // empty when added without one; such a listener is never skipped
  };
  using Subscriptions = std::unordered_map<YzIEventListener*, Subscription>;
  // One listener of a snapshot, with its reference and the owner it had then. A listener that
  // is the core's own function object has its function here, called without OnEvent's
  // indirection; the reference keeps it alive.
  struct Listed {
    ComPtr<YzIEventListener> listener;
    std::u16string owner;
    const EventListenerFunction* function = nullptr;
  };
  using Snapshot = std::vector<Listed>;
  struct NameEntry {
    Subscriptions subscriptions;
    // The subscriptions in the set's order, made by the first fire after a change and shared
    // by the fires until the next one, so that a fire takes one counted reference, not one per
    // listener. Null after a change.
    std::shared_ptr<const Snapshot> snapshot;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept { return std::hash<std::u16string_view>()(name); }
  };
  using Registry = std::unordered_map<std::u16string, NameEntry, NameHash, std::equal_to<>>;
  struct Delivery;

  EventService();
  ~EventService() override;

  // The name's entry and its current snapshot; a null entry for a name never registered.
  // Entries stay for the life of the service, so the entry may be used after the lock.
  const NameEntry* Listeners(std::u16string_view name, std::shared_ptr<const Snapshot>& snapshot);
  bool IsSubscribed(const NameEntry& entry, YzIEventListener* listener);
  // Calls each listener of the snapshot that is not of the excluded owner and is still
  // subscribed when its turn comes.
  void CallSubscribed(const std::u16string& name, const std::u16string& excluded, Event* event);
  void RunDelivery(Delivery& delivery);
  // An event for an immediate fire: the spare one when no fire holds it, else a new one.
  ComPtr<Event> TakeBorrowingEvent(YzIStringDictionary* parameters);
  void KeepSpareEvent(ComPtr<Event> event);
  const DWORD uiThreadId_;
  // The event of the last immediate fire, kept for the next one once nobody else held it.
  std::atomic<Event*> spareEvent_{nullptr};
  std::recursive_mutex lock_;  // guards registry_; listeners are never called under it
  Registry registry_;
};
