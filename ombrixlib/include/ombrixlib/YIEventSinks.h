// The event sinks of the older module interface. An old event is a GUID that is also the id
// of the interface its notifications come through: the event manager module hands out the sinks
// that serve an event, and a sender asks each for the event's interface. The operations keep the
// order the old plug-ins implement them in, unnamed ones included. UI thread.
#pragma once

#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIClient.h"

// The base of every old-interface event sink; the event's own members are reached by
// QueryInterface with the event id.
class YIEventSink : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) = 0;
};
TW_DECLARE_INTERFACE_ID(YIEventSink, "3FD76708-001E-4608-9F1B-C7E44027A3C5")

// "eventmanager.yx": the sinks in registration order.
class YIEventManager : public YIPlugin {
 public:
  // True when the object is a sink, which is then added.
  virtual bool STDMETHODCALLTYPE AddPlugin(IUnknown* object) = 0;
  virtual bool STDMETHODCALLTYPE AddSink(YIEventSink* sink) = 0;
  virtual int STDMETHODCALLTYPE GetSinkCount(REFGUID eventId) = 0;
  // The index-th sink that serves the event with one reference for the caller; null past the end.
  virtual YIEventSink* STDMETHODCALLTYPE GetSink(REFGUID eventId, int index) = 0;
};
TW_DECLARE_INTERFACE_ID(YIEventManager, "70DC123B-CF93-4E3E-A8E4-883C1EEE1239")

// The old plug-ins' notice of a new page object: told the page and its first address before the
// page is made; the plug-in may set the flag, which nobody reads. Every engine's pages tell it.
class YIBrowserCreateSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBrowserCreate(YIBrowser* browser, const WCHAR* address, bool* flag) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserCreateSink, "77F2F1EE-B184-4B7E-BDCD-70ED7BB40C83")

// A plug-in that follows the engine's settings: an engine tells it the new content permissions
// (one bit per kind of content) and the popup switch when the user changes them.
class YIEngineSettingsListener : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE EngineSettingsReserved7() = 0;
  virtual void STDMETHODCALLTYPE OnContentPermissionsChanged(DWORD flags) = 0;  // 8
  virtual void STDMETHODCALLTYPE OnBlockPopupChanged(bool block) = 0;
};
TW_DECLARE_INTERFACE_ID(YIEngineSettingsListener, "D155977A-89D6-432D-83E5-76DDB3C7C797")

class YIWindowEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnNewWindow(IUnknown* window) = 0;
  virtual bool STDMETHODCALLTYPE OnCloseWindow(IUnknown* window) = 0;
  virtual bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown* first, IUnknown* second) = 0;
  virtual bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown* window, const WCHAR* title) = 0;
  virtual bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR a, UINT_PTR b) = 0;
  virtual bool STDMETHODCALLTYPE OnFinishNewWindow() = 0;
  virtual bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindowEventSink, "FC3D9686-09BB-40BE-8975-3105C5F3C313")

class YIWindowBrowserEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE WindowBrowserReserved(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE OnWindowBrowserChanged(IUnknown* window, YIBrowser* browser) = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindowBrowserEventSink, "1C1BFBC7-3A7E-4C1E-9FCF-7439966D6311")

// Which engine suits an address: the first sink that answers true decides; its GUID text is a
// YyxAlloc block.
class YIBrowserSelectEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnQueryBrowserGuid(const WCHAR* address, WCHAR** guid, bool* flag) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserSelectEventSink, "136ED48C-F736-4497-84CF-B61BE3518B13")

// Which address a navigation goes to: the first sink that answers true decides.
class YINavigateEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnQueryNavigate(const WCHAR* address, WCHAR** replaced, bool* flag) = 0;
};
TW_DECLARE_INTERFACE_ID(YINavigateEventSink, "F011B0A5-3723-46A1-AFA9-877C96AEA6A0")

