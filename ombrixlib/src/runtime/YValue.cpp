// The implementation objects behind the value interfaces (not exported) and the wrappers.
#include "ombrixlib/YValue.h"

#include <cstring>
#include <map>
#include <vector>

#include "core_library/HResultGuard.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

WCHAR* DupText(const WCHAR* text) { return YyxThreadSafeFunction::DupString(text ? text : u""); }

// The inert IDispatch members of a value object: it answers its own IID, IUnknown and IDispatch
// and is never called by name.
template <class Interface>
class InertDispatch : public Interface {
 public:
  using ComInterface = Interface;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

template <class Self, class Interface>
using ValueComObject = tw::ComObject<Self, tw::AlsoAnswers<InertDispatch<Interface>, IID_IDispatch>>;

class ValueImpl final : public ValueComObject<ValueImpl, YIValue> {
 public:
  ~ValueImpl() override { Clear(); }

  int STDMETHODCALLTYPE GetValueType() override { return type_; }
  void STDMETHODCALLTYPE Clear() override {
    if (type_ == YVALUE_UNKNOWN && unknown_) unknown_->Release();
    if (type_ == YVALUE_UNKNOWN) unknown_ = nullptr;
    type_ = YVALUE_NONE;
  }
  void STDMETHODCALLTYPE SetString(const WCHAR* text) override {
    Clear();
    string_ = text;
    type_ = YVALUE_STRING;
  }
  void STDMETHODCALLTYPE SetBool(bool value) override { Set(bool_, value, YVALUE_BOOL); }
  void STDMETHODCALLTYPE SetByte(BYTE value) override { Set(byte_, value, YVALUE_BYTE); }
  void STDMETHODCALLTYPE SetWord(WORD value) override { Set(word_, value, YVALUE_WORD); }
  void STDMETHODCALLTYPE SetDWord(DWORD value) override { Set(dword_, value, YVALUE_DWORD); }
  void STDMETHODCALLTYPE SetInt(int value) override { Set(int_, value, YVALUE_INT); }
  void STDMETHODCALLTYPE SetInt64(LONGLONG value) override { Set(int64_, value, YVALUE_INT64); }
  void STDMETHODCALLTYPE SetFloat(float value) override { Set(float_, value, YVALUE_FLOAT); }
  void STDMETHODCALLTYPE SetDouble(double value) override { Set(double_, value, YVALUE_DOUBLE); }
  void STDMETHODCALLTYPE SetUnknown(IUnknown* value) override {
    // AddRef before Clear: setting the held object again must not free it.
    if (value) value->AddRef();
    Clear();
    unknown_ = value;
    type_ = YVALUE_UNKNOWN;
  }
  void STDMETHODCALLTYPE SetPointer(void* value) override { Set(pointer_, value, YVALUE_POINTER); }
  void STDMETHODCALLTYPE GetString(WCHAR** text) override {
    if (text) *text = DupText(string_.c_str());
  }
  bool STDMETHODCALLTYPE GetBool() override { return bool_; }
  BYTE STDMETHODCALLTYPE GetByte() override { return byte_; }
  WORD STDMETHODCALLTYPE GetWord() override { return word_; }
  DWORD STDMETHODCALLTYPE GetDWord() override { return dword_; }
  int STDMETHODCALLTYPE GetInt() override { return int_; }
  LONGLONG STDMETHODCALLTYPE GetInt64() override { return int64_; }
  float STDMETHODCALLTYPE GetFloat() override { return float_; }
  double STDMETHODCALLTYPE GetDouble() override { return double_; }
  IUnknown* STDMETHODCALLTYPE GetUnknown() override {
    if (unknown_) unknown_->AddRef();
    return unknown_;
  }
  void* STDMETHODCALLTYPE GetPointer() override { return pointer_; }

 private:
  template <class T>
  void Set(T& field, T value, int type) {
    Clear();
    field = value;
    type_ = type;
  }

