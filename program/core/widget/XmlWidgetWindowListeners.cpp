// The widget window's event listeners: closing by name, layout requests, and the start and end
// of the client.
#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/Settings.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"

using namespace widget_access;
using widget_events::ParametersOf;

namespace {

// Period in milliseconds of the repeating caption check that is posted once the client has
// initialized.
constexpr UINT kCaptionCheckMs = 1000;

}  // namespace

// Events aimed at another window by "window-id" are not this window's.
#define WIDGET_WINDOW_EVENT_FOR_THIS_WINDOW(parameters)                                    \
  do {                                                                                     \
    const std::u16string windowId = Parameter((parameters).Get(), u"window-id");           \
    if (!windowId.empty() && windowId != name_) return S_OK;                               \
  } while (0)

// Closes the window only when the "event" parameter is "mouseup"; other kinds are accepted with
// S_OK and ignored. An empty "window-id" passes the name check, so such a request applies to
// whichever window receives it.
HRESULT XmlWidgetWindow::OnCloseEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  WIDGET_WINDOW_EVENT_FOR_THIS_WINDOW(parameters);
  if (Parameter(parameters.Get(), u"event") == u"mouseup") Close();
  return S_OK;
}

HRESULT XmlWidgetWindow::OnUpdateEvent(LPCWSTR, YzIEvent* event) {
  // While layout is disabled the request is dropped, not queued, and still reports success.
  if (!layoutEnabled_) return S_OK;
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  WIDGET_WINDOW_EVENT_FOR_THIS_WINDOW(parameters);
  RequestLayout(Parameter(parameters.Get(), u"target-id"));
  return S_OK;
}

HRESULT XmlWidgetWindow::OnUpdateNowEvent(LPCWSTR, YzIEvent* event) {
  if (!layoutEnabled_) return S_OK;
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  WIDGET_WINDOW_EVENT_FOR_THIS_WINDOW(parameters);
  const std::u16string target = Parameter(parameters.Get(), u"target-id");
  // A layout must not start inside another one or while painting is suspended, so the target goes
  // through RequestLayout instead of being laid out here.
  if (layingOut_ || presentation_.PaintSuspended()) {
    RequestLayout(target);
    return S_OK;
  }
  // Keeps this object alive through the layout, since members are still used after it returns.
  ComPtr<XmlWidgetWindow> self(this);
  pendingLayout_.push_back(target);
  UpdateLayoutNow();
  // The layout may have destroyed the window, hence the check. RDW_INVALIDATE alone marks the
  // whole client area for a later WM_PAINT; it doesn't paint here.
  if (IsWindow(Window())) RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE);
  return S_OK;
}

HRESULT XmlWidgetWindow::OnClientInitializeEvent(LPCWSTR, YzIEvent* event) {
  if (name_ != u"MainWindow") return S_OK;
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (Parameter(parameters.Get(), u"timing") != u"after") return S_OK;
  // From here on OnUpdateEvent and OnUpdateNowEvent stop discarding requests.
  layoutEnabled_ = true;
  // The frame stays drawn active while the client finishes starting.
  HoldActiveFrame(true);
  return S_OK;
}

HRESULT XmlWidgetWindow::OnClientInitializedEvent(LPCWSTR, YzIEvent* event) {
  if (name_ != u"MainWindow") return S_OK;
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (Parameter(parameters.Get(), u"timing") != u"after") return S_OK;
  // Ends the hold begun in OnClientInitializeEvent.
  HoldActiveFrame(false);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const bool firstBoot = ReadSettingFlag(properties.Get(), u"app.status.firstboot", true);
  // A missing property service is handled like a first boot: a layout is requested even if nothing
  // is queued. On later boots only targets already waiting are laid out, at once.
  if (properties && !firstBoot) {
    if (!pendingLayout_.empty()) UpdateLayoutNow();
  } else {
    RequestLayout(u"");
  }
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // It repeats for as long as the window lives: the window's destruction cancels it.
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] {
      if (IsWindow(Window())) frame_.CheckCaption();
    }));
    if (task) tasks->PostDelayedTask(task.Get(), kCaptionCheckTask, kCaptionCheckMs, true);
  }
  // Reached even when there is no task service; only the caption check is then absent.
  initialized_ = true;
  return S_OK;
}

// Unlike the two start handlers, this one tests neither the window name nor "timing". The stop
// flag is set first, so anything run during the cancellation already sees it.
HRESULT XmlWidgetWindow::OnClientFinalizeEvent(LPCWSTR, YzIEvent*) {
  layoutStopped_ = true;
  CancelWindowTasks();
  return S_OK;
}
