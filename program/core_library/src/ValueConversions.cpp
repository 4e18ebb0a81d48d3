#include "core_library/ValueConversions.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <json/json.h>

#include "core_library/Contract.h"
#include "core_library/JsonFileTree.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIJsonUtil.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"
#include "WideJsonReader.h"
#include "WideJsonWriter.h"

namespace {

using Path = ValuePtree::path_type;

// A child under the dotted key, as the tree's add_child makes it: each fragment but the last
// found or made, the last one added. The tree refuses an empty path, and a key that is empty or
// ends in a dot leaves it one (an assertion in debug builds); here such a fragment is a child
// named "", as the tree itself makes it where assertions are off.
ValuePtree& AddChild(ValuePtree& parent, const std::string& key, ValuePtree child) {
  ValuePtree* node = &parent;
  std::size_t start = 0;
  for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1) {
    const std::string fragment = key.substr(start, dot - start);
    auto found = node->find(fragment);
    node = found == node->not_found() ? &node->push_back({fragment, ValuePtree()})->second : &found->second;
  }
  return node->push_back({key.substr(start), std::move(child)})->second;
}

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
    VisitDictionary(dictionary.Get(), [&object](const CStringW& key, IUnknown* member) {
      object[std::u16string(key.GetString())] = ToJsonValue(member, true);
    });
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

// A scalar as the value object the built-in parser makes of it: a new reference, or null for a
// JSON null. Made straight, with no holder of its own: a session file is mostly scalars.
IUnknown* ScalarToValueObject(const WideJsonValue& scalar) {
  if (scalar.IsNull()) return nullptr;
  if (scalar.IsBool()) return YziString::FromChars(scalar.BoolValue() ? u"true" : u"false");
  if (const std::u16string* text = scalar.GetPayload<std::u16string>()) return YziString::FromStdString(*text);
  return YziString::FromStdString(scalar.ToStr());
}

// The keys of one document's objects as the dictionaries take them. A document repeats the same
// few keys (every tab of a session has the same ones), so each distinct key is made once and its
// text shared by the dictionaries that hold it; a text's count is atomic, so they may go to
// other threads as before.
// Equality and order of two texts unit by unit: the library's own for 16-bit texts go through a
// general comparison, and a document's keys are compared member by member.
inline bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::char_traits<char16_t>::compare(a.data(), b.data(), a.size()) == 0;
}
inline bool TextBefore(const std::u16string& a, const std::u16string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  return a.size() < b.size();
}

class SharedKeys {
 public:
  // A key's whole text, by which an object's members are ordered, and the key as SetValue reads
  // it, up to its first NUL.
  using Entry = std::pair<const std::u16string, CStringW>;

  static CStringW Cut(const std::u16string& key) { return CStringW(std::u16string_view(key).substr(0, key.find(u'\0'))); }

  // The key's shared entry, which lasts as long as this object; null for a new key past
  // kMostSharedKeys distinct ones: a document of unique keys gains nothing from remembering them.
  const Entry* Shared(const std::u16string& key) {
    // The same key comes back member after member: a slot chosen by its length and its ends
    // finds it again without hashing the whole text.
    const Entry** slot = nullptr;
    if (!key.empty()) {
      slot = &recent_[(key.size() * 7 + key.front() + key.back() * 3u) % kRecentSlots];
      if (*slot && SameText((*slot)->first, key)) return *slot;
    }
    auto found = keys_.find(key);
    if (found == keys_.end()) {
      if (keys_.size() >= kMostSharedKeys) return nullptr;
      found = keys_.emplace(key, Cut(key)).first;
    }
    if (slot) *slot = &*found;
    return &*found;
  }

  CStringW Key(const std::u16string& key) {
    const Entry* entry = Shared(key);
    return entry ? entry->second : Cut(key);
  }

 private:
  static constexpr std::size_t kMostSharedKeys = 256;
  static constexpr std::size_t kRecentSlots = 64;
  std::unordered_map<std::u16string, CStringW> keys_;  // its nodes stay where they are
  const Entry* recent_[kRecentSlots] = {};
};

