#include "framework/PluginImpl.h"

#include "framework/Application.h"

namespace {

enum StandardEvent : INT { kClientLoaded = 4, kClientFinalize = 8 };

}  // namespace

void TYzIPluginImpl::Initialize() {
  NoteModuleMainThread();
  serviceCoreWrap_ = CreateServiceCoreWrap(serviceCore_, UseEventDelayTask());
  if (!AutoRegisterClientEvents()) return;
  try {
    RegisterClientEvents();
  } catch (...) {
    UnregisterClientEvents();
    serviceCoreWrap_->ReleaseAll();
    serviceCoreWrap_.Reset();
    throw;
  }
}

HRESULT TYzIPluginImpl::AnswerText(std::u16string (TYzIPluginImpl::*text)(), YzIString** out) {
  if (out) *out = nullptr;
  if (!out) return E_FAIL;
  bool answered = CallAtModuleBoundary([&] {
    const std::u16string value = (this->*text)();
    if (serviceCoreWrap_) serviceCoreWrap_->CreateString(value.c_str(), out);
  });
  if (!answered && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  return *out ? S_OK : E_FAIL;
}

STDMETHODIMP TYzIPluginImpl::GetGUID(YzIString** guid) { return AnswerText(&TYzIPluginImpl::GetGUIDText, guid); }

STDMETHODIMP TYzIPluginImpl::GetVersion(YzIString** version) {
  return AnswerText(&TYzIPluginImpl::GetVersionText, version);
}

void TYzIPluginImpl::RegisterClientEvents() {
  AddStandardEventHandler(false, kClientLoaded, Bind(&TYzIPluginImpl::HandleClientLoaded), &clientLoadedEventListener_);
  AddStandardEventHandler(false, kClientFinalize, Bind(&TYzIPluginImpl::HandleClientFinalize),
                          &clientFinalizeEventListener_);
  AddEventHandler(false, u"Client.Closing", Bind(&TYzIPluginImpl::OnClientClosing), &clientClosingEventListener_);
  AddEventHandler(false, u"Client.Initialize", Bind(&TYzIPluginImpl::OnClientInitialize),
                  &clientInitializeEventListener_);
  AddEventHandler(false, u"Client.Visible", Bind(&TYzIPluginImpl::OnClientVisible), &clientVisibleEventListener_);
}

void TYzIPluginImpl::UnregisterClientEvents() {
  if (!serviceCoreWrap_) return;
  auto remove = [&](ComPtr<YzIEventListener>& listener, auto&& removeFrom) {
    if (!listener) return;
    removeFrom(listener.Get());
    listener.Reset();
  };
  remove(clientLoadedEventListener_,
         [&](YzIEventListener* l) { serviceCoreWrap_->RemoveStandardEventListener(kClientLoaded, l); });
  remove(clientFinalizeEventListener_,
         [&](YzIEventListener* l) { serviceCoreWrap_->RemoveStandardEventListener(kClientFinalize, l); });
  remove(clientClosingEventListener_, [&](YzIEventListener* l) { serviceCoreWrap_->RemoveEventListener(u"Client.Closing", l); });
  remove(clientInitializeEventListener_,
         [&](YzIEventListener* l) { serviceCoreWrap_->RemoveEventListener(u"Client.Initialize", l); });
  remove(clientVisibleEventListener_, [&](YzIEventListener* l) { serviceCoreWrap_->RemoveEventListener(u"Client.Visible", l); });
}

void TYzIPluginImpl::HandleClientLoaded(const std::u16string&, YzIEvent*) {
  OnClientLoaded();
}

void TYzIPluginImpl::HandleClientFinalize(const std::u16string&, YzIEvent*) {
  UnregisterClientEvents();
  if (!serviceCoreWrap_) return;
  serviceCoreWrap_->SetFinalizing(true);
  serviceCoreWrap_->ReleaseAll();
  serviceCoreWrap_.Reset();
}

void TYzIPluginImpl::AddStandardEventHandler(bool synchronous, INT index, TEventHandler handler,
                                             ComPtr<YzIEventListener>* listener) {
  if (listener) listener->Reset();
  if (!serviceCoreWrap_) return;
  serviceCoreWrap_->AddStandardEventHandler(synchronous, index, listener ? listener->Put() : nullptr, false,
                                            std::move(handler));
}

void TYzIPluginImpl::AddEventHandler(bool synchronous, const std::u16string& eventId, TEventHandler handler,
                                     ComPtr<YzIEventListener>* listener) {
  if (listener) listener->Reset();
  if (!serviceCoreWrap_) return;
  serviceCoreWrap_->AddEventHandler(synchronous, eventId.c_str(), listener ? listener->Put() : nullptr, false,
                                    std::move(handler));
}

void TYzIPluginImpl::RegisterActionHandler(const std::u16string& name, TActionHandler handler) {
  if (serviceCoreWrap_) serviceCoreWrap_->RegisterActionHandler(name.c_str(), std::move(handler));
}
