// The declarations that every COM-style data object of the library repeats: the three IUnknown
// operations and the four IDispatch operations, which these objects answer with "not
// supported". The fields behind a data object's bases begin with the reference count
// (m_lRef, 0 after construction) and the delete-on-release flag (m_bDeleteOnRelease, true).
#pragma once

#include "platform/com/automation.h"

#define YYX_DECLARE_DATA_OBJECT_UNKNOWN                                                                                \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;                                        \
  ULONG STDMETHODCALLTYPE AddRef() override;                                                                           \
  ULONG STDMETHODCALLTYPE Release() override;                                                                          \
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;                                                    \
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;                           \
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override; \
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,                 \
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
