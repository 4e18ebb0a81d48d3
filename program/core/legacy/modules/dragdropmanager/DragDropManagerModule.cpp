#include "modules/dragdropmanager/DragDropManagerModule.h"

#include "platform/shell/dragdrop.h"
#include "platform/user.h"

namespace {

UINT UrlFormat() {
  static const UINT format = RegisterClipboardFormatW(u"UniformResourceLocator");
  return format;
}

class OleDragData;

// The system data object a drag hands to drop targets; it reads the cache of its owner, which
// may go before a target lets the object go.
class OleDataObjectImpl final : public tw::ComObject<OleDataObjectImpl, IDataObject> {
 public:
  explicit OleDataObjectImpl(OleDragData* owner) : owner_(owner) {}
  void Orphan() { owner_ = nullptr; }

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    const UINT cf = format->cfFormat;
    return cf == CF_TEXT || cf == CF_HDROP || cf == UrlFormat() ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (!formats) return E_POINTER;
    *formats = nullptr;
    if (direction == DATADIR_SET) return S_FALSE;
    const FORMATETC offered[3] = {
        {CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
        {CLIPFORMAT(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
        {CLIPFORMAT(UrlFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
    };
    return SUCCEEDED(SHCreateStdEnumFmtEtc(3, offered, formats)) && *formats ? S_OK : S_FALSE;
  }
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override {
    if (!advise_ && FAILED(CreateDataAdviseHolder(&advise_))) return E_FAIL;
    return advise_->Advise(this, format, flags, sink, connection);
  }
  STDMETHODIMP DUnadvise(DWORD connection) override {
    return advise_ ? advise_->Unadvise(connection) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** connections) override {
    if (!connections) return E_POINTER;
    *connections = nullptr;
    return advise_ ? advise_->EnumAdvise(connections) : E_FAIL;
  }

 private:
  ~OleDataObjectImpl() override {
    if (advise_) advise_->Release();
  }

  OleDragData* owner_;
  IDataAdviseHolder* advise_ = nullptr;
};

// Cancels on Escape or on both buttons, drops when both are up.
class DropSource final : public tw::ComObject<DropSource, IDropSource> {
 public:
  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
    const bool left = keys & MK_LBUTTON, right = keys & MK_RBUTTON;
    if (escapePressed || (left && right)) return DRAGDROP_S_CANCEL;
    if (!left && !right) return DRAGDROP_S_DROP;
    return S_OK;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

class OleDragData final : public tw::ComObject<OleDragData, YIOleDragSource, YIOleDragObject> {
 public:
  OleDragData() : inner_(OleDataObjectImpl::Make(this)), source_(DropSource::Make()) {}

  // The first cached block of the format, still owned by the cache; null when none.
  HGLOBAL Find(UINT format) const {
    for (const auto& entry : cache_)
      if (entry.first == format) return entry.second;
    return nullptr;
  }

  // YIOleDataSource
  void STDMETHODCALLTYPE CacheGlobalData(UINT format, HGLOBAL block, int) override {
    if (block) cache_.emplace_back(format, block);
  }
  void STDMETHODCALLTYPE Empty() override {
    // The blocks were handed over with the cache: they go with it.
    for (auto& entry : cache_) GlobalFree(entry.second);
    cache_.clear();
  }
  // YIOleDragSource
  HRESULT STDMETHODCALLTYPE SetData(int, STGMEDIUM* medium, FORMATETC* format) override {
    return inner_ ? inner_->SetData(format, medium, TRUE) : E_NOTIMPL;
  }
  DWORD STDMETHODCALLTYPE DoDragDrop(DWORD allowedEffects, int) override {
    if (!inner_ || !source_) return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    try {
      if (::DoDragDrop(inner_.Get(), source_.Get(), allowedEffects, &effect) != DRAGDROP_S_DROP) return DROPEFFECT_NONE;
    } catch (...) {
      // A fault inside a target's handler must not take the shell down with the drag.
      return DROPEFFECT_NONE;
    }
    return effect;
  }
  // YIOleDataObject
  bool STDMETHODCALLTYPE GetData(UINT format, STGMEDIUM* medium, int index) override {
    if (!inner_) return false;
    FORMATETC request{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, LONG(index), TYMED_HGLOBAL};
    return inner_->GetData(&request, medium) == S_OK;
  }
  HGLOBAL STDMETHODCALLTYPE GetGlobalData(UINT format, int) override {
    // The reader frees what it gets, so it gets a copy and the cache keeps its own block.
    HGLOBAL block = Find(format);
    return block ? static_cast<HGLOBAL>(OleDuplicateData(block, CLIPFORMAT(format), 0)) : nullptr;
  }
  bool STDMETHODCALLTYPE IsDataAvailable(UINT format, int) override { return Find(format) != nullptr; }

 private:
  ~OleDragData() override {
    if (inner_) inner_->Orphan();
    Empty();
  }

  tw::ComRef<OleDataObjectImpl> inner_;
  tw::ComRef<DropSource> source_;
  std::vector<std::pair<UINT, HGLOBAL>> cache_;  // in the order added; the first of a format wins
};

STDMETHODIMP OleDataObjectImpl::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_POINTER;
  if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
  HGLOBAL block = owner_ ? owner_->Find(format->cfFormat) : nullptr;
  if (!block) return S_FALSE;
  *medium = STGMEDIUM{};
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = static_cast<HGLOBAL>(OleDuplicateData(block, format->cfFormat, GMEM_FIXED));
  return S_OK;
}

}  // namespace

// The target of a window registered through the module: it keeps the data of the drag in
// progress and leaves every effect as the system offered it.
class DropTarget final : public tw::ComObject<DropTarget, IDropTarget> {
 public:
  explicit DropTarget(IUnknown* handler) : handler_(handler) { handler_->AddRef(); }

  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD*) override {
    if (data) data->AddRef();
    Forget();
    data_ = data;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP DragLeave() override {
    Forget();
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override {
    Forget();
    return S_OK;
  }

 private:
  ~DropTarget() override {
    Forget();
    handler_->Release();
  }
  void Forget() {
    if (IDataObject* data = std::exchange(data_, nullptr)) data->Release();
  }

  IUnknown* handler_;
  IDataObject* data_ = nullptr;
};

DragDropManagerModule::DragDropManagerModule()
    : LegacyModule(u"{A04B4EF8-0B93-4bb6-B9A7-D46FD926D675}") {}

DragDropManagerModule::~DragDropManagerModule() { FinalizePlugin(); }

bool DragDropManagerModule::FinalizePlugin() {
  for (auto& entry : targets_) RevokeDragDrop(entry.first);
  targets_.clear();
  return true;
}

YIOleDragSource* DragDropManagerModule::CreateDataObject() {
  tw::ComRef<OleDragData> data = OleDragData::Make();
  return data ? static_cast<YIOleDragSource*>(data.Detach()) : nullptr;
}

bool DragDropManagerModule::RegisterDropTarget(HWND window, IUnknown* handler) {
  if (!handler) return true;
  tw::ComRef<DropTarget> target = DropTarget::Make(handler);
  if (target && RegisterDragDrop(window, target.Get()) == S_OK) targets_.emplace_back(window, std::move(target));
  return true;
}

bool DragDropManagerModule::RevokeDropTarget(HWND window) {
  for (auto entry = targets_.begin(); entry != targets_.end(); ++entry) {
    if (entry->first != window) continue;
    RevokeDragDrop(window);
    targets_.erase(entry);
    return true;
  }
  return false;
}
