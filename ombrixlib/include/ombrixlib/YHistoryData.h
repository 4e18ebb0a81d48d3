// One history entry (title, address, visit count) handed to older modules. The IUnknown part
// is a virtual base, so the entry's IUnknown and YIHistoryData addresses differ. The count is
// interlocked; the rest belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/com/unknown.h"

// Text getters store a YyxAlloc copy for the caller to free with YyxFree.
class YIHistoryData : public virtual IUnknown {
 public:
  // The address when the title is empty.
  virtual void STDMETHODCALLTYPE GetTitle(WCHAR** text) = 0;
  // "about:blank" when the address is empty.
  virtual void STDMETHODCALLTYPE GetUri(WCHAR** text) = 0;
  virtual UINT STDMETHODCALLTYPE GetVisit() = 0;
  virtual bool STDMETHODCALLTYPE HasCache() = 0;
};
TW_DECLARE_INTERFACE_ID(YIHistoryData, "5A87E0C5-67DA-47ED-BDCA-2221F59E7476")

class YYX_API YHistoryData : public YIHistoryData, public YObject {
 public:
  // A new entry with one reference. `cache` is kept but read by nothing.
  static YIHistoryData* CreateInstance(const WCHAR* title, const WCHAR* uri, UINT visit, bool cache);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  void STDMETHODCALLTYPE GetTitle(WCHAR** text) override;
  void STDMETHODCALLTYPE GetUri(WCHAR** text) override;
  UINT STDMETHODCALLTYPE GetVisit() override;
  // The entry keeps no cache: always false.
  bool STDMETHODCALLTYPE HasCache() override;
  ~YHistoryData() override;

 protected:
  YHistoryData(const WCHAR* title, const WCHAR* uri, UINT visit, bool cache);

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  YString m_strTitle;
  YString m_strUri;
  UINT m_nVisit;
  bool m_bCache;
};
