// The embedded WebBrowser control of the sign-in dialog: a child window that hosts the web
// area's control (CLSID_WebBrowser) as an ActiveX host does, answers the control's questions to
// its document host (host info, context menu, keys, script errors, refresh, the ambient user
// agent and download flags) and forwards the control's events to the owner's handlers. Lives on
// the UI thread; owns the control, its site and its event sink.
#pragma once

#include <functional>
#include <string>

#include "core_library/RefHolder.h"
#include "platform/web_host.h"

class TUIWebBrowserSite;
class TUIWebBrowserEvents;

// The download options, bit 0 first.
enum TDownLoadControlMember : WORD {
  CS_Images = 1 << 0,
  CS_Videos = 1 << 1,
  CS_BGSounds = 1 << 2,
  CS_NoScripts = 1 << 3,
  CS_NoJava = 1 << 4,
  CS_NoActiveXRun = 1 << 5,
  cs_NoActiveXDownLoad = 1 << 6,
  CS_DownLoadOnly = 1 << 7,
  CS_ReSynchronize = 1 << 8,
  CS_NoCash = 1 << 9,
  CS_NoFrame = 1 << 10,
  CS_ForceOffLine = 1 << 11,
  CS_NoClientPull = 1 << 12,
  CS_Silent = 1 << 13,
  CS_OffLine = 1 << 14,
};
using TDownLoadControl_ = WORD;

// What a script error handler is told, and what it answers.
struct TUIWebBrowserScriptError {
  std::u16string errorLine, errorCharacter, errorCode, errorMessage, errorUrl;
  bool continueScript = true;
  bool showDialog = false;
};

inline constexpr char16_t kUIWebBrowserClass[] = u"TUIWebBrowser";

class TUIWebBrowser {
 public:
  TUIWebBrowser();
  ~TUIWebBrowser();
  TUIWebBrowser(const TUIWebBrowser&) = delete;
  TUIWebBrowser& operator=(const TUIWebBrowser&) = delete;

  // The host window as a visible child of `parent` filling `bounds`, with the control in it;
  // false when either cannot be made.
  bool Create(HWND parent, const RECT& bounds);
  HWND Window() const { return window_; }
  IWebBrowser2* ControlInterface() const { return browser_.Get(); }

  HRESULT Navigate(const std::u16string& url);
  void Stop();
  // The control's address, fragment included; empty before the first page.
  std::u16string LocationURL() const;
  bool Busy() const;

  // Host options and their defaults.
  bool IeEnableAccelerator = true, IeNoContext = false, IeSCROLL_hidden = false, IeNO3DBORDER = false,
       IeDontSCRIPT = false, IeNoBehavior = false, IeAutoComplete = true, IeNoXPTheme = false;
  TDownLoadControl_ DownLoadControl = CS_Images | CS_Videos | CS_BGSounds;
  bool Lock = false;
  std::u16string UserAgent;  // empty: the control's own
  std::u16string TranseURL;  // the last address the control asked to translate
  bool ContextPopUp = false;

  // The control's events that the dialog listens to.
  std::function<void(const std::u16string& url)> OnNavigateComplete2, OnDocumentComplete;
  std::function<void(bool isChildWindow, bool& cancel)> OnWindowClosing;
  std::function<void(const std::u16string& url, bool& cancel)> OnNewWindow3;
  // Document-host events.
  std::function<HRESULT(WORD key, DWORD shift)> OnUITranslateAccelerator;  // shift: MK_CONTROL, MK_SHIFT, MK_ALT
  std::function<void(DWORD menuId, POINT point)> OnUIShowContextMenu;
  std::function<void(TUIWebBrowserScriptError& error)> OnScriptError;
  std::function<void(DWORD command, bool& cancel)> OnRefresh;
  std::function<void()> OnUnload;

  // The answers to the control, as its site gives them.
  DWORD HostInfoFlags() const;
  DWORD DownloadControlFlags() const;
  HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out);
  HRESULT AmbientProperty(DISPID id, VARIANT* result) const;
  HRESULT TranslateAccelerator(UINT message, WPARAM key);
  HRESULT ShowContextMenu(DWORD menuId, POINT point);

 private:
  friend class TUIWebBrowserEvents;
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Invoked(DISPID id, DISPPARAMS* params);
  void Disconnect();

  HWND window_ = nullptr;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<TUIWebBrowserSite> site_;
  ComPtr<TUIWebBrowserEvents> events_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  bool comStarted_ = false;
};
