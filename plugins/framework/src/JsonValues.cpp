/*
 * Holds the concrete JSON values behind the framework's interfaces, the factories that create
 * them, and the helpers that walk and release trees. Scalars keep their value in a field, while
 * objects and arrays keep counted pointers to their children. Typed reads on a container fetch the
 * child and ask it to convert itself; typed writes change a child of the right kind in place and
 * otherwise put a new value in its slot. Containers pass the children they clear or delete to a
 * queue kept per thread, which lets go of them in a loop.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "JsonImpl.h"
#include "platform/codepage.h"

namespace json_detail {

namespace {

// Children of containers that go are released here one by one rather than inside their
// parent's destructor, so that releasing a deep tree does not recurse.
struct ReleaseQueue {
  // Used as a stack: the child added last is released first.
  std::vector<ComPtr<IJSONValue>> pending;
  // True while a loop further up this thread's stack is emptying the queue; nested calls then only
  // add to it.
  bool draining = false;
};
// One queue per thread, so no lock is needed; children are released on the thread that let go of
// them.
thread_local ReleaseQueue g_releaseQueue;

}  // namespace

// For [[[]]] the outer array queues the middle one and starts the loop. Resetting the middle one
// runs its destructor, which calls this method again, queues the inner array and returns at once
// because `draining` is set. The loop then takes the inner array, so the stack does not grow with
// the depth of the tree.
void ReleaseChildren(std::vector<ComPtr<IJSONValue>>& children) {
  ReleaseQueue& queue = g_releaseQueue;
  for (ComPtr<IJSONValue>& child : children) queue.pending.push_back(std::move(child));
  children.clear();
  if (queue.draining) return;
  queue.draining = true;
  while (!queue.pending.empty()) {
    // Taken out of the queue before it is released, because its destructor may add to `pending`
    // and move the vector's storage.
    ComPtr<IJSONValue> next = std::move(queue.pending.back());
    queue.pending.pop_back();
    next.Reset();
  }
  queue.draining = false;
}

void CheckIndex(int index, std::size_t count) {
  if (index < 0 || std::size_t(index) >= count) throw EJsonRangeError("JSON index out of range");
}

// Visits a value before its children, and the children in stored order.
void WalkTree(IJSONValue* value, const TJSONValueProc& proc, int depth) {
  // The parser allows kJsonMaxDepth nested containers. The innermost is visited at kJsonMaxDepth -
  // 1 and its scalars at kJsonMaxDepth, so a tree as parsed passes; one built deeper in code, or
  // one that contains itself, throws.
  if (depth > kJsonMaxDepth) throw EJsonRangeError("JSON tree nested too deeply");
  proc(value);
  if (ComPtr<IJSONObject> object = value->QueryObject()) {
    // Count() is asked again on each turn because `proc` may have changed the object. The pointer
    // from ValueAt lasts for the whole call, so the child stays alive even if `proc` takes it out
    // of its parent.
    for (int i = 0; i < object->Count(); ++i) WalkTree(object->ValueAt(i).Get(), proc, depth + 1);
  } else if (ComPtr<IJSONArray> array = value->QueryArray()) {
    for (int i = 0; i < array->Count(); ++i) WalkTree(array->GetItem(i).Get(), proc, depth + 1);
  }
}

}  // namespace json_detail

namespace {

using json_detail::CheckIndex;
using json_detail::TJSONValueImpl;

class TJSONStringImpl final : public TJSONValueImpl<TJSONStringImpl, IJSONString> {
 public:
  explicit TJSONStringImpl(std::u16string value) : value_(std::move(value)) {}
  STDMETHODIMP_(bool) IsString() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONString>) QueryString() override { return ComPtr<IJSONString>(this); }
  STDMETHODIMP_(std::u16string) ValueText() override { return value_; }
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption&, TJSONTextBuilder& builder, bool) override {
    builder.WriteJSONString(value_);
  }
  STDMETHODIMP_(void) SetValue(const std::u16string& value) override { value_ = value; }
  STDMETHODIMP_(std::u16string) GetValue() override { return value_; }

 private:
  std::u16string value_;
};

// Holds either an integer or a float, and isFloat_ tells which field counts. Each setter zeroes
// the other field and may change which of the two the number is.
class TJSONNumberImpl final : public TJSONValueImpl<TJSONNumberImpl, IJSONNumber> {
 public:
  // The type of the argument decides, not its value: 5 given as a long double is a float number.
  explicit TJSONNumberImpl(LONGLONG value) : int_(value) {}
  explicit TJSONNumberImpl(long double value) : float_(value), isFloat_(true) {}
  STDMETHODIMP_(bool) IsNumber() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONNumber>) QueryNumber() override { return ComPtr<IJSONNumber>(this); }
  STDMETHODIMP_(std::u16string) ValueText() override {
    return isFloat_ ? JsonFloatText(float_) : tw::Utf8ToUtf16(std::to_string(int_));
  }
  // Written without quotation marks, in the same form that ValueText gives.
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption&, TJSONTextBuilder& builder, bool) override {
    builder.Write(ValueText());
  }
  STDMETHODIMP_(void) SetFloat(long double value) override {
    float_ = value;
    int_ = 0;
    isFloat_ = true;
  }
  // Truncated toward zero, within the 64-bit range.
  STDMETHODIMP_(long double) GetFloat() override { return isFloat_ ? float_ : static_cast<long double>(int_); }
  STDMETHODIMP_(void) SetInt64(LONGLONG value) override {
    int_ = value;
    float_ = 0;
    isFloat_ = false;
  }
  STDMETHODIMP_(LONGLONG) GetInt64() override {
    if (!isFloat_) return int_;
    // NaN has to be caught first: it fails both comparisons below and would reach the cast.
    if (std::isnan(float_)) return 0;
    // Converting a float outside the 64-bit range is undefined in C++, so both ends are cut off
    // before the cast: 1e19 gives INT64_MAX, while -2.9 goes on to the cast and gives -2.
    if (float_ >= 9.2233720368547758e18L) return INT64_MAX;
    if (float_ <= -9.2233720368547758e18L) return INT64_MIN;
    return static_cast<LONGLONG>(float_);
  }
  STDMETHODIMP_(bool) IsFloat() override { return isFloat_; }

 private:
  long double float_ = 0;
  LONGLONG int_ = 0;
  bool isFloat_ = false;
};

class TJSONBoolImpl final : public TJSONValueImpl<TJSONBoolImpl, IJSONBool> {
 public:
  explicit TJSONBoolImpl(bool value) : value_(value) {}
  STDMETHODIMP_(bool) IsBool() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONBool>) QueryBool() override { return ComPtr<IJSONBool>(this); }
  // The writer uses this text too, so it must stay the exact JSON literal.
  STDMETHODIMP_(std::u16string) ValueText() override { return value_ ? u"true" : u"false"; }
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption&, TJSONTextBuilder& builder, bool) override {
    builder.Write(ValueText());
  }
  STDMETHODIMP_(void) SetValue(bool value) override { value_ = value; }
  STDMETHODIMP_(bool) GetValue() override { return value_; }

 private:
  bool value_;
};

// Has no state. It stands for a null written in the JSON, which is a present value: TryGetValue
// answers true for such a member.
class TJSONNullImpl final : public TJSONValueImpl<TJSONNullImpl, IJSONNull> {
 public:
  STDMETHODIMP_(bool) IsNull() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONNull>) QueryNull() override { return ComPtr<IJSONNull>(this); }
  STDMETHODIMP_(std::u16string) ValueText() override { return u"null"; }
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption&, TJSONTextBuilder& builder, bool) override {
    builder.Write(u"null");
  }
};

// Keeps its members in insertion order until they are sorted. names_ and values_ run in parallel,
// and index_ maps each name to its position in both, so whatever moves members must bring all
// three back into step.
class TJSONObjectImpl final : public TJSONValueImpl<TJSONObjectImpl, IJSONObject> {
 public:
  ~TJSONObjectImpl() override { Clear(); }

  STDMETHODIMP_(bool) IsObject() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONObject>) QueryObject() override { return ComPtr<IJSONObject>(this); }
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption& option, TJSONTextBuilder& builder,
                                    bool inArray) override {
    json_detail::WriteObject(this, option, builder, inArray);
  }
  STDMETHODIMP_(void) ForEachValue(const TJSONValueProc& proc) override { json_detail::WalkTree(this, proc, 0); }

  STDMETHODIMP_(int) Count() override { return int(names_.size()); }
  STDMETHODIMP_(std::u16string) NameAt(int index) override {
    CheckIndex(index, names_.size());
    return names_[std::size_t(index)];
  }
  STDMETHODIMP_(ComPtr<IJSONValue>) ValueAt(int index) override {
    CheckIndex(index, names_.size());
    return values_[std::size_t(index)];
  }
  // Sets `value` in both cases; a name that is not there leaves it empty, whatever it held before.
  STDMETHODIMP_(bool) TryGetValue(const std::u16string& name, ComPtr<IJSONValue>& value) override {
    auto found = index_.find(name);
    value = found == index_.end() ? ComPtr<IJSONValue>() : values_[found->second];
    return bool(value);
  }
  // Never throws for a missing name or another kind: both read as false here, and as 0, empty text
  // or an empty pointer in the reads below.
  STDMETHODIMP_(bool) GetBool(const std::u16string& name) override { return Member(name, &IJSONValue::AsBool, false); }
  STDMETHODIMP_(long double) GetFloat(const std::u16string& name) override {
    return Member(name, &IJSONValue::AsFloat, 0.0L);
  }
  STDMETHODIMP_(LONGLONG) GetInt64(const std::u16string& name) override {
    return Member(name, &IJSONValue::AsInt64, LONGLONG(0));
  }
  STDMETHODIMP_(std::u16string) GetString(const std::u16string& name) override {
    return Member(name, &IJSONValue::AsString, std::u16string());
  }
  STDMETHODIMP_(ComPtr<IJSONObject>) GetObject(const std::u16string& name) override {
    return Member(name, &IJSONValue::AsObject, ComPtr<IJSONObject>());
  }
  STDMETHODIMP_(ComPtr<IJSONArray>) GetArray(const std::u16string& name) override {
    return Member(name, &IJSONValue::AsArray, ComPtr<IJSONArray>());
  }
  STDMETHODIMP_(void) SetInt64(const std::u16string& name, LONGLONG value) override {
    // Changes the existing number object, so whoever else holds it sees the new value, and a float
    // becomes an integer. A member of another kind is replaced by a new number in the same
    // position.
    if (ComPtr<IJSONNumber> number = Current(name, &IJSONValue::QueryNumber)) return number->SetInt64(value);
    SetValue(name, TJSONNumberFactory::CreateValue(value).Get());
  }
  STDMETHODIMP_(void) SetBool(const std::u16string& name, bool value) override {
    if (ComPtr<IJSONBool> flag = Current(name, &IJSONValue::QueryBool)) return flag->SetValue(value);
    SetValue(name, TJSONBoolFactory::CreateValue(value).Get());
  }
  STDMETHODIMP_(void) SetString(const std::u16string& name, const std::u16string& value) override {
    if (ComPtr<IJSONString> text = Current(name, &IJSONValue::QueryString)) return text->SetValue(value);
    SetValue(name, TJSONStringFactory::CreateValue(value).Get());
  }
  // A null pointer removes the member, as SetValue does.
  STDMETHODIMP_(void) SetObject(const std::u16string& name, IJSONObject* value) override { SetValue(name, value); }
  STDMETHODIMP_(void) SetFloat(const std::u16string& name, long double value) override {
    if (ComPtr<IJSONNumber> number = Current(name, &IJSONValue::QueryNumber)) return number->SetFloat(value);
    SetValue(name, TJSONNumberFactory::CreateFloatValue(value).Get());
  }
  STDMETHODIMP_(void) SetArray(const std::u16string& name, IJSONArray* value) override { SetValue(name, value); }
  STDMETHODIMP_(void) SetValue(const std::u16string& name, IJSONValue* value) override;
  STDMETHODIMP_(void) Remove(const std::u16string& name) override { Erase(name); }
  STDMETHODIMP_(bool) Contains(const std::u16string& name) override { return index_.count(name) != 0; }
  // Answers -1 for a name that is not there. Removing a member or sorting can change the position
  // of the others.
  STDMETHODIMP_(int) IndexOfName(const std::u16string& name) override {
    auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? -1 : int(found - names_.begin());
  }
  // Comes in the order of the hash map, which is unspecified; use NameAt and ValueAt where the
  // stored order matters.
  STDMETHODIMP_(TJSONNameValues) ToArray() override {
    TJSONNameValues pairs;
    for (const auto& [name, at] : index_) pairs.emplace_back(name, values_[at]);
    return pairs;
  }
  STDMETHODIMP_(void) Clear() override {
    names_.clear();
    index_.clear();
    // Also empties values_, which brings it back in step with the two containers cleared above.
    json_detail::ReleaseChildren(values_);
    sorted_ = false;
  }
  STDMETHODIMP_(void) SortMembersByName() override;

 private:
  // Looks a member up and applies one of the As... reads to it. `absent` covers only a missing
  // name; for a value of another kind the read itself supplies the neutral answer.
  template <class Result>
  Result Member(const std::u16string& name, Result (IJSONValue::*read)(), Result absent) {
    ComPtr<IJSONValue> value;
    return TryGetValue(name, value) ? (value.Get()->*read)() : absent;
  }
  // Gives the member as the wanted kind, or an empty pointer if it is missing or of another kind;
  // the setters take that as the sign to store a new value.
  template <class T>
  ComPtr<T> Current(const std::u16string& name, ComPtr<T> (IJSONValue::*query)()) {
    ComPtr<IJSONValue> value;
    return TryGetValue(name, value) ? (value.Get()->*query)() : ComPtr<T>();
  }
  void Erase(const std::u16string& name);
  // Needed whenever positions shift: removing b from a, b, c moves c from 2 to 1. It goes through
  // all members, so each removal costs time in proportion to their number.
  void Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < names_.size(); ++i) index_[names_[i]] = i;
  }

  std::vector<std::u16string> names_;
  std::vector<ComPtr<IJSONValue>> values_;
  std::unordered_map<std::u16string, std::size_t> index_;
  // Set only by sorting and cleared when a name is added. Remove leaves it alone, since taking a
  // name out does not upset the order of the rest.
  bool sorted_ = false;
};

// Adds, replaces or, for a null pointer, removes a member. An empty name is ignored.
void TJSONObjectImpl::SetValue(const std::u16string& name, IJSONValue* value) {
  if (name.empty()) return;
  auto found = index_.find(name);
  if (!value) {
    if (found == index_.end()) return;
    sorted_ = false;
    Erase(name);
    return;
  }
  if (found != index_.end()) {
    // The member keeps its position and its name, so index_ and sorted_ remain valid.
    values_[found->second] = ComPtr<IJSONValue>(value);
    return;
  }
  sorted_ = false;
  // Must run before the push_back below, while the size is still the position the new member will
  // get.
  index_[name] = names_.size();
  names_.push_back(name);
  values_.push_back(ComPtr<IJSONValue>(value));
}

void TJSONObjectImpl::Erase(const std::u16string& name) {
  auto found = index_.find(name);
  if (found == index_.end()) return;
  const std::size_t at = found->second;
  // Keeps the value alive until the three containers agree again, so that its release comes last.
  std::vector<ComPtr<IJSONValue>> gone{std::move(values_[at])};
  names_.erase(names_.begin() + std::ptrdiff_t(at));
  values_.erase(values_.begin() + std::ptrdiff_t(at));
  Reindex();
  json_detail::ReleaseChildren(gone);
}

// Names in the user locale's case-sensitive collation; a sorted object is left as it is.
void TJSONObjectImpl::SortMembersByName() {
  // Spares repeated sorting when sorted text is created or walked again without new names.
  if (sorted_) return;
  std::vector<std::size_t> order(names_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions and not the names, so one order can be applied to both vectors: with names b,
  // a and values 1, 2 the order becomes 1, 0, which gives a, b and 2, 1. Names that collate as
  // equal keep their earlier order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return lstrcmpW(names_[a].c_str(), names_[b].c_str()) < 0;
  });
  std::vector<std::u16string> names;
  std::vector<ComPtr<IJSONValue>> values;
  // Starts only after the sort has finished, because the comparison reads names_ and moving
  // empties it.
  for (std::size_t at : order) {
    names.push_back(std::move(names_[at]));
    values.push_back(std::move(values_[at]));
  }
  names_ = std::move(names);
  values_ = std::move(values);
  Reindex();
  sorted_ = true;
}

class TJSONArrayImpl final : public TJSONValueImpl<TJSONArrayImpl, IJSONArray> {
 public:
  // Goes through the queue, so a deeply nested array does not recurse when it is destroyed.
  ~TJSONArrayImpl() override { json_detail::ReleaseChildren(list_); }

  STDMETHODIMP_(bool) IsArray() override { return true; }
  STDMETHODIMP_(ComPtr<IJSONArray>) QueryArray() override { return ComPtr<IJSONArray>(this); }
  STDMETHODIMP_(void) WriteJSONText(const TJSONCreateTextOption& option, TJSONTextBuilder& builder, bool) override {
    json_detail::WriteArray(this, option, builder);
  }
  STDMETHODIMP_(void) ForEachValue(const TJSONValueProc& proc) override { json_detail::WalkTree(this, proc, 0); }

  STDMETHODIMP_(int) Count() override { return int(list_.size()); }
  STDMETHODIMP_(ComPtr<IJSONValue>) GetItem(int index) override {
    CheckIndex(index, list_.size());
    return list_[std::size_t(index)];
  }
  STDMETHODIMP_(void) SetItem(int index, IJSONValue* value) override {
    CheckIndex(index, list_.size());
    // The new value is in its slot before the old one is released. A bad index has thrown by now
    // and changed nothing.
    std::vector<ComPtr<IJSONValue>> gone{std::exchange(list_[std::size_t(index)], ComPtr<IJSONValue>(value))};
    json_detail::ReleaseChildren(gone);
  }
  // Answers the position of the new element.
  STDMETHODIMP_(int) Add(IJSONValue* value) override {
    list_.push_back(ComPtr<IJSONValue>(value));
    return int(list_.size()) - 1;
  }
  STDMETHODIMP_(void) Insert(int index, IJSONValue* value) override {
    // Has its own test because an index equal to the count is valid here and appends: with two
    // elements 2 is accepted and 3 throws.
    if (index < 0 || std::size_t(index) > list_.size()) throw EJsonRangeError("JSON index out of range");
    list_.insert(list_.begin() + index, ComPtr<IJSONValue>(value));
  }
  // Compares identity, not content: another number object that also holds 5 is not found. The
  // first match counts.
  STDMETHODIMP_(int) IndexOf(IJSONValue* value) override {
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (list_[i].Get() == value) return int(i);
    return -1;
  }
  // Takes out the first occurrence only and answers where it was, or -1 if it was not there.
  STDMETHODIMP_(int) Remove(IJSONValue* value) override {
    const int at = IndexOf(value);
    if (at >= 0) Delete(at);
    return at;
  }
  STDMETHODIMP_(void) Delete(int index) override {
    CheckIndex(index, list_.size());
    // Moved out first, so the value is released after the list has closed the gap.
    std::vector<ComPtr<IJSONValue>> gone{std::move(list_[std::size_t(index)])};
    list_.erase(list_.begin() + index);
    json_detail::ReleaseChildren(gone);
  }
  // The array gives up its reference; the value lives on only if someone else holds one.
  STDMETHODIMP_(void) Extract(IJSONValue* value) override { Remove(value); }
  // `compare` answers below zero when the first value belongs before the second, and it must be
  // consistent, as std::sort requires. Elements that compare equal may change places.
  STDMETHODIMP_(void) Sort(const TJSONCompare& compare) override {
    std::sort(list_.begin(), list_.end(),
              [&](const ComPtr<IJSONValue>& a, const ComPtr<IJSONValue>& b) { return compare(a.Get(), b.Get()) < 0; });
  }
  // These reads throw for an index outside the array, unlike the reads by name on an object; a
  // value of another kind still gives the neutral answer.
  STDMETHODIMP_(ComPtr<IJSONArray>) GetArray(int index) override { return GetItem(index)->AsArray(); }
  STDMETHODIMP_(bool) GetBool(int index) override { return GetItem(index)->AsBool(); }
  STDMETHODIMP_(long double) GetFloat(int index) override { return GetItem(index)->AsFloat(); }
  STDMETHODIMP_(LONGLONG) GetInt64(int index) override { return GetItem(index)->AsInt64(); }
  STDMETHODIMP_(ComPtr<IJSONObject>) GetObject(int index) override { return GetItem(index)->AsObject(); }
  STDMETHODIMP_(std::u16string) GetString(int index) override { return GetItem(index)->AsString(); }
  // The setters by index never lengthen the array. On ["x"], SetInt64(0, 5) puts a new number in
  // place of the string, while index 1 throws in GetItem.
  STDMETHODIMP_(void) SetBool(int index, bool value) override {
    if (ComPtr<IJSONBool> flag = GetItem(index)->QueryBool()) return flag->SetValue(value);
    SetItem(index, TJSONBoolFactory::CreateValue(value).Get());
  }
  STDMETHODIMP_(void) SetInt64(int index, LONGLONG value) override {
    if (ComPtr<IJSONNumber> number = GetItem(index)->QueryNumber()) return number->SetInt64(value);
    SetItem(index, TJSONNumberFactory::CreateValue(value).Get());
  }
  STDMETHODIMP_(void) SetString(int index, const std::u16string& value) override {
    if (ComPtr<IJSONString> text = GetItem(index)->QueryString()) return text->SetValue(value);
    SetItem(index, TJSONStringFactory::CreateValue(value).Get());
  }
  STDMETHODIMP_(void) SetArray(int index, IJSONArray* value) override { SetItem(index, value); }
  STDMETHODIMP_(void) SetFloat(int index, long double value) override {
    if (ComPtr<IJSONNumber> number = GetItem(index)->QueryNumber()) return number->SetFloat(value);
    SetItem(index, TJSONNumberFactory::CreateFloatValue(value).Get());
  }
  STDMETHODIMP_(void) SetObject(int index, IJSONObject* value) override { SetItem(index, value); }

 private:
  std::vector<ComPtr<IJSONValue>> list_;
};

}  // namespace

// The classes above are in an unnamed namespace, so code elsewhere gets its values through these
// factories and sees only the interfaces.
ComPtr<IJSONBool> TJSONBoolFactory::CreateValue(bool value) { return ComPtr<IJSONBool>(TJSONBoolImpl::Make(value)); }
ComPtr<IJSONNull> TJSONNullFactory::CreateValue() { return ComPtr<IJSONNull>(TJSONNullImpl::Make()); }
ComPtr<IJSONObject> TJSONObjectFactory::CreateValue() { return ComPtr<IJSONObject>(TJSONObjectImpl::Make()); }
ComPtr<IJSONArray> TJSONArrayFactory::CreateValue() { return ComPtr<IJSONArray>(TJSONArrayImpl::Make()); }
ComPtr<IJSONNumber> TJSONNumberFactory::CreateValue(LONGLONG intValue) {
  return ComPtr<IJSONNumber>(TJSONNumberImpl::Make(intValue));
}
// Has a name of its own so that a whole number can be made a float on purpose: 5 created here
// answers true to IsFloat, and 5 from CreateValue does not.
ComPtr<IJSONNumber> TJSONNumberFactory::CreateFloatValue(long double floatValue) {
  return ComPtr<IJSONNumber>(TJSONNumberImpl::Make(floatValue));
}
ComPtr<IJSONString> TJSONStringFactory::CreateValue(const std::u16string& text) {
  return ComPtr<IJSONString>(TJSONStringImpl::Make(text));
}

// Reads a flag that may be stored as a boolean or as text. A null object or a missing name gives
// false.
bool JsonGetBool(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object || !object->TryGetValue(name, value)) return false;
  // Strings need this branch because AsBool answers false for them. The match is exact, so "True"
  // and "1" give false, and so does the number 1 through the line below.
  if (value->IsString()) return value->AsString() == u"true";
  return value->AsBool();
}
