// The page-search window's receiver of the legacy drag-and-drop module's notifications: it takes
// a drag that carries text, and a drop of it puts the dropped page's name (else its address or
// the text) into the keyword box. UI thread; borrows the window, which detaches it as it goes.
#pragma once

#include "base/LegacyHelpers.h"
#include "modules/dragdropmanager/YIDataDropSink.h"
#include "platform/com/object.h"

class YSearchWnd;

class SearchDropSink final : public tw::ComObject<SearchDropSink, NullDispatch<YIDataDropSink>> {
 public:
  explicit SearchDropSink(YSearchWnd* window) : window_(window) {}
  void Detach() { window_ = nullptr; }

  DWORD STDMETHODCALLTYPE DragEnter(HWND, IDataObject*, DWORD, POINTL, DWORD*) override { return 0; }
  void STDMETHODCALLTYPE DragLeave(HWND) override {}
  // 1 when the data offers text (CF_UNICODETEXT or CF_TEXT), else 0.
  DWORD STDMETHODCALLTYPE DragOver(HWND, IDataObject* data, DWORD, POINTL, DWORD*, DWORD) override;
  DWORD STDMETHODCALLTYPE DragNotify(HWND, IDataObject*, POINTL, DWORD) override { return 0; }
  // False, and nothing taken, without text in the data.
  bool STDMETHODCALLTYPE Drop(HWND, IDataObject* data, DWORD, POINTL, DWORD*) override;

 private:
  ~SearchDropSink() override = default;

  YSearchWnd* window_;
};
