/*
 * Decides whether a drag carries text and, on a drop, picks one string from it for the keyword
 * box. The system data object is wrapped in DroppedData so that YWebDataObjectAnalyzer can read
 * it; the analyzer's name is preferred and its address is the fallback. The result reaches the
 * window only while the sink is still attached to one.
 */
#include "modules/searchdock/SearchDropSink.h"

#include <cstring>

#include "modules/searchdock/YSearchWnd.h"
#include "ombrixlib/YWebData.h"

namespace {

template <class Interface>
struct UnknownFace : Interface {
  using ComInterface = IUnknown;
};

// The dropped system data object as the shell's readers of dropped pages read one: each block
// they take is a copy of their own.
class DroppedData final : public tw::ComObject<DroppedData, UnknownFace<YIOleDataObject>> {
 public:
  explicit DroppedData(IDataObject* data) : data_(data) {}

  // Asks for global memory only. On true the caller owns the medium and must release it with
  // ReleaseStgMedium.
  bool STDMETHODCALLTYPE GetData(UINT format, STGMEDIUM* medium, int index) override {
    FORMATETC etc{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, LONG(index), TYMED_HGLOBAL};
    return data_ && medium && SUCCEEDED(data_->GetData(&etc, medium));
  }
  HGLOBAL STDMETHODCALLTYPE GetGlobalData(UINT format, int index) override {
    STGMEDIUM medium{};
    if (!GetData(format, &medium, index)) return nullptr;
    HGLOBAL copy = nullptr;
    // A medium without a block, or a block of size 0, ends in a null result, the same answer as a
    // missing format.
    const SIZE_T size = medium.tymed == TYMED_HGLOBAL && medium.hGlobal ? GlobalSize(medium.hGlobal) : 0;
    if (size) {
      const void* from = GlobalLock(medium.hGlobal);
      copy = from ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
      if (void* to = copy ? GlobalLock(copy) : nullptr) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
      }
      if (from) GlobalUnlock(medium.hGlobal);
    }
    // The source's medium is released whether or not the copy worked; the copy is the caller's to
    // free.
    ReleaseStgMedium(&medium);
    return copy;
  }
  bool STDMETHODCALLTYPE IsDataAvailable(UINT format, int index) override {
    FORMATETC etc{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, LONG(index), TYMED_HGLOBAL};
    return data_ && data_->QueryGetData(&etc) == S_OK;
  }

 private:
  ~DroppedData() override = default;
  ComPtr<IDataObject> data_;
};

bool OffersText(IDataObject* data) {
  if (!data) return false;
  for (CLIPFORMAT format : {CLIPFORMAT(CF_UNICODETEXT), CLIPFORMAT(CF_TEXT)}) {
    // Index -1 asks for the whole content, not one numbered item.
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (data->QueryGetData(&etc) == S_OK) return true;
  }
  return false;
}

}  // namespace

DWORD SearchDropSink::DragOver(HWND, IDataObject* data, DWORD, POINTL, DWORD*, DWORD) { return OffersText(data) ? 1 : 0; }

bool SearchDropSink::Drop(HWND, IDataObject* data, DWORD, POINTL, DWORD*) {
  if (!OffersText(data)) return false;
  auto dropped = DroppedData::Make(data);
  YWebDataObjectAnalyzer analyzer(dropped.Get());
  YString text;
  if (!analyzer.GetName(text) || text.IsEmpty()) {
    text = u"";
    analyzer.GetUri(text);
  }
  if (window_) window_->TakeDroppedText(std::u16string(text.c_str() ? text.c_str() : u""));
  return true;
}
