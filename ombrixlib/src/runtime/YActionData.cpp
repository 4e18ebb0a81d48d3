#include "ombrixlib/YActionData.h"

#include "runtime/DataObjectSupport.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"

using ombrixlib::CopyText;

// --- YActionData ---

YActionData::YActionData() : m_lRef(0), m_bDeleteOnRelease(true) {}

YActionData::~YActionData() = default;

HRESULT STDMETHODCALLTYPE YActionData::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<YIActionData2, IID_YIActionData>>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YActionData, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YActionData)

void STDMETHODCALLTYPE YActionData::OnUpdateUI(YICmdUI*) {}

void STDMETHODCALLTYPE YActionData::GetActionParam(WCHAR** text) { *text = CopyText(m_strActionParam); }

void STDMETHODCALLTYPE YActionData::SetActionParam(const WCHAR* text) { m_strActionParam = text; }

void STDMETHODCALLTYPE YActionData::GetActionName(WCHAR** text) {
  YStringIdManager* registry = YyxGetStringIdManager();
  const WCHAR* name = registry ? registry->IdToString(int(GetActionId())) : nullptr;
  *text = CopyText(YString(name ? name : u""));
}

bool STDMETHODCALLTYPE YActionData::InitializePlugin() { return true; }

bool STDMETHODCALLTYPE YActionData::FinalizePlugin() { return true; }

// --- YCmdUI ---

YCmdUI::YCmdUI() : m_lRef(0), m_bDeleteOnRelease(true), m_bEnabled(true), m_nCheck(0), m_bModified(false) {}

YCmdUI::~YCmdUI() = default;

HRESULT STDMETHODCALLTYPE YCmdUI::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<YICmdUI>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YCmdUI, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YCmdUI)

bool STDMETHODCALLTYPE YCmdUI::Enable(bool enable) {
  bool previous = m_bEnabled;
  m_bEnabled = enable;
  if (enable != previous) m_bModified = true;
  return previous;
}

bool STDMETHODCALLTYPE YCmdUI::IsEnabled() { return m_bEnabled; }

int STDMETHODCALLTYPE YCmdUI::SetCheck(int check) {
  int previous = m_nCheck;
  m_nCheck = check;
  if (check != previous) m_bModified = true;
  return previous;
}

int STDMETHODCALLTYPE YCmdUI::GetCheck() { return m_nCheck; }

void STDMETHODCALLTYPE YCmdUI::SetText(const WCHAR* text) {
  m_bModified = true;
  m_strText = text;
}

void STDMETHODCALLTYPE YCmdUI::GetText(WCHAR** text) { *text = CopyText(m_strText); }

void YCmdUI::InitModifiedFlag() {
  m_bModified = false;
  m_nCheck = 0;
  m_bEnabled = true;
}

bool YCmdUI::IsModified() { return m_bModified; }