  int type_ = YVALUE_NONE;
  YString string_;
  bool bool_ = false;
  BYTE byte_ = 0;
  WORD word_ = 0;
  DWORD dword_ = 0;
  int int_ = 0;
  LONGLONG int64_ = 0;
  float float_ = 0;
  double double_ = 0;
  IUnknown* unknown_ = nullptr;
  void* pointer_ = nullptr;
};

class ValueArrayImpl final : public ValueComObject<ValueArrayImpl, YIValueArray> {
 public:
  int STDMETHODCALLTYPE GetCount() override { return int(values_.size()); }
  void STDMETHODCALLTYPE Add(YIValue* value) override {
    GuardHResult([&] {
      values_.reserve(values_.size() + 1);  // the reference is taken only once there is room
      if (value) value->AddRef();
      values_.emplace_back(value);
      return S_OK;
    });
  }
  YIValue* STDMETHODCALLTYPE GetAt(int index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return values_[size_t(index)].GetAddRef();
  }

 private:
  std::vector<YValue> values_;
};

class ValueMapImpl final : public ValueComObject<ValueMapImpl, YIValueMap> {
 public:
  int STDMETHODCALLTYPE GetCount() override { return int(entries_.size()); }
  void STDMETHODCALLTYPE Add(const WCHAR* key, YIValue* value) override {
    GuardHResult([&] {
      YString name(key);
      auto it = entries_.find(name);
      if (it != entries_.end()) {
        // The holder already owns its reference to the value it holds: adding it again changes
        // nothing, and an extra reference here would never be released.
        if (value && static_cast<YIValue*>(it->second) == value) return S_OK;
        if (value) value->AddRef();
        it->second = value ? value : YValue::CreateInstance();
      } else {
        if (value) value->AddRef();
        entries_.emplace(name, YValue(value));
      }
      return S_OK;
    });
  }
  YIValue* STDMETHODCALLTYPE GetKeyAt(int index) override {
    auto it = At(index);
    if (it == entries_.end()) return nullptr;
    YIValue* key = YValue::CreateInstance();
    key->SetString(it->first.c_str());
    return key;
  }
  YIValue* STDMETHODCALLTYPE GetValueAt(int index) override {
    auto it = At(index);
    return it == entries_.end() ? nullptr : it->second.GetAddRef();
  }
  YIValue* STDMETHODCALLTYPE FindKey(const WCHAR* key) override {
    auto it = entries_.find(YString(key));
    return it == entries_.end() ? nullptr : it->second.GetAddRef();
  }

 private:
  using Entries = std::map<YString, YValue, YStringLessThan>;
  Entries::iterator At(int index) {
    if (index < 0 || index >= GetCount()) return entries_.end();
    auto it = entries_.begin();
    std::advance(it, index);
    return it;
  }

  Entries entries_;
};

class CharPtrArrayImpl final : public ValueComObject<CharPtrArrayImpl, YICharPtrArray> {
 public:
  ~CharPtrArrayImpl() override {
    for (WCHAR* text : texts_) YyxFree(text);
  }
  int STDMETHODCALLTYPE GetCount() override { return int(texts_.size()); }
  void STDMETHODCALLTYPE Add(const WCHAR* text) override {
    GuardHResult([&] {
      texts_.reserve(texts_.size() + 1);  // the copy is made only once there is room for it
      texts_.push_back(DupText(text));
      return S_OK;
    });
  }
  void STDMETHODCALLTYPE GetAt(int index, WCHAR** text) override {
    if (!text) return;
    *text = index >= 0 && index < GetCount() ? DupText(texts_[size_t(index)]) : nullptr;
  }
  YICharPtrArray* STDMETHODCALLTYPE Clone() override {
    auto copy = Make();
    if (!copy) return nullptr;
    for (WCHAR* text : texts_) copy->Add(text);
    return copy.Detach();
  }

 private:
  std::vector<WCHAR*> texts_;
};

// The object's interface of type I, taking over one reference the caller held on the object.
template <class I>
I* AdoptFromUnknown(IUnknown* object) {
  if (!object) return nullptr;
  I* typed = nullptr;
  if (FAILED(object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&typed))) || !typed) return nullptr;
  typed->Release();  // the reference of QueryInterface; the caller's becomes ours
  return typed;
}