IUnknown* NumberToValueObject(double number, bool numbersAsText) {
  if (numbersAsText) return YziString::FromStdString(tw::Utf8ToUtf16(tw::NarrowFormat("%.*g", 17, number)));
  return YziVariant::Create(number).Detach();
}

// Makes the value objects of one wide tree.
class ValueObjectMaker {
 public:
  IUnknown* Make(const WideJsonValue& value, bool numbersAsText) {
    if (value.IsObject()) return Dictionary(value);
    if (value.IsArray()) return Array(value);
    if (value.IsNumber()) return NumberToValueObject(value.NumberRef(), numbersAsText);
    return ScalarToValueObject(value);
  }

  YzIDictionary* Dictionary(const WideJsonValue& object) {
    ComPtr<YziDictionary> dictionary = YziDictionary::Create();
    if (!dictionary) return nullptr;
    // The members come in key order, so each is placed at the end without a search.
    if (const WideJsonObject* members = object.GetPayload<WideJsonObject>()) {
      dictionary->Reserve(members->size());
      for (const auto& [key, member] : *members)
        if (IUnknown* value = Make(member, false)) dictionary->AdoptValue(keys_.Key(key), value);
    }
    return dictionary.Detach();
  }

  YzIArray* Array(const WideJsonValue& array) {
    ComPtr<YziArray> result = YziArray::Create();
    if (!result) return nullptr;
    if (const WideJsonArray* elements = array.GetPayload<WideJsonArray>()) {
      if (elements->size() <= kYziArrayMaxCount) result->Reserve(UINT(elements->size()));
      for (const WideJsonValue& element : *elements) StoreAndRelease<YzIArray>(result.Get(), nullptr, Make(element, true));
    }
    return result.Detach();
  }

 private:
  SharedKeys keys_;
};

// Makes the value objects of a JSON text while it is read, the same as ValueObjectMaker makes
// them of the text's tree: the same kinds, keys, members and capacities, without the tree
// between them, which was half of what reading a session file cost. Members of an open object
// wait with their whole keys until it closes, where they are put in the tree's order (by key,
// the last of a repeated key kept) before the keys are cut at their NULs.
class ValueObjectBuilder {
 public:
  enum class Kind { kNone, kScalar, kArray, kObject };

  ValueObjectBuilder() = default;
  ValueObjectBuilder(const ValueObjectBuilder&) = delete;
  ValueObjectBuilder& operator=(const ValueObjectBuilder&) = delete;
  ~ValueObjectBuilder() {
    for (IUnknown* element : elements_) element->Release();
    for (Member& member : members_)
      if (member.value) member.value->Release();
    if (root_) root_->Release();
  }

  void Null() {
    TakeKey();
    Put(nullptr, Kind::kScalar);
  }
  void Bool(bool value) {
    TakeKey();
    Put(YziString::FromChars(value ? u"true" : u"false"), Kind::kScalar);
  }
  void Number(double value) {
    TakeKey();
    Put(NumberToValueObject(value, InArray()), Kind::kScalar);
  }
  void String(std::u16string&& text) {
    TakeKey();
    Put(YziString::FromStdString(text), Kind::kScalar);
  }
  void EmptyArray() {
    TakeKey();
    ComPtr<YziArray> array = YziArray::Create();
    Put(array ? static_cast<YzIArray*>(array.Detach()) : nullptr, Kind::kArray);
  }
  void EmptyObject() {
    TakeKey();
    ComPtr<YziDictionary> dictionary = YziDictionary::Create();
    Put(dictionary ? static_cast<YzIDictionary*>(dictionary.Detach()) : nullptr, Kind::kObject);
  }
  void OpenArray() {
    TakeKey();
    open_.push_back(Open{true, elements_.size(), 0});
  }
  void OpenObject() {
    TakeKey();
    open_.push_back(Open{false, members_.size(), 0});
  }
  void BeginElement() { ++open_.back().count; }
  // The key is read into one text kept between members, and becomes the member's own shared
  // key when its value begins.
  std::u16string& BeginMember() {
    keyPending_ = true;
    return keyText_;
  }
  void CloseArray();
  void CloseObject();

