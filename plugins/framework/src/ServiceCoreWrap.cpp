#include "framework/ServiceCoreWrap.h"

#include <algorithm>

#include "core_library/Contract.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIMigemoSearch.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIUserAgentManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "core_library/YzIWindowService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/utf16.h"

namespace {

// The action manager's table of plug-in actions.
constexpr INT kPluginActionTable = 1;

template <class T>
void Clear(T** out) {
  if (out) *out = nullptr;
}

class TServiceCoreWrapImpl final : public tw::ComObject<TServiceCoreWrapImpl, IServiceCoreWrap> {
 public:
  TServiceCoreWrapImpl(YzIServiceCore* serviceCore, bool useEventDelayTask) : serviceCore_(serviceCore) {
    if (useEventDelayTask) {
      eventSharedDelayTask_ = CreateSharedDelayTask();
      eventSharedDelayTask_->SetInterval(1);
    }
  }

  ~TServiceCoreWrapImpl() override {
    destroying_ = true;
    ReleaseAll();
  }

  TServiceCoreWrapRecords Records() const { return {eventList_.size(), actionList_.size(), bool(eventSharedDelayTask_)}; }

  STDMETHODIMP GetService(LPCSTR contract, REFIID iid, void** out) override {
    return Query(
        [&](IUnknown** found) {
          if (serviceCore_ && contract) serviceCore_->GetService(contract, serviceCore_.Get(), found);
        },
        iid, out);
  }

  STDMETHODIMP GetPlugin(LPCSTR contract, REFIID iid, void** out) override {
    return Query(
        [&](IUnknown** found) {
          ComPtr<YzIPluginService> plugins;
          GetPluginService(plugins.Put());
          if (plugins && contract) plugins->GetPlugin(contract, serviceCore_.Get(), found);
        },
        iid, out);
  }

  STDMETHODIMP_(bool) GetFinalizing() override { return finalizing_; }
  STDMETHODIMP_(void) SetFinalizing(bool finalizing) override { finalizing_ = finalizing; }

  STDMETHODIMP_(void) GetPluginService(YzIPluginService** out) override {
    pluginService_.Reset();
    Service("PluginService", pluginService_.Put());
    Hand(pluginService_, out);
  }
  STDMETHODIMP_(void) GetGraphicsService(YzIGraphicsService** out) override { Service("GraphicsService", out); }
  STDMETHODIMP_(void) GetFactoryService(YzIFactoryService** out) override {
    if (!factoryService_) Service("FactoryService", factoryService_.Put());
    Hand(factoryService_, out);
  }
  STDMETHODIMP_(void) GetWindowService(YzIWindowService** out) override { Service("WindowService", out); }
  STDMETHODIMP_(void) GetEventService(YzIEventService** out) override { Service("EventService", out); }
  STDMETHODIMP_(void) GetPropertyService(YzIPropertyService** out) override { Service("PropertyService", out); }
  STDMETHODIMP_(void) GetGraphicResourceService(YzIGraphicResourceService** out) override {
    Service("GraphicResourceService", out);
  }
  STDMETHODIMP_(void) GetWidgetService(YzIWidgetService** out) override { Service("WidgetService", out); }
  STDMETHODIMP_(void) GetTranslatorService(YzITranslatorService** out) override { Service("TranslatorService", out); }
  STDMETHODIMP_(void) GetGlobalStorageService(YzIGlobalStorageService** out) override {
    Service("GlobalStorageService", out);
  }
  STDMETHODIMP_(void) GetActionManager(YzIActionManager** out) override { Plugin("ActionManager", out); }
  STDMETHODIMP_(void) GetTabManager(YzITabManager** out) override { Plugin("TabManager", out); }
  STDMETHODIMP_(void) GetBrowserManager(YzIBrowserManager** out) override { Plugin("BrowserManager", out); }
  STDMETHODIMP_(void) GetPageDataManager(YzIPageDataManager** out) override { Plugin("PageDataManager", out); }
  STDMETHODIMP_(void) GetBookmarkManagerV3(YzIBookmarkManagerV3** out) override { Plugin("BookmarkManagerV3", out); }
  STDMETHODIMP_(void) GetXmlWidgetManager(YzIXmlWidgetManager** out) override { Plugin("XmlWidgetManager", out); }
  STDMETHODIMP_(void) GetFaviconManagerV3(YzIFaviconManagerV3** out) override { Plugin("FaviconManagerV3", out); }
  STDMETHODIMP_(void) GetHistoryManager(YzIHistoryManager** out) override { Plugin("HistoryManager", out); }
  STDMETHODIMP_(void) GetSearchManager(YzISearchManager** out) override { Plugin("SearchManager", out); }
  STDMETHODIMP_(void) GetWindowOrderManager(YzIWindowOrderManager** out) override {
    Plugin("WindowOrderManager", out);
  }
  STDMETHODIMP_(void) GetBasicToolBarManager(YzIBasicToolBarManager** out) override {
    Plugin("BasicToolBarManager", out);
  }
  STDMETHODIMP_(void) GetUserAgentManager(YzIUserAgentManager** out) override { Plugin("UserAgentManager", out); }
  STDMETHODIMP_(void) GetXmlWidgetPopup(YzIXmlWidgetPopup** out) override { Plugin("XmlWidgetPopup", out); }

