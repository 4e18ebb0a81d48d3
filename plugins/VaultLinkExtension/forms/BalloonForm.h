// The account plug-in's pop-up panel under the VaultLink button: the action panel (share, read
// later, save, send to phone, settings) in its three variants, the error panel that pages
// through the failed requests, the success and error notifications that fade out by
// themselves, and the offer of a service for the page. Everything is painted into one bitmap
// shown as a per-pixel-alpha layered window; only the links are click areas of their own. The
// window is reused for every showing. UI thread; the form owns its bitmaps and timers and
// borrows the images, texts, icons and the error list.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/OmbrixPassImageRes.h"
#include "account/OmbrixPassPlugin.h"
#include "account/ServiceIcons.h"
#include "account/VaultExtLang.h"
#include "actions/SharingActions.h"
#include "forms/FormBase.h"
#include "framework/Graphics.h"
#include "framework/ThreadTimer.h"

enum TBalloonFormButtons : unsigned char {
  bfbNone,
  bfbSetting,
  bfbShare,
  bfbReadLater,
  bfbSave,
  bfbSendToMobile,
  bfbErrorPanelPrev,
  bfbErrorPanelNext,
  bfbErrorPanelRetry,
  bfbErrorPanelOK,
  bfbErrorPanelIgnore,
  bfbDisableServicePagePopup
};
enum TBalloonButtonState : unsigned char { bbsHidden, bbsNormal, bbsHot, bbsPressed, bbsDisabled };
enum TBalloonLink : unsigned char { blNone, blLogin, blSetting, blDetail, blDisablePopup };

// Pressing and fading, in milliseconds.
inline constexpr DWORD kBalloonLongClickMillis = 500;
inline constexpr DWORD kBalloonAutoHideMillis = 3000;
inline constexpr DWORD kBalloonFadeStepMillis = 10;
inline constexpr int kBalloonFadeStep = 8;

struct TBalloonShowArgs {
  const std::map<std::u16string, std::u16string>* ServiceDisplayNameDict = nullptr;
  HWND ViewWindow = nullptr;
  TBriskBallonFormMode Mode = bfmShare;
  RECT ClientBox{};
  POINT ArrowPoint{};
  bool ShowArrow = true;
  bool PassGetStatusSuccess = false;
  TMobileNotificationStatus MobileStatus = mnsUnAvailable;
  bool AutoHide = false;
  TVaultLinkDetailedServiceType NotificationDetailedService = sdstSetting;
  std::vector<IVaultLinkErrorInfo>* ErrorDataList = nullptr;
  int ErrorIndex = 0;
  IVaultLinkErrorInfo NotificationErrorInfo;
  bool IsFullScreen = false;
  std::u16string ServicePagePopupService;
};

// When the balloon last closed, and when a click outside it last closed it.
DWORD LastBalloonCloseTick();
DWORD LastBalloonOutsideClickTick();

class TCustomControlToolTip;

class TBalloonForm : public TVaultLinkForm {
 public:
  using TNotify = std::function<void()>;

  TBalloonForm(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images);
  ~TBalloonForm() override;

  void ShowForm(const TBalloonShowArgs& args);
  // Repaints when the content, the hot or the pressed button changed since the last paint.
  void UpdateAll();
  void UpdateErrorPanel(int newIndex);
  void PassStatusChanged(bool passGetStatusSuccess, TMobileNotificationStatus mobileStatus);
  // The last press on a skippable button was a right click or a long click.
  bool IsDontSkipAction() const { return rightButtonDown_ || longMouseDown_; }
  bool Visible() const { return Handle() && IsWindowVisible(Handle()); }

  TNotify OnLogin, OnSetting, OnSendToMobile, OnShare, OnSave, OnReadLater, OnSettingLink, OnErrorDetail,
      OnDisableServicePagePopup;
  std::function<bool(TVaultLinkDetailedServiceType)> OnCheckCanSkip;
  std::function<void(const IVaultLinkErrorInfo&)> OnRetry;

