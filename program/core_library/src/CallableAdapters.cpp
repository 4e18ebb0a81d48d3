#include "core_library/CallableAdapters.h"

STDMETHODIMP EventListenerObject::OnEvent(LPCWSTR eventId, YzIEvent* event) { return function_(eventId, event); }

STDMETHODIMP ActionObject::Execute(YzIStringDictionary* parameters) {
  function_(parameters);
  return S_OK;
}

YzIEventListener* MakeEventListener(EventListenerFunction function) {
  return EventListenerObject::Make(std::move(function)).Detach();
}
YzIAction* MakeAction(ActionFunction function) { return ActionObject::Make(std::move(function)).Detach(); }
