// A plug-in's way to the core: lookups of services and built-in plug-ins by contract, the makers
// of the core's value objects, and the registration of listeners and actions, which the wrapper
// remembers so that ReleaseAll removes every one of them when the client finalizes. Used on the
// UI thread only and within one module; it takes no locks. Failures give the empty result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/EventObjects.h"

class YzIActionManager;
class YzIBasicToolBarManager;
class YzIBookmarkManagerV3;
class YzIBrowserManager;
class YzICabinetManager;
class YzIClientWidgetFactory;
class YzIDirectoryService;
class YzIFaviconManagerV3;
class YzIGraphicResourceService;
class YzIGraphicsService;
class YzIHistoryManager;
class YzIInputHandler;
class YzIMigemoSearch;
class YzIPageDataManager;
class YzISearchManager;
class YzITabManager;
class YzITranslatorService;
class YzIUserAgentManager;
class YzIWidgetService;
class YzIWindowOrderManager;
class YzIWindowService;
class YzIXmlService;
class YzIXmlWidgetManager;
class YzIXmlWidgetPopup;

// The operations are in the interface's slot order; those of tabs, browsers, settings,
// directories and windows, and of opening and navigating, take their places between the makers
// of value objects and the registration of events as they are built.
class IServiceCoreWrap : public IUnknown {
 public:
  STDMETHOD(GetService)(LPCSTR contract, REFIID iid, void** out) = 0;
  STDMETHOD(GetPlugin)(LPCSTR contract, REFIID iid, void** out) = 0;
  STDMETHOD_(bool, GetFinalizing)() = 0;
  STDMETHOD_(void, SetFinalizing)(bool finalizing) = 0;
  STDMETHOD_(void, GetPluginService)(YzIPluginService** out) = 0;
  STDMETHOD_(void, GetGraphicsService)(YzIGraphicsService** out) = 0;
  STDMETHOD_(void, GetFactoryService)(YzIFactoryService** out) = 0;
  STDMETHOD_(void, GetWindowService)(YzIWindowService** out) = 0;
  STDMETHOD_(void, GetEventService)(YzIEventService** out) = 0;
  STDMETHOD_(void, GetPropertyService)(YzIPropertyService** out) = 0;
  STDMETHOD_(void, GetGraphicResourceService)(YzIGraphicResourceService** out) = 0;
  STDMETHOD_(void, GetWidgetService)(YzIWidgetService** out) = 0;
  STDMETHOD_(void, GetTranslatorService)(YzITranslatorService** out) = 0;
  STDMETHOD_(void, GetGlobalStorageService)(YzIGlobalStorageService** out) = 0;
  STDMETHOD_(void, GetActionManager)(YzIActionManager** out) = 0;
  STDMETHOD_(void, GetTabManager)(YzITabManager** out) = 0;
  STDMETHOD_(void, GetBrowserManager)(YzIBrowserManager** out) = 0;
  STDMETHOD_(void, GetPageDataManager)(YzIPageDataManager** out) = 0;
  STDMETHOD_(void, GetBookmarkManagerV3)(YzIBookmarkManagerV3** out) = 0;
  STDMETHOD_(void, GetXmlWidgetManager)(YzIXmlWidgetManager** out) = 0;
  STDMETHOD_(void, GetFaviconManagerV3)(YzIFaviconManagerV3** out) = 0;
  STDMETHOD_(void, GetHistoryManager)(YzIHistoryManager** out) = 0;
  STDMETHOD_(void, GetSearchManager)(YzISearchManager** out) = 0;
  STDMETHOD_(void, GetWindowOrderManager)(YzIWindowOrderManager** out) = 0;
  STDMETHOD_(void, GetBasicToolBarManager)(YzIBasicToolBarManager** out) = 0;
  STDMETHOD_(void, GetUserAgentManager)(YzIUserAgentManager** out) = 0;
  STDMETHOD_(void, GetXmlWidgetPopup)(YzIXmlWidgetPopup** out) = 0;
  STDMETHOD_(void, GetStringBuilder)(YzIStringBuilder** out) = 0;
  STDMETHOD_(void, GetVariantBuilder)(YzIVariantBuilder** out) = 0;
  STDMETHOD_(void, GetHandleBuilder)(YzIHandleBuilder** out) = 0;
  STDMETHOD_(void, GetInputHandler)(YzIInputHandler** out) = 0;
  STDMETHOD_(void, GetDirectoryService)(YzIDirectoryService** out) = 0;
  STDMETHOD_(void, GetXmlService)(YzIXmlService** out) = 0;
  STDMETHOD_(void, CreateObject)(LPCWSTR contract, IUnknown** out) = 0;
  STDMETHOD_(void, CreateString)(LPCWSTR text, YzIString** out) = 0;
  STDMETHOD_(void, CreateStringDictionary)(YzIStringDictionary** out) = 0;
  STDMETHOD_(void, CreateDictionary)(YzIDictionary** out) = 0;
  STDMETHOD_(void, CreateArray)(YzIArray** out) = 0;
  STDMETHOD_(void, CreateStringArray)(YzIStringArray** out) = 0;
  STDMETHOD_(void, GetCabinetManager)(YzICabinetManager** out) = 0;
  STDMETHOD_(void, GetClientWidgetFactory)(YzIClientWidgetFactory** out) = 0;
  STDMETHOD_(void, GetMigemoSearch)(YzIMigemoSearch** out) = 0;

