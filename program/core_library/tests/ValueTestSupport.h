// Small fixtures shared by the value-object tests.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/com/object.h"

// An object whose reference count the test can watch; it is never deleted by Release, so a
// test can read the count after the last reference has gone.
class CountedObject final : public tw::OwnedComObject<IUnknown> {};

inline std::u16string TextOf(YzIString* string) {
  LPCWSTR buffer = nullptr;
  if (!string || FAILED(string->GetBuffer(&buffer)) || !buffer) return u"<none>";
  return buffer;
}

inline std::u16string Std(const CStringW& text) { return CStringToStdString(text); }

// The texts of a string array, joined by commas.
inline std::u16string Joined(YzIStringArray* array) {
  std::u16string out;
  UINT count = 0;
  array->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    array->GetAt(i, item.Put());
    if (i) out += u',';
    out += TextOf(item.Get());
  }
  return out;
}
