#include "core_library/ValueConversions.h"

#include <memory>
#include <mutex>
#include <sstream>
#include <type_traits>

#include <boost/property_tree/json_parser.hpp>
#include <json/json.h>

#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIJsonUtil.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

using Path = ValuePtree::path_type;

std::string Utf8(const CStringW& text) { return tw::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }
std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

CStringW StringAt(YzIStringArray* array, UINT index, bool* ok = nullptr) {
  ComPtr<YzIString> text;
  LPCWSTR buffer = nullptr;
  const bool read = SUCCEEDED(array->GetAt(index, text.Put())) && text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer;
  if (ok) *ok = read;
  return read ? CStringW(buffer) : CStringW();
}

// Members (allowVariant) and elements differ only in whether a variant is converted.
WideJsonValue ToJsonValue(IUnknown* value, bool allowVariant) {
  if (!value) return WideJsonValue();
  ComPtr<IUnknown> unknown(value);
  if (auto strings = unknown.As<YzIStringDictionary>()) return DictionaryToJsonObject(strings.Get());
  if (auto dictionary = unknown.As<YzIDictionary>()) {
    WideJsonObject object;
    ComPtr<YzIStringArray> keys;
    ComPtr<YzIArray> values;
    UINT count = 0;
    if (SUCCEEDED(dictionary->GetKeysAndValues(keys.Put(), values.Put())) && keys && values &&
        SUCCEEDED(keys->GetCount(&count))) {
      for (UINT i = 0; i < count; ++i) {
        const CStringW key = StringAt(keys.Get(), i);
        ComPtr<IUnknown> member;
        values->GetAt(i, member.Put());
        object[std::u16string(key.GetString())] = ToJsonValue(member.Get(), true);
      }
    }
    return WideJsonValue::FromObject(std::move(object));
  }
  if (auto array = unknown.As<YzIArray>()) return ArrayToJsonArray(array.Get());
  if (auto string = unknown.As<YzIString>()) return StringToJsonValue(string.Get());
  if (allowVariant)
    if (auto variant = unknown.As<YzIVariant>()) return VariantToJsonValue(variant.Get());
  return WideJsonValue();
}

template <class T>
void StoreAndRelease(T* container, LPCWSTR key, IUnknown* value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, YzIDictionary>)
    container->SetValue(key, value);
  else
    container->Add(value);
  value->Release();
}

IUnknown* ContainerOrScalar(const WideJsonValue& value, bool numbersAsText) {
  if (value.IsObject()) return JsonObjectToDictionary(value);
  if (value.IsArray()) return JsonArrayToArray(value);
  if (value.IsNumber()) {
    if (numbersAsText)
      return YziString::FromStdString(tw::Utf8ToUtf16(tw::NarrowFormat("%.*g", 17, value.NumberRef())));
    return YziVariant::Create(value.NumberRef()).Detach();
  }
  RefHolder* holder = JsonScalarToValueObject(value);
  if (!holder) return nullptr;
  IUnknown* object = holder->Get();
  if (object) object->AddRef();
  holder->Drop();
  return object;
}

IUnknown* PtreeChildToValue(const ValuePtree& node) {
  if (node.empty()) return YziString::FromStdString(Wide(node.data()));
  for (const auto& child : node)
    if (!child.first.empty()) {
      RefHolder* holder = PtreeToDictionary(node);
      IUnknown* object = holder ? holder->Get() : nullptr;
      if (object) object->AddRef();
      if (holder) holder->Drop();
      return object;
    }
  return PtreeNodeToValue(node);
}

