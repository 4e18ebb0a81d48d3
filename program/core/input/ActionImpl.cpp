#include "ActionImpl.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "platform/user.h"

namespace input {

ActionImpl::ActionImpl() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  // Through a listener of its own: EventService holds that one, and the plug-in stays free to go
  // when PluginService lets it go.
  auto events = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR id, YzIEvent* event) { return OnEvent(id, event); }));
  if (events)
    for (LPCWSTR id : {u"Option.Apply", u"Client.Loaded", u"Client.Visible", u"Client.Initialize",
                       u"Client.Initialized", u"Client.Finalize"})
      subscriptions_->Add(id, events.Get(), 0);
  auto clearClipboard = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([](LPCWSTR, YzIEvent* event) { return ClearClipboardOnTabClose(event); }));
  if (clearClipboard) subscriptions_->Add(u"TabManager.Changed", clearClipboard.Get(), 0);
}

ActionImpl::~ActionImpl() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP ActionImpl::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  const std::u16string id(eventId);
  if (id == u"Client.Loaded") {
    RegisterActions();
    return S_OK;
  }
  if (id == u"Client.Finalize") {
    UnregisterActions();
    return S_OK;
  }
  if (id == u"Option.Apply" || id == u"Client.Visible" || id == u"Client.Initialize" || id == u"Client.Initialized")
    return S_OK;
  return S_FALSE;
}

STDMETHODIMP ActionImpl::Run(YzIStringDictionary*, IUnknown**) { return E_INVALIDARG; }

STDMETHODIMP ActionImpl::GetGUID(YzIString** guid) { return HandOutText(guid, u"{973343CF-8A78-4AAE-87D8-D298F35F7E24}"); }

void ActionImpl::RegisterActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  RegisterCommonActions(table_);
  RegisterSubActions(table_);
  for (const auto& [name, handler] : table_) {
    auto action = ComPtr<YzIAction>::Adopt(MakeAction(handler));
    // A name another component registered first keeps that component's action.
    if (action) actions->RegisterAction(1, name.c_str(), action.Get(), nullptr);
  }
}

void ActionImpl::UnregisterActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  for (const auto& entry : table_) actions->UnregisterAction(entry.first.c_str());
}

HRESULT ClearClipboardOnTabClose(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  if (ArgumentText(parameters.Get(), u"event") == u"DeleteTab" &&
      ReadSettingFlag(properties.Get(), u"client.StdActions-ClearClipboardWhenClosed", false) &&
      OpenClipboard(GetWidgetHwnd(u"MainWindow"))) {
    EmptyClipboard();
    CloseClipboard();
  }
  return S_OK;
}

}  // namespace input

IUnknown* CreateActionImpl() { return static_cast<YzIPlugin*>(input::ActionImpl::Make().Detach()); }
