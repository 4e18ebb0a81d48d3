// The objects through which the core calls a plug-in back: a listener that runs an event
// handler, on the UI thread unless made synchronous, and an action that runs an action handler.
// Either may be called on any thread; a stray exception of a handler stays in the module.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIEventService.h"
#include "framework/DelayTask.h"

// Events that plug-ins address by number.
inline constexpr std::array<const char16_t*, 24> StandardEventIds = {
    u"Option.Open",
    u"Option.Apply",
    u"Option.Closed",
    u"Option.Changed",
    u"Client.Loaded",
    u"Client.Visible",
    u"Client.Initialize",
    u"Client.Initialized",
    u"Client.Finalize",
    u"XmlWidget.MenuHide",
    u"TabGroup.Changed",
    u"Browser.ExecuteJavascript",
    u"OmbrixPass.Logout",
    u"OmbrixPass.Login",
    u"Browser.Changed",
    u"RssFeed.EnterRegist",
    u"RssFeed.ExecuteRegist",
    u"HeadlineOption.Apply",
    u"TabFocusManager.Notify.SetFocusedTab",
    u"BrowserExternalAPI.ombrixPrivateAPI",
    u"Windows.SysColorChange",
    u"Windows.DwmColorizationColorChanged",
    u"FaviconManager.Changed",
    u"Hook.IDropTarget",
};

// An object's method bound to it, or a procedure: the caller decides which.
using TEventHandler = std::function<void(const std::u16string& eventId, YzIEvent* event)>;
using TActionHandler = std::function<void(YzIStringDictionary* params)>;

class TEventListenerImpl final : public tw::ComObject<TEventListenerImpl, YzIEventListener> {
 public:
  TEventListenerImpl(TEventHandler handler, std::u16string eventId, ComPtr<ISharedDelayTask> sharedDelayTask,
                     bool synchronous)
      : onEvent_(std::move(handler)),
        eventId_(std::move(eventId)),
        sharedDelayTask_(std::move(sharedDelayTask)),
        synchronous_(synchronous) {}

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

 private:
  const TEventHandler onEvent_;
  const std::u16string eventId_;
  const ComPtr<ISharedDelayTask> sharedDelayTask_;
  const bool synchronous_;
};

class TActionImpl final : public tw::ComObject<TActionImpl, YzIAction> {
 public:
  explicit TActionImpl(TActionHandler handler) : onAction_(std::move(handler)) {}
  STDMETHODIMP Execute(YzIStringDictionary* params) override;

 private:
  const TActionHandler onAction_;
};