// The node of a dictionary member or array element; false when the value has no tree form.
bool ValueToPtreeNode(IUnknown* value, ValuePtree& node) {
  if (!value) return false;
  ComPtr<IUnknown> unknown(value);
  if (auto string = unknown.As<YzIString>()) {
    LPCWSTR buffer = nullptr;
    string->GetBuffer(&buffer);
    node.put_value(tw::Utf16ToUtf8(buffer ? buffer : u""));
    return true;
  }
  if (auto array = unknown.As<YzIArray>()) {
    node = ArrayToPtree(array.Get());
    return true;
  }
  if (auto dictionary = unknown.As<YzIDictionary>()) {
    ValueToPtree(node, dictionary.Get());
    return true;
  }
  if (auto strings = unknown.As<YzIStringArray>()) {
    UINT count = 0;
    strings->GetCount(&count);
    for (UINT i = 0; i < count; ++i) node.push_back({std::string(), ValuePtree(Utf8(StringAt(strings.Get(), i)))});
    return true;
  }
  if (auto strings = unknown.As<YzIStringDictionary>()) {
    ForEachStringDictionaryEntry(strings.Get(), [&](const CStringW& key, const CStringW& text) {
      node.add(Path(Utf8(key), '.'), Utf8(text));
    });
    return true;
  }
  return false;
}

RefHolder* HoldNew(IUnknown* object) {
  RefHolder* holder = RefHolder::Create(object);
  if (!holder && object) object->Release();
  return holder;
}

// Saves from several threads must not interleave their texts and files.
std::recursive_mutex& JsonSaveLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

WideJsonValue ValueObjectToJsonValue(IUnknown* value) { return ToJsonValue(value, true); }

WideJsonValue DictionaryToJsonObject(YzIStringDictionary* dictionary) {
  WideJsonObject object;
  if (dictionary)
    ForEachStringDictionaryEntry(dictionary, [&](const CStringW& key, const CStringW& text) {
      object[std::u16string(key.GetString())] = WideJsonValue::FromString(std::u16string(text.GetString()));
    });
  return WideJsonValue::FromObject(std::move(object));
}

WideJsonValue ArrayToJsonArray(YzIArray* array) {
  WideJsonArray elements;
  if (array) VisitArray(array, [&](IUnknown* element) { elements.push_back(ToJsonValue(element, false)); });
  return WideJsonValue::FromArray(std::move(elements));
}

WideJsonValue StringToJsonValue(YzIString* string) {
  LPCWSTR buffer = nullptr;
  if (string) string->GetBuffer(&buffer);
  return WideJsonValue::FromString(std::u16string(buffer ? buffer : u""));
}

WideJsonValue VariantToJsonValue(YzIVariant* variant) {
  bool is = false;
  if (SUCCEEDED(variant->IsString(&is)) && is) {
    LPCWSTR text = nullptr;
    variant->GetString(&text);
    return WideJsonValue::FromString(std::u16string(text ? text : u""));
  }
  if (SUCCEEDED(variant->IsBool(&is)) && is) {
    bool value = false;
    if (FAILED(variant->GetBool(&value, false))) value = false;
    return WideJsonValue::FromBool(value);
  }
  if (SUCCEEDED(variant->IsDouble(&is)) && is) {
    double value = 0.0;
    if (FAILED(variant->GetDouble(&value, 0.0))) value = 0.0;
    return WideJsonValue::FromNumber(value);
  }
  if (SUCCEEDED(variant->IsInt32(&is)) && is) {
    INT value = 0;
    if (FAILED(variant->GetInt32(&value, 0))) value = 0;
    return WideJsonValue::FromNumber(double(static_cast<UINT>(value)));
  }
  if (SUCCEEDED(variant->IsInt64(&is)) && is) {
    LONGLONG value = 0;
    if (FAILED(variant->GetInt64(&value, 0))) value = 0;
    return WideJsonValue::FromNumber(double(static_cast<ULONGLONG>(value)));
  }
  return WideJsonValue::FromBool(true);
}

YzIDictionary* JsonObjectToDictionary(const WideJsonValue& object) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  if (!dictionary) return nullptr;
  if (const WideJsonObject* members = object.GetPayload<WideJsonObject>())
    for (const auto& [key, member] : *members)
      StoreAndRelease<YzIDictionary>(dictionary.Get(), key.c_str(), ContainerOrScalar(member, false));
  return dictionary.Detach();
}

YzIArray* JsonArrayToArray(const WideJsonValue& array) {
  ComPtr<YziArray> result = YziArray::Create();
  if (!result) return nullptr;
  if (const WideJsonArray* elements = array.GetPayload<WideJsonArray>())
    for (const WideJsonValue& element : *elements)
      StoreAndRelease<YzIArray>(result.Get(), nullptr, ContainerOrScalar(element, true));
  return result.Detach();
}

