#include "ombrixlib/YOptionDialogData.h"

#include "DataObjectSupport.h"

using ombrixlib::HandOut;
using ombrixlib::MatchId;
using ombrixlib::NoInterface;

YOptionDialogData::YOptionDialogData() : m_lRef(0), m_bDeleteOnRelease(true) {}

YOptionDialogData::~YOptionDialogData() = default;

HRESULT STDMETHODCALLTYPE YOptionDialogData::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (MatchId(iid, {__uuidof(YIOptionDialogData), IID_IUnknown}) >= 0)
    return HandOut(static_cast<YIOptionDialogData*>(this), object);
  return NoInterface(object);
}

YYX_IMPLEMENT_REFCOUNT(YOptionDialogData, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YOptionDialogData)

bool STDMETHODCALLTYPE YOptionDialogData::InitializeDialog(HWND) { return true; }
bool STDMETHODCALLTYPE YOptionDialogData::OnDialogCommand(HWND, UINT, LPARAM) { return false; }
bool STDMETHODCALLTYPE YOptionDialogData::OnDialogNotify(HWND, UINT, LPARAM) { return false; }
bool STDMETHODCALLTYPE YOptionDialogData::FinalizeDialog(HWND, bool) { return true; }