  // The client rectangle less the frame: 2 px left and right, 3 at the bottom, 13 at the top
  // with the arrow (1 without).
  RECT BalloonClientRect() const;
  TBriskBallonFormMode BalloonFormMode() const { return mode_; }
  int ErrorIdx() const;
  TBalloonButtonState ButtonState(TBalloonFormButtons button) const;
  RECT ButtonRect(TBalloonFormButtons button) const;
  RECT LinkRect(TBalloonLink link) const;
  BYTE AlphaValue() const { return alpha_; }
  int Paints() const { return paints_; }
  const TBitmap& DisplayBitmap() const { return displayBitmap_; }
  // Input as the window receives it, in client coordinates; for the window procedure and tests.
  void MouseMove(POINT at);
  void MouseDown(POINT at, bool right);
  void MouseUp(POINT at, bool right);
  void LongClickElapsed();
  void GeneralTick();
  void FadeTick();
  // The owner the balloon is shown over and watched through: the core's main window, or
  // another window given before the first showing.
  void SetParentHandle(HWND parent) { parentHandle_ = parent; }
  // The action buttons' tool tips of this showing; null while the balloon is closed.
  const TCustomControlToolTip* ToolTip() const { return toolTip_.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnClosed() override;

 private:
  struct TButtonSpot {
    TBalloonFormButtons Button;
    RECT Rect;
  };
  void Layout();
  int FormWidth();
  int FormHeight();
  int ErrorPanelHeight();
  void PaintFrame();
  void PaintActionPanel(const RECT& b);
  void PaintErrorPanel(const RECT& b);
  void PaintNotification(const RECT& b);
  void PaintPopup(const RECT& b);
  void DrawButton(TBalloonFormButtons button, const char16_t* imageBase, int x, int y);
  void DrawText(const std::u16string& text, const RECT& rect, int colourIndex, UINT format, bool underline);
  SIZE TextSize(const std::u16string& text, bool underline = false);
  LONG WrappedHeight(const std::u16string& text, LONG width);
  std::u16string Text(const char16_t* key) const { return lang_ && key ? (*lang_)[key] : std::u16string(); }
  TBalloonFormButtons HitTest(POINT at) const;
  TBalloonLink LinkAt(POINT at) const;
  void Click(POINT at);
  void ClickLink(TBalloonLink link);
  void CloseAndFire(const TNotify& event);
  void DeleteCurrentError();
  void RestartAutoHide();
  void SetAlpha(int alpha);
  bool Skippable(TBalloonFormButtons button);
  std::u16string NotificationText() const;
  void RegisterToolTips();

  IServiceCoreWrap* const wrap_;
  TServiceIconMgr& icons_;
  const TVaultExtLangEx* const lang_;
  TOmbrixPassImageRes& images_;
  HWND parentHandle_ = nullptr;
  std::unique_ptr<TCustomControlToolTip> toolTip_;
  bool toolTipInit_ = false;
  HFONT font_ = nullptr, underlineFont_ = nullptr;
  TBalloonShowArgs args_;
  TBriskBallonFormMode mode_ = bfmShare;
  int errorIndex_ = 0;
  int errorPanelHeightCache_ = 0;
  bool drawOnce_ = false;
  TBalloonFormButtons hotButton_ = bfbNone, capturedButton_ = bfbNone, lastHotButton_ = bfbNone,
                      lastCapturedButton_ = bfbNone;
  POINT mouseDownPoint_{-1, -1};
  bool rightButtonDown_ = false, longMouseDown_ = false;
  std::vector<TButtonSpot> spots_;
  std::map<TBalloonFormButtons, TBalloonButtonState> states_;
  std::map<TBalloonLink, RECT> links_;
  TBitmap displayBitmap_, tempBitmap_;
  int width_ = 0, height_ = 0;
  BYTE alpha_ = 255;
  DWORD autoHideTimeStart_ = 0;
  int paints_ = 0;
  TThreadTimer generalTimer_, fadeTimer_, longClickTimer_;
};
