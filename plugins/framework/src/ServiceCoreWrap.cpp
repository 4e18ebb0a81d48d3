#include "framework/ServiceCoreWrap.h"

#include <algorithm>

#include "WrapOpening.h"

namespace {

// The action manager's table of plug-in actions.
constexpr INT kPluginActionTable = 1;

// The wrapper's last layer: registration of listeners and actions, which it remembers for
// ReleaseAll.
class TServiceCoreWrapImpl final : public tw::ComObject<TServiceCoreWrapImpl, TServiceCoreWrapOpening> {
 public:
  TServiceCoreWrapImpl(YzIServiceCore* serviceCore, bool useEventDelayTask) {
    serviceCore_ = ComPtr<YzIServiceCore>(serviceCore);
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
    wrap_detail::Clear(listener);
    if (!eventId) return;
    ComPtr<YzIEventListener> made(
        TEventListenerImpl::Make(std::move(handler), eventId, eventSharedDelayTask_, listenerSynchronous));
    if (listener) {
      made->AddRef();
      *listener = made.Get();
    }
    AddEventListener(synchronous, eventId, made.Get());
  }
  STDMETHODIMP_(void) AddEventHandlerProc(bool synchronous, LPCWSTR eventId, YzIEventListener** listener,
                                          bool listenerSynchronous, TEventHandler procedure) override {
    AddEventHandler(synchronous, eventId, listener, listenerSynchronous, std::move(procedure));
  }
  STDMETHODIMP_(void) AddStandardEventHandlerProc(bool synchronous, INT index, YzIEventListener** listener,
                                                  bool listenerSynchronous, TEventHandler procedure) override {
    AddStandardEventHandler(synchronous, index, listener, listenerSynchronous, std::move(procedure));
  }
  STDMETHODIMP_(void) AddStandardEventHandler(bool synchronous, INT index, YzIEventListener** listener,
                                              bool listenerSynchronous, TEventHandler handler) override {
    wrap_detail::Clear(listener);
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
  STDMETHODIMP_(void) RegisterActionHandlerProc(LPCWSTR name, TActionHandler procedure) override {
    RegisterActionHandler(name, std::move(procedure));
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
    ComPtr<YzIStringDictionary> parameters = NewStringDictionary();
    ComPtr<YzIEventService> events;
    GetEventService(events.Put());
    if (!parameters || !events) return;
    for (std::size_t i = 0; i < names.size(); ++i) parameters->SetValue(names[i].c_str(), values[i].c_str());
    ComPtr<YzIStringArray> results;
    events->FireEventNow(eventId, parameters.Get(), results.Put());
  }

  STDMETHODIMP_(void) FireAccountLogin() override {
    ComPtr<YzIEventService> events;
    GetEventService(events.Put());
    ComPtr<YzIStringDictionary> parameters = NewStringDictionary();
    if (events && parameters) events->FireEvent(u"OmbrixPass.Login", u"", parameters.Get(), true, false, nullptr);
  }


 private:
  struct TEventItem {
    std::u16string EventId;
    ComPtr<YzIEventListener> EventListener;
  };

  static LPCWSTR StandardEventId(INT index) {
    return index >= 0 && std::size_t(index) < StandardEventIds.size() ? StandardEventIds[std::size_t(index)] : nullptr;
  }

  std::vector<TEventItem> eventList_;
  std::vector<std::u16string> actionList_;
  bool destroying_ = false;
  ComPtr<ISharedDelayTask> eventSharedDelayTask_;
};

}  // namespace

ComPtr<IServiceCoreWrap> CreateServiceCoreWrap(YzIServiceCore* serviceCore, bool useEventDelayTask) {
  return ComPtr<IServiceCoreWrap>(TServiceCoreWrapImpl::Make(serviceCore, useEventDelayTask));
}

TServiceCoreWrapRecords RecordsOf(IServiceCoreWrap* wrap) {
  return wrap ? static_cast<TServiceCoreWrapImpl*>(wrap)->Records() : TServiceCoreWrapRecords{};
}
