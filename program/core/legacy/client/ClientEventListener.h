// ClientEventListener: the legacy host's one listener for the core's helper events. It routes
// each event by its exact name to the handler that answers it (the client actions, the server
// settings, the search, find and dock bridges, the window-event bridge, the skin change and the
// old-action bridge) and answers what the handler answers. The registration keeps one listener
// per process, subscribed to the names of GetClientEventNames. UI thread.
#pragma once

#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"
#include "platform/com/object.h"

class ClientEventListener final : public tw::ComObject<ClientEventListener, YzIEventListener> {
 public:
  // E_INVALIDARG for a null name or event; S_FALSE for a name it does not route.
  STDMETHODIMP OnEvent(LPCWSTR name, YzIEvent* event) override;

 private:
  friend ComObject;
  ClientEventListener() = default;
  ~ClientEventListener() override = default;
};

// A new array of the names the listener is subscribed to, in subscription order.
HRESULT GetClientEventNames(YzIStringArray** names);

// Creates the listener once and subscribes it to every name; a second call does nothing while
// the listener exists.
void RegisterClientEventListener();
// Unsubscribes the listener from every name and lets it go.
void UnregisterClientEventListener();

// Fires "option" now with empty parameters; E_OUTOFMEMORY without EventService.
HRESULT FireOptionEvent();
