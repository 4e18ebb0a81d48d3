// WindowEventBridge: the core's own sink in the old event manager's list. It turns the old
// window, browse, document and view notifications into the core events "_eventV2.WindowEvent",
// "_eventV2.BrowserEvent" and "Browser.Changed", carries a few of them into core state (a
// page's security value, the status text, a wake-up of the message loop), and delivers the
// core's "EventHelper.Notify" close notifications to the old plug-ins' sinks. It answers the
// marker YICoreEventBridge, so broadcasts the core starts skip it. One per process, held by the
// event manager's list; no state besides its count. UI thread (the count is atomic).
#pragma once

#include "base/LegacyEventSinks.h"
#include "core_library/YzIEventService.h"
#include "ombrixlib/YObject.h"
#include "platform/com/object.h"

// Made by Make (a holder; null when memory runs out). The window sink answers as the plain event
// sink too.
class WindowEventBridge final
    : public tw::ComObject<WindowEventBridge, tw::AlsoAnswers<NullDispatch<YIWindowEventSink>, __uuidof(YIEventSink)>,
                           NullDispatch<YIWindowBrowserEventSink>, NullDispatch<YIBrowseEventSink>,
                           NullDispatch<YIDocumentEventSink>, NullDispatch<YIUriActionDocumentEventSink>,
                           NullDispatch<YIBrowserViewEventSink>, NullDispatch<YIBrowserMiscEventSink>,
                           NullDispatch<YINavigateEventSink>, NullDispatch<YICoreEventBridge>>,
      public YObject {
 public:
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;

  // YIWindowEventSink
  bool STDMETHODCALLTYPE OnNewWindow(IUnknown* window) override;
  bool STDMETHODCALLTYPE OnCloseWindow(IUnknown* window) override;
  bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown* first, IUnknown* second) override;
  bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown* window, const WCHAR* title) override;
  bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR, UINT_PTR) override;
  bool STDMETHODCALLTYPE OnFinishNewWindow() override;
  bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR) override { return true; }
  // YIWindowBrowserEventSink
  bool STDMETHODCALLTYPE WindowBrowserReserved(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnWindowBrowserChanged(IUnknown* window, YIBrowser* browser) override;
  // YIBrowseEventSink
  bool STDMETHODCALLTYPE OnBrowseBegin(YIBrowser* browser, const WCHAR* uri) override;
  bool STDMETHODCALLTYPE OnBrowseComplete(YIBrowser* browser, const WCHAR* uri) override;
  bool STDMETHODCALLTYPE OnBrowseProgress(YIBrowser* browser, int percent) override;
  bool STDMETHODCALLTYPE OnBrowseMessage(YIBrowser* browser, const WCHAR* text) override;
  bool STDMETHODCALLTYPE OnBrowseTitle(YIBrowser* browser, const WCHAR* title) override;
  bool STDMETHODCALLTYPE BrowseReserved(UINT_PTR, UINT_PTR) override { return true; }
  // YIDocumentEventSink, YIUriActionDocumentEventSink
  bool STDMETHODCALLTYPE OnTopLevelDocumentComplete(YIBrowser* browser, const WCHAR* uri) override;
  bool STDMETHODCALLTYPE DocumentReserved(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {
    return true;
  }
  bool STDMETHODCALLTYPE OnTopLevelDocumentCompleteForUriAction(YIBrowser* browser, const WCHAR* uri) override;
  // YIBrowserViewEventSink
  bool STDMETHODCALLTYPE ViewReserved1(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved2(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved3(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved4(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved5(UINT_PTR, UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved6(UINT_PTR, UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnZoomChange(YIBrowser* browser, int zoom) override;
  bool STDMETHODCALLTYPE ViewReserved7(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE ViewReserved8(UINT_PTR) override { return true; }
  // YIBrowserMiscEventSink
  bool STDMETHODCALLTYPE MiscReserved1() override { return true; }
  bool STDMETHODCALLTYPE MiscReserved2(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE MiscReserved3(UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE MiscReserved4(UINT_PTR) override { return true; }
  // YINavigateEventSink: the bridge never rewrites an address.
  bool STDMETHODCALLTYPE OnQueryNavigate(const WCHAR* address, WCHAR** replaced, bool* flag) override;

  // "EventHelper.Notify": the close notifications of YIWindowEvent4 for the old plug-ins' sinks.
  static HRESULT OnEventHelperNotify(YzIEvent* event);

  void FireWindowEvent(const char16_t* name, IUnknown* window, YIBrowser* browser, const std::u16string& param);
  void FireBrowserEvent(const char16_t* name, YIBrowser* browser, const std::u16string& param);

 private:
  friend ComObject;
  WindowEventBridge() = default;
  ~WindowEventBridge() override = default;
};
