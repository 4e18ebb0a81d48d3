// The shared parts of the library's COM-style data objects: the "not supported" IDispatch
// answers, the interlocked count with its delete-on-release flag, and text copies for getters.
// Their QueryInterface answers through tw::ComInterfaces, since their counts are fields of the
// exported classes. The objects are only ever called through their virtual tables, never by
// late binding.
#pragma once

#include "ombrixlib/YString.h"
#include "platform/com/automation.h"
#include "platform/com/object.h"
#include "platform/kernel/sync.h"

namespace ombrixlib {

// A YyxAlloc copy of the field's text, terminator included; null when memory runs out.
WCHAR* CopyText(const YString& text);

}  // namespace ombrixlib

// The IDispatch part of a data object.
#define YYX_IMPLEMENT_NO_DISPATCH(Class)                                                                          \
  HRESULT STDMETHODCALLTYPE Class::GetTypeInfoCount(UINT* count) {                                                \
    if (count) *count = 0;                                                                                        \
    return S_OK;                                                                                                  \
  }                                                                                                               \
  HRESULT STDMETHODCALLTYPE Class::GetTypeInfo(UINT, LCID, ITypeInfo** info) {                                    \
    if (info) *info = nullptr;                                                                                    \
    return S_OK;                                                                                                  \
  }                                                                                                               \
  HRESULT STDMETHODCALLTYPE Class::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {                        \
    return DISP_E_UNKNOWNNAME;                                                                                    \
  }                                                                                                               \
  HRESULT STDMETHODCALLTYPE Class::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { \
    return DISP_E_MEMBERNOTFOUND;                                                                                 \
  }

// AddRef and Release over the fields m_lRef and m_bDeleteOnRelease. `Deleted` is the pointer
// through which the object is deleted (its YObject part, or the class itself where the class
// has its own virtual destructor).
#define YYX_IMPLEMENT_REFCOUNT(Class, Deleted)                                             \
  ULONG STDMETHODCALLTYPE Class::AddRef() { return ULONG(InterlockedIncrement(&m_lRef)); } \
  ULONG STDMETHODCALLTYPE Class::Release() {                                               \
    LONG left = InterlockedDecrement(&m_lRef);                                             \
    if (left == 0 && m_bDeleteOnRelease) delete static_cast<Deleted*>(this);               \
    return ULONG(left);                                                                    \
  }
