// YComboBox: the library's combo box, made of three windows: a frame of the class
// "OmbrixComboBoxCtrl" that paints an icon at the left and a drop button at the right, a system
// "EDIT" child (YComboEdit) holding the text, and a "LISTBOX" (YComboListBox) that drops down as
// a top-most tool window. The owner hears of events through the window messages it chose per
// event (notification slots, sent to the notify window or the frame's parent) and through
// WM_COMMAND after the list closes. While a list is dropped the combo's pre-translation sends
// the thread's keyboard input to that list.
//
// UI thread only. The combo owns its edit and list objects (deleted when the frame is
// destroyed) and the tool tip; the icon handle stays the caller's. At most one list of the
// process is dropped at a time.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"
#include "ombrixlib/YWnd.h"

class YComboBox;
class YToolTipCtrl;

class YYX_API YComboEdit : public YWnd {
 public:
  YComboEdit();
  ~YComboEdit() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnSetFocus(HWND lostFocus);
  virtual void OnKillFocus(HWND gainedFocus);

  void SetParentCombo(YComboBox* combo) { m_pComboBox = combo; }
  void SetIdleText(const WCHAR* text) { m_strIdleText = text ? text : u""; }
  const YString& GetIdleText() const { return m_strIdleText; }

 protected:
  YComboBox* m_pComboBox;
  YString m_strIdleText;
  // A press that gave the edit the focus selected everything; the mouse stays captured until the
  // release, so that the release does not put the caret down.
  static bool s_bSelectAllCapture;
};

class YYX_API YComboListBox : public YWnd {
 public:
  YComboListBox();
  ~YComboListBox() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;

  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint(HDC dc);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  // True when the key closed the list.
  virtual bool OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnCancelMode();
  virtual void OnSetFocus(HWND lostFocus);
  virtual void OnKillFocus(HWND gainedFocus);
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);

  void SetParentCombo(YComboBox* combo) { m_pComboBox = combo; }

 protected:
  YComboBox* m_pComboBox;
};

class YYX_API YComboBox : public YWnd {
 public:
  // Notification slots: the index given to SetNotifyMessage.
  enum NotifySlot : UINT {
    kNotifyReturn = 0,       // Enter pressed in the edit (posted)
    kNotifyItemSet = 1,      // a list item's text was put into the edit
    kNotifyIconClick = 2,    // the icon was clicked (click mode 1)
    kNotifyIconDrag = 3,     // the icon was dragged (click mode 16)
    kNotifyEditUpdate = 4,   // the edit reported EN_UPDATE
    kNotifyIconDblClk = 5,   // the icon was double-clicked
    kNotifyKeyDown = 6,      // Down arrow in the edit
    kNotifyEditFocus = 7,    // the edit got the focus
    kNotifyEditBlur = 8,     // the edit lost the focus
    kNotifyBeforeItemSet = 9,  // before a list item's text is put into the edit
    kNotifyKeyUp = 10,       // Up arrow in the edit
    kNotifyOtherKey = 11,    // any other key in the edit (key code, key message's LPARAM)
    kNotifySlotCount = 12
  };
  // The codes of the WM_COMMAND report after the list closed.
  enum ListReport : UINT { kListChosen = 1, kListCancelled = 3 };

  YComboBox();
  ~YComboBox() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG* message) override;
  // A combo box cannot adopt an existing window.
  bool Install(HWND window) override;
  bool Uninstall() override;
  bool DestroyWindow() override;
  using YWnd::Create;

  virtual void OnDestroy();
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint(HDC dc);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonDblclk(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnCancelMode();
  virtual void OnSetFocus(HWND lostFocus);
  virtual void OnKillFocus(HWND gainedFocus);
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void OnDropDown();
  virtual void DrawDropDown(HDC dc, const RECT* rect, bool pressed, bool unused);
  virtual void GetDropRect(RECT* rect);
  virtual bool Create(DWORD editStyle, const RECT* rect, HWND parent, UINT id);

  bool SetIcon(HICON icon);
  void SetIconPath(const WCHAR* name);
  void SetIconWidth(int width) { m_nIconWidth = width; }
  void SetIconHeight(int height) { m_nIconHeight = height; }
  // 1: a click on the icon reports kNotifyIconClick; 16: a drag reports kNotifyIconDrag.
  void SetIconClickMode(UINT mode) { m_uIconClickMode = mode; }
  const YString& GetIconPath() const { return m_strIconPath; }

  int GetEditText(WCHAR* buffer, int count);
  YString GetEditText();
  bool SetEditText(const WCHAR* text);
  void SetIdleText(const WCHAR* text);
  HWND GetEditHwnd();
  HWND GetListBoxHwnd();

  int GetCount();
  bool SetItem(int index, const WCHAR* text);
  bool DeleteItem(int index);
  int GetCurSel();
  int SetCurSel(int index);

  // Slots 0 to 11; others are ignored.
  void SetNotifyMessage(UINT slot, UINT message);
  void SetNotifyWnd(HWND window) { m_hNotifyWnd = window; }
  // Returns the previous drop-down height.
  int SetComboHeight(int height);
  int GetComboHeight() const { return m_nDropDownHeight; }
  // Off makes the combo a pick-only list: the edit is disabled and a click anywhere drops it.
  void SetEditMode(bool on);

  void PlaceDropWnd();
  void ShowDropWnd();
  void Drop(bool show);
  bool IsDropped();
  bool IsMsgOK(HWND window, UINT message, LPARAM lParam);
  // Reports the closed list: kListChosen puts the selected item's text into the edit first.
  void SendListMessage(UINT code);
  static void HideActiveDropDown();
  // Sends (message, wParam, lParam) of the slot to the notify window; 0 when the slot is unset.
  LRESULT SendNotify(UINT slot, WPARAM wParam = 0, LPARAM lParam = 0);

  static YComboBox* m_pActiveComboBox;
  static YComboListBox* m_pActiveDropDown;
  static WNDPROC m_fnParentWndProc;

 protected:
  bool CreateListBox();
  void PostNotify(UINT slot);
  HWND NotifyTarget();
  bool InIconArea(POINT point) const;
  bool InDropArea(POINT point);
  void OnHoverTimer();
  void UpdateIconToolTip(POINT point);
  void SetToolTipText(UINT index, int stringId);

  bool m_bTimer;
  bool m_bHot;
  bool m_bDropButtonHot;
  int m_nDropButtonWidth;
  bool m_bPressed;
  int m_nDropDownHeight;
  YString m_strIconPath;
  YComboListBox* m_pListBox;
  YComboEdit* m_pEdit;
  HWND m_hEditWnd;
  HICON m_hIcon;
  UINT m_uNotifyMessages[kNotifySlotCount];
  int m_nIconWidth;
  int m_nIconHeight;
  UINT m_uIconClickMode;
  bool m_bIconCapture;
  int m_nMoveCount;
  bool m_bEditMode;
  HWND m_hNotifyWnd;
  YToolTipCtrl* m_pToolTip;
  YString m_strToolTipTexts[3];
};
