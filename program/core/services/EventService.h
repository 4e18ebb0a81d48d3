// EventService: named events from any component to the listeners of the name. Listeners are
// held per subscription (name, listener, owner id); firing takes a counted snapshot under the
// registry lock and calls the listeners after it is released, on the firing thread or, for a
// queued delivery, from the task "YzEventService" on the UI thread (or a worker). Any thread
// may add, remove and fire.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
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
  struct Delivery;

  EventService();
  ~EventService() override;

  std::vector<ComPtr<YzIEventListener>> Snapshot(const std::u16string& name);
  std::vector<ComPtr<YzIEventListener>> CollectListeners(const std::u16string& name, const std::u16string& excluded);
  bool IsSubscribed(const std::u16string& name, YzIEventListener* listener);
  // Calls each listener that is still subscribed when its turn comes.
  void CallSubscribed(const std::u16string& name, const std::vector<ComPtr<YzIEventListener>>& listeners,
                      Event* event);
  void RunDelivery(Delivery& delivery);
  const DWORD uiThreadId_;
  std::recursive_mutex lock_;
  std::unordered_map<std::u16string, Subscriptions> registry_;
};
