// Function objects as event listeners and actions, so that any component can subscribe to
// EventService or register an action without a class of its own. The function object runs on
// the thread that fires the event or runs the action; the counts are atomic.
#pragma once

#include <functional>

#include "core_library/YzIAction.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

using EventListenerFunction = std::function<HRESULT(LPCWSTR eventId, YzIEvent* event)>;
using ActionFunction = std::function<void(YzIStringDictionary* parameters)>;

class EventListenerObject final : public tw::ComObject<EventListenerObject, YzIEventListener> {
 public:
  explicit EventListenerObject(EventListenerFunction function) : function_(std::move(function)) {}
  // The function object's result; an empty one throws std::bad_function_call.
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;
  // For a caller that holds a reference and calls the function as OnEvent would, without the
  // indirect call through the interface.
  const EventListenerFunction& Function() const { return function_; }

 private:
  ~EventListenerObject() override = default;
  EventListenerFunction function_;
};

class ActionObject final : public tw::ComObject<ActionObject, YzIAction> {
 public:
  explicit ActionObject(ActionFunction function) : function_(std::move(function)) {}
  // S_OK after the function object ran; an empty one throws std::bad_function_call.
  STDMETHODIMP Execute(YzIStringDictionary* parameters) override;

 private:
  ~ActionObject() override = default;
  ActionFunction function_;
};

// New objects with one reference owned by the caller; null when memory runs out.
YzIEventListener* MakeEventListener(EventListenerFunction function);
YzIAction* MakeAction(ActionFunction function);
