// The base of an option-dialog page that a module supplies: it is handed the page's dialog
// window when the page is set up, the page's commands and notifications, and the end of the
// dialog. COM-style data object with a fixed slot order; the count is interlocked, the rest
// belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"

class YIOptionDialogData : public IDispatch {
 public:
  // Four slots the library never calls; the deriving class decides what they do.
  virtual UINT_PTR STDMETHODCALLTYPE Reserved1() = 0;
  virtual UINT_PTR STDMETHODCALLTYPE Reserved2() = 0;
  virtual UINT_PTR STDMETHODCALLTYPE Reserved3() = 0;
  virtual UINT_PTR STDMETHODCALLTYPE Reserved4() = 0;
  virtual bool STDMETHODCALLTYPE InitializeDialog(HWND dialog) = 0;
  virtual bool STDMETHODCALLTYPE OnDialogCommand(HWND dialog, UINT command, LPARAM lParam) = 0;
  virtual bool STDMETHODCALLTYPE OnDialogNotify(HWND dialog, UINT code, LPARAM lParam) = 0;
  virtual bool STDMETHODCALLTYPE FinalizeDialog(HWND dialog, bool accepted) = 0;
};
TW_DECLARE_INTERFACE_ID(YIOptionDialogData, "F24E1A60-F1DE-4810-8046-D00DFF010830")

class YYX_API YOptionDialogData : public YIOptionDialogData, public YObject {
 public:
  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE InitializeDialog(HWND dialog) override;
  bool STDMETHODCALLTYPE OnDialogCommand(HWND dialog, UINT command, LPARAM lParam) override;
  bool STDMETHODCALLTYPE OnDialogNotify(HWND dialog, UINT code, LPARAM lParam) override;
  bool STDMETHODCALLTYPE FinalizeDialog(HWND dialog, bool accepted) override;
  ~YOptionDialogData() override;

 protected:
  YOptionDialogData();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
};
