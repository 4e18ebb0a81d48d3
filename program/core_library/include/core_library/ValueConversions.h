// Conversions between the value objects, JSON text and property trees. Three families:
// the wide JSON family (WideJsonValue; numbers, booleans and nesting kept as far as the value
// objects hold them), the property-tree family (every scalar as text, arrays as nodes whose
// children have empty keys) and the JsonCpp file reader. Every conversion creates fresh value
// objects and runs on the caller's thread; only SaveValueAsJsonFile takes a lock.
#pragma once

#include <string>

#include <boost/property_tree/ptree.hpp>

#include "core_library/RefHolder.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIValueObjects.h"

namespace Json {
class Value;
}

// Keys and data are UTF-8: Boost's wide forms assume a 32-bit wchar_t, so texts are converted
// at the edges.
using ValuePtree = boost::property_tree::ptree;

// --- value objects to WideJsonValue ---
WideJsonValue ValueObjectToJsonValue(IUnknown* value);
WideJsonValue DictionaryToJsonObject(YzIStringDictionary* dictionary);
WideJsonValue ArrayToJsonArray(YzIArray* array);
WideJsonValue StringToJsonValue(YzIString* string);
// Integers are written as their unsigned form (-1 as 4294967295), as the stored files hold
// them.
WideJsonValue VariantToJsonValue(YzIVariant* variant);

// --- WideJsonValue to value objects (a new reference, or null for a JSON null) ---
YzIDictionary* JsonObjectToDictionary(const WideJsonValue& object);
YzIArray* JsonArrayToArray(const WideJsonValue& array);
RefHolder* JsonScalarToValueObject(const WideJsonValue& scalar);

// The JSON parser plug-in when it is installed and usable, else the built-in parser. A syntax
// error, or a top-level value of the other kind, gives a holder with an empty interface.
RefHolder* ParseJsonToDictionary(const std::u16string& text);
RefHolder* ParseJsonToArray(const std::u16string& text);
RefHolder* ParseJsonTextToDictionary(const std::u16string& text);
RefHolder* ParseJsonTextToArray(const std::u16string& text);
// The object of a JSON text as a tree that holds what ParseJsonToDictionary's value objects
// would: read straight into the tree, or through the value objects where the plug-in reads it
// or a text escapes a NUL (their keys and texts end at it). Null members and elements are
// kept, as the tree keeps them. False for a syntax error or a top-level value of another kind.
bool ParseJsonToObjectTree(const std::u16string& text, WideJsonValue& tree);
// The value object ParseJsonToDictionary makes of a member of an object (a number as a
// variant); a new reference, or null for a JSON null.
IUnknown* JsonMemberToValueObject(const WideJsonValue& member);
// Tab-indented JSON with sorted keys.
std::u16string ValueToJsonText(YzIDictionary* dictionary);

// --- property trees ---
// Member keys are paths with '.' separators: a.b nests b inside a.
ValuePtree& ValueToPtree(ValuePtree& tree, YzIDictionary* dictionary);
ValuePtree ArrayToPtree(YzIArray* array);
// Flat: entries with empty texts are left out.
ValuePtree DictionaryToPtree(YzIStringDictionary* dictionary);
RefHolder* PtreeToDictionary(const ValuePtree& tree);
// A YziArray of the converted children (all of which have empty keys).
YzIArray* PtreeNodeToValue(const ValuePtree& node);
// A YziStringDictionary of the root's leaf children only.
RefHolder* PtreeToValueHolder(const ValuePtree& tree);
// The property-tree JSON writer's pretty form; every value a JSON string.
std::u16string ValueToPtreeJsonText(YzIStringDictionary* dictionary);
// The flat string dictionary of a JSON text's top-level scalars. Throws the property-tree
// reader's json_parser_error for a malformed text.
RefHolder* PtreeJsonTextToValue(const std::u16string& text);

// Writes the dictionary as pretty property-tree JSON in UTF-8, replacing the file through a
// temporary file. Saves from several threads never interleave. False when the text cannot be
// made or the file cannot be written.
bool SaveValueAsJsonFile(LPCWSTR path, YzIDictionary* dictionary);
// A UTF-8 JSON file (comments allowed) as a dictionary; no holder when the file is missing,
// does not open or parse, or its root is no object.
RefHolder* LoadValueFromJsonFile(LPCWSTR path);
// A new reference: objects and null as YziDictionary, arrays as YziArray, strings, numbers and
// booleans as YziString of their text.
IUnknown* NarrowJsonToValueObject(const Json::Value& value);
