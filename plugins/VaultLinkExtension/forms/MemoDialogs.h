// The memo dialog (`TMobileMemoDialogForm`: up to 1000 characters for the phone, over the
// curtain), the error window of a failed request (`TFormError`), and the short animation over
// the page before a save, read-later or phone request goes out (`TSaveNotificationForm`).
// UI thread; the memo and error windows are made for one use, the notice lives with the plug-in.
#pragma once

#include <string>
#include <vector>

#include "account/OmbrixPassImageRes.h"
#include "account/ServiceIcons.h"
#include "account/VaultExtLang.h"
#include "actions/SharingActions.h"
#include "forms/PartialTransRgnForm.h"
#include "framework/ThreadTimer.h"

inline constexpr int kMemoMaxChars = 1000;

class TMobileMemoDialogForm : public TPartialTransRgnForm {
 public:
  enum : int { kMemoId = 401 };
  TMobileMemoDialogForm(IServiceCoreWrap* wrap, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images, HWND owner);
  ~TMobileMemoDialogForm() override;
  bool Prepare(const RECT& browserArea, const std::u16string& text);
  bool Execute(const RECT& browserArea, std::u16string& text);
  // Each line break counts two characters.
  int CurrentCharCount() const { return currentCharCount_; }
  std::u16string CounterText() const;
  bool CounterRed() const { return currentCharCount_ > kMemoMaxChars; }
  HWND Memo() const { return memo_; }
  HWND SendButton() const { return send_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PaintContent(HDC dc) override;

 private:
  void Refresh();

  IServiceCoreWrap* const wrap_;
  const TVaultExtLangEx* const lang_;
  TOmbrixPassImageRes& images_;
  HWND const ownerHandle_;
  HFONT font_ = nullptr;
  HWND memo_ = nullptr, send_ = nullptr;
  int currentCharCount_ = 0;
};

class TFormError : public TVaultLinkForm {
 public:
  TFormError(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images, HWND owner);
  ~TFormError() override;
  // False when there was nothing but the title to say: a plain message box said it.
  bool Prepare(TVaultLinkDetailedServiceType kind, const std::u16string& message, const std::vector<std::u16string>& services);
  void Execute(TVaultLinkDetailedServiceType kind, const std::u16string& message, const std::vector<std::u16string>& services);
  int ClientHeight() const;
  const std::u16string& Title() const { return title_; }
  bool OneLine() const { return oneLine_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);

  IServiceCoreWrap* const wrap_;
  TServiceIconMgr& icons_;
  const TVaultExtLangEx* const lang_;
  TOmbrixPassImageRes& images_;
  HWND const ownerHandle_;
  HFONT font_ = nullptr;
  std::u16string title_, message_;
  std::vector<std::u16string> services_;
  RECT detail_{};
  bool oneLine_ = false;
};

// The animation's picture positions at `t` ms after its start: slide ratios and, for the phone,
// the sign's zoom and rise; `closes` once the animation is over.
struct TNoticeFrame {
  double X = 0, Y = 0, Zoom = 0, Offset = 0;
  bool Closes = false;
};
TNoticeFrame NoticeFrameAt(TNotificationFormType type, double t);

class TSaveNotificationForm : public TVaultLinkForm {
 public:
  TSaveNotificationForm(IServiceCoreWrap* wrap, TOmbrixPassImageRes& images);
  ~TSaveNotificationForm() override;
  // Plays the animation of the type over the page view's top-left corner, from its start.
  void ShowNotification(TNotificationFormType type, HWND view);
  void Step();
  bool Playing() const { return Handle() && IsWindowVisible(Handle()); }
  // The window the notice is owned by and moves with: the core's main window, or another one
  // given before the first showing.
  void SetParentHandle(HWND parent) { parentHandle_ = parent; }

  // Posted to the notice when the view or the main window moved or changed size.
  static constexpr UINT kFollowViewMessage = 0x8001;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnClosed() override;

 private:
  void Paint(const TNoticeFrame& frame);
  void UpdateViewHandle(HWND view);

  IServiceCoreWrap* const wrap_;
  TOmbrixPassImageRes& images_;
  HWND parentHandle_ = nullptr;
  TNotificationFormType type_ = ntNone;
  HWND view_ = nullptr;
  TNoticeFrame lastFrame_{};
  DWORD animationStart_ = 0;
  TThreadTimer animationTimer_;
};
