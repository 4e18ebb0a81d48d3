// The old-interface event sinks that the tab windows and the host call: each serves the event
// whose id is its own interface id, and the event manager module hands them out by that id. The
// operations keep the order the old plug-ins implement them in. UI thread.
#pragma once

#include "modules/event_manager/EventManagerModule.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YyxMemory.h"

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

// Each sink of the event that answers its interface, in index order; visit answers true to stop.
template <class Sink, class Visit>
void ForEachLegacySink(Visit visit) {
  YIClient* client = YyxGetClient();
  if (!client) return;
  YIEventManager* manager = nullptr;
  if (!client->GetModuleInterface(__uuidof(YIEventManager), reinterpret_cast<void**>(&manager)) || !manager) return;
  LegacyInterfacePtr<YIEventManager> held(manager);
  const int count = manager->GetSinkCount(__uuidof(Sink));
  for (int i = 0; i < count; ++i) {
    LegacyInterfacePtr<YIEventSink> sink(manager->GetSink(__uuidof(Sink), i));
    if (!sink) continue;
    Sink* typed = nullptr;
    if (FAILED(sink->QueryInterface(__uuidof(Sink), reinterpret_cast<void**>(&typed))) || !typed) continue;
    LegacyInterfacePtr<Sink> heldSink(typed);
    if (visit(typed)) return;
  }
}
