// The widget window's own messages beyond its parts: closing and the close request chain, the
// hand-over of addresses and events from another process, colours and composition, the end of
// the Windows session and the resume from sleep.
#include <algorithm>
#include <exception>
#include <functional>

#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "WidgetWindowSupport.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_events::Answered;
using widget_events::FireNow;
using widget_events::FirePosted;
using widget_window::CompositionEnabled;
using widget_window::kMainWindow;
using widget_window::PostWindowTask;

namespace {

// Named tasks of the handlers, and how long each waits.
constexpr char16_t kCompositionTask[] = u"YzXmlWidgetWindow.WM_DWMCOMPOSITIONCHANGED";
constexpr char16_t kResumeTask[] = u"YzXmlWidgetWindow.WM_POWERBROADCAST";
constexpr UINT kResumeSettleMs = 1000;  // the display is back by then
constexpr char16_t kStayBehindTask[] = u"Client.CopyData.OpenUris.later";
constexpr UINT kStayBehindMs = 500;  // long enough for the opened addresses to have activated

// The text of WM_COPYDATA: UTF-16 up to its first NUL, never past cbData.
std::u16string CopyDataText(const COPYDATASTRUCT& data) {
  if (!data.lpData) return {};
  const auto* text = static_cast<const char16_t*>(data.lpData);
  const std::size_t limit = data.cbData / sizeof(char16_t);
  return std::u16string(text, std::find(text, text + limit, u'\0'));
}

// An event named by another process, optionally with a JSON object in parentheses. The window
// reads the JSON itself and fires the bare name with what it read, so that EventService never
// parses text from another process: its reader would show a message box for a malformed one.
void FireHandedOverEvent(const std::u16string& eventText) {
  const std::size_t open = eventText.find(u'(');
  if (open == std::u16string::npos) {
    FirePosted(eventText.c_str());
    return;
  }
  const std::u16string name = eventText.substr(0, open);
  ComPtr<YzIStringDictionary> parameters;
  // The parameters end at the last ")": a text value may hold the character itself.
  const std::size_t close = eventText.rfind(u')');
  if (close != std::u16string::npos && close > open + 1) {
    try {
      parameters = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(eventText.substr(open + 1, close - open - 1)));
    } catch (const std::exception&) {
      parameters.Reset();  // malformed: the event goes without parameters
    }
  }
  if (!parameters) parameters = widget_events::MakeParameters();
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    if (parameters) events->FireEvent(name.c_str(), u"", parameters.Get(), false, false, nullptr);
}

}  // namespace

// --- closing ---

LRESULT XmlWidgetWindow::OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ == kMainWindow && IsWindowEnabled(window))
    FireNow(u"XmlWidget.KillFocus", {{u"id", name_}, {u"window-id", name_}});
  return Default(window, message, wParam, lParam);
}


LRESULT XmlWidgetWindow::OnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ComPtr<XmlWidgetWindow> self(this);  // a listener may drop the last other reference
  // The hidden windows go back first, whatever the listeners decide.
  if (name_ == kMainWindow) ReleaseHiddenWindows();
  ComPtr<YzIStringArray> results = FireNow(u"XmlWidget.Closing", {{u"id", name_}, {u"window-id", name_}});
  if (Answered(results.Get(), u"canceled")) return 1;
  if (Answered(results.Get(), u"wait")) {
    // Stays alive but hidden; the next WM_CLOSE asks again.
    ShowWindow(window, SW_HIDE);
    return 1;
  }
  frame_.DestroyShadow();
  return Default(window, message, wParam, lParam);
}

HRESULT XmlWidgetWindow::OnClosingEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  const std::u16string id = Parameter(parameters.Get(), u"id");
  const std::u16string windowId = Parameter(parameters.Get(), u"window-id");
  if (id != kMainWindow || (!windowId.empty() && windowId != name_)) return S_OK;
  ComPtr<YzIStringArray> results =
      FireNow(u"Client.Closing", {{u"id", id}, {u"window-id", windowId}, {u"timing", u"before"}});
  for (const char16_t* veto : {u"canceled", u"wait"}) {
    if (Answered(results.Get(), veto)) {
      event->AddResult(veto);
      return S_OK;
    }
  }
  FireNow(u"Client.Closing", {{u"id", id}, {u"window-id", windowId}, {u"timing", u"after"}});
  return S_OK;
}

