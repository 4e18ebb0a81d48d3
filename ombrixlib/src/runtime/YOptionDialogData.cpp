#include "ombrixlib/YOptionDialogData.h"

#include "runtime/DataObjectSupport.h"


YOptionDialogData::YOptionDialogData() : m_lRef(0), m_bDeleteOnRelease(true) {}

YOptionDialogData::~YOptionDialogData() = default;

HRESULT STDMETHODCALLTYPE YOptionDialogData::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<YIOptionDialogData>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YOptionDialogData, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YOptionDialogData)

bool STDMETHODCALLTYPE YOptionDialogData::InitializeDialog(HWND) { return true; }
bool STDMETHODCALLTYPE YOptionDialogData::OnDialogCommand(HWND, UINT, LPARAM) { return false; }
bool STDMETHODCALLTYPE YOptionDialogData::OnDialogNotify(HWND, UINT, LPARAM) { return false; }
bool STDMETHODCALLTYPE YOptionDialogData::FinalizeDialog(HWND, bool) { return true; }