  Kind RootKind() const { return rootKind_; }
  // The root value with its reference; null when it is a JSON null or could not be made.
  IUnknown* TakeRoot() { return std::exchange(root_, nullptr); }

 private:
  struct Open {
    bool isArray;
    std::size_t start;  // of the container's run on its stack
    std::size_t count;  // of an array, its elements, null ones too
  };
  struct Member {
    const SharedKeys::Entry* key;  // of keys_, or of unshared_
    IUnknown* value = nullptr;     // one reference, or none for a JSON null
  };

  void TakeKey() {
    if (!keyPending_) return;
    keyPending_ = false;
    const SharedKeys::Entry* key = keys_.Shared(keyText_);
    if (!key) key = &unshared_.emplace_back(keyText_, SharedKeys::Cut(keyText_));
    members_.push_back(Member{key, nullptr});
  }
  bool InArray() const { return !open_.empty() && open_.back().isArray; }
  // Stores a new value (and its reference) in the innermost container: an array leaves a null
  // out, as the tree's conversion does.
  void Put(IUnknown* value, Kind kind) {
    if (open_.empty()) {
      root_ = value;
      rootKind_ = kind;
    } else if (open_.back().isArray) {
      if (value) elements_.push_back(value);
    } else {
      members_.back().value = value;
    }
  }

  std::vector<Open> open_;
  std::vector<IUnknown*> elements_;  // one reference each
  std::vector<Member> members_;
  IUnknown* root_ = nullptr;
  Kind rootKind_ = Kind::kNone;
  SharedKeys keys_;
  std::deque<SharedKeys::Entry> unshared_;  // the keys past the shared ones, one per member
  std::u16string keyText_;                  // of the member being read
  bool keyPending_ = false;
};

void ValueObjectBuilder::CloseArray() {
  const Open closed = open_.back();
  open_.pop_back();
  const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(closed.start);
  ComPtr<YziArray> array = YziArray::Create();
  if (array && closed.count <= kYziArrayMaxCount) array->Reserve(UINT(closed.count));
  for (auto element = first; element != elements_.end(); ++element) {
    if (array) {
      StoreAndRelease<YzIArray>(array.Get(), nullptr, *element);
    } else {
      (*element)->Release();
    }
  }
  elements_.erase(first, elements_.end());
  Put(array ? static_cast<YzIArray*>(array.Detach()) : nullptr, Kind::kArray);
}

void ValueObjectBuilder::CloseObject() {
  const Open closed = open_.back();
  open_.pop_back();
  const auto first = members_.begin() + static_cast<std::ptrdiff_t>(closed.start);
  auto last = members_.end();
  const auto keyLess = [](const Member& a, const Member& b) {
    return a.key != b.key && TextBefore(a.key->first, b.key->first);
  };
  if (std::adjacent_find(first, last, [&](const Member& a, const Member& b) { return !keyLess(a, b); }) != last) {
    std::stable_sort(first, last, keyLess);
    // Of equal keys the last stays; the values of the others go.
    auto kept = first;
    for (auto run = first; run != last;) {
      auto end = run + 1;
      while (end != last && (end->key == run->key || SameText(end->key->first, run->key->first))) ++end;
      for (auto dropped = run; dropped + 1 != end; ++dropped)
        if (dropped->value) std::exchange(dropped->value, nullptr)->Release();
      if (kept != end - 1) std::swap(*kept, *(end - 1));
      ++kept;
      run = end;
    }
    last = kept;
  }
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  if (dictionary) dictionary->Reserve(static_cast<std::size_t>(last - first));
  for (auto member = first; member != last; ++member) {
    IUnknown* value = std::exchange(member->value, nullptr);
    if (!value) continue;
    if (dictionary) {
      dictionary->AdoptValue(member->key->second, value);
    } else {
      value->Release();
    }
  }
  for (auto member = last; member != members_.end(); ++member)
    if (member->value) std::exchange(member->value, nullptr)->Release();
  members_.erase(first, members_.end());
  Put(dictionary ? static_cast<YzIDictionary*>(dictionary.Detach()) : nullptr, Kind::kObject);
}

