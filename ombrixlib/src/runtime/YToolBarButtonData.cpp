#include "ombrixlib/YToolBarButtonData.h"

#include "runtime/DataObjectSupport.h"

using ombrixlib::CopyText;

namespace {
constexpr UINT kNoImage = 0xFFFFFFFFu;
}  // namespace

// --- YToolBarButtonData ---

YToolBarButtonData::YToolBarButtonData()
    : m_lRef(0), m_bDeleteOnRelease(true), m_nImageIndex(kNoImage), m_bRightLabel(false), m_bDropDown(false) {}

YToolBarButtonData::~YToolBarButtonData() = default;

HRESULT STDMETHODCALLTYPE YToolBarButtonData::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<YIToolBarButtonData>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YToolBarButtonData, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YToolBarButtonData)

bool STDMETHODCALLTYPE YToolBarButtonData::IsDropDown() { return m_bDropDown; }
void STDMETHODCALLTYPE YToolBarButtonData::GetPopupMenuFile(WCHAR** file) { *file = nullptr; }
void STDMETHODCALLTYPE YToolBarButtonData::SetButtonImageIndex(UINT index) { m_nImageIndex = index; }
UINT STDMETHODCALLTYPE YToolBarButtonData::GetButtonImageIndex() { return m_nImageIndex; }
void STDMETHODCALLTYPE YToolBarButtonData::SetButtonText(const WCHAR* text) { m_strText = text; }
void STDMETHODCALLTYPE YToolBarButtonData::GetButtonText(WCHAR** text) { *text = CopyText(m_strText); }
void STDMETHODCALLTYPE YToolBarButtonData::SetButtonRightLabel(bool right) { m_bRightLabel = right; }
bool STDMETHODCALLTYPE YToolBarButtonData::IsShowButtonRightLabel() { return m_bRightLabel; }
void STDMETHODCALLTYPE YToolBarButtonData::SetDropDown(bool dropDown) { m_bDropDown = dropDown; }

// --- YToolBarButtonDataEx ---

YToolBarButtonDataEx::EmbeddedButtonData::EmbeddedButtonData() = default;
LONG STDMETHODCALLTYPE YToolBarButtonDataEx::EmbeddedButtonData::Execute() { return 0; }
UINT STDMETHODCALLTYPE YToolBarButtonDataEx::EmbeddedButtonData::GetCommandId() { return 0; }

YToolBarButtonDataEx::YToolBarButtonDataEx() : m_lRef(0), m_bDeleteOnRelease(true), m_nImageType(0) {}

YToolBarButtonDataEx::~YToolBarButtonDataEx() = default;

HRESULT STDMETHODCALLTYPE YToolBarButtonDataEx::QueryInterface(REFIID iid, void** object) {
  // Both button ids answer the outer object, never the embedded state.
  return tw::ComInterfaces<tw::AlsoAnswers<YIToolBarButtonDataEx, __uuidof(YIToolBarButtonData)>>::Query(this, iid,
                                                                                                          object);
}

YYX_IMPLEMENT_REFCOUNT(YToolBarButtonDataEx, YToolBarButtonDataEx)
YYX_IMPLEMENT_NO_DISPATCH(YToolBarButtonDataEx)

bool STDMETHODCALLTYPE YToolBarButtonDataEx::IsDropDown() { return m_data.IsDropDown(); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::GetPopupMenuFile(WCHAR** file) { m_data.GetPopupMenuFile(file); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::SetButtonImageIndex(UINT index) { m_data.SetButtonImageIndex(index); }
UINT STDMETHODCALLTYPE YToolBarButtonDataEx::GetButtonImageIndex() { return m_data.GetButtonImageIndex(); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::SetButtonText(const WCHAR* text) { m_data.SetButtonText(text); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::GetButtonText(WCHAR** text) { m_data.GetButtonText(text); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::SetButtonRightLabel(bool right) { m_data.SetButtonRightLabel(right); }
bool STDMETHODCALLTYPE YToolBarButtonDataEx::IsShowButtonRightLabel() { return m_data.IsShowButtonRightLabel(); }
void STDMETHODCALLTYPE YToolBarButtonDataEx::SetButtonImageType(UINT type) { m_nImageType = type; }
UINT STDMETHODCALLTYPE YToolBarButtonDataEx::GetButtonImageType() { return m_nImageType; }
void STDMETHODCALLTYPE YToolBarButtonDataEx::SetDropDown(bool dropDown) { m_data.SetDropDown(dropDown); }
