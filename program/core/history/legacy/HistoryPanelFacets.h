// Further faces of the legacy history panel module that old hosts asked for: its tool-bar
// button (pictures, state and texts), its search, which shows the history's search page, a
// further event face; the receiver of its tree's drags is the drag-and-drop module's
// YIDataDropSink. The operations keep the order the old plug-ins implement them in. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIEventSinks.h"
#include "modules/dragdropmanager/YIDataDropSink.h"
#include "platform/com/dragdrop.h"

class YIPanelToolBarButton : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE ButtonReserved() = 0;
  virtual void STDMETHODCALLTYPE GetNormalBitmap(WCHAR** path) = 0;
  virtual void STDMETHODCALLTYPE GetHotBitmap(WCHAR** path) = 0;
  // 10 for the pressed state, 9 otherwise.
  virtual int STDMETHODCALLTYPE GetButtonState(bool pressed) = 0;
  virtual void STDMETHODCALLTYPE GetButtonText(int index, WCHAR** text) = 0;
  virtual INT_PTR STDMETHODCALLTYPE EchoValue(INT_PTR value) = 0;
  virtual bool STDMETHODCALLTYPE ButtonReserved2() = 0;
  virtual bool STDMETHODCALLTYPE ButtonReserved3() = 0;
};
TW_DECLARE_INTERFACE_ID(YIPanelToolBarButton, "C1B314B9-F034-4764-B622-849D5090E02F")

class YIPanelSearch : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE GetSearchDescription(WCHAR** text) = 0;
  virtual bool STDMETHODCALLTYPE Search(const WCHAR* query) = 0;
};
TW_DECLARE_INTERFACE_ID(YIPanelSearch, "BA8FCD20-FA4A-40D2-A742-1B7480A45CF1")

// A further event face of the old panels: it serves its own event and the theme change, and its
// two notifications need nothing of the history panel.
class YIPanelEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE PanelEventReserved1() = 0;
  virtual bool STDMETHODCALLTYPE PanelEventReserved2() = 0;
};
TW_DECLARE_INTERFACE_ID(YIPanelEventSink, "ADEB29B7-8F5A-44C3-9F00-A4C24D20687C")
