// An object's address as an argument of a request between the UI thread and a browser thread:
// both threads share the process, so the callee uses the object the caller named. The address
// travels widened to 64 bits (VT_I8).
#pragma once

#include <cstdint>

#include "platform/com/automation.h"

inline VARIANT AddressArgument(const void* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I8;
  v.llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(object));
  return v;
}

// The object an argument names; null for an argument of another type.
template <class T>
T* FromAddressArgument(const VARIANT& argument) {
  if (argument.vt != VT_I8) return nullptr;
  return reinterpret_cast<T*>(static_cast<intptr_t>(argument.llVal));
}
