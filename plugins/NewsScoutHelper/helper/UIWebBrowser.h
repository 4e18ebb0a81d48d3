// The embedded WebBrowser control of the sign-in dialog: a child window that hosts the web
// area's control (CLSID_WebBrowser) as an ActiveX host does, answers the control's questions to
// its document host (host info, context menu, keys, script errors, refresh, the ambient user
// agent and download flags) and forwards the control's events to the owner's handlers. Lives on
// the UI thread; owns the control, its site and its event sink.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/com/stream.h"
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

class TUIWebBrowser;

// What the user does with the mouse over the page: a right-button drag (down, move, up), a
// rocker (left then right, right then left), the wheel with a button held, the middle and the
// two extra buttons.
enum TMouseAction {
  maDown, maUp, maMove, maLR, maRL, maLScrollUp, maLScrollDown, maRScrollUp, maRScrollDown, maMid, maFour, maFive
};
// True when the handler took the action: the message that made it goes no further.
using TUIWebBrowserOnMouseAction = std::function<bool(TUIWebBrowser& sender, TMouseAction action, int x, int y)>;

// The browsers' look at each message of the UI thread's loops before it is dispatched: one hook
// of the thread's message retrieval for the module, made by the first browser and ended with
// the last one (or the module). The handlers run in the order they came until one handles the
// message, which then reaches nobody.
class THookApplicationMessage {
 public:
  using THandler = void (TUIWebBrowser::*)(MSG& message, bool& handled);
  static THookApplicationMessage& Instance();
  ~THookApplicationMessage();
  void Add(THandler handler, TUIWebBrowser* browser);
  void Remove(THandler handler, TUIWebBrowser* browser);
  void Handler(MSG& message, bool& handled);

 private:
  THookApplicationMessage() = default;
  static LRESULT GetMessageHook(int code, WPARAM wParam, LPARAM lParam);
  std::vector<std::pair<THandler, TUIWebBrowser*>> handlers_;
  HHOOK hook_ = nullptr;
};

