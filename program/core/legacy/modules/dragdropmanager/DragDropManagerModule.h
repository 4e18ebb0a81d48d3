// "dragdropmanager.yx", OLE drag and drop for old-interface code: drop targets registered and
// revoked per window, and drag data objects that carry global-memory blocks by clipboard format
// and run the system's drag loop. OmbrixLib fills a data object through YIOleDataSource and reads
// one through YIOleDataObject, so the data object keeps their layout and their ownership rules:
// a cached block belongs to the data object, and every block read out is the caller's copy.
// UI thread (the drag loop runs in the window's thread).
#pragma once

#include <utility>
#include <vector>

#include "modules/LegacyModule.h"
#include "ombrixlib/YWebData.h"
#include "platform/com/dragdrop.h"
#include "platform/com/object.h"

// The data source of a drag as the module hands it out: the cache of OmbrixLib's source, plus
// the medium hand-over and the drag itself.
class YIOleDragSource : public YIOleDataSource {
 public:
  // Always E_NOTIMPL: the data object takes blocks only through CacheGlobalData.
  virtual HRESULT STDMETHODCALLTYPE SetData(int unused, STGMEDIUM* medium, FORMATETC* format) = 0;
  // Runs the drag loop; the effect the drop took, 0 when it was cancelled or nothing took it.
  virtual DWORD STDMETHODCALLTYPE DoDragDrop(DWORD allowedEffects, int unused) = 0;
};
TW_DECLARE_INTERFACE_ID(YIOleDragSource, "5B0336AE-6F7A-4E52-8737-B0D7D0295A2E")

// The reading side of the same object under its own id.
class YIOleDragObject : public YIOleDataObject {};
TW_DECLARE_INTERFACE_ID(YIOleDragObject, "F8C2B979-7C2E-479E-AE25-E5BE1A3F8737")

class YIDragDropManager : public YIPlugin {
 public:
  // A new, empty data object with one reference for the caller.
  virtual YIOleDragSource* STDMETHODCALLTYPE CreateDataObject() = 0;
  // Registers a drop target for the window; a null handler registers nothing. Always true.
  virtual bool STDMETHODCALLTYPE RegisterDropTarget(HWND window, IUnknown* handler) = 0;
  // False when the module registered nothing for the window.
  virtual bool STDMETHODCALLTYPE RevokeDropTarget(HWND window) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDragDropManager, "11EEC675-82CD-4DEC-AD58-8F59B343E261")

class DropTarget;

class DragDropManagerModule final : public LegacyModule<DragDropManagerModule, ModuleInterface<YIDragDropManager>> {
 public:
  DragDropManagerModule();

  bool STDMETHODCALLTYPE FinalizePlugin() override;
  YIOleDragSource* STDMETHODCALLTYPE CreateDataObject() override;
  bool STDMETHODCALLTYPE RegisterDropTarget(HWND window, IUnknown* handler) override;
  bool STDMETHODCALLTYPE RevokeDropTarget(HWND window) override;

 private:
  ~DragDropManagerModule() override;

  // In registration order.
  std::vector<std::pair<HWND, tw::ComRef<DropTarget>>> targets_;
};
