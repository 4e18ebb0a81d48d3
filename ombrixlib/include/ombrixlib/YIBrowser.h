// The old browser interface and its companions: YIBrowser, the page object that an old browser
// plug-in's factory makes (one page with its own window), the interfaces a page object may answer
// beside it, and YIWindow, the old-interface window of one tab that the core hands to the page.
// Old plug-ins, the page engines and the core call these operations by position, so the order of
// every declaration below is part of the interface. Texts handed out through out-parameters are
// YyxAlloc blocks that the receiver frees with YyxFree; texts passed in stay the caller's. UI
// thread unless an operation says otherwise.
#pragma once

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YValue.h"

using YyxBrowserCallback = void (*)(void* context);

// One page. The base id gives the operations up to GetTitle; the later ids kYIBrowserViewId and
// kYIBrowserValueId give the same object with the view operations and with the values and the
// window handle. An object that answers a later id provides every operation up to it. The query
// operations (Can...) answer whether the command before them is offered.
class YIBrowser : public IDispatch {
 public:
  virtual HWND STDMETHODCALLTYPE CreateBlank(HWND parent) = 0;                                  // 7
  // The page's window under the parent, opened at the address; 0 on failure.
  virtual HWND STDMETHODCALLTYPE CreateView(HWND parent, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  // True when the page has closed and may be released.
  virtual bool STDMETHODCALLTYPE Close() = 0;                                                   // 9
  virtual void STDMETHODCALLTYPE Move(int x, int y, int width, int height) = 0;
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  // The automation object of the hosted browser control.
  virtual void STDMETHODCALLTYPE GetWebBrowser(IDispatch** control) = 0;
  // The factory that made the page, with a new reference.
  virtual YIBrowserFactory* STDMETHODCALLTYPE GetFactory() = 0;                                 // 13
  virtual void STDMETHODCALLTYPE Navigate(const WCHAR* address) = 0;
  virtual void STDMETHODCALLTYPE NavigateWithPost(const WCHAR* address, const WCHAR* headers, const void* data,
                                                  DWORD length) = 0;
  virtual bool STDMETHODCALLTYPE CanNavigateWithPost() = 0;
  virtual void STDMETHODCALLTYPE Refresh(bool complete) = 0;                                    // 17
  virtual bool STDMETHODCALLTYPE CanRefresh() = 0;
  virtual void STDMETHODCALLTYPE Stop() = 0;
  virtual bool STDMETHODCALLTYPE CanStop() = 0;
  virtual void STDMETHODCALLTYPE GoHome() = 0;                                                  // 21
  virtual bool STDMETHODCALLTYPE CanGoHome() = 0;
  virtual void STDMETHODCALLTYPE GoBack() = 0;
  virtual bool STDMETHODCALLTYPE CanGoBack() = 0;
  virtual void STDMETHODCALLTYPE GoForward() = 0;                                               // 25
  virtual bool STDMETHODCALLTYPE CanGoForward() = 0;
  virtual void STDMETHODCALLTYPE ShowFind() = 0;
  virtual bool STDMETHODCALLTYPE CanShowFind() = 0;
  virtual void STDMETHODCALLTYPE ShowProperties() = 0;                                          // 29
  virtual bool STDMETHODCALLTYPE CanShowProperties() = 0;
  virtual void STDMETHODCALLTYPE PrintSetup() = 0;
  virtual bool STDMETHODCALLTYPE CanPrintSetup() = 0;
  virtual void STDMETHODCALLTYPE PrintPreview() = 0;                                            // 33
  virtual bool STDMETHODCALLTYPE CanPrintPreview() = 0;
  virtual void STDMETHODCALLTYPE Print() = 0;
  virtual bool STDMETHODCALLTYPE CanPrint() = 0;
  virtual void STDMETHODCALLTYPE Save() = 0;                                                    // 37
  virtual bool STDMETHODCALLTYPE CanSave() = 0;
  virtual void STDMETHODCALLTYPE SaveAs() = 0;
  virtual bool STDMETHODCALLTYPE CanSaveAs() = 0;
  virtual void STDMETHODCALLTYPE Undo() = 0;                                                    // 41
  virtual bool STDMETHODCALLTYPE CanUndo() = 0;
  virtual void STDMETHODCALLTYPE Cut() = 0;
  virtual bool STDMETHODCALLTYPE CanCut() = 0;
  virtual void STDMETHODCALLTYPE Copy() = 0;                                                    // 45
  virtual bool STDMETHODCALLTYPE CanCopy() = 0;
  virtual void STDMETHODCALLTYPE Paste() = 0;
  virtual bool STDMETHODCALLTYPE CanPaste() = 0;
  virtual void STDMETHODCALLTYPE SelectAll() = 0;                                               // 49
  virtual bool STDMETHODCALLTYPE CanSelectAll() = 0;
  virtual void STDMETHODCALLTYPE SetFocus() = 0;
  virtual void STDMETHODCALLTYPE PostViewMessage() = 0;
  // Remembers the focused child of the page and gives it (0 when the focus is elsewhere).
  virtual HWND STDMETHODCALLTYPE KillFocus() = 0;                                               // 53
  // The old-interface window the page belongs to (a YIWindow), with a new reference, or null.
  virtual IUnknown* STDMETHODCALLTYPE GetWindow() = 0;
  // Binds the page to the window (one reference) or, for null, lets the previous one go.
  virtual void STDMETHODCALLTYPE SetWindow(IUnknown* window) = 0;
  virtual int STDMETHODCALLTYPE GetStateValue1() = 0;
  virtual int STDMETHODCALLTYPE GetStateValue2() = 0;                                           // 57
  virtual void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) = 0;
  virtual void STDMETHODCALLTYPE GetTitle(WCHAR** title) = 0;
  // kYIBrowserViewId from here.
  virtual bool STDMETHODCALLTYPE IsNavigationLocked() = 0;
  virtual void STDMETHODCALLTYPE SetNavigationLock(bool lock, bool persistent) = 0;             // 61
  virtual void STDMETHODCALLTYPE QueueCall(YyxBrowserCallback function, void* argument) = 0;
  virtual int STDMETHODCALLTYPE GetFeedCount() = 0;
  virtual void STDMETHODCALLTYPE GetFeedUri(int index, WCHAR** address) = 0;
  virtual void STDMETHODCALLTYPE GetFeedTitle(int index, WCHAR** title) = 0;                    // 65
  virtual void STDMETHODCALLTYPE SetAutoRefresh(int seconds) = 0;
  virtual UINT STDMETHODCALLTYPE GetAutoRefresh() = 0;
  virtual void STDMETHODCALLTYPE SetDefaultEncoding() = 0;
  virtual void STDMETHODCALLTYPE DisableEncoding() = 0;                                         // 69
  virtual void STDMETHODCALLTYPE SetEncodingName(const WCHAR* name) = 0;
  virtual void STDMETHODCALLTYPE GetEncodingName(WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE SetSecurityFlags(int flags, int applyValue) = 0;
  virtual int STDMETHODCALLTYPE GetSecurityFlags() = 0;                                         // 73
  virtual int STDMETHODCALLTYPE GetSecurityStatus() = 0;
  virtual bool STDMETHODCALLTYPE GetSecurityFlag() = 0;
  virtual bool STDMETHODCALLTYPE CanGetSecurityFlag() = 0;
  virtual int STDMETHODCALLTYPE GetZone() = 0;                                                  // 77
  virtual void STDMETHODCALLTYPE SetWorkOffline(bool offline) = 0;
  virtual bool STDMETHODCALLTYPE IsWorkOffline() = 0;
  virtual bool STDMETHODCALLTYPE CanWorkOffline() = 0;
  virtual void STDMETHODCALLTYPE SetEncoding(const WCHAR* name, bool reload) = 0;               // 81
  virtual void STDMETHODCALLTYPE GetEncoding(WCHAR** name) = 0;
  virtual bool STDMETHODCALLTYPE CanSetEncoding() = 0;
  // The text size index, 0 (smallest) to 4 (largest).
  virtual void STDMETHODCALLTYPE SetTextSize(int size) = 0;
  virtual int STDMETHODCALLTYPE GetTextSize() = 0;                                              // 85
  virtual bool STDMETHODCALLTYPE CanSetTextSize() = 0;
  virtual void STDMETHODCALLTYPE ViewSource() = 0;
  virtual bool STDMETHODCALLTYPE CanViewSource() = 0;
  virtual void STDMETHODCALLTYPE ShowPrivacyReport() = 0;                                       // 89
  virtual bool STDMETHODCALLTYPE CanShowPrivacyReport() = 0;
  virtual void STDMETHODCALLTYPE ShowPluginList() = 0;
  virtual bool STDMETHODCALLTYPE CanShowPluginList() = 0;
  virtual void STDMETHODCALLTYPE ShowInternetOptions() = 0;                                     // 93
  virtual bool STDMETHODCALLTYPE CanShowInternetOptions() = 0;
  virtual void STDMETHODCALLTYPE SetZoom(int percent, bool apply) = 0;
  virtual int STDMETHODCALLTYPE GetZoom() = 0;
  virtual bool STDMETHODCALLTYPE CanSetZoom() = 0;                                              // 97
  virtual int STDMETHODCALLTYPE GetSelectedLinkCount() = 0;
  // Writes GetSelectedLinkCount texts into the caller's array.
  virtual void STDMETHODCALLTYPE GetSelectedLinks(WCHAR** links) = 0;
  // Each false, with a null text, when there is no selection.
  virtual bool STDMETHODCALLTYPE GetSelectedText(WCHAR** text) = 0;
  virtual bool STDMETHODCALLTYPE GetSelectedSource(WCHAR** markup) = 0;                         // 101
  virtual bool STDMETHODCALLTYPE HasControl() = 0;
  // enable: applies the style text to the page; otherwise the page's own styles come back.
  virtual bool STDMETHODCALLTYPE SetUserStyleSheet(bool enable, const WCHAR* style) = 0;
  virtual bool STDMETHODCALLTYPE UpdateNavigationLock() = 0;
  // kYIBrowserValueId from here. The value with a new reference, or null.
  virtual YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) = 0;                           // 105
  virtual void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) = 0;
  virtual HWND STDMETHODCALLTYPE GetWindowHandle() = 0;
  virtual HRESULT STDMETHODCALLTYPE Focus() = 0;
  // Queue the call for the page's browser thread or for the UI thread without waiting.
  virtual bool STDMETHODCALLTYPE PostToBrowserThread(YyxBrowserCallback function, void* context) = 0;  // 109
  virtual bool STDMETHODCALLTYPE PostToMainThread(YyxBrowserCallback function, void* context) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowser, "2C957879-92AF-408E-9950-E15A01811ABA")