// The messages of the favourites operations.
inline constexpr char16_t kUIWebBrowserCannotAddFavorite[] = u"このページはお気に入りに登録できません。";
inline constexpr char16_t kUIWebBrowserNoFavorites[] = u"お気に入りにアクセスできませんでした。";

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

  // The control to act on in place of one made by Create (tests give a recording one).
  void UseControl(IWebBrowser2* control) { browser_ = ComPtr<IWebBrowser2>(control); }

  // The control's own operations; E_FAIL before there is a control.
  HRESULT GoBack();
  HRESULT GoForward();
  HRESULT GoHome();
  HRESULT GoSearch();
  HRESULT Refresh();
  HRESULT Refresh2(int level);
  HRESULT Stop();
  HRESULT Quit();
  HRESULT Navigate(const std::u16string& url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                   VARIANT* headers);
  // Without post data and headers.
  HRESULT Navigate(const std::u16string& url, int flags = 0, const std::u16string& targetFrameName = {});
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers);
  HRESULT Navigate2(const std::u16string& url, int flags = 0, const std::u16string& targetFrameName = {});
  HRESULT ClientToWindow(int* width, int* height);
  HRESULT PutProperty(const std::u16string& name, const VARIANT& value);
  HRESULT GetProperty(const std::u16string& name, VARIANT* value);
  OLECMDF QueryStatusWB(OLECMDID command);
  HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size);
  // The control's ExecWB; its failure is answered, never thrown.
  HRESULT ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in = nullptr, VARIANT* out = nullptr);
  // Command `command` with option `option` on the document's command target: in the browser's
  // group when `invokeIE`, else in the standard one. E_FAIL without a document.
  HRESULT InvokeCMD(bool invokeIE, DWORD command, DWORD option, VARIANT* in = nullptr, VARIANT* out = nullptr);
  HRESULT Print();
  HRESULT PrintSetup();
  HRESULT PrintPreView();
  HRESULT PageSetup();
  HRESULT SaveDialog();
  HRESULT Properties();
  HRESULT Find();
  HRESULT ViewSource();
  HRESULT Options();
  HRESULT CopyToClipboard();
  // The text size step, kept within the control's range.
  HRESULT SetFontZoom(int step);
  int GetFontZoom();
  int FontZoomRangeLow();
  int FontZoomRangeHigh();
  HRESULT EditMode();
  HRESULT BrowserMode();

  // The shown document; null when there is none.
  ComPtr<IDispatch> Document() const;
  // The element that stands for the window: the root in standards mode, else the body; null
  // without a document or while loading.
  ComPtr<IDispatch> MainElement() const;
  // The control's address, fragment included; empty before the first page.
  std::u16string LocationURL() const;
  std::u16string LocationName() const;
  // The page's real address when it is shown from a saved ".mht" file and the host set it.
  std::u16string LocationURL2() const;
  std::u16string TrueLocationURL;
  bool Busy() const;
  // The shown document as text, through its stream persistence; empty without one.
  std::u16string DocumentSource() const;
  // Shows the text, or the file's contents, as the document's page.
  HRESULT SetDocumentSource(const std::u16string& text);
  HRESULT LoadDocumentSource(const std::u16string& fileName);
  // Loads the page of an address into the shown document through its moniker loading.
  HRESULT LoadHTTP(const std::u16string& url);
  // The user's mouse has not touched the page since `BrowserBusyFlag` was set, and it loads.
  bool BrowserBusy() const { return BrowserBusyFlag && Busy(); }
  bool BrowserBusyFlag = false;
  // Gives the page the keyboard, then tells OnFocused.
  void DocFocus(bool mouseClick);
  std::function<void()> OnFocused;

  // The user's Favorites folder (made when missing).
  static std::u16string getFavfolder();
  // An Internet shortcut named after the title in the Favorites folder; the title is the page's,
  // so the name is kept to one file inside the folder.
  static HRESULT addURLFavorites(const std::u16string& url, const std::u16string& title);
  // The current page as a favourite; false with a message to the user when it cannot be added.
  bool AddFavorites();
  // There is no Organize Favorites dialog on this platform: tells the user so.
  bool OrganizeFav();
  // For hosts that pump their own messages: dialog-message processing on the browser window.
  void MessageHandler_DLL(MSG& message, bool& handled);

  // Host options and their defaults.
  bool IeEnableAccelerator = true, IeNoContext = false, IeSCROLL_hidden = false, IeNO3DBORDER = false,
       IeDontSCRIPT = false, IeNoBehavior = false, IeAutoComplete = true, IeNoXPTheme = false;
  TDownLoadControl_ DownLoadControl = CS_Images | CS_Videos | CS_BGSounds;
  bool Lock = false;
  std::u16string UserAgent;  // empty: the control's own
  std::u16string TranseURL;  // the last address the control asked to translate
  bool ContextPopUp = false;

  // The control's events, in the order of its events interface. The sign-in dialog listens to
  // OnNavigateComplete2, OnDocumentComplete, OnWindowClosing and OnNewWindow3, which give it the
  // addresses as text. A `bool&` or pointer argument is the control's to read back.
  std::function<void(const std::u16string& text)> OnStatusTextChange;
  std::function<void(LONG progress, LONG progressMax)> OnProgressChange;
  std::function<void(LONG command, bool enable)> OnCommandStateChange;
  std::function<void()> OnDownloadBegin, OnDownloadComplete;
  std::function<void(const std::u16string& text)> OnTitleChange;
  std::function<void(const std::u16string& property)> OnPropertyChange;
  std::function<void(IDispatch* browser, const std::u16string& url, const VARIANT* flags, const std::u16string& frame,
                     const VARIANT* postData, const std::u16string& headers, bool& cancel)>
      OnBeforeNavigate2;
  std::function<void(IDispatch** browser, bool& cancel)> OnNewWindow2;
  std::function<void(const std::u16string& url)> OnNavigateComplete2, OnDocumentComplete;
  std::function<void()> OnQuit;
  std::function<void(bool visible)> OnVisible;
  std::function<void(bool shown)> OnToolBar, OnMenuBar, OnStatusBar;
  std::function<void(bool on)> OnFullScreen, OnTheaterMode;
  std::function<void(bool resizable)> OnWindowSetResizable;
  std::function<void(LONG value)> OnWindowSetLeft, OnWindowSetTop, OnWindowSetWidth, OnWindowSetHeight;
  std::function<void(bool isChildWindow, bool& cancel)> OnWindowClosing;
  std::function<void(LONG& width, LONG& height)> OnClientToHostWindow;
  std::function<void(LONG secureLockIcon)> OnSetSecureLockIcon;
  std::function<void(bool activeDocument, bool& cancel)> OnFileDownload;
  std::function<void(IDispatch* browser, const std::u16string& url, const std::u16string& frame, LONG statusCode,
                     bool& cancel)>
      OnNavigateError;
  std::function<void(IDispatch* browser)> OnPrintTemplateInstantiation, OnPrintTemplateTeardown;
  std::function<void(IDispatch* browser, const VARIANT* page, const VARIANT* done)> OnUpdatePageStatus;
  std::function<void(bool impacted)> OnPrivacyImpactedStateChange;
  std::function<void(const std::u16string& url, bool& cancel)> OnNewWindow3;
  std::function<void(LONG status)> OnSetPhishingFilterStatus;
  std::function<void(DWORD flags, DWORD validFlagsMask)> OnWindowStateChanged;
  std::function<void(LONG cause, IDispatch* browser, bool& cancel)> OnNewProcess;
  std::function<void(const std::u16string& url, DWORD count)> OnThirdPartyUrlBlocked;
  std::function<void(IDispatch* browser, const std::u16string& startUrl, const std::u16string& redirectUrl,
                     const std::u16string& frame, LONG statusCode)>
      OnRedirectXDomainBlocked;
  // Document-host events.
  std::function<HRESULT(WORD key, DWORD shift)> OnUITranslateAccelerator;  // shift: MK_CONTROL, MK_SHIFT, MK_ALT
  std::function<void(DWORD menuId, POINT point)> OnUIShowContextMenu;
  std::function<void(TUIWebBrowserScriptError& error)> OnScriptError;
  std::function<void(DWORD command, bool& cancel)> OnRefresh;
  std::function<void()> OnUnload;

  // An event of the control (its events interface's dispatch id and arguments, last first) to
  // the handler above that it names.
  void Invoked(DISPID id, DISPPARAMS* params);

  // The mouse actions over the page, and the tracked button press they follow (a message number,
  // 0 for none).
  TUIWebBrowserOnMouseAction OnMouseAction;
  UINT MouseDownFlag = 0;
  void MessageHook(MSG& message, bool& handled);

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
  bool InvokedNavigation(DISPID id, UINT count, const VARIANTARG* args);
  bool InvokedWindow(DISPID id, UINT count, const VARIANTARG* args);
  void Disconnect();
  void ClearResizeHandler();
  ComPtr<IOleCommandTarget> DocumentCommands() const;
  bool MouseActionTaken(TMouseAction action, POINT point, bool& handled);
  bool MouseButtons(const MSG& message, POINT point, bool inClient, bool& handled);
  bool MousePresses(const MSG& message, POINT point, bool inClient, bool& handled);
  bool swallowLeftUp_ = false, swallowRightUp_ = false;  // the next release of the button goes nowhere
  HRESULT LoadDocumentFrom(IStream* stream);

  std::u16string lastUrl_;  // the address shown when the window went, shown again in the next one

  HWND window_ = nullptr;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<TUIWebBrowserSite> site_;
  ComPtr<TUIWebBrowserEvents> events_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  bool comStarted_ = false;
};
