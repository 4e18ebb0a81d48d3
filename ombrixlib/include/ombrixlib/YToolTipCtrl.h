// YToolTipCtrl: a thin owner of a system tool tip window, one operation per tool tip message,
// plus shortcuts that build the tool record from an id for the owner window's tools.
// YToolInfo: the tool record (TOOLINFOW) with a filling constructor; being the record itself, it
// converts to a TOOLINFOW copy and its address is the record's.
// UI thread only. YToolTipCtrl owns its tool tip window (destroyed with the object).
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"
#include "platform/commctrl.h"

class YYX_API YToolInfo : public TOOLINFOW {
 public:
  YToolInfo();
  YToolInfo(UINT flags, HWND window, UINT_PTR id, const RECT* rect, HINSTANCE instance, const WCHAR* text,
            LPARAM param);
  YToolInfo(const YToolInfo& other);
  YToolInfo& operator=(const YToolInfo& other);

  // Clears the record and fills it; a null instance becomes the host's module instance and a
  // null rectangle leaves the rectangle empty.
  void Init(UINT flags, HWND window, UINT_PTR id, const RECT* rect, HINSTANCE instance, const WCHAR* text,
            LPARAM param);
};

class YYX_API YToolTipCtrl {
 public:
  YToolTipCtrl();
  ~YToolTipCtrl();
  // Copies share the tool tip window; whichever is destroyed first takes it down.
  YToolTipCtrl(const YToolTipCtrl& other);
  YToolTipCtrl& operator=(const YToolTipCtrl& other);
  YToolTipCtrl& operator=(HWND toolTip);

  explicit operator bool() const;
  bool IsNull() const;

  bool Create(HWND parent, HWND owner, DWORD exStyle, DWORD style);
  bool Destroy();
  static const WCHAR* GetWndClassName();
  YToolInfo NewInfo(UINT_PTR id, const WCHAR* text, const RECT* rect, UINT flags, LPARAM param) const;

  // Shortcuts for the owner window's tools (flags TTF_SUBCLASS).
  bool AddTool(UINT_PTR id, const WCHAR* text);
  void DelTool(UINT_PTR id);
  void UpdateTipText(UINT_PTR id, const WCHAR* text);
  void SetToolRect(UINT_PTR id, const RECT* rect);
  bool GetToolInfo(UINT_PTR id, UINT* flags, RECT* rect, WCHAR* text);
  // The tool's current text; valid until the next call.
  const WCHAR* GetText(UINT_PTR id);
  void TrackActivate(UINT_PTR id, bool activate);

  // Direct wrappers.
  bool AddTool(TOOLINFOW* info);
  void DelTool(TOOLINFOW* info);
  bool GetToolInfo(TOOLINFOW* info);
  void SetToolInfo(TOOLINFOW* info);
  void SetToolRect(TOOLINFOW* info);
  void GetText(TOOLINFOW* info);
  void UpdateTipText(TOOLINFOW* info);
  bool EnumTools(UINT index, TOOLINFOW* info);
  bool GetCurrentTool(TOOLINFOW* info);
  void TrackActivate(TOOLINFOW* info, bool activate);
  void TrackPosition(int x, int y);
  int GetToolCount();
  int GetDelayTime(DWORD which);
  void SetDelayTime(DWORD which, int milliseconds);
  void GetMargin(RECT* rect);
  void SetMargin(const RECT* rect);
  int GetMaxTipWidth();
  int SetMaxTipWidth(int width);
  COLORREF GetTipBkColor();
  void SetTipBkColor(COLORREF color);
  COLORREF GetTipTextColor();
  void SetTipTextColor(COLORREF color);
  SIZE GetBubbleSize(TOOLINFOW* info);
  bool SetTitle(UINT icon, const WCHAR* title);
  void GetTitle(TTGETTITLE* title);
  void SetWindowTheme(const WCHAR* name);
  void Activate(bool activate);
  void Pop();
  void Popup();
  void Update();
  bool AdjustRect(RECT* rect, bool larger);
  bool HitTest(TTHITTESTINFOW* info);
  void RelayEvent(MSG* message);

  // Composite operations.
  void SetDelayTime(int milliseconds);  // auto-pop, initial and reshow alike
  bool HitTest(POINT point, TOOLINFOW* info);
  void RelayEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RelayEventMouseMove(UINT flags, POINT point);
  YString GetCurrentToolText();
  void SetToolTips();  // hands the tool tip to a tool-bar owner
  bool IsWindowVisible();

 protected:
  HINSTANCE m_hInstance;
  HWND m_hWndOwner;
  HWND m_hWnd;

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
};
