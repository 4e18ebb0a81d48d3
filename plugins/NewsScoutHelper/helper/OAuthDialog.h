// The social sign-in dialog and its main-thread runner. TOAuthDialogCommon is a modal window
// owned by the main window that shows a service's sign-in page in the embedded browser and
// watches every address the browser reaches; the caller's callback recognises the redirect that
// carries the token, and the dialog closes as soon as it has one. Its silent form tries a
// sign-in with the cookies already held: hidden, leaving the owner enabled, ended by the first
// completed page or after 20 s. TGlobalSyncroObject runs work on the UI thread for a pool
// thread that needs the dialog, through a utility window of the UI thread.
// The dialog and its browser live on the UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helper/OAuthUtils.h"
#include "helper/UIWebBrowser.h"

inline constexpr char16_t kOAuthDialogClass[] = u"TOAuthDialogCommon";
// A silent attempt whose host never completes a page gives up after this long.
inline constexpr UINT kSilentDialogTimeoutMillis = 20000;

class TOAuthDialogCommon {
 public:
  explicit TOAuthDialogCommon(HWND parentHandle);
  ~TOAuthDialogCommon();
  TOAuthDialogCommon(const TOAuthDialogCommon&) = delete;
  TOAuthDialogCommon& operator=(const TOAuthDialogCommon&) = delete;

  // Shows `url` until a token is found, the page closes the window, the user closes it, or (in
  // silent mode) the first page completes; true with the outputs when a token was found.
  bool ExecuteDialog(HWND parentHandle, int dialogWidth, int dialogHeight, const std::u16string& dialogCaption,
                     const std::u16string& url, bool silent, std::u16string& accessToken, std::u16string& secret);
  TOAuthDialogGetAccessTokenProc OnGetToken;

  HWND Handle() const { return window_; }
  TUIWebBrowser& WebBrowser() { return *webBrowser_; }
  bool SilentMode() const { return silentMode_; }
  void Close();

 private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool MakeWindow(int width, int height, const std::u16string& caption);
  void Place();
  void TokenCheck(const std::u16string& address);
  void RunModalLoop();

  HWND parentHandle_;
  HWND window_ = nullptr;
  std::u16string accessToken_, secret_, url_;
  bool silentMode_ = false;
  bool closed_ = false;
  std::unique_ptr<TUIWebBrowser> webBrowser_;
  std::vector<std::u16string> translateUrlList_;
};

// Runs the dialog on the UI thread (directly there, else through TGlobalSyncroObject while the
// calling thread waits); BeforeExecute and AfterExecute see the dialog around its run. Any thread.
bool ExecuteCommonOAuthDialog(HWND parentHandle, int dialogWidth, int dialogHeight, const std::u16string& dialogCaption,
                              const std::u16string& url, bool silent, std::u16string& accessToken,
                              std::u16string& secret, const TOAuthDialogGetAccessTokenProc& getAccessToken,
                              const TOAuthDialogExecuteProc& beforeExecute, const TOAuthDialogExecuteProc& afterExecute);

class TGlobalSyncroObject {
 public:
  // Made on the UI thread (the plug-in's start), ended there (its end); tests make their own.
  static void Install();
  static void Uninstall();
  // Runs `proc` on the UI thread and returns after it ran; nothing when no instance exists.
  // Any thread.
  static void Synchronize(const std::function<void()>& proc);
  // The thread of the instance's window; 0 without one.
  static DWORD MainThreadId();
};