// Whether a new tab may open: a sink that sets cancel vetoes it.
class YINewWindowEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnQueryNewWindow(IUnknown* opener, const WCHAR* engine, const WCHAR* uri, bool active,
                                                  UINT_PTR reserved, bool* cancel) = 0;
};
TW_DECLARE_INTERFACE_ID(YINewWindowEventSink, "72D9C121-E344-49FE-A8EF-7E244D6AE1DB")

// Told before a page of the old engines navigates, in three forms; a listener may cancel it.
class YIBeforeNavigateListener : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBeforeNavigate(YIBrowser* browser, const WCHAR* address, bool placeholderStart,
                                                  bool* cancel) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(YIBeforeNavigateListener, "A46F1C9B-DEB4-4765-93AD-50A14A91E475")

class YIBeforeNavigateListener2 : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBeforeNavigate(YIBrowser* browser, const WCHAR* address, const WCHAR* headers,
                                                  const BYTE* postData, DWORD postDataLength, bool placeholderStart,
                                                  bool* cancel) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(YIBeforeNavigateListener2, "427081ED-52AD-4123-9ED8-EC2905A97863")

class YIBeforeNavigateListener3 : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBeforeNavigate(YIBrowser* browser, IUnknown* frame, const WCHAR* address,
                                                  const WCHAR* headers, const BYTE* postData, DWORD postDataLength,
                                                  bool placeholderStart, bool* cancel) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(YIBeforeNavigateListener3, "A3FF0E50-F321-4E9D-9B1E-48D4152106A8")

// Page events of the old engines.
class YIBrowseEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBrowseBegin(YIBrowser* browser, const WCHAR* uri) = 0;
  virtual bool STDMETHODCALLTYPE OnBrowseComplete(YIBrowser* browser, const WCHAR* uri) = 0;
  virtual bool STDMETHODCALLTYPE OnBrowseProgress(YIBrowser* browser, int percent) = 0;
  virtual bool STDMETHODCALLTYPE OnBrowseMessage(YIBrowser* browser, const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE OnBrowseTitle(YIBrowser* browser, const WCHAR* title) = 0;
  virtual bool STDMETHODCALLTYPE BrowseReserved(UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowseEventSink, "80A1FD5B-6869-4368-92A6-4E09E3D9EBA5")

class YIDocumentEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnTopLevelDocumentComplete(YIBrowser* browser, const WCHAR* uri) = 0;
  virtual bool STDMETHODCALLTYPE DocumentReserved(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDocumentEventSink, "E7A5BA83-9637-4801-9A9A-6366A6CBE1E7")

class YIUriActionDocumentEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnTopLevelDocumentCompleteForUriAction(YIBrowser* browser, const WCHAR* uri) = 0;
};
TW_DECLARE_INTERFACE_ID(YIUriActionDocumentEventSink, "C4F2DDDC-D8CB-4528-B042-A4BCBC955713")

class YIBrowserViewEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE ViewReserved1(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved2(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved3(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved4(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved5(UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved6(UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE OnZoomChange(YIBrowser* browser, int zoom) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved7(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE ViewReserved8(UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserViewEventSink, "ED8E9413-7F8E-4E9B-B2D2-F56F8E3559B8")

class YIBrowserMiscEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE MiscReserved1() = 0;
  virtual bool STDMETHODCALLTYPE MiscReserved2(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE MiscReserved3(UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE MiscReserved4(UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserMiscEventSink, "0C42B911-D5C3-49B8-A2CC-90E27FC59D87")

// The old plug-ins' close notifications, which the core raises as "EventHelper.Notify".
class YIWindowEvent4 : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnBeginCloseWindow(IUnknown* window, const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE OnFinishCloseWindow() = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindowEvent4, "42D6CFFE-0681-46B4-8946-EE2D35721D63")

// The old plug-ins' search sinks, told of a search the user ran.
class YISearchEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnSearch(UINT_PTR a, const WCHAR* keywords) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchEventSink, "81B3E4E8-B2EC-4F87-8F78-9EE46D355094")