// --- the hand-over from another process ---

LRESULT XmlWidgetWindow::OnCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (!data) return Default(window, message, wParam, lParam);
  const std::u16string text = CopyDataText(*data);
  const std::u16string_view view(text);
  if (view.starts_with(u"event:")) {
    const std::u16string eventText(view.substr(6));
    if (!eventText.empty() && ServiceByName<YzIEventService>("EventService")) FireHandedOverEvent(eventText);
    return 1;
  }
  if (view.starts_with(u"open:")) return OpenHandedOverAddresses(std::u16string(view.substr(5)));
  if (view.starts_with(u"fullscreen")) {
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(u"FullScreen", nullptr);
    return 1;
  }
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OpenHandedOverAddresses(const std::u16string& uris) {
  const bool activate = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                        u"client.ClientSetting-ActivateClientWhenFile", true);
  LRESULT answer = 1;
  if (activate) {
    frame_.StopStayingBehind();
    SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(Window());
    answer = 2;
  }
  if (!ServiceByName<YzIEventService>("EventService")) return answer;
  FirePosted(u"Client.CopyData.OpenUris", {{u"uris", uris}});
  if (!activate) {
    // The opened tabs would bring the window to the front; for a while it stays behind the
    // window that had the foreground, and nobody else may take it.
    frame_.StayBehind(GetForegroundWindow());
    PostWindowTask(this, kStayBehindTask, kStayBehindMs,
                   [](XmlWidgetWindow* self) { self->Frame().StopStayingBehind(); });
  }
  return answer;
}

// --- colours, composition, the session's end and the resume ---

LRESULT XmlWidgetWindow::OnSysColorChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const char16_t* mode = CompositionEnabled() ? u"aero" : IsThemeActive() ? u"theme" : u"classic";
  FireNow(u"Windows.SysColorChange", {{u"mode", mode}});
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnDwmCompositionChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PostWindowTask(this, kCompositionTask, 0, [](XmlWidgetWindow* self) {
    // The back buffer is made again for the new transparency of the frame.
    WidgetWindowPresentation& presentation = self->Presentation();
    presentation.ReleaseBackBuffer();
    if (!self->Frame().Restoring()) {
      RECT rect{};
      GetWindowRect(self->Window(), &rect);
      presentation.EnsureBackBuffer(rect.right - rect.left, rect.bottom - rect.top);
      presentation.RedrawActiveState();
      self->ArrangeWindowWidgets();
      presentation.UpdateGlassMargins();
    }
    self->Frame().UpdateClientMainWindow();
  });
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnQueryEndSession(HWND window, UINT, WPARAM, LPARAM) {
  // The close confirmation asks nothing while Windows is ending.
  if (auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> values;
    if (SUCCEEDED(storage->GetStorage(values.Put())) && values)
      if (auto ending = YziVariant::Create(true)) values->SetValue(u"system.endsession", ending.Get());
  }
  // Taken first: the close may release the window object itself.
  const std::function<void()> save = sessionEndSave_;
  SendMessageW(window, WM_CLOSE, 0, 0);
  if (save) save();
  return 1;
}

LRESULT XmlWidgetWindow::OnPowerBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == PBT_APMRESUMEAUTOMATIC && name_ == kMainWindow) {
    PostWindowTask(this, kResumeTask, kResumeSettleMs, [](XmlWidgetWindow* self) {
      self->Frame().RenderShadow();
      FireNow(u"XmlWidget.PowerBroadcast.APM.Resume");
      RedrawWindow(self->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    });
  }
  return Default(window, message, wParam, lParam);
}
