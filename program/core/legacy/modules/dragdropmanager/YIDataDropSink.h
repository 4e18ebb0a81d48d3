// The receiver of a window's drag notifications that old-interface code hands the legacy
// drag-and-drop module with the window (enter, leave, over, a further notification, drop), with
// the window and the OLE drag's values. The effect out-values take what the receiver allows.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/dragdrop.h"

class YIDataDropSink : public IDispatch {
 public:
  virtual DWORD STDMETHODCALLTYPE DragEnter(HWND window, IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;
  virtual void STDMETHODCALLTYPE DragLeave(HWND window) = 0;
  virtual DWORD STDMETHODCALLTYPE DragOver(HWND window, IDataObject* data, DWORD keys, POINTL point, DWORD* effect,
                                           DWORD reserved) = 0;
  virtual DWORD STDMETHODCALLTYPE DragNotify(HWND window, IDataObject* data, POINTL point, DWORD value) = 0;
  virtual bool STDMETHODCALLTYPE Drop(HWND window, IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDataDropSink, "3B53CABF-A017-4C07-B3E6-36D67D11D1D0")
