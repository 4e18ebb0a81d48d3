/*
 * Adds listeners to the service named "EventService" and records each event id with its listener,
 * so that RemoveAll, also run by the destructor, can remove them again.
 */
#include "core_library/EventSubscriptions.h"

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"

EventSubscriptions::~EventSubscriptions() { RemoveAll(); }

HRESULT EventSubscriptions::Add(LPCWSTR eventId, YzIEventListener* listener, UINT flags) {
  if (!eventId || !listener) return E_INVALIDARG;
  ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  events->AddEventListener(eventId, listener, flags != 0);
  subscriptions_.emplace(eventId, listener);
  return S_OK;
}

HRESULT EventSubscriptions::RemoveAll() {
  ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
  // Without the service the record is kept as it is.
  if (!events) return E_FAIL;
  // Taken out first: a listener's release may end a component that removes its own list.
  auto recorded = std::move(subscriptions_);
  // A moved-from container is valid but not guaranteed to be empty.
  subscriptions_.clear();
  for (const auto& [eventId, listener] : recorded) events->RemoveEventListener(eventId.c_str(), listener);
  return S_OK;
}
