// Dropped files as a message: the windows that accept them (DragAcceptFiles) and the target the
// drag loops use for such a window, which hands the files over as WM_DROPFILES.
#include <cstring>

#include "platform/com/stream.h"
#include "platform/shell/dragdrop.h"
#include "platform/user.h"
#include "user/input/DropTargets.h"

namespace {

FORMATETC FilesFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Takes what offers files; the files go to the window as a copy of the dropped block, whose
// point is put in the window's client coordinates. One drag at a time, on the window's thread.
class FilesTarget final : public tw::ComObject<FilesTarget, IDropTarget> {
 public:
  explicit FilesTarget(HWND window) : window_(window) {}

  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format = FilesFormat();
    offered_ = data && data->QueryGetData(&format) == S_OK;
    return Answer(effect);
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override { return Answer(effect); }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    FORMATETC format = FilesFormat();
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium))) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    const HGLOBAL copy = CopyForWindow(medium.hGlobal, point);
    ReleaseStgMedium(&medium);
    if (!copy || !PostMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0)) {
      if (copy) GlobalFree(copy);
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  HRESULT Answer(DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    *effect = offered_ ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    return S_OK;
  }

  // The receiver's own block: it frees it with DragFinish, whatever the source does with its own.
  HGLOBAL CopyForWindow(HGLOBAL block, POINTL point) const {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const void* bytes = size >= sizeof(DROPFILES) ? GlobalLock(block) : nullptr;
    if (!bytes) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* target = copy ? GlobalLock(copy) : nullptr;
    if (target) {
      std::memcpy(target, bytes, size);
      auto* head = static_cast<DROPFILES*>(target);
      POINT client{point.x, point.y};
      ScreenToClient(window_, &client);
      RECT area{};
      GetClientRect(window_, &area);
      head->pt = client;
      head->fNC = !(client.x >= area.left && client.x < area.right && client.y >= area.top && client.y < area.bottom);
      GlobalUnlock(copy);
    } else if (copy) {
      GlobalFree(copy);
      copy = nullptr;
    }
    GlobalUnlock(block);
    return copy;
  }

  const HWND window_;
  bool offered_ = false;
};

}  // namespace

namespace tw::com {

ComRef<IDropTarget> AcceptedFilesTarget(HWND hwnd) { return ComRef<IDropTarget>(FilesTarget::Make(hwnd)); }

}  // namespace tw::com

void DragAcceptFiles(HWND window, BOOL accept) {
  if (!IsWindow(window)) return;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE, accept ? (style | WS_EX_ACCEPTFILES) : (style & ~LONG_PTR(WS_EX_ACCEPTFILES)));
  // Other programs' drops reach the window's top-level window once it is on the screen.
  if (accept) tw::user::display::DropTargetRegistered(window);
}

void DragFinish(HDROP drop) {
  if (drop) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  const HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
  if (!point || !block || GlobalSize(block) < sizeof(DROPFILES)) return FALSE;
  const auto* head = static_cast<const DROPFILES*>(GlobalLock(block));
  if (!head) return FALSE;
  *point = head->pt;
  const BOOL client = !head->fNC;
  GlobalUnlock(block);
  return client;
}
