// YFrameSkinManager: the skinned non-client frame the library offers one top-level window: the
// caption, the border parts and three caption buttons drawn by the host's skin module, with its
// own hit testing, button tracking, caption tool tips, maximize geometry that keeps clear of
// auto-hide task bars, and a full-screen mode. It does not subclass the window: the window's
// procedure hands each message to WindowProc with a callback for its default processing and
// uses the answer. One instance per process, made and initialised by YyxInit, finalised and
// deleted by YyxTerminate; no window of this system forwards its messages to it, so at run time
// only the settings read by Initialize take effect.
//
// YSysButton: one caption button (close, maximize/restore or minimize), owned by the manager.
//
// UI thread only. The manager owns its buttons, the caption icon and the tool tip; the host's
// frame-skin interface is only borrowed while the host's skin module lives.
#pragma once

#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/user.h"
#include "platform/user/nonclient.h"

class YISkinManager;
class YToolTipCtrl;

// Runs the window's default processing of a message; true when it produced a result.
using YFrameDefaultProc = bool (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

class YYX_API YSysButton {
 public:
  // Ids of the three buttons.
  static constexpr UINT kClose = 19;
  static constexpr UINT kMaximize = 26;
  static constexpr UINT kMinimize = 27;

  explicit YSysButton(UINT id);
  virtual ~YSysButton();
  YSysButton(const YSysButton&) = delete;
  YSysButton& operator=(const YSysButton&) = delete;

  // Size and position from the host's rectangle of the button's command; false without one.
  virtual bool LoadSize(YISkinManager* skin, UINT command);
  virtual void Reserved();
  virtual UINT GetId() const;
  virtual POINT GetPos() const;
  virtual RECT GetRect() const;
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual SIZE GetSize() const;
  virtual void SetText(const WCHAR* normal, const WCHAR* alternate);
  // The alternate text when asked for the maximized form.
  virtual const YString& GetText(bool maximized) const;

  bool m_bPressed;
  bool m_bHot;
  bool m_bEnabled;

 protected:
  UINT m_uId;
  RECT m_rc;
  SIZE m_size;
  POINT m_pos;
  YString m_strText;
  YString m_strAltText;
};

class YYX_API YFrameSkinManager : public YObject {
 public:
  YFrameSkinManager();
  ~YFrameSkinManager() override;
  YFrameSkinManager(const YFrameSkinManager&) = delete;
  YFrameSkinManager& operator=(const YFrameSkinManager&) = delete;

  virtual void Initialize();
  virtual void Finalize();
  // True when the manager handled the message and wrote *result; false leaves it to the window.
  virtual bool WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, YFrameDefaultProc defaultProc,
                          void* context, LRESULT* result);
  virtual void OnWindowCreate(HWND window);
  virtual void OnWindowDestroy();
  virtual void OnSkinChanged();
  virtual bool IsFrameSkinEnabled();
  virtual bool OnClientFullScreenStateChanged(bool fullScreen);
  virtual bool IsWindowActive();
  virtual void OnChangeFrameSkinManager(bool apply);
  virtual void OnNcPaint(HRGN region);
  virtual bool OnNcCalcSize(bool calcValidRects, RECT* proposed);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnWindowPosChanging(WINDOWPOS* position);
  virtual void OnActivate(WPARAM wParam, LPARAM lParam);
  virtual bool OnNcActivate(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnNcMouseMove(UINT hitCode, POINT screenPoint);
  virtual int OnNcHitTest(POINT screenPoint);
  virtual void OnNcRButtonUp(UINT hitCode, POINT screenPoint);
  virtual void OnNcLButtonDown(UINT hitCode, POINT screenPoint);
  virtual void OnNcLButtonUp(UINT hitCode, POINT screenPoint);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  virtual void OnRButtonUp(UINT flags, POINT point);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual bool OnNcCreate(CREATESTRUCTW* create);
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSettingChange(UINT flag, const WCHAR* section);
  virtual bool OnInitMenuPopup(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual bool ModifyStyle(DWORD remove, DWORD add, UINT flags);
  virtual void GetFrameRect(RECT* rect);
  virtual void GetCaptionRect(RECT* rect);
  virtual void UpdateCaption();
  virtual void DrawNcCaption(HDC dc, const RECT* rect);
  virtual void DrawCaption(HDC dc, const RECT* rect);
  virtual void DrawTitleText(HDC dc, const RECT* rect);
  virtual void DrawNcFrame(HDC dc, const RECT* rect);
  virtual bool OnSetWindowRegion(int width, int height);
  virtual void OnTrackCaptionButtons(POINT screenPoint);
  virtual void StopCaptionButtonsTracking();
  virtual void RedrawCaptionButton(YSysButton* button);
  virtual void SetFullScreen(bool fullScreen);
  virtual void OnSettingChangeImpl();
  virtual void CreateSystemButton();
  virtual void DestroySystemButton();
  virtual YSysButton* GetSysButton(UINT id);
  virtual bool IsSystemMenuEnabled(UINT command);
  virtual void WorkToolTip(POINT screenPoint);
  virtual void MyReleaseCapture();
  // True for the tool-tip timers.
  virtual bool OnTimer(UINT_PTR id);
  virtual void TimerTooltipCallback(bool show);
  virtual YSysButton* GetSysButtonByCursor();
  void HideToolTip();

  // Tool-tip timing, process-wide and changeable.
  static UINT s_uToolTip_InitShowDelayTimerId;
  static DWORD s_dwToolTip_ShowDelayTime;
  static DWORD s_dwToolTip_MonitoringTime;
  static UINT s_uToolTip_InitAutoPopTimerId;
  static DWORD s_dwToolTip_AutoPopTime;

 protected:
  // The host's frame-skin interface, looked up again until it is found; null without one.
  static YISkinManager* FrameSkin();
  bool IsMaximized() const;
  bool CallDefault(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void FetchPartRects();
  void RedrawFrame();
  POINT HitPoint(POINT screenPoint);
  RECT CaptionHitRect();
  YSysButton* ButtonAt(POINT screenPoint);
  RECT ButtonHitRect(const YSysButton* button);
  void MoveToMonitor(UINT flags);
  bool WorkAreaOf(RECT* monitor, RECT* work, bool* primary);

  HWND m_hWnd;
  bool m_bRegionSet;
  bool m_bWindowActive;
  bool m_bSkinApplied;
  bool m_bFullScreen;
  int m_nSizePhase;
  int m_nStyleChangeGuard;
  UINT m_uHotButton;
  UINT m_uPressedButton;
  UINT m_uAutoHideEdges;  // 1 left, 2 right, 4 top, 8 bottom
  RECT m_rcCaptionUpdate;
  RECT m_rcIcon;
  int m_nLastCaptionHit;
  int m_nSysButtonPlacement;
  RECT m_rcFrame;
  RECT m_rcParts[8];
  UINT m_uTitleTextHeight;
  std::vector<YSysButton*> m_buttons;
  HICON m_hIcon;
  bool m_bWindowArrangementActive;
  YToolTipCtrl* m_pToolTip;
  YSysButton* m_pToolTipButton;
  bool m_bToolTipMaximized;
  UINT_PTR m_uShowDelayTimer;
  UINT_PTR m_uAutoPopTimer;
  bool m_bToolTipPopped;
  YSysButton* m_pLastToolTipButton;
  YString m_strToolTipText;

  // The default processing of the message being handled.
  YFrameDefaultProc m_fnDefault;
  void* m_pDefaultContext;
};