  STDMETHODIMP_(void) GetStringBuilder(YzIStringBuilder** out) override { Builder("YzIStringBuilder", stringBuilder_, out); }
  STDMETHODIMP_(void) GetVariantBuilder(YzIVariantBuilder** out) override {
    Builder("YzIVariantBuilder", variantBuilder_, out);
  }
  STDMETHODIMP_(void) GetHandleBuilder(YzIHandleBuilder** out) override { Builder("YzIHandleBuilder", handleBuilder_, out); }
  STDMETHODIMP_(void) GetInputHandler(YzIInputHandler** out) override { Plugin("InputHandler", out); }
  STDMETHODIMP_(void) GetDirectoryService(YzIDirectoryService** out) override { Service("DirectoryService", out); }
  STDMETHODIMP_(void) GetXmlService(YzIXmlService** out) override { Service("XmlService", out); }

  STDMETHODIMP_(void) CreateObject(LPCWSTR contract, IUnknown** out) override {
    Clear(out);
    if (!out || !contract || !*contract) return;
    ComPtr<YzIFactoryService> factory;
    GetFactoryService(factory.Put());
    if (factory && FAILED(factory->CreateInstance(contract, out)) && *out) {
      (*out)->Release();
      *out = nullptr;
    }
  }
  STDMETHODIMP_(void) CreateString(LPCWSTR text, YzIString** out) override {
    Clear(out);
    ComPtr<YzIStringBuilder> builder;
    GetStringBuilder(builder.Put());
    if (builder && out) builder->CreateString(out, text ? text : u"");
  }
  STDMETHODIMP_(void) CreateStringDictionary(YzIStringDictionary** out) override { Made("YzIStringDictionary", out); }
  STDMETHODIMP_(void) CreateDictionary(YzIDictionary** out) override { Made("YzIDictionary", out); }
  STDMETHODIMP_(void) CreateArray(YzIArray** out) override { Made("YzIArray", out); }
  STDMETHODIMP_(void) CreateStringArray(YzIStringArray** out) override { Made("YzIStringArray", out); }
  STDMETHODIMP_(void) GetCabinetManager(YzICabinetManager** out) override { Plugin("CabinetManager", out); }
  STDMETHODIMP_(void) GetClientWidgetFactory(YzIClientWidgetFactory** out) override {
    Plugin("ClientWidgetFactory", out);
  }
  STDMETHODIMP_(void) GetMigemoSearch(YzIMigemoSearch** out) override { Plugin("MigemoSearchPlugin", out); }

