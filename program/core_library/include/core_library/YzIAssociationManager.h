// The AssociationManager plug-in's interface: whether the program is the default browser or
// pinned to the task bar, and the commands that make it so, carried out by the host program and
// the setting helper. UI thread.
#pragma once

#include "core_library/YzIEventService.h"

// Its first operation is YzIEventListener's, so the object answers as a listener with it.
class YzIAssociationManager : public YzIEventListener {
 public:
  STDMETHOD(Reserved)() = 0;
  // E_FAIL when the setting helper is missing, cannot start or does not answer in time.
  STDMETHOD(IsDefaultBrowser)(bool* isDefault) = 0;
  STDMETHOD(SetDefaultBrowser)(bool set) = 0;
  STDMETHOD(RegisterProgID)(bool registerId) = 0;
  // S_OK when a pinned shortcut of the program exists, E_FAIL (out false) when none does.
  STDMETHOD(IsPinnedToTaskbar)(bool* pinned) = 0;
  STDMETHOD(PinToTaskbar)(bool pin) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIAssociationManager, "74791B91-3732-41EF-8754-6C704A8A1DDD")
