// The action registry's interface (plug-in "ActionManager"): named actions that menus, key
// chords, gestures, tool-bar buttons and plug-ins run by name with a parameter dictionary.
// UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIAction.h"
#include "core_library/YzIValueObjects.h"

class YzIActionManager : public IUnknown {
 public:
  // kind 0: the version-2 table; any other value the version-3 table. companion may be null.
  STDMETHOD(RegisterAction)(INT kind, LPCWSTR name, YzIAction* action, IUnknown* companion) = 0;
  STDMETHOD(UnregisterAction)(LPCWSTR name) = 0;
  // Requests the run; the action itself runs later on the UI thread. E_NOTIMPL for an unknown
  // name, E_ABORT while a run of the same name is pending.
  STDMETHOD(ExecuteAction)(LPCWSTR action, YzIStringDictionary* parameters) = 0;
  STDMETHOD(QueryCompanion)(LPCWSTR name, IUnknown** value) = 0;
  STDMETHOD(GetActionNames)(YzIStringArray** names) = 0;
  STDMETHOD(GetActionDescription)(LPCWSTR name, YzIString** description) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIActionManager, "742BFAA5-9A25-4F77-9203-F32B48C6BD55")