RefHolder* JsonScalarToValueObject(const WideJsonValue& scalar) {
  if (scalar.IsNull()) return nullptr;
  if (scalar.IsBool()) return HoldNew(YziString::FromChars(scalar.BoolValue() ? u"true" : u"false"));
  if (scalar.IsString()) return HoldNew(YziString::FromStdString(*scalar.GetPayload<std::u16string>()));
  return HoldNew(YziString::FromStdString(scalar.ToStr()));
}

RefHolder* ParseJsonTextToDictionary(const std::u16string& text) {
  WideJsonValue value;
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  if (!error.empty() || !value.IsObject()) return RefHolder::Create(nullptr);
  return HoldNew(JsonObjectToDictionary(value));
}

RefHolder* ParseJsonTextToArray(const std::u16string& text) {
  WideJsonValue value;
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  if (!error.empty() || !value.IsArray()) return RefHolder::Create(nullptr);
  return HoldNew(JsonArrayToArray(value));
}

namespace {

// The plug-in is looked up anew each time: it may be loaded or unloaded meanwhile.
ComPtr<YzIJsonUtil> UsableJsonPlugin() {
  ComPtr<IUnknown> plugin;
  if (FAILED(GetPluginByContract(plugin.Put(), MakeContract("JsonUtilPlugin").c_str())) || !plugin) return {};
  auto util = plugin.As<YzIJsonUtil>();
  bool available = false;
  if (!util || FAILED(util->IsAvailable(&available)) || !available) return {};
  return util;
}

}  // namespace

RefHolder* ParseJsonToDictionary(const std::u16string& text) {
  if (auto util = UsableJsonPlugin()) {
    YzIDictionary* dictionary = nullptr;
    if (SUCCEEDED(util->ParseDictionary(text.c_str(), false, &dictionary)) && dictionary) return HoldNew(dictionary);
  }
  return ParseJsonTextToDictionary(text);
}

RefHolder* ParseJsonToArray(const std::u16string& text) {
  if (auto util = UsableJsonPlugin()) {
    YzIArray* array = nullptr;
    if (SUCCEEDED(util->ParseArray(text.c_str(), false, &array)) && array) return HoldNew(array);
  }
  return ParseJsonTextToArray(text);
}

std::u16string ValueToJsonText(YzIDictionary* dictionary) { return ValueObjectToJsonValue(dictionary).Serialize(); }

ValuePtree& ValueToPtree(ValuePtree& tree, YzIDictionary* dictionary) {
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIArray> values;
  UINT count = 0;
  if (!dictionary || FAILED(dictionary->GetKeysAndValues(keys.Put(), values.Put())) || !keys || !values ||
      FAILED(keys->GetCount(&count)))
    return tree;
  for (UINT i = 0; i < count; ++i) {
    bool readable = false;
    const CStringW key = StringAt(keys.Get(), i, &readable);
    ComPtr<IUnknown> member;
    values->GetAt(i, member.Put());
    ValuePtree node;
    if (ValueToPtreeNode(member.Get(), node)) tree.add_child(Path(readable ? Utf8(key) : "!error!", '.'), node);
  }
  return tree;
}

ValuePtree ArrayToPtree(YzIArray* array) {
  ValuePtree node;
  if (array)
    VisitArray(array, [&](IUnknown* element) {
      ValuePtree child;
      if (ValueToPtreeNode(element, child)) node.push_back({std::string(), child});
    });
  return node;
}

ValuePtree DictionaryToPtree(YzIStringDictionary* dictionary) {
  ValuePtree tree;
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIStringArray> values;
  UINT count = 0;
  if (!dictionary || FAILED(dictionary->GetKeysAndValues(keys.Put(), values.Put())) || !keys || !values ||
      FAILED(keys->GetCount(&count)))
    return tree;
  for (UINT i = 0; i < count; ++i) {
    bool readable = false;
    const CStringW key = StringAt(keys.Get(), i, &readable);
    const CStringW text = StringAt(values.Get(), i);
    if (text.IsEmpty()) continue;
    tree.add(Path(readable ? Utf8(key) : "!error!", '.'), Utf8(text));
  }
  return tree;
}