  STDMETHODIMP_(void) AddEventListener(bool synchronous, LPCWSTR eventId, YzIEventListener* listener) override {
    ComPtr<YzIEventService> events;
    GetEventService(events.Put());
    if (!events || !eventId || !listener) return;
    if (SUCCEEDED(events->AddEventListener(eventId, listener, synchronous)))
      eventList_.push_back({eventId, ComPtr<YzIEventListener>(listener)});
  }
  STDMETHODIMP_(void) RemoveEventListener(LPCWSTR eventId, YzIEventListener* listener) override {
    ComPtr<YzIEventService> events;
    GetEventService(events.Put());
    if (!events || !eventId || !listener) return;
    if (FAILED(events->RemoveEventListener(eventId, listener)) || destroying_) return;
    auto found = std::find_if(eventList_.begin(), eventList_.end(), [&](const TEventItem& item) {
      return item.EventId == eventId && item.EventListener.Get() == listener;
    });
    if (found != eventList_.end()) eventList_.erase(found);
  }
  STDMETHODIMP_(void) AddStandardEventListener(bool synchronous, INT index, YzIEventListener* listener) override {
    if (LPCWSTR id = StandardEventId(index)) AddEventListener(synchronous, id, listener);
  }
  STDMETHODIMP_(void) RemoveStandardEventListener(INT index, YzIEventListener* listener) override {
    if (LPCWSTR id = StandardEventId(index)) RemoveEventListener(id, listener);
  }
  STDMETHODIMP_(void) AddEventHandler(bool synchronous, LPCWSTR eventId, YzIEventListener** listener,
                                      bool listenerSynchronous, TEventHandler handler) override {
    Clear(listener);
    if (!eventId) return;
    ComPtr<YzIEventListener> made(
        TEventListenerImpl::Make(std::move(handler), eventId, eventSharedDelayTask_, listenerSynchronous));
    if (listener) {
      made->AddRef();
      *listener = made.Get();
    }
    AddEventListener(synchronous, eventId, made.Get());
  }
  STDMETHODIMP_(void) AddStandardEventHandler(bool synchronous, INT index, YzIEventListener** listener,
                                              bool listenerSynchronous, TEventHandler handler) override {
    Clear(listener);
    if (LPCWSTR id = StandardEventId(index)) AddEventHandler(synchronous, id, listener, listenerSynchronous, std::move(handler));
  }
  STDMETHODIMP_(void) RegisterAction(LPCWSTR name, YzIAction* action) override {
    ComPtr<YzIActionManager> actions;
    GetActionManager(actions.Put());
    if (!actions || !name) return;
    if (FAILED(actions->RegisterAction(kPluginActionTable, name, action, nullptr))) return;
    const bool known = std::any_of(actionList_.begin(), actionList_.end(),
                                   [&](const std::u16string& held) { return tw::WideCompareNoCase(held, name) == 0; });
    if (!known) actionList_.push_back(name);
  }
  STDMETHODIMP_(void) UnregisterAction(LPCWSTR name) override {
    ComPtr<YzIActionManager> actions;
    GetActionManager(actions.Put());
    if (!actions || !name) return;
    if (FAILED(actions->UnregisterAction(name)) || destroying_) return;
    std::erase_if(actionList_, [&](const std::u16string& held) { return tw::WideCompareNoCase(held, name) == 0; });
  }
  STDMETHODIMP_(void) RegisterActionHandler(LPCWSTR name, TActionHandler handler) override {
    ComPtr<YzIAction> action(TActionImpl::Make(std::move(handler)));
    RegisterAction(name, action.Get());
  }
  STDMETHODIMP_(void) ReleaseAll() override {
    // Walked from the end, so that the removals delete records behind the walk; a record whose
    // removal fails stays for the next call.
    for (std::size_t i = eventList_.size(); i-- > 0;) {
      if (i >= eventList_.size()) continue;
      TEventItem item = eventList_[i];
      RemoveEventListener(item.EventId.c_str(), item.EventListener.Get());
    }
    for (std::size_t i = actionList_.size(); i-- > 0;) {
      if (i >= actionList_.size()) continue;
      std::u16string name = actionList_[i];
      UnregisterAction(name.c_str());
    }
    // The last reference drops the tasks still queued there.
    eventSharedDelayTask_.Reset();
  }
  STDMETHODIMP_(void) FireEventWithArgs(LPCWSTR eventId, const std::vector<std::u16string>& names,
                                        const std::vector<std::u16string>& values) override {
    if (names.size() != values.size() || !eventId) return;
    ComPtr<YzIStringDictionary> parameters;
    CreateStringDictionary(parameters.Put());
    ComPtr<YzIEventService> events;
    GetEventService(events.Put());
    if (!parameters || !events) return;
    for (std::size_t i = 0; i < names.size(); ++i) parameters->SetValue(names[i].c_str(), values[i].c_str());
    ComPtr<YzIStringArray> results;
    events->FireEventNow(eventId, parameters.Get(), results.Put());
  }

