// The bindings of key and button chords and of mouse gestures to actions (plug-in
// "InputHandler"), as the option pages edit them. kind: 1 for chords, 2 for gestures; a kind mask
// has a bit per kind. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIInputHandler : public IUnknown {
 public:
  STDMETHOD(RegisterAction)(LPCWSTR chord, LPCWSTR action, INT kind) = 0;
  STDMETHOD(UnRegisterAction)(LPCWSTR chord, INT kind) = 0;
  // The chords bound to the action whose kind has a bit in the mask.
  STDMETHOD(GetBoundChords)(LPCWSTR action, INT kindMask, YzIStringArray** chords) = 0;
  STDMETHOD(ClearBindings)(INT kindMask) = 0;
  // E_FAIL when PropertyService is missing.
  STDMETHOD(SaveBindings)() = 0;
  STDMETHOD(ReloadBindings)() = 0;
  STDMETHOD(Reserved1)(INT value) = 0;
  STDMETHOD(Reserved2)() = 0;
  STDMETHOD(SetInputEnabled)(bool enabled) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIInputHandler, "1C076276-F3A2-11DF-BDCE-001EC20A914A")
