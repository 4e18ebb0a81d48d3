// Uniform data transfer: releasing a storage medium by its type, and the data-advise holder
// that data objects hand their DAdvise connections to.
#include <new>
#include <vector>

#include "platform/com/dragdrop.h"
#include "com/ItemEnumerator.h"
#include "platform/com/object.h"
#include "platform/gdi/functions.h"
#include "platform/kernel/file.h"

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  const bool releaser = medium->pUnkForRelease != nullptr;
  switch (medium->tymed) {
    case TYMED_HGLOBAL:
    case TYMED_MFPICT:
      if (!releaser && medium->hGlobal) GlobalFree(medium->hGlobal);
      break;
    case TYMED_ISTREAM:
      // A stream's or storage's reference is the medium's own, releaser or not.
      if (medium->pstm) medium->pstm->Release();
      break;
    case TYMED_ISTORAGE:
      if (medium->pstg) reinterpret_cast<IUnknown*>(medium->pstg)->Release();
      break;
    case TYMED_FILE:
      if (medium->lpszFileName) {
        if (!releaser) DeleteFileW(medium->lpszFileName);
        CoTaskMemFree(medium->lpszFileName);
      }
      break;
    case TYMED_GDI:
      if (!releaser && medium->hBitmap) DeleteObject(medium->hBitmap);
      break;
    default:
      break;
  }
  if (releaser) medium->pUnkForRelease->Release();
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

namespace {

STATDATA CopyWithSink(const STATDATA& from) {
  STATDATA copy = from;
  copy.formatetc.ptd = nullptr;  // target devices are not kept
  if (copy.pAdvSink) copy.pAdvSink->AddRef();
  return copy;
}

// The items an advise enumerator hands out carry a reference of their sink that the caller
// releases; the enumerator keeps one of its own.
struct SinkItems {
  static STATDATA Copy(const STATDATA& item) { return CopyWithSink(item); }
  static void Keep(STATDATA& item) {
    if (item.pAdvSink) item.pAdvSink->AddRef();
  }
  static void Drop(STATDATA& item) {
    if (item.pAdvSink) item.pAdvSink->Release();
  }
};
using StatDataEnumerator = tw::com::ItemEnumerator<IEnumSTATDATA, STATDATA, SinkItems>;

// Lives on the thread of the data object that made it.
class DataAdviseHolder final : public tw::ComObject<DataAdviseHolder, IDataAdviseHolder> {
 public:
  ~DataAdviseHolder() override {
    for (STATDATA& c : connections_) c.pAdvSink->Release();
  }

  STDMETHODIMP Advise(IDataObject* data, FORMATETC* format, DWORD advf, IAdviseSink* sink,
                      DWORD* connection) override {
    if (connection) *connection = 0;
    if (!format || !sink) return E_INVALIDARG;
    STATDATA entry{*format, advf, sink, nextConnection_++};
    connections_.push_back(CopyWithSink(entry));
    if (connection) *connection = entry.dwConnection;
    if ((advf & ADVF_PRIMEFIRST) && data) Send(connections_.back(), data);
    return S_OK;
  }

  STDMETHODIMP Unadvise(DWORD connection) override {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->dwConnection != connection) continue;
      IAdviseSink* sink = it->pAdvSink;
      connections_.erase(it);
      sink->Release();
      return S_OK;
    }
    return OLE_E_NOCONNECTION;
  }

  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override {
    if (!advises) return E_INVALIDARG;
    *advises = StatDataEnumerator::Make(connections_, 0).Detach();
    return *advises ? S_OK : E_OUTOFMEMORY;
  }

  STDMETHODIMP SendOnDataChange(IDataObject* data, DWORD, DWORD) override {
    if (!data) return E_INVALIDARG;
    // A sink may unadvise from inside its notification: go over a copy of the numbers.
    std::vector<DWORD> numbers;
    for (const STATDATA& c : connections_) numbers.push_back(c.dwConnection);
    for (DWORD number : numbers) {
      for (const STATDATA& c : connections_) {
        if (c.dwConnection != number) continue;
        STATDATA entry = CopyWithSink(c);
        Send(entry, data);
        if (entry.advf & ADVF_ONLYONCE) Unadvise(number);
        entry.pAdvSink->Release();
        break;
      }
    }
    return S_OK;
  }

 private:
  static void Send(const STATDATA& entry, IDataObject* data) {
    FORMATETC format = entry.formatetc;
    STGMEDIUM medium{};
    if (!(entry.advf & ADVF_NODATA) && SUCCEEDED(data->GetData(&format, &medium))) {
      entry.pAdvSink->OnDataChange(&format, &medium);
      ReleaseStgMedium(&medium);
    } else {
      medium.tymed = TYMED_NULL;
      entry.pAdvSink->OnDataChange(&format, &medium);
    }
  }

  std::vector<STATDATA> connections_;  // each holds a reference of its sink
  DWORD nextConnection_ = 1;
};

}  // namespace

HRESULT CreateDataAdviseHolder(IDataAdviseHolder** holder) {
  if (!holder) return E_INVALIDARG;
  *holder = DataAdviseHolder::Make().Detach();
  return *holder ? S_OK : E_OUTOFMEMORY;
}
