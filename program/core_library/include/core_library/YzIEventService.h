// Events: the fired event object (parameters, arguments, answers), the listener callback and
// EventService's interface. Any thread may add, remove and fire; listeners run on the thread
// that delivers the event.
#pragma once

#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"

// One fired event. All listeners of one fire share the object; it has no lock.
class YzIEvent : public IUnknown {
 public:
  STDMETHOD(GetParameters)(YzIStringDictionary** parameters) = 0;
  STDMETHOD(GetArguments)(YzIStringArray** arguments) = 0;
  STDMETHOD(AddResult)(LPCWSTR text) = 0;
  STDMETHOD(Reserved)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIEvent, "17E3A2CF-C166-46EB-8F51-BCCEBE84AFD7")

class YzIEventListener : public IUnknown {
 public:
  STDMETHOD(OnEvent)(LPCWSTR eventId, YzIEvent* event) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIEventListener, "A9EC9C7C-81F7-4F44-B809-1B0BDB266804")

class YzIEventService : public IUnknown {
 public:
  STDMETHOD(AddEventListener)(LPCWSTR eventId, YzIEventListener* listener, bool synchronous) = 0;
  STDMETHOD(RemoveEventListener)(LPCWSTR eventId, YzIEventListener* listener) = 0;
  STDMETHOD(AddEventListenerEx)(LPCWSTR eventId, LPCWSTR ownerId, YzIEventListener* listener, bool synchronous) = 0;
  STDMETHOD(RemoveEventListenersOf)(LPCWSTR ownerId) = 0;
  STDMETHOD(FireEventNow)(LPCWSTR eventSpec, YzIStringDictionary* parameters, YzIStringArray** results) = 0;
  STDMETHOD(FireEvent)(LPCWSTR eventSpec, LPCWSTR excludedOwnerId, YzIStringDictionary* parameters, bool synchronous,
                       bool background, YzIEventListener* completion) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIEventService, "5C31A50D-F886-42FE-BABB-31B446DB99E2")
