#include "ombrixlib/YStatusBarItemData.h"

#include "runtime/DataObjectSupport.h"


YStatusBarItemData::YStatusBarItemData() : m_lRef(0), m_bDeleteOnRelease(true) {}

YStatusBarItemData::~YStatusBarItemData() = default;

HRESULT STDMETHODCALLTYPE YStatusBarItemData::QueryInterface(REFIID iid, void** object) {
  using Answers = tw::ComInterfaces<tw::AlsoAnswers<YIStatusBarItemData4, IID_YIStatusBarItemData,
                                                    IID_YIStatusBarItemData2, IID_YIStatusBarItemData5>,
                                    YIToolTip>;
  return Answers::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YStatusBarItemData, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YStatusBarItemData)

UINT STDMETHODCALLTYPE YStatusBarItemData::GetPaneStyle() { return YSBPS_TEXT; }
UINT STDMETHODCALLTYPE YStatusBarItemData::GetPaneWidth() { return 80; }
void STDMETHODCALLTYPE YStatusBarItemData::GetPaneText(WCHAR** text) { *text = nullptr; }
void STDMETHODCALLTYPE YStatusBarItemData::OnPaneDraw(HDC, RECT*) {}
bool STDMETHODCALLTYPE YStatusBarItemData::OnPaneAction() { return false; }
bool STDMETHODCALLTYPE YStatusBarItemData::OnPaneMenu() { return false; }
bool STDMETHODCALLTYPE YStatusBarItemData::OnPaneActionWithWindowRect(UINT, UINT, UINT, UINT) { return OnPaneAction(); }
bool STDMETHODCALLTYPE YStatusBarItemData::OnPaneMenuWithWindowRect(UINT, UINT, UINT, UINT) { return OnPaneMenu(); }
bool STDMETHODCALLTYPE YStatusBarItemData::IsEnableAction() { return true; }
HBITMAP STDMETHODCALLTYPE YStatusBarItemData::GetPaneIcon(bool) { return nullptr; }
