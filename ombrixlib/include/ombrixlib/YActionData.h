// The objects of the action machinery. YActionData is the base of the host's action classes:
// they supply the action itself (Execute, GetActionId, GetActionDescription) and may override
// the rest. YCmdUI holds the state of one command (enabled, check state, text) and records
// whether an update changed it. Both are COM-style data objects; the host places the inherited
// operations in its own tables, so their order is part of the interface. Counts are
// interlocked; everything else belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

class YICmdUI : public IDispatch {
 public:
  // Each setter answers the previous value.
  virtual bool STDMETHODCALLTYPE Enable(bool enable) = 0;
  virtual bool STDMETHODCALLTYPE IsEnabled() = 0;
  virtual int STDMETHODCALLTYPE SetCheck(int check) = 0;
  virtual int STDMETHODCALLTYPE GetCheck() = 0;
  virtual void STDMETHODCALLTYPE SetText(const WCHAR* text) = 0;
  // A YyxAlloc copy for the caller to free with YyxFree.
  virtual void STDMETHODCALLTYPE GetText(WCHAR** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YICmdUI, "4A02969F-C7BA-43C9-A4D5-75636C9885B8")

class YIActionData2 : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE Execute() = 0;
  virtual void STDMETHODCALLTYPE OnUpdateUI(YICmdUI* commandUI) = 0;
  // The action's id in the process-wide string-id registry.
  virtual UINT STDMETHODCALLTYPE GetActionId() = 0;
  // The text getters store a YyxAlloc copy for the caller to free with YyxFree.
  virtual void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetActionParam(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SetActionParam(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE GetActionName(WCHAR** text) = 0;
  virtual bool STDMETHODCALLTYPE InitializePlugin() = 0;
  virtual bool STDMETHODCALLTYPE FinalizePlugin() = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionData2, "04DBE292-CF85-425F-83D4-637E94A2516B")
// The id of the first action interface, which action objects answer too.
inline constexpr IID IID_YIActionData = tw::GuidFromText("FB7F4E46-4871-4E69-8DC1-8D3E8CB0D1BD");

class YYX_API YActionData : public YIActionData2, public YObject {
 public:
  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI* commandUI) override;
  void STDMETHODCALLTYPE GetActionParam(WCHAR** text) override;
  void STDMETHODCALLTYPE SetActionParam(const WCHAR* text) override;
  // The registry's text for GetActionId; the empty text for an id the registry does not know.
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override;
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  ~YActionData() override;

 protected:
  YActionData();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  YString m_strActionParam;
};

class YYX_API YCmdUI : public YICmdUI, public YObject {
 public:
  YCmdUI();
  ~YCmdUI() override;

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE Enable(bool enable) override;
  bool STDMETHODCALLTYPE IsEnabled() override;
  int STDMETHODCALLTYPE SetCheck(int check) override;
  int STDMETHODCALLTYPE GetCheck() override;
  // Marks the command modified even when the text is unchanged.
  void STDMETHODCALLTYPE SetText(const WCHAR* text) override;
  void STDMETHODCALLTYPE GetText(WCHAR** text) override;

  // Before an update: not modified, unchecked and enabled; the text is kept.
  void InitModifiedFlag();
  bool IsModified();

  LONG m_lRef;
  bool m_bDeleteOnRelease;
  bool m_bEnabled;
  YString m_strText;
  int m_nCheck;
  bool m_bModified;
};
