// The widget window's messages beyond its frame and the mouse: activation and the active look,
// moving and sizing with the main window's outline and shadow, painting, closing and the close
// request chain, the hand-over of addresses and events from another process, colours and
// composition, the end of the Windows session and the resume from sleep.
#include <algorithm>
#include <exception>
#include <functional>

#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_events::Answered;
using widget_events::FireNow;
using widget_events::FirePosted;

namespace {

constexpr char16_t kMainWindow[] = u"MainWindow";

// Named tasks of the handlers, and how long each waits.
constexpr char16_t kMoveTask[] = u"YzXmlWidgetWindow.WM_MOVE";
constexpr UINT kMoveSettleMs = 10;  // a series of moves reports once, after the last one
constexpr char16_t kShowShadowTask[] = u"YzXmlWidgetWindow.WM_SIZE.SIZE_RESTORED";
constexpr UINT kShowShadowMs = 250;  // the restore animation has ended by then
constexpr char16_t kCaptionLookTask[] = u"YzXmlWidgetWindow.setMainToolbarClass";
constexpr UINT kCaptionLookMs = 10;  // after the activation has settled
constexpr char16_t kActivateTask[] = u"YzXmlWidgetWindow.WM_ACTIVATE";
constexpr char16_t kCompositionTask[] = u"YzXmlWidgetWindow.WM_DWMCOMPOSITIONCHANGED";
constexpr char16_t kResumeTask[] = u"YzXmlWidgetWindow.WM_POWERBROADCAST";
constexpr UINT kResumeSettleMs = 1000;  // the display is back by then
constexpr char16_t kStayBehindTask[] = u"Client.CopyData.OpenUris.later";
constexpr UINT kStayBehindMs = 500;  // long enough for the opened addresses to have activated

// The outline of the main window: top corners rounded by this ellipse, the bottom band square.
constexpr int kCornerEllipse = 11;
constexpr int kSquareBottom = 10;

bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabledDynamic(&enabled)) && enabled;
}

// A theme without composition: the system does not draw the active look behind the widgets.
bool IsThemedWithoutComposition() {
  return IsThemeActive() && IsOsVersionAtLeast(6, 0, 0) && !CompositionEnabled();
}

bool IsWindows10OrLater() {
  static const bool answer = IsOsVersionAtLeast(10, 0, 0);
  return answer;
}

// Posts `body` as the named UI-thread task, replacing one of the name still waiting; with a
// delay it waits that long. The task keeps the window object alive until it has run.
void PostWindowTask(XmlWidgetWindow* window, const char16_t* name, UINT delay, std::function<void(XmlWidgetWindow*)> body) {
  auto tasks = Service<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(name);
  ComPtr<XmlWidgetWindow> keep(window);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([keep, body = std::move(body)] { body(keep.Get()); }));
  if (!task) return;
  if (delay)
    tasks->PostDelayedTask(task.Get(), name, delay, false);
  else
    tasks->PostTask(task.Get(), name, kYzTaskUiThread);
}

bool ReadBoolSetting(const char16_t* key, bool fallback) {
  auto properties = Service<YzIPropertyService>("PropertyService");
  ComPtr<YzIString> value;
  if (!properties || FAILED(properties->GetValue(key, value.Put())) || !value) return fallback;
  const std::u16string text = GetStdStringFromInterface(value.Get(), u"");
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

// The root window's frame in this window's client coordinates with its caption left out, and
// its client rectangle: what the render target needs to draw the active look.
void ActiveLookRects(HWND window, RECT* frame, RECT* client) {
  const HWND root = GetAncestor(window, GA_ROOT);
  POINT origin{0, 0};
  ClientToScreen(root, &origin);
  GetWindowRect(root, frame);
  const LONG caption = origin.y - frame->top;
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(frame), 2);
  frame->top += caption;
  GetClientRect(root, client);
}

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
  if (auto events = Service<YzIEventService>("EventService"))
    if (parameters) events->FireEvent(name.c_str(), u"", parameters.Get(), false, false, nullptr);
}

}  // namespace

// --- position, size and the shadow ---

LRESULT XmlWidgetWindow::OnWindowPosChanging(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Addresses opened in the background must not bring the window over the one in front.
  if (name_ == kMainWindow && stayInBackground_ && lParam)
    reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_ && IsWindowVisible(shadow_->Window())) shadow_->PlaceAroundOwner(0);
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnShowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_) ShowWindow(shadow_->Window(), wParam ? SW_RESTORE : SW_HIDE);
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnPointerUpdate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_) shadow_->StartResize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return Default(window, message, wParam, lParam);
}

