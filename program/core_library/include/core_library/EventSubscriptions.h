// The event subscriptions of one component, so that it can drop them all at once (and does so
// when it goes). The listeners are added through EventService, which holds their references;
// the list records each (event id, listener) pair once, ordered by id and then by listener.
// Used on the thread of its component; no lock (only the count is atomic).
#pragma once

#include <set>
#include <string>
#include <utility>

#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

class EventSubscriptions final : public tw::ComObject<EventSubscriptions, IUnknown> {
 public:
  EventSubscriptions() = default;
  EventSubscriptions(const EventSubscriptions&) = delete;
  EventSubscriptions& operator=(const EventSubscriptions&) = delete;

  // Adds the listener with EventService (whose answer is not checked) and records the pair.
  // E_FAIL without EventService, E_INVALIDARG for a null id or listener; S_OK otherwise.
  // flags: non-zero for a synchronous subscription.
  HRESULT Add(LPCWSTR eventId, YzIEventListener* listener, UINT flags);
  // Removes every recorded listener from EventService, in the set's order, and forgets them.
  // E_FAIL without EventService, and the set stays as it was.
  HRESULT RemoveAll();

  std::size_t Count() const { return subscriptions_.size(); }

 private:
  ~EventSubscriptions() override;

  // No references: EventService holds each listener while it is subscribed.
  std::set<std::pair<std::u16string, YzIEventListener*>> subscriptions_;
};