inline constexpr IID kYIBrowserViewId = tw::GuidFromText("BF0B0782-E48C-49C1-BC5C-9AD9CC9FF33C");
inline constexpr IID kYIBrowserValueId = tw::GuidFromText("DA1770BA-447C-4E46-9530-D000C4FB1605");
// Answered by every page object of the old browser plug-ins.
inline constexpr IID kYIBrowserPageId = tw::GuidFromText("30EE35C1-37B7-4809-86C7-A54D62154A54");

// The old-interface window of one tab: it holds the tab's current page and its title.
class YIWindow : public IDispatch {
 public:
  // The current page with a new reference, or null.
  virtual YIBrowser* STDMETHODCALLTYPE GetBrowser() = 0;
  // Switches the tab to the engine (a GUID text or "auto"); true when a new page was bound.
  virtual bool STDMETHODCALLTYPE ChangeBrowser(const WCHAR* engineGuid) = 0;
  virtual bool STDMETHODCALLTYPE IsReady() = 0;
  virtual HWND STDMETHODCALLTYPE GetWindowHandle() = 0;
  virtual BOOL STDMETHODCALLTYPE GetRect(RECT* rect) = 0;
  virtual void STDMETHODCALLTYPE GetTitle(WCHAR** title) = 0;
  virtual void STDMETHODCALLTYPE SetTitle(const WCHAR* title) = 0;
  // The opener's window, not counted.
  virtual IUnknown* STDMETHODCALLTYPE GetParent() = 0;
  virtual void STDMETHODCALLTYPE SetParent(IUnknown* parent) = 0;
  virtual BYTE STDMETHODCALLTYPE GetUserFlag() = 0;
  virtual void STDMETHODCALLTYPE SetUserFlag(BYTE value) = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindow, "5177AC54-259A-4B00-9D37-DADA383536CD")