// The value objects of a JSON text, when it begins with a value of the kind wanted.
IUnknown* ReadValueObjects(const std::u16string& text, ValueObjectBuilder::Kind wanted) {
  ValueObjectBuilder builder;
  bool read = false;
  wide_json::WideJsonReader<char16_t, ValueObjectBuilder>(text.data(), text.data() + text.size(), builder).Parse(read, nullptr);
  if (!read || builder.RootKind() != wanted) return nullptr;
  return builder.TakeRoot();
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

// Fills tree nodes from dictionaries (members by key path) and arrays (elements with empty
// keys), depth first in member order, each node in place: a nested value is never built apart
// and copied into its parent, which would cost the square of the nesting, and no level
// recurses.
class PtreeFiller {
 public:
  void Dictionary(ValuePtree& node, YzIDictionary* dictionary) {
    Open open;
    open.node = &node;
    open.dictionary = true;
    if (!dictionary || FAILED(dictionary->GetKeysAndValues(open.keys.Put(), open.values.Put())) || !open.keys ||
        !open.values || FAILED(open.keys->GetCount(&open.count)))
      return;
    open_.push_back(std::move(open));
  }
  void Array(ValuePtree& node, YzIArray* array) {
    Open open;
    open.node = &node;
    if (!array || FAILED(array->GetCount(&open.count))) return;
    open.values = ComPtr<YzIArray>(array);
    open_.push_back(std::move(open));
  }
  void Run() {
    while (!open_.empty()) {
      Open& top = open_.back();
      if (top.next == top.count) {
        open_.pop_back();
        continue;
      }
      const UINT index = top.next++;
      ValuePtree* parent = top.node;
      std::string key;
      if (top.dictionary) {
        bool readable = false;
        const CStringW text = StringAt(top.keys.Get(), index, &readable);
        key = readable ? Utf8(text) : "!error!";
      }
      ComPtr<IUnknown> value;
      top.values->GetAt(index, value.Put());
      const bool inDictionary = top.dictionary;
      // `top` is not used below: a nested value opens a level of its own.
      if (!HasTreeForm(value.Get())) continue;
      ValuePtree& child = inDictionary ? AddChild(*parent, key, ValuePtree())
                                       : parent->push_back({std::string(), ValuePtree()})->second;
      Fill(child, value.Get());
    }
  }

 private:
  struct Open {
    ValuePtree* node = nullptr;
    bool dictionary = false;
    ComPtr<YzIStringArray> keys;  // of a dictionary
    ComPtr<YzIArray> values;
    UINT count = 0;
    UINT next = 0;
  };

  static bool HasTreeForm(IUnknown* value) {
    if (!value) return false;
    ComPtr<IUnknown> unknown(value);
    return unknown.As<YzIString>() || unknown.As<YzIArray>() || unknown.As<YzIDictionary>() ||
           unknown.As<YzIStringArray>() || unknown.As<YzIStringDictionary>();
  }

  void Fill(ValuePtree& node, IUnknown* value) {
    ComPtr<IUnknown> unknown(value);
    if (auto string = unknown.As<YzIString>()) {
      LPCWSTR buffer = nullptr;
      string->GetBuffer(&buffer);
      node.put_value(tw::Utf16ToUtf8(buffer ? buffer : u""));
    } else if (auto array = unknown.As<YzIArray>()) {
      Array(node, array.Get());
    } else if (auto dictionary = unknown.As<YzIDictionary>()) {
      Dictionary(node, dictionary.Get());
    } else if (auto strings = unknown.As<YzIStringArray>()) {
      UINT count = 0;
      strings->GetCount(&count);
      for (UINT i = 0; i < count; ++i) node.push_back({std::string(), ValuePtree(Utf8(StringAt(strings.Get(), i)))});
    } else if (auto texts = unknown.As<YzIStringDictionary>()) {
      ForEachStringDictionaryEntry(texts.Get(), [&](const CStringW& key, const CStringW& text) {
        AddChild(node, Utf8(key), ValuePtree(Utf8(text)));
      });
    }
  }

  std::vector<Open> open_;
};

// Indentation stops growing at this depth: it is only for the reader's eye, and past it a deep
// tree would be written in a size that grows with the square of its depth.
constexpr std::size_t kMostJsonIndentLevels = 64;

// Whether JSON can hold the tree: the root has no text, and no node has both a text and children.
bool RepresentableAsJson(const ValuePtree& root) {
  if (!root.data().empty()) return false;
  std::vector<const ValuePtree*> pending{&root};
  while (!pending.empty()) {
    const ValuePtree* node = pending.back();
    pending.pop_back();
    if (!node->data().empty() && !node->empty()) return false;
    for (const auto& child : *node) pending.push_back(&child.second);
  }
  return true;
}

// The property-tree JSON writer's pretty form (four spaces a level, every value a string, a
// node whose children all have empty keys an array, the root always an object), written
// without recursion. Throws its json_parser_error for a tree that JSON cannot hold.
std::string WritePrettyJson(const ValuePtree& root) {
  namespace json = boost::property_tree::json_parser;
  if (!RepresentableAsJson(root))
    throw json::json_parser_error("ptree contains data that cannot be represented in JSON format", "", 0);

  std::string out;
  const auto indent = [&](std::size_t level) { out.append(4 * std::min(level, kMostJsonIndentLevels), ' '); };
  struct Open {
    const ValuePtree* node;
    ValuePtree::const_iterator next;
    bool array;
  };
  std::vector<Open> open;
  // Writes a leaf's text, or opens the node's level; true when it opened one.
  const auto begin = [&](const ValuePtree& node, bool top) {
    if (!top && node.empty()) {
      out += '"';
      out += json::create_escapes(node.data());
      out += '"';
      return false;
    }
    const bool array = !top && node.count(std::string()) == node.size();
    out += array ? "[\n" : "{\n";
    open.push_back({&node, node.begin(), array});
    return true;
  };
  // After a member or element: a comma when more follow, then the line's end.
  const auto endItem = [&]() {
    const Open& parent = open.back();
    if (parent.next != parent.node->end()) out += ',';
    out += '\n';
  };
  begin(root, true);
  while (!open.empty()) {
    Open& top = open.back();
    const std::size_t level = open.size() - 1;
    if (top.next == top.node->end()) {
      indent(level);
      out += top.array ? ']' : '}';
      open.pop_back();
      if (!open.empty()) endItem();
      continue;
    }
    const auto& [key, child] = *top.next++;
    indent(level + 1);
    if (!top.array) {
      out += '"';
      out += json::create_escapes(key);
      out += "\": ";
    }
    // `top` may move when a level opens.
    if (!begin(child, false)) endItem();
  }
  out += '\n';
  return out;
}

// Writes value objects as JSON text in the wide writer's layout, as the conversion to a wide
// tree and its Serialize would, without making the tree: a session's save spent a third of its
// time building and freeing that copy. Each object's members are gathered and put in key order
// (a key as the tree takes it, up to its first NUL; the last of equal keys stays) before they
// are written, since an object of one member goes on one line.
class ValueObjectJsonWriter {
 public:
  explicit ValueObjectJsonWriter(std::u16string& output) : output_(output) {}

  // allowVariant: members and the root convert variants; array elements do not.
  void Value(IUnknown* value, bool allowVariant, int depth) {
    if (!value) return Null();
    ComPtr<IUnknown> unknown(value);
    if (auto strings = unknown.As<YzIStringDictionary>()) return StringDictionary(strings.Get(), depth);
    if (auto dictionary = unknown.As<YzIDictionary>()) return Dictionary(dictionary.Get(), depth);
    if (auto array = unknown.As<YzIArray>()) return Array(array.Get(), depth);
    if (auto string = unknown.As<YzIString>()) {
      LPCWSTR buffer = nullptr;
      string->GetBuffer(&buffer);
      return wide_json::AppendQuoted(buffer ? std::u16string_view(buffer) : std::u16string_view(), output_);
    }
    if (allowVariant)
      if (auto variant = unknown.As<YzIVariant>()) return Variant(variant.Get());
    Null();
  }

 private:
  struct Member {
    std::u16string_view key;  // of the text that owner keeps
    CStringW owner;
    ComPtr<IUnknown> value;
    CStringW text;  // a string dictionary's entry
  };

  void Null() { output_.append(u"null"); }
  void NewLine(int tabs) {
    output_.push_back(u'\n');
    output_.append(static_cast<std::size_t>(tabs), u'\t');
  }
  void Open(char16_t bracket) {
    // As the tree's writer: nesting past the reader's limit would give a file it refuses.
    if (++open_ > kWideJsonMaxDepth) throw std::length_error("JSON nesting too deep");
    output_.push_back(bracket);
  }

  void Dictionary(YzIDictionary* dictionary, int depth) {
    std::vector<Member> members;
    const auto add = [&members](const CStringW& key, IUnknown* value) {
      members.push_back(Member{{}, key, ComPtr<IUnknown>(value), {}});
    };
    // The core's own dictionaries are read in place: writing changes none of them, and the copy
    // of each one's entries was made again for its members.
    if (const auto* own = dynamic_cast<const YziDictionary*>(dictionary)) {
      members.reserve(own->Count());
      own->ReadEntries(add);
    } else {
      VisitDictionary(dictionary, add);
    }
    Members(members, false, depth);
  }

  void StringDictionary(YzIStringDictionary* dictionary, int depth) {
    std::vector<Member> members;
    if (dictionary)
      ForEachStringDictionaryEntry(dictionary, [&members](const CStringW& key, const CStringW& text) {
        members.push_back(Member{{}, key, {}, text});
      });
    Members(members, true, depth);
  }

  void Members(std::vector<Member>& members, bool strings, int depth) {
    for (auto& member : members) member.key = std::u16string_view(member.owner.GetString());
    auto before = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (!std::is_sorted(members.begin(), members.end(), before)) std::stable_sort(members.begin(), members.end(), before);
    // Of equal keys the last one visited stays, as when each is assigned to the tree in turn.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      if (kept != i) members[kept] = std::move(members[i]);
      ++kept;
    }
    members.resize(kept);
    if (members.empty()) {
      output_.append(u"{}");
      return;
    }
    Open(u'{');
    const bool oneLine = members.size() == 1;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i) output_.push_back(u',');
      if (!oneLine) NewLine(depth + 1);
      wide_json::AppendQuoted(members[i].key, output_);
      output_.push_back(u':');
      if (strings) {
        wide_json::AppendQuoted(std::u16string_view(members[i].text.GetString()), output_);
      } else {
        Value(members[i].value.Get(), true, oneLine ? depth : depth + 1);
      }
    }
    if (!oneLine) NewLine(depth);
    output_.push_back(u'}');
    --open_;
  }

  void Array(YzIArray* array, int depth) {
    std::vector<ComPtr<IUnknown>> elements;
    VisitArray(array, [&elements](IUnknown* element) { elements.emplace_back(element); });
    if (elements.empty()) {
      output_.append(u"[]");
      return;
    }
    Open(u'[');
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i) output_.push_back(u',');
      NewLine(depth + 1);
      Value(elements[i].Get(), false, depth + 1);
    }
    NewLine(depth);
    output_.push_back(u']');
    --open_;
  }

  void Variant(YzIVariant* variant) {
    const WideJsonValue scalar = VariantToJsonValue(variant);
    if (const std::u16string* text = scalar.GetPayload<std::u16string>()) return wide_json::AppendQuoted(*text, output_);
    if (scalar.IsBool()) {
      output_.append(scalar.BoolValue() ? u"true" : u"false");
    } else {
      wide_json::AppendNumberValue(scalar.NumberRef(), output_);
    }
  }

  std::u16string& output_;
  std::size_t open_ = 0;
};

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

