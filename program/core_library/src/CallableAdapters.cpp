#include "core_library/CallableAdapters.h"

#include "core_library/HResultGuard.h"

// The callables are the caller's own code: what they throw ends here, as an HRESULT.
STDMETHODIMP EventListenerObject::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  return GuardHResult([&] { return function_(eventId, event); });
}

STDMETHODIMP ActionObject::Execute(YzIStringDictionary* parameters) {
  return GuardHResult([&] {
    function_(parameters);
    return S_OK;
  });
}

YzIEventListener* MakeEventListener(EventListenerFunction function) {
  return EventListenerObject::Make(std::move(function)).Detach();
}
YzIAction* MakeAction(ActionFunction function) { return ActionObject::Make(std::move(function)).Detach(); }