// The page's travel log.
class YIBrowserHistory : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetBackCount() = 0;
  virtual void STDMETHODCALLTYPE GetBackEntry(int index, WCHAR** title, WCHAR** address) = 0;
  virtual int STDMETHODCALLTYPE GetForwardCount() = 0;
  virtual void STDMETHODCALLTYPE GetForwardEntry(int index, WCHAR** title, WCHAR** address) = 0;
  virtual bool STDMETHODCALLTYPE GoBackBy(int steps) = 0;
  virtual bool STDMETHODCALLTYPE GoForwardBy(int steps) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBackList(int count, const WCHAR** titles, const WCHAR** addresses) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetForwardList(int count, const WCHAR** titles, const WCHAR** addresses) = 0;
  virtual void STDMETHODCALLTYPE SetHistoryProvider(IUnknown* provider) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserHistory, "51834788-57E3-4CAE-B0A3-9BE5BB6ADF9F")
// The second id of the same history part, by which the host hands a page its history provider.
inline constexpr IID kYIBrowserHistoryPartId = tw::GuidFromText("738936F5-4587-47F7-BC59-E7775D9BE99B");

// Settings and state of a whole browser plug-in: its factory's table, continued. Answered by the
// plug-in object and by its factory. The unnamed operations answer constants.
class YIBrowserEngineSettings : public YIBrowserFactory {
 public:
  virtual bool STDMETHODCALLTYPE SetProxy(int type, IUnknown* proxy) = 0;  // 18
  virtual void STDMETHODCALLTYPE GetProxy(int* type, IUnknown** proxy) = 0;
  // The content the pages may use (scripts, plug-ins, pictures, sounds, videos), one bit each;
  // the legacy browsers know them as the global security flags.
  virtual void STDMETHODCALLTYPE SetContentPermissions(DWORD flags) = 0;  // 20
  virtual DWORD STDMETHODCALLTYPE GetContentPermissions() = 0;
  virtual void STDMETHODCALLTYPE SetInheritSecurity(bool inherit) = 0;  // 22
  virtual bool STDMETHODCALLTYPE GetInheritSecurity() = 0;
  virtual void STDMETHODCALLTYPE SetBlockPopup(bool block) = 0;  // 24
  virtual bool STDMETHODCALLTYPE EngineReserved25() = 0;
  virtual bool STDMETHODCALLTYPE GetBlockPopup() = 0;  // 26
  virtual void STDMETHODCALLTYPE EngineReserved27() = 0;
  virtual bool STDMETHODCALLTYPE EngineReserved28() = 0;
  // The "stop noisy dialog" switch of the legacy browsers; Has tells whether the plug-in keeps it.
  virtual void STDMETHODCALLTYPE SetBlockScriptError(bool block) = 0;  // 29
  virtual bool STDMETHODCALLTYPE HasBlockScriptError() = 0;
  virtual bool STDMETHODCALLTYPE GetBlockScriptError() = 0;
  // The "stop all dialog" switch, likewise.
  virtual void STDMETHODCALLTYPE SetBlockAllDialog(bool block) = 0;  // 32
  virtual bool STDMETHODCALLTYPE HasBlockAllDialog() = 0;
  virtual bool STDMETHODCALLTYPE GetBlockAllDialog() = 0;
  virtual bool STDMETHODCALLTYPE AllowNextPopup() = 0;  // 35
  virtual bool STDMETHODCALLTYPE IsDownloadDialogOpen() = 0;
  virtual bool STDMETHODCALLTYPE EngineReserved37() = 0;
  virtual bool STDMETHODCALLTYPE EngineReserved38() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserEngineSettings, "113C6278-BA36-47C4-867A-7FEBBF866265")