YzIDictionary* JsonObjectToDictionary(const WideJsonValue& object) { return ValueObjectMaker().Dictionary(object); }

YzIArray* JsonArrayToArray(const WideJsonValue& array) { return ValueObjectMaker().Array(array); }

RefHolder* JsonScalarToValueObject(const WideJsonValue& scalar) {
  if (scalar.IsNull()) return nullptr;
  return HoldNew(ScalarToValueObject(scalar));
}

RefHolder* ParseJsonTextToDictionary(const std::u16string& text) {
  return HoldNew(ReadValueObjects(text, ValueObjectBuilder::Kind::kObject));
}

RefHolder* ParseJsonTextToArray(const std::u16string& text) {
  return HoldNew(ReadValueObjects(text, ValueObjectBuilder::Kind::kArray));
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

bool ParseJsonToObjectTree(const std::u16string& text, WideJsonValue& tree) {
  tree = WideJsonValue();
  bool escapedNul = false;
  if (!UsableJsonPlugin()) {
    ParseWideJson(tree, text.data(), text.data() + text.size(), nullptr, escapedNul);
    if (!escapedNul) return tree.IsObject();
  }
  auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(text));
  if (!root) return false;
  tree = ValueObjectToJsonValue(root.Get());
  return tree.IsObject();
}

