// The base of every plug-in object: answers YzIPlugin from the plug-in's version and GUID
// texts, owns the plug-in's wrapper over the service core, and follows the client's life cycle
// ("Client.Loaded", "Client.Visible", "Client.Initialize", "Client.Closing", "Client.Finalize"),
// detaching itself from the core on "Client.Finalize". Lives on the UI thread.
//
// It is made in two phases, because its set-up asks overridable questions: the module's
// YzGetPlugin constructs the object, then calls Initialize.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "framework/MainThreadWake.h"
#include "framework/ServiceCoreWrap.h"

class TYzIPluginImpl : public tw::ComObject<TYzIPluginImpl, YzIPlugin> {
 public:
  explicit TYzIPluginImpl(YzIServiceCore* serviceCore) : serviceCore_(serviceCore) {}

  // The second phase: the wrapper, then the client listeners when the plug-in asks for them.
  // A failure (an exception) undoes the registrations made so far and goes on to the caller.
  void Initialize();

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // Empty after "Client.Finalize".
  const ComPtr<IServiceCoreWrap>& ServiceCoreWrap() const { return serviceCoreWrap_; }

 protected:
  virtual std::u16string GetVersionText() = 0;
  virtual std::u16string GetGUIDText() = 0;
  virtual void OnClientInitialize(const std::u16string&, YzIEvent*) {}
  virtual void OnClientVisible(const std::u16string&, YzIEvent*) {}
  virtual void HandleClientLoaded(const std::u16string& eventId, YzIEvent* event);
  virtual void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event);
  virtual void OnClientClosing(const std::u16string&, YzIEvent*) {}
  virtual void RegisterClientEvents();
  virtual void OnClientLoaded() {}
  virtual void UnregisterClientEvents();
  virtual bool UseEventDelayTask() { return true; }
  virtual bool AutoRegisterClientEvents() { return true; }

  // Registration helpers for subclasses; each does nothing once the wrapper is gone.
  void AddStandardEventHandler(bool synchronous, INT index, TEventHandler handler, ComPtr<YzIEventListener>* listener);
  void AddEventHandler(bool synchronous, const std::u16string& eventId, TEventHandler handler,
                       ComPtr<YzIEventListener>* listener);
  void RegisterActionHandler(const std::u16string& name, TActionHandler handler);

  // A handler that calls one of this object's virtual operations, so that overrides receive it.
  template <class Self>
  TEventHandler Bind(void (Self::*method)(const std::u16string&, YzIEvent*)) {
    Self* self = static_cast<Self*>(this);
    return [self, method](const std::u16string& id, YzIEvent* event) { (self->*method)(id, event); };
  }

 private:
  HRESULT AnswerText(std::u16string (TYzIPluginImpl::*text)(), YzIString** out);

  // First, so that the module's worker threads can hand work to the UI thread from the start.
  TReplaceWakeMainThread wakeMainThread_;
  YzIServiceCore* const serviceCore_;  // the core's, for the second phase only
  ComPtr<IServiceCoreWrap> serviceCoreWrap_;
  ComPtr<YzIEventListener> clientLoadedEventListener_;
  ComPtr<YzIEventListener> clientFinalizeEventListener_;
  ComPtr<YzIEventListener> clientClosingEventListener_;
  ComPtr<YzIEventListener> clientInitializeEventListener_;
  ComPtr<YzIEventListener> clientVisibleEventListener_;
};