RefHolder* PtreeToDictionary(const ValuePtree& tree) {
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  if (!dictionary) return nullptr;
  for (const auto& [key, child] : tree)
    StoreAndRelease<YzIDictionary>(dictionary.Get(), Wide(key).c_str(), PtreeChildToValue(child));
  return dictionary.ToHolder();
}

YzIArray* PtreeNodeToValue(const ValuePtree& node) {
  ComPtr<YziArray> array = YziArray::Create();
  if (!array) return nullptr;
  for (const auto& child : node) StoreAndRelease<YzIArray>(array.Get(), nullptr, PtreeChildToValue(child.second));
  return array.Detach();
}

RefHolder* PtreeToValueHolder(const ValuePtree& tree) {
  ComPtr<YziStringDictionary> dictionary = YziStringDictionary::Create();
  if (!dictionary) return nullptr;
  for (const auto& [key, child] : tree)
    if (child.empty()) dictionary->SetValue(Wide(key).c_str(), Wide(child.data()).c_str());
  return dictionary.ToHolder();
}

std::u16string ValueToPtreeJsonText(YzIStringDictionary* dictionary) {
  std::ostringstream stream;
  boost::property_tree::write_json(stream, DictionaryToPtree(dictionary), true);
  return Wide(stream.str());
}

namespace {

// The property-tree reader recurses once per open array or object, so a deep enough text would
// exhaust the thread's stack. Deeper than the wide reader allows is refused with the reader's
// own error, which the callers already expect for a bad text.
void RefuseDeepNesting(std::string_view json) {
  std::size_t depth = 0;
  unsigned long line = 1;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kWideJsonMaxDepth) {
        throw boost::property_tree::json_parser::json_parser_error("nesting too deep", "", line);
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

}  // namespace

RefHolder* PtreeJsonTextToValue(const std::u16string& text) {
  const std::string json = tw::Utf16ToUtf8(text);
  RefuseDeepNesting(json);
  std::istringstream stream(json);
  ValuePtree tree;
  boost::property_tree::read_json(stream, tree);
  return PtreeToValueHolder(tree);
}

bool SaveValueAsJsonFile(LPCWSTR path, YzIDictionary* dictionary) {
  try {
    ValuePtree tree;
    ValueToPtree(tree, dictionary);
    std::lock_guard<std::recursive_mutex> hold(JsonSaveLock());
    std::ostringstream stream;
    boost::property_tree::write_json(stream, tree, true);
    return SUCCEEDED(WriteUtf8TextFile(path, Wide(stream.str()).c_str()));
  } catch (const std::exception&) {
    return false;
  }
}

RefHolder* LoadValueFromJsonFile(LPCWSTR path) {
  if (!path || !PathFileExistsW(path)) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  std::string content;
  char buffer[16384];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
  CloseHandle(file);

  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(content.data(), content.data() + content.size(), &root, &errors)) return nullptr;
  ComPtr<IUnknown> value = ComPtr<IUnknown>::Adopt(NarrowJsonToValueObject(root));
  if (!value || !value.As<YzIDictionary>()) return nullptr;
  return HoldNew(value.Detach());
}

IUnknown* NarrowJsonToValueObject(const Json::Value& value) {
  if (value.isObject() || value.isNull()) {
    ComPtr<YziDictionary> dictionary = YziDictionary::Create();
    if (!dictionary) return nullptr;
    for (auto it = value.begin(); it != value.end(); ++it)
      StoreAndRelease<YzIDictionary>(dictionary.Get(), Wide(it.name()).c_str(), NarrowJsonToValueObject(*it));
    return static_cast<YzIDictionary*>(dictionary.Detach());
  }
  if (value.isArray()) {
    ComPtr<YziArray> array = YziArray::Create();
    if (!array) return nullptr;
    for (const Json::Value& element : value)
      StoreAndRelease<YzIArray>(array.Get(), nullptr, NarrowJsonToValueObject(element));
    return static_cast<YzIArray*>(array.Detach());
  }
  // Numbers and booleans as their text, as the other families keep them.
  return static_cast<YzIString*>(YziString::FromStdString(Wide(value.asString())));
}