template <class I>
void Assign(I*& held, I* other) {
  if (held == other) return;
  if (other) other->AddRef();
  if (held) held->Release();
  held = other;
}

template <class I>
void Adopt(I*& held, I* other) {
  if (held == other) return;
  if (held) held->Release();
  held = other;
}

}  // namespace

// --- YValue ---

YIValue* YValue::CreateInstance() { return ValueImpl::Make().Detach(); }

YValue YValue::CreateFromUnknown(IUnknown* object) { return YValue(AdoptFromUnknown<YIValue>(object)); }

YValue::YValue() : value_(CreateInstance()) {}
YValue::YValue(YIValue* value) : value_(value ? value : CreateInstance()) {}
YValue::YValue(const YValue& other) : YObject(other), value_(other.value_) {
  if (value_) value_->AddRef();
}
YValue::~YValue() {
  if (value_) value_->Release();
}
YValue& YValue::operator=(const YValue& other) {
  Assign(value_, other.value_);
  return *this;
}
YValue& YValue::operator=(YIValue* value) {
  Adopt(value_, value);
  return *this;
}

YIValue* YValue::GetAddRef() {
  if (value_) value_->AddRef();
  return value_;
}
void YValue::AlterInstance() {
  if (value_) {
    value_->Clear();
    value_->Release();
  }
  value_ = CreateInstance();
}
YString YValue::GetByYString() {
  WCHAR* text = nullptr;
  GetString(&text);
  YString result(text);
  YyxFree(text);
  return result;
}
int YValue::GetValueType() { return value_->GetValueType(); }
void YValue::Clear() { value_->Clear(); }
void YValue::SetString(const WCHAR* text) { value_->SetString(text); }
void YValue::SetBool(bool value) { value_->SetBool(value); }
void YValue::SetByte(BYTE value) { value_->SetByte(value); }
void YValue::SetWord(WORD value) { value_->SetWord(value); }
void YValue::SetDWord(DWORD value) { value_->SetDWord(value); }
void YValue::SetInt(int value) { value_->SetInt(value); }
void YValue::SetInt64(LONGLONG value) { value_->SetInt64(value); }
void YValue::SetFloat(float value) { value_->SetFloat(value); }
void YValue::SetDouble(double value) { value_->SetDouble(value); }
void YValue::SetUnknown(IUnknown* value) { value_->SetUnknown(value); }
void YValue::SetPointer(void* value) { value_->SetPointer(value); }
void YValue::GetString(WCHAR** text) { value_->GetString(text); }
bool YValue::GetBool() { return value_->GetBool(); }
BYTE YValue::GetByte() { return value_->GetByte(); }
WORD YValue::GetWord() { return value_->GetWord(); }
DWORD YValue::GetDWord() { return value_->GetDWord(); }
int YValue::GetInt() { return value_->GetInt(); }
LONGLONG YValue::GetInt64() { return value_->GetInt64(); }
float YValue::GetFloat() { return value_->GetFloat(); }
double YValue::GetDouble() { return value_->GetDouble(); }
IUnknown* YValue::GetUnknown() { return value_->GetUnknown(); }
void* YValue::GetPointer() { return value_->GetPointer(); }

// --- YValueArray ---