bool ParseUtf8JsonToObjectTree(std::string_view text, WideJsonValue& tree) {
  tree = WideJsonValue();
  bool escapedNul = false;
  if (!UsableJsonPlugin()) {
    ParseWideJsonUtf8(tree, text.data(), text.data() + text.size(), nullptr, escapedNul);
    if (!escapedNul) return tree.IsObject();
  }
  // The plug-in, and the value objects' keys and texts that end at a NUL, read UTF-16.
  return ParseJsonToObjectTree(tw::Utf8ToUtf16(text), tree);
}

IUnknown* JsonMemberToValueObject(const WideJsonValue& member) { return ValueObjectMaker().Make(member, false); }

RefHolder* ParseJsonToArray(const std::u16string& text) {
  if (auto util = UsableJsonPlugin()) {
    YzIArray* array = nullptr;
    if (SUCCEEDED(util->ParseArray(text.c_str(), false, &array)) && array) return HoldNew(array);
  }
  return ParseJsonTextToArray(text);
}

std::u16string ValueToJsonText(YzIDictionary* dictionary) {
  std::u16string text;
  ValueObjectJsonWriter(text).Value(dictionary, true, 0);
  return text;
}

ValuePtree& ValueToPtree(ValuePtree& tree, YzIDictionary* dictionary) {
  PtreeFiller filler;
  filler.Dictionary(tree, dictionary);
  filler.Run();
  return tree;
}

ValuePtree ArrayToPtree(YzIArray* array) {
  ValuePtree node;
  PtreeFiller filler;
  filler.Array(node, array);
  filler.Run();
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
    AddChild(tree, readable ? Utf8(key) : "!error!", ValuePtree(Utf8(text)));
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
  return Wide(WritePrettyJson(DictionaryToPtree(dictionary)));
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
    return SUCCEEDED(WriteUtf8TextFile(path, Wide(WritePrettyJson(tree)).c_str()));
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
  try {
    if (!reader->parse(content.data(), content.data() + content.size(), &root, &errors)) return nullptr;
  } catch (const Json::Exception&) {
    // JsonCpp throws rather than fails past its nesting limit: a file like that is as unusable
    // as any other that does not parse.
    return nullptr;
  }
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