 private:
  struct TEventItem {
    std::u16string EventId;
    ComPtr<YzIEventListener> EventListener;
  };

  static LPCWSTR StandardEventId(INT index) {
    return index >= 0 && std::size_t(index) < StandardEventIds.size() ? StandardEventIds[std::size_t(index)] : nullptr;
  }

  template <class Find>
  static HRESULT Query(Find&& find, REFIID iid, void** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    UnknownPtr found;
    find(found.Put());
    if (found && FAILED(found->QueryInterface(iid, out))) *out = nullptr;
    return *out ? S_OK : E_FAIL;
  }

  template <class T>
  static void Hand(const ComPtr<T>& held, T** out) {
    if (!out) return;
    *out = held.Get();
    if (*out) (*out)->AddRef();
  }

  template <class T>
  void Service(const char* name, T** out) {
    if (out) GetService(MakeContract(name).c_str(), __uuidof(T), reinterpret_cast<void**>(out));
  }
  template <class T>
  void Plugin(const char* name, T** out) {
    if (out) GetPlugin(MakeContract(name).c_str(), __uuidof(T), reinterpret_cast<void**>(out));
  }

  // A builder made once; a failed creation is tried again on the next call.
  template <class T>
  void Builder(const char* name, ComPtr<T>& cache, T** out) {
    Clear(out);
    if (!cache) {
      UnknownPtr made;
      CreateObject(tw::Utf8ToUtf16(MakeContract(name)).c_str(), made.Put());
      cache = made.As<T>();
    }
    Hand(cache, out);
  }

  template <class T>
  void Made(const char* name, T** out) {
    Clear(out);
    UnknownPtr made;
    CreateObject(tw::Utf8ToUtf16(MakeContract(name)).c_str(), made.Put());
    if (made && out) made->QueryInterface(__uuidof(T), reinterpret_cast<void**>(out));
  }

  ComPtr<YzIServiceCore> serviceCore_;
  std::vector<TEventItem> eventList_;
  std::vector<std::u16string> actionList_;
  ComPtr<YzIPluginService> pluginService_;
  bool finalizing_ = false;
  bool destroying_ = false;
  ComPtr<ISharedDelayTask> eventSharedDelayTask_;
  ComPtr<YzIFactoryService> factoryService_;
  ComPtr<YzIStringBuilder> stringBuilder_;
  ComPtr<YzIHandleBuilder> handleBuilder_;
  ComPtr<YzIVariantBuilder> variantBuilder_;
};

}  // namespace

ComPtr<IServiceCoreWrap> CreateServiceCoreWrap(YzIServiceCore* serviceCore, bool useEventDelayTask) {
  return ComPtr<IServiceCoreWrap>(TServiceCoreWrapImpl::Make(serviceCore, useEventDelayTask));
}

TServiceCoreWrapRecords RecordsOf(IServiceCoreWrap* wrap) {
  return wrap ? static_cast<TServiceCoreWrapImpl*>(wrap)->Records() : TServiceCoreWrapRecords{};
}
