#include "ombrixlib/YHistoryData.h"

#include "runtime/DataObjectSupport.h"

using ombrixlib::CopyText;

YIHistoryData* YHistoryData::CreateInstance(const WCHAR* title, const WCHAR* uri, UINT visit, bool cache) {
  auto* entry = new YHistoryData(title, uri, visit, cache);
  entry->AddRef();
  return entry;
}

YHistoryData::YHistoryData(const WCHAR* title, const WCHAR* uri, UINT visit, bool cache)
    : m_lRef(0), m_bDeleteOnRelease(true), m_strTitle(title), m_strUri(uri), m_nVisit(visit), m_bCache(cache) {}

YHistoryData::~YHistoryData() = default;

HRESULT STDMETHODCALLTYPE YHistoryData::QueryInterface(REFIID iid, void** object) {
  // The history interface derives from IUnknown virtually: IUnknown is that base of its own.
  return tw::ComInterfaces<YIHistoryData, IUnknown>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YHistoryData, YObject)

void STDMETHODCALLTYPE YHistoryData::GetTitle(WCHAR** text) {
  if (m_strTitle.IsEmpty()) {
    static_cast<YIHistoryData*>(this)->GetUri(text);
    return;
  }
  *text = CopyText(m_strTitle);
}

void STDMETHODCALLTYPE YHistoryData::GetUri(WCHAR** text) {
  *text = CopyText(m_strUri.IsEmpty() ? YString(u"about:blank") : m_strUri);
}

UINT STDMETHODCALLTYPE YHistoryData::GetVisit() { return m_nVisit; }

bool STDMETHODCALLTYPE YHistoryData::HasCache() { return false; }
