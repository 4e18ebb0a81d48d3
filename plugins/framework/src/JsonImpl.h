// What the JSON values, the parser and the writer share inside the framework: the base of every
// value class, which answers the kind tests and typed reads of the other kinds with their
// neutral values, and the container writers and walks.
#pragma once

#include "framework/Json.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace json_detail {

// Takes over the references in the vector and leaves it empty. A child that someone else still
// holds lives on.
void ReleaseChildren(std::vector<ComPtr<IJSONValue>>& children);
// Throws EJsonRangeError unless 0 <= index < count, so an empty container refuses index 0 too.
void CheckIndex(int index, std::size_t count);
// Callers start at depth 0; the recursion adds one for each container it enters.
void WalkTree(IJSONValue* value, const TJSONValueProc& proc, int depth);
void WriteObject(IJSONObject* object, const TJSONCreateTextOption& option, TJSONTextBuilder& builder, bool inArray);
void WriteArray(IJSONArray* array, const TJSONCreateTextOption& option, TJSONTextBuilder& builder);
std::u16string CreateText(IJSONValue* value, const TJSONCreateTextOption& option);
TJSONCreateTextOption CompactOption();

// `Interface` is the value's own interface, answered also as IJSONValue.
template <class Self, class Interface>
class TJSONValueImpl : public tw::ComObject<Self, tw::AlsoAnswers<Interface, tw::kInterfaceId<IJSONValue>>> {
 public:
  // Virtual because the containers override it to hand their children to ReleaseChildren.
  virtual ~TJSONValueImpl() = default;

  // A concrete class overrides just the kind test and the query of its own kind; for the other
  // kinds these answers stand.
  STDMETHODIMP_(bool) IsObject() override { return false; }
  STDMETHODIMP_(bool) IsArray() override { return false; }
  STDMETHODIMP_(bool) IsString() override { return false; }
  STDMETHODIMP_(bool) IsNumber() override { return false; }
  STDMETHODIMP_(bool) IsBool() override { return false; }
  STDMETHODIMP_(bool) IsNull() override { return false; }
  STDMETHODIMP_(ComPtr<IJSONObject>) QueryObject() override { return {}; }
  STDMETHODIMP_(ComPtr<IJSONArray>) QueryArray() override { return {}; }
  STDMETHODIMP_(ComPtr<IJSONString>) QueryString() override { return {}; }
  STDMETHODIMP_(ComPtr<IJSONNumber>) QueryNumber() override { return {}; }
  STDMETHODIMP_(ComPtr<IJSONBool>) QueryBool() override { return {}; }
  STDMETHODIMP_(ComPtr<IJSONNull>) QueryNull() override { return {}; }
  // Goes through the virtual query, so a class that overrides only QueryBool gets a working AsBool
  // as well. The other typed reads rest on their queries in the same way.
  STDMETHODIMP_(bool) AsBool() override {
    ComPtr<IJSONBool> flag = this->QueryBool();
    return flag && flag->GetValue();
  }
  STDMETHODIMP_(std::u16string) AsString() override {
    ComPtr<IJSONString> text = this->QueryString();
    return text ? text->GetValue() : std::u16string();
  }
  // There is no conversion from text: a string holding "5" reads as 0, while a float number 2.9
  // reads as 2.
  STDMETHODIMP_(LONGLONG) AsInt64() override {
    ComPtr<IJSONNumber> number = this->QueryNumber();
    return number ? number->GetInt64() : 0;
  }
  STDMETHODIMP_(long double) AsFloat() override {
    ComPtr<IJSONNumber> number = this->QueryNumber();
    return number ? number->GetFloat() : 0;
  }
  STDMETHODIMP_(ComPtr<IJSONObject>) AsObject() override { return this->QueryObject(); }
  STDMETHODIMP_(ComPtr<IJSONArray>) AsArray() override { return this->QueryArray(); }
  // Stays empty for objects and arrays; the scalar classes override it.
  STDMETHODIMP_(std::u16string) ValueText() override { return {}; }
  STDMETHODIMP_(std::u16string) CreateJSONText(const TJSONCreateTextOption& option) override {
    return CreateText(this, option);
  }
  STDMETHODIMP_(std::u16string) ToJSONText() override { return CreateText(this, TJSONCreateTextOption()); }
  STDMETHODIMP_(std::u16string) ToCompactJSONText() override { return CreateText(this, CompactOption()); }
  // A scalar is a tree of one value. The containers override this with WalkTree, which also visits
  // what they hold.
  STDMETHODIMP_(void) ForEachValue(const TJSONValueProc& proc) override { proc(this); }
  STDMETHODIMP_(void) SortObjectMembers() override {
    // The walk calls this on an object before it reads the object's members, so sorting here does
    // not disturb the positions the walk goes through afterwards.
    this->ForEachValue([](IJSONValue* value) {
      if (ComPtr<IJSONObject> object = value->QueryObject()) object->SortMembersByName();
    });
  }
};

}  // namespace json_detail