void XmlWidgetWindow::CreateShadowWindow() {
  shadow_ = WindowShadow::Create(Window());
}

LRESULT XmlWidgetWindow::OnMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ == kMainWindow) {
    PostWindowTask(this, kMoveTask, kMoveSettleMs, [](XmlWidgetWindow* self) {
      FirePosted(u"XmlWidget.WindowWidgetChanged",
                 {{u"id", self->name_}, {u"window-id", self->name_}, {u"timing", u"after"}, {u"event", u"Move"}});
    });
  }
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnSize(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
  const int width = std::max<int>(LOWORD(lParam), 1);
  const int height = std::max<int>(HIWORD(lParam), 1);
  // The maximise and restore path sends its own WM_SIZE once the change is done.
  if (restoreFlag_ || (!layoutEnabled_ && !IsWindowVisible(window))) return 0;
  if (mainLayout_) {
    // Rounded top corners, square bottom ones; the window owns the region from here on.
    HRGN outline = CreateRoundRectRgn(0, 0, width - 1, height, ScaleByDpi(kCornerEllipse), ScaleByDpi(kCornerEllipse));
    HRGN bottom = CreateRectRgn(0, height - ScaleByDpi(kSquareBottom), width, height);
    CombineRgn(outline, outline, bottom, RGN_OR);
    DeleteObject(bottom);
    if (!SetWindowRgn(window, outline, FALSE)) DeleteObject(outline);
  }
  EnsureBackBuffer(width, height);
  RedrawActiveState();
  ArrangeWindowWidgets();
  UpdateGlassMargins();
  if (shadow_) {
    const HWND shadow = shadow_->Window();
    switch (wParam) {
      case SIZE_RESTORED:
        UpdateCaptionState(true, false);
        if (!IsWindowVisible(shadow))
          PostWindowTask(this, kShowShadowTask, kShowShadowMs, [](XmlWidgetWindow* self) {
            if (self->shadow_) self->shadow_->ShowShadowAround();
          });
        break;
      case SIZE_MINIMIZED: ShowWindow(shadow, SW_HIDE); break;
      case SIZE_MAXIMIZED:
        UpdateCaptionState(true, true);
        ShowWindow(shadow, SW_HIDE);
        break;
      default: break;
    }
  }
  return 0;
}

LRESULT XmlWidgetWindow::OnExitSizeMove(HWND, UINT, WPARAM, LPARAM) {
  liveResize_ = false;
  pendingLayout_.clear();
  pendingLayout_.push_back(u"");
  UpdateLayoutNow();
  return 0;
}

// --- activation ---

LRESULT XmlWidgetWindow::OnActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ != kMainWindow) return Default(window, message, wParam, lParam);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement) || placement.showCmd != SW_SHOWMINIMIZED) {
    const bool active = wParam != 0 || ActiveFrameHolds() >= 1;
    const bool maximized = IsZoomed(window) != FALSE;
    PostWindowTask(this, kCaptionLookTask, kCaptionLookMs,
                   [active, maximized](XmlWidgetWindow* self) { self->UpdateCaptionState(active, maximized); });
  }
  FireNow(u"YzXmlWidgetWindow.WindowActivate", {{u"active", wParam ? u"true" : u"false"}});
  if (stayInBackground_) {
    SetForegroundWindow(previousForeground_);
    return -1;
  }
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The active look is drawn once the activation has settled.
  PostMessageW(window, kWidgetActiveLook, wParam, 0);
  if (IsThemedWithoutComposition() && renderer_) {
    RECT frame{}, client{};
    ActiveLookRects(window, &frame, &client);
    renderer_->SetThemeBackground(LOWORD(wParam) ? 1 : 2, &frame, &client);
    renderer_->Render(nullptr);
    InvalidateRect(window, nullptr, TRUE);
  }
  if (wParam && name_ == kMainWindow && IsWindowEnabled(window)) {
    PostWindowTask(this, kActivateTask, 0, [](XmlWidgetWindow* self) {
      FireNow(u"XmlWidget.Activate", {{u"id", self->name_}, {u"window-id", self->name_}});
    });
  }
  if (name_ == kMainWindow)
    FirePosted(u"YzXmlWidgetWindow.Active", {{u"WPARAM", tw::WideFormat(u"%u", unsigned(wParam))}});
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnActiveLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool windows10 = IsWindows10OrLater();
  if ((IsThemedWithoutComposition() || (windows10 && name_ == kMainWindow)) && renderer_) {
    RECT frame{}, client{};
    ActiveLookRects(window, &frame, &client);
    const bool active = windows10 ? GetForegroundWindow() == window : LOWORD(wParam) != 0;
    renderer_->SetThemeBackground(active ? 1 : 2, &frame, &client);
    renderer_->Render(nullptr);
    InvalidateRect(window, nullptr, TRUE);
  }
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ == kMainWindow && IsWindowEnabled(window))
    FireNow(u"XmlWidget.KillFocus", {{u"id", name_}, {u"window-id", name_}});
  return Default(window, message, wParam, lParam);
}

