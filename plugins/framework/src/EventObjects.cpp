#include "framework/EventObjects.h"

#include "framework/Application.h"

STDMETHODIMP TEventListenerImpl::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  // The call keeps its own copy of the id and references to the event and this listener, so that
  // a queued call outlives the firing.
  auto call = [self = ComPtr<YzIEventListener>(this), listener = this, id = std::u16string(eventId ? eventId : u""),
               held = ComPtr<YzIEvent>(event)] {
    if (listener->onEvent_) listener->onEvent_(id, held.Get());
  };
  if (sharedDelayTask_ && !IsModuleMainThread() && !synchronous_) {
    sharedDelayTask_->AddTask(eventId_.c_str(), std::move(call));
    return S_OK;
  }
  CallAtModuleBoundary(call);
  return S_OK;
}

STDMETHODIMP TActionImpl::Execute(YzIStringDictionary* params) {
  if (onAction_) CallAtModuleBoundary([&] { onAction_(params); });
  return S_OK;
}
