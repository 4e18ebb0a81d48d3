// What the area's automation objects share: no type information and no calls by name (script
// does not run here, so nothing asks for them), and the conversions of their texts.
#pragma once

#include <map>
#include <string>

#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace tw::web {

// The IDispatch part of an interface I, answered as I by the object that derives from it.
template <class I>
class Scriptless : public I {
 public:
  using ComInterface = I;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The event handler properties of an object, which keep the VARIANT they are given (a function
// object or null) for a script that never runs here.
class HandlerSlots {
 public:
  HandlerSlots() = default;
  HandlerSlots(const HandlerSlots&) = delete;
  HandlerSlots& operator=(const HandlerSlots&) = delete;
  ~HandlerSlots() {
    for (auto& [name, handler] : handlers_) VariantClear(&handler);
  }
  HRESULT Put(const char* name, const VARIANT& handler) {
    VARIANT& slot = handlers_[name];
    VariantClear(&slot);
    return VariantCopy(&slot, &handler);
  }
  HRESULT Get(const char* name, VARIANT* handler) const {
    if (!handler) return E_POINTER;
    VariantInit(handler);
    auto found = handlers_.find(name);
    if (found == handlers_.end()) {
      handler->vt = VT_NULL;
      return S_OK;
    }
    return VariantCopy(handler, &found->second);
  }

 private:
  std::map<std::string, VARIANT> handlers_;
};

inline HRESULT GiveText(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  std::u16string wide = Utf8ToUtf16(text);
  *out = SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

inline std::string TextOf(BSTR text) {
  return text ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : std::string();
}

}  // namespace tw::web
