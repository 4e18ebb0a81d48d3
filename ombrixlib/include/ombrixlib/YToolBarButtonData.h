// The data objects of one tool-bar button: text, image index and type, drop-down arrow and
// label placement, which the library's tool bars read while drawing. The host derives its
// buttons from YToolBarButtonDataEx and supplies Execute and GetCommandId. COM-style data
// objects with a fixed slot order; counts are interlocked, the rest belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

class YIToolBarButtonData : public IDispatch {
 public:
  virtual LONG STDMETHODCALLTYPE Execute() = 0;
  // The string-id registry's id of the button's command.
  virtual UINT STDMETHODCALLTYPE GetCommandId() = 0;
  virtual bool STDMETHODCALLTYPE IsDropDown() = 0;
  // A YyxAlloc copy of the pop-up menu file's name, or null for no pop-up menu.
  virtual void STDMETHODCALLTYPE GetPopupMenuFile(WCHAR** file) = 0;
  // All bits set: no image.
  virtual void STDMETHODCALLTYPE SetButtonImageIndex(UINT index) = 0;
  virtual UINT STDMETHODCALLTYPE GetButtonImageIndex() = 0;
  virtual void STDMETHODCALLTYPE SetButtonText(const WCHAR* text) = 0;
  // A YyxAlloc copy for the caller to free with YyxFree.
  virtual void STDMETHODCALLTYPE GetButtonText(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SetButtonRightLabel(bool right) = 0;
  virtual bool STDMETHODCALLTYPE IsShowButtonRightLabel() = 0;
};
TW_DECLARE_INTERFACE_ID(YIToolBarButtonData, "C37E0D78-86B0-4AB5-9D1B-6B13BBB4A4CF")

class YIToolBarButtonDataEx : public YIToolBarButtonData {
 public:
  virtual void STDMETHODCALLTYPE SetButtonImageType(UINT type) = 0;
  virtual UINT STDMETHODCALLTYPE GetButtonImageType() = 0;
};
TW_DECLARE_INTERFACE_ID(YIToolBarButtonDataEx, "FD979B46-4FDB-49F9-BA1C-2B6FF0CF2C0B")

class YYX_API YToolBarButtonData : public YIToolBarButtonData, public YObject {
 public:
  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE IsDropDown() override;
  void STDMETHODCALLTYPE GetPopupMenuFile(WCHAR** file) override;
  void STDMETHODCALLTYPE SetButtonImageIndex(UINT index) override;
  UINT STDMETHODCALLTYPE GetButtonImageIndex() override;
  void STDMETHODCALLTYPE SetButtonText(const WCHAR* text) override;
  void STDMETHODCALLTYPE GetButtonText(WCHAR** text) override;
  void STDMETHODCALLTYPE SetButtonRightLabel(bool right) override;
  bool STDMETHODCALLTYPE IsShowButtonRightLabel() override;
  virtual void STDMETHODCALLTYPE SetDropDown(bool dropDown);
  ~YToolBarButtonData() override;

 protected:
  YToolBarButtonData();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  UINT m_nImageIndex;
  YString m_strText;
  bool m_bRightLabel;
  bool m_bDropDown;
};

class YYX_API YToolBarButtonDataEx : public YIToolBarButtonDataEx {
 public:
  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE IsDropDown() override;
  void STDMETHODCALLTYPE GetPopupMenuFile(WCHAR** file) override;
  void STDMETHODCALLTYPE SetButtonImageIndex(UINT index) override;
  UINT STDMETHODCALLTYPE GetButtonImageIndex() override;
  void STDMETHODCALLTYPE SetButtonText(const WCHAR* text) override;
  void STDMETHODCALLTYPE GetButtonText(WCHAR** text) override;
  void STDMETHODCALLTYPE SetButtonRightLabel(bool right) override;
  bool STDMETHODCALLTYPE IsShowButtonRightLabel() override;
  void STDMETHODCALLTYPE SetButtonImageType(UINT type) override;
  UINT STDMETHODCALLTYPE GetButtonImageType() override;
  virtual ~YToolBarButtonDataEx();
  virtual void STDMETHODCALLTYPE SetDropDown(bool dropDown);

  // The button state behind the outer object; it lives and dies with it, so its own count
  // is never used.
  class YYX_API EmbeddedButtonData : public YToolBarButtonData {
   public:
    EmbeddedButtonData();
    LONG STDMETHODCALLTYPE Execute() override;
    UINT STDMETHODCALLTYPE GetCommandId() override;
  };

 protected:
  YToolBarButtonDataEx();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  EmbeddedButtonData m_data;
  UINT m_nImageType;
};