// --- painting ---

LRESULT XmlWidgetWindow::OnPaint(HWND window, UINT, WPARAM, LPARAM) {
  if (paintSuspended_) return 1;
  if (!backBuffer_.Exists()) {
    RECT client{};
    GetClientRect(window, &client);
    EnsureBackBuffer(client.right, client.bottom);
    UpdateGlassMargins();
    RedrawActiveState();
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc) BlitBackBuffer(dc, POINT{0, 0});
  EndPaint(window, &paint);
  return 1;
}

LRESULT XmlWidgetWindow::OnEraseBackground(HWND window, UINT, WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  if (dc && WindowFromDC(dc) != window) BlitBackBuffer(dc, POINT{0, 0});
  return 1;
}

// --- closing ---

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
  if (shadow_) {
    shadow_->Destroy();
    shadow_.Reset();
  }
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
    if (!eventText.empty() && Service<YzIEventService>("EventService")) FireHandedOverEvent(eventText);
    return 1;
  }
  if (view.starts_with(u"open:")) return OpenHandedOverAddresses(std::u16string(view.substr(5)));
  if (view.starts_with(u"fullscreen")) {
    // The full-screen action belongs to the action manager, which this build does not have.
    return 1;
  }
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OpenHandedOverAddresses(const std::u16string& uris) {
  const bool activate = ReadBoolSetting(u"client.ClientSetting-ActivateClientWhenFile", true);
  LRESULT answer = 1;
  if (activate) {
    stayInBackground_ = false;
    previousForeground_ = nullptr;
    LockSetForegroundWindow(LSFW_UNLOCK);
    SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(Window());
    answer = 2;
  }
  if (!Service<YzIEventService>("EventService")) return answer;
  FirePosted(u"Client.CopyData.OpenUris", {{u"uris", uris}});
  if (!activate) {
    // The opened tabs would bring the window to the front; for a while it stays behind the
    // window that had the foreground, and nobody else may take it.
    stayInBackground_ = true;
    previousForeground_ = GetForegroundWindow();
    LockSetForegroundWindow(LSFW_LOCK);
    PostWindowTask(this, kStayBehindTask, kStayBehindMs, [](XmlWidgetWindow* self) {
      self->stayInBackground_ = false;
      self->previousForeground_ = nullptr;
      LockSetForegroundWindow(LSFW_UNLOCK);
    });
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
    self->backBuffer_.Release();
    if (!self->restoreFlag_) {
      RECT rect{};
      GetWindowRect(self->Window(), &rect);
      self->EnsureBackBuffer(rect.right - rect.left, rect.bottom - rect.top);
      self->RedrawActiveState();
      self->ArrangeWindowWidgets();
      self->UpdateGlassMargins();
    }
    if (auto factory = Plugin<YzIClientWidgetFactory>("ClientWidgetFactory")) factory->UpdateMainWindow();
  });
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnQueryEndSession(HWND window, UINT, WPARAM, LPARAM) {
  // The close confirmation asks nothing while Windows is ending.
  if (auto storage = Service<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> values;
    if (SUCCEEDED(storage->GetStorage(values.Put())) && values)
      if (auto ending = YziVariant::Create(true)) values->SetValue(u"system.endsession", ending.Get());
  }
  SendMessageW(window, WM_CLOSE, 0, 0);
  // Windows may end the process before the client's own finish writes the settings.
  if (auto profile = Plugin<YzIClientProfile>("ClientProfile")) {
    std::u16string path;
    if (auto directories = Service<YzIDirectoryService>("DirectoryService")) {
      ComPtr<YzIString> file;
      if (SUCCEEDED(directories->GetPath(u"file.user.ini", file.Put()))) path = GetStdStringFromInterface(file.Get(), u"");
    }
    profile->SaveSection(u"client", path.c_str());
  }
  return 1;
}

LRESULT XmlWidgetWindow::OnPowerBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == PBT_APMRESUMEAUTOMATIC && name_ == kMainWindow) {
    PostWindowTask(this, kResumeTask, kResumeSettleMs, [](XmlWidgetWindow* self) {
      if (self->shadow_) self->shadow_->RenderShadow();
      FireNow(u"XmlWidget.PowerBroadcast.APM.Resume");
      RedrawWindow(self->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    });
  }
  return Default(window, message, wParam, lParam);
}