class YIBrowserCookies : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE SetCookiesAllowed(bool allow) = 0;
  virtual bool STDMETHODCALLTYPE AreCookiesAllowed() = 0;
  virtual bool STDMETHODCALLTYPE SetSessionCookiesAllowed(bool allow) = 0;
  virtual bool STDMETHODCALLTYPE AreSessionCookiesAllowed() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserCookies, "9566F13D-97D5-4532-BD08-B351CFC83F5F")

class YIBrowserPrivacy : public IDispatch {
 public:
  // 0 blocks every cookie ... 5 accepts all, 6 custom.
  virtual bool STDMETHODCALLTYPE SetPrivacyLevel(int level) = 0;
  virtual int STDMETHODCALLTYPE GetPrivacyLevel() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserPrivacy, "B0927EDB-B13E-49DD-92DC-84EA843CF857")

// No IDispatch part.
class YIBrowserCaret : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetCaretBrowsing(bool on) = 0;
  virtual bool STDMETHODCALLTYPE IsCaretBrowsing() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserCaret, "394DA52C-4145-4DA9-9A28-D68C4D26690D")

class YIBrowserDescription : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE GetPageDescription(WCHAR** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserDescription, "B9FD0F8C-A797-4520-92F2-492C28E45219")

class YIBrowserFind : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE FindFirstBool(const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE FindNextBool(const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE FindPreviousBool(const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE CanFind() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(const WCHAR* text, bool* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindNext(const WCHAR* text, bool* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindPrevious(const WCHAR* text, bool* found) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserFind, "DD96F330-1651-401A-B178-E592510A1D70")

class YIBrowserHighlight : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE IsHighlighted() = 0;
  virtual bool STDMETHODCALLTYPE HighlightBool(const WCHAR* keywords) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetHighlight() = 0;
  // keywords null: none.
  virtual HRESULT STDMETHODCALLTYPE Highlight(const WCHAR* keywords, bool* done) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearHighlight() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserHighlight, "A91EE32C-59AA-4264-8EBC-0B49FCF9129C")
// The second id of the same highlight part.
inline constexpr IID kYIBrowserHighlightPartId = tw::GuidFromText("3A6F6C3A-AFD1-4B27-BD91-CFD97B5676F7");

class YIBrowserScroll : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE PageUp() = 0;
  virtual bool STDMETHODCALLTYPE PageDown() = 0;
  virtual bool STDMETHODCALLTYPE ScrollTop() = 0;
  virtual bool STDMETHODCALLTYPE ScrollBottom() = 0;
  virtual bool STDMETHODCALLTYPE ScrollLeft() = 0;
  virtual bool STDMETHODCALLTYPE ScrollRight() = 0;
  virtual bool STDMETHODCALLTYPE ScrollBy(int dx, int dy) = 0;
  virtual bool STDMETHODCALLTYPE ScrollTo(int x, int y) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserScroll, "3130EF21-0A22-420E-8B4A-E93FC3E7B380")

// Runs work on the page's own browser thread; no IDispatch part.
class YIBrowserThreadExecutor : public IUnknown {
 public:
  // Runs function(context) on the browser thread and returns when it has run.
  virtual bool STDMETHODCALLTYPE ExecuteInBrowserThread(YyxBrowserCallback function, void* context) = 0;
  virtual bool STDMETHODCALLTYPE ExecuteInMainThread(YyxBrowserCallback function, void* context) = 0;
  virtual void STDMETHODCALLTYPE SetViewValue(int value) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserThreadExecutor, "1206DEAE-BECC-4623-AD86-4546612A7E72")

// A page's script: the text run in the page's document window as JScript.
class YIBrowserScript : public IDispatch {
 public:
  // True when the page has a document window to run it in (the script's own result is not told).
  virtual bool STDMETHODCALLTYPE ExecScript(const WCHAR* script) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserScript, "586624E0-3349-410C-A1DF-827B78719982")

class YIBrowserCapture : public IDispatch {
 public:
  // Paints the page into the device context within the rectangle.
  virtual bool STDMETHODCALLTYPE DrawTo(HDC dc, const RECT* bounds, int flags) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserCapture, "56D4F1D1-C403-4CD6-86DA-6589E99DAA77")
