// Reads a JSON text straight into the core's value objects, the same objects the core's own
// reader makes of it, so that the core reads its files alike whichever of the two it takes:
// the same grammar (one whole value at the start, the rest of the text not looked at), objects
// as dictionaries in which a repeated key keeps its last value and a null member is left out,
// arrays with their capacity raised to the element count and nulls left out, numbers as number
// variants in objects and as their "%.17g" text in arrays, Booleans as "true" and "false".
// Value objects are made through the wrapper's builders. Any thread that may make them.
#pragma once

#include <string_view>

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "framework/ServiceCoreWrap.h"

class TJsonValueObjectReader {
 public:
  // With `localDictionaries` the objects become the framework's own dictionaries.
  TJsonValueObjectReader(IServiceCoreWrap* serviceCore, bool localDictionaries)
      : serviceCore_(serviceCore), localDictionaries_(localDictionaries) {}

  // Null when the text does not begin with a whole value of the wanted kind, or a value object
  // could not be made.
  ComPtr<YzIDictionary> ReadDictionary(std::u16string_view text);
  ComPtr<YzIArray> ReadArray(std::u16string_view text);

 private:
  UnknownPtr Read(std::u16string_view text, bool wantArray);

  IServiceCoreWrap* serviceCore_;
  bool localDictionaries_;
};