  STDMETHOD_(void, AddEventListener)(bool synchronous, LPCWSTR eventId, YzIEventListener* listener) = 0;
  STDMETHOD_(void, RemoveEventListener)(LPCWSTR eventId, YzIEventListener* listener) = 0;
  STDMETHOD_(void, AddStandardEventListener)(bool synchronous, INT index, YzIEventListener* listener) = 0;
  STDMETHOD_(void, RemoveStandardEventListener)(INT index, YzIEventListener* listener) = 0;
  // The listener handed out is the caller's key for removing it, also when adding failed.
  STDMETHOD_(void, AddEventHandler)(bool synchronous, LPCWSTR eventId, YzIEventListener** listener,
                                    bool listenerSynchronous, TEventHandler handler) = 0;
  STDMETHOD_(void, AddStandardEventHandler)(bool synchronous, INT index, YzIEventListener** listener,
                                            bool listenerSynchronous, TEventHandler handler) = 0;
  STDMETHOD_(void, RegisterAction)(LPCWSTR name, YzIAction* action) = 0;
  STDMETHOD_(void, UnregisterAction)(LPCWSTR name) = 0;
  STDMETHOD_(void, RegisterActionHandler)(LPCWSTR name, TActionHandler handler) = 0;
  STDMETHOD_(void, ReleaseAll)() = 0;
  STDMETHOD_(void, FireEventWithArgs)(LPCWSTR eventId, const std::vector<std::u16string>& names,
                                      const std::vector<std::u16string>& values) = 0;
};
TW_DECLARE_INTERFACE_ID(IServiceCoreWrap, "BDF095B8-CCCA-4F86-A577-1723BD8C9A27")

// The wrapper over the service core a plug-in was made with. With `useEventDelayTask` the
// wrapper keeps a delay task (interval 1 ms) that every listener it makes queues off-thread
// events to. Made on the UI thread.
ComPtr<IServiceCoreWrap> CreateServiceCoreWrap(YzIServiceCore* serviceCore, bool useEventDelayTask);

// What the wrapper has registered and not yet removed; for tests.
struct TServiceCoreWrapRecords {
  std::size_t Events = 0;
  std::size_t Actions = 0;
  bool HasEventDelayTask = false;
};
TServiceCoreWrapRecords RecordsOf(IServiceCoreWrap* wrap);