YIValueArray* YValueArray::CreateInstance() { return ValueArrayImpl::Make().Detach(); }
YValueArray YValueArray::CreateFromUnknown(IUnknown* object) {
  return YValueArray(AdoptFromUnknown<YIValueArray>(object));
}
YValueArray::YValueArray() : array_(CreateInstance()) {}
YValueArray::YValueArray(YIValueArray* array) : array_(array ? array : CreateInstance()) {}
YValueArray::YValueArray(const YValueArray& other) : YObject(other), array_(other.array_) {
  if (array_) array_->AddRef();
}
YValueArray::~YValueArray() {
  if (array_) array_->Release();
}
YValueArray& YValueArray::operator=(const YValueArray& other) {
  Assign(array_, other.array_);
  return *this;
}
YValueArray& YValueArray::operator=(YIValueArray* array) {
  Adopt(array_, array);
  return *this;
}
YIValueArray* YValueArray::GetAddRef() {
  if (array_) array_->AddRef();
  return array_;
}
int YValueArray::GetCount() { return array_->GetCount(); }
void YValueArray::Add(YIValue* value) { array_->Add(value); }
YIValue* YValueArray::GetAt(int index) { return array_->GetAt(index); }

// --- YValueMap ---

YIValueMap* YValueMap::CreateInstance() { return ValueMapImpl::Make().Detach(); }
YValueMap YValueMap::CreateFromUnknown(IUnknown* object) { return YValueMap(AdoptFromUnknown<YIValueMap>(object)); }
YValueMap::YValueMap() : map_(CreateInstance()) {}
YValueMap::YValueMap(YIValueMap* map) : map_(map ? map : CreateInstance()) {}
YValueMap::YValueMap(const YValueMap& other) : YObject(other), map_(other.map_) {
  if (map_) map_->AddRef();
}
YValueMap::~YValueMap() {
  if (map_) map_->Release();
}
YValueMap& YValueMap::operator=(const YValueMap& other) {
  Assign(map_, other.map_);
  return *this;
}
YValueMap& YValueMap::operator=(YIValueMap* map) {
  Adopt(map_, map);
  return *this;
}
YIValueMap* YValueMap::GetAddRef() {
  if (map_) map_->AddRef();
  return map_;
}
int YValueMap::GetCount() { return map_->GetCount(); }
void YValueMap::Add(const WCHAR* key, YIValue* value) { map_->Add(key, value); }
YIValue* YValueMap::GetKeyAt(int index) { return map_->GetKeyAt(index); }
YIValue* YValueMap::GetValueAt(int index) { return map_->GetValueAt(index); }
YIValue* YValueMap::FindKey(const WCHAR* key) { return map_->FindKey(key); }

// --- YCharPtrArray ---

YICharPtrArray* YCharPtrArray::CreateInstance() { return CharPtrArrayImpl::Make().Detach(); }
YCharPtrArray YCharPtrArray::CreateFromUnknown(IUnknown* object) {
  return YCharPtrArray(AdoptFromUnknown<YICharPtrArray>(object));
}
YCharPtrArray::YCharPtrArray() : array_(CreateInstance()) {}
YCharPtrArray::YCharPtrArray(YICharPtrArray* array) : array_(array ? array : CreateInstance()) {}
YCharPtrArray::YCharPtrArray(const YCharPtrArray& other) : YObject(other), array_(other.array_) {
  if (array_) array_->AddRef();
}
YCharPtrArray::~YCharPtrArray() {
  if (array_) array_->Release();
}
YCharPtrArray& YCharPtrArray::operator=(const YCharPtrArray& other) {
  Assign(array_, other.array_);
  return *this;
}
YCharPtrArray& YCharPtrArray::operator=(YICharPtrArray* array) {
  Adopt(array_, array);
  return *this;
}
YICharPtrArray* YCharPtrArray::GetAddRef() {
  if (array_) array_->AddRef();
  return array_;
}
void YCharPtrArray::AlterInstance() {
  if (array_) array_->Release();
  array_ = CreateInstance();
}
YString YCharPtrArray::GetByYString(int index) {
  WCHAR* text = nullptr;
  GetAt(index, &text);
  YString result(text);
  YyxFree(text);
  return result;
}
int YCharPtrArray::GetCount() { return array_->GetCount(); }
void YCharPtrArray::Add(const WCHAR* text) { array_->Add(text); }
void YCharPtrArray::GetAt(int index, WCHAR** text) { array_->GetAt(index, text); }
YICharPtrArray* YCharPtrArray::Clone() { return array_->Clone(); }
