#include "WidgetDropTarget.h"

#include "platform/user.h"

namespace {

WidgetDragTexts TextsOf(const WidgetDragData& payload) {
  return WidgetDragTexts{payload.title, payload.uri, payload.text, payload.fileName, payload.object};
}

// Where a drag leaves to: outside every element.
constexpr POINT kLeftPoint{-10000, -10000};

}  // namespace

WidgetDropTarget::WidgetDropTarget(WidgetDragHost* host) : host_(host) {
  // Without the shell's drop-image object its calls are skipped.
  CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IDropTargetHelper),
                   dropImage_.PutVoid());
}

POINT WidgetDropTarget::ToClient(POINTL screen) const {
  POINT p{screen.x, screen.y};
  ScreenToClient(host_->DragWindowHandle(), &p);
  return p;
}

STDMETHODIMP WidgetDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  payload_ = WidgetDragData(data);
  *effect = DROPEFFECT_MOVE;
  POINT screen{point.x, point.y};
  if (dropImage_) dropImage_->DragEnter(host_->DragWindowHandle(), data, &screen, DROPEFFECT_MOVE);
  Report(kDragEnter, ToClient(point));
  return S_OK;
}

STDMETHODIMP WidgetDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = DROPEFFECT_MOVE;
  const POINT client = ToClient(point);
  if (client.x == last_.x && client.y == last_.y) {
    *effect = lastEffect_;
    return S_OK;
  }
  host_->QueryDropEffect(host_->DragWindowHandle(), client.x, client.y, TextsOf(payload_), effect);
  POINT screen{point.x, point.y};
  if (dropImage_) dropImage_->DragOver(&screen, *effect);
  Report(kDragOver, client);
  last_ = client;
  lastEffect_ = *effect;
  return S_OK;
}

STDMETHODIMP WidgetDropTarget::DragLeave() {
  if (dropImage_) dropImage_->DragLeave();
  Report(kDragLeave, kLeftPoint);
  return S_OK;
}

STDMETHODIMP WidgetDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = DROPEFFECT_COPY;
  POINT screen{point.x, point.y};
  if (dropImage_) dropImage_->Drop(data, &screen, DROPEFFECT_COPY);
  Report(kDrop, ToClient(point));
  return S_OK;
}

void WidgetDropTarget::Report(UINT code, POINT client) {
  host_->NotifyDropTarget(host_->DragWindowHandle(), code, 0, client.x, client.y, TextsOf(payload_), u"");
}
