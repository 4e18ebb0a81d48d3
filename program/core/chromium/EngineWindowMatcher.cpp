#include "EngineWindowMatcher.h"

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;
using namespace chromium_browser;

namespace {

std::u16string HexText(uint32_t value) {
  static const char16_t digits[] = u"0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

void FireWidgetWinFound(uint32_t hwnd, const std::string& token) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"hwnd", HexText(hwnd).c_str());
  parameters->SetValue(u"ipc_token", AnsiToWide(token.c_str()).c_str());
  FirePosted(u"ChromiumProc.WidgetWinFound", u"", parameters.Get());
}

void ActivateAndFocus(HWND window) {
  SetActiveWindow(window);
  SetFocus(window);
}

// A menu of the widgets takes its keys through the main window's thread while the main window
// has the focus: a page given the focus then would take them from the menu.
bool MenuHoldsTheKeyboard() {
  bool open = false;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  return popup && SUCCEEDED(popup->IsMenuOpen(u"", &open)) && open;
}

enum class Keys { kMain, kPage, kElsewhere };

// Where the keyboard is, for the focus steps of frame 1's engine window `page`. The steps come
// a moment after the window appears, when the user may have opened a menu already: the
// keyboard stays with it, and the menu's Escape gives the page the focus. Nor does the keyboard
// pass through the main window once the page holds it (the user clicked into it, or an earlier
// step gave it): a key typed in that moment would go to the main window and be lost. And a
// window of ours that the user gave the keyboard meanwhile (the address field) keeps it: the
// steps only finish the start-up's hand-over from the main window. Nor do they take the
// keyboard back from a window of another process that has it (a page's script dialog, another
// program), which leaves this process without an active window.
Keys WhereTheKeysAre(HWND page) {
  if (MenuHoldsTheKeyboard()) return Keys::kElsewhere;
  const HWND focus = GetFocus();
  if (focus == page) return Keys::kPage;
  const HWND mainWindow = GetWidgetHwnd(u"MainWindow");
  if ((focus && focus != mainWindow) || (mainWindow && !GetActiveWindow())) return Keys::kElsewhere;
  return Keys::kMain;
}

}  // namespace

HWND ReadWindowHandleText(const std::u16string& text) {
  // Handles are 32-bit numbers: a text that does not fit, or that is no hexadecimal number at
  // all, names no window.
  if (text.empty() || text.size() > 8) return nullptr;
  uint32_t value = 0;
  for (char16_t c : text) {
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return nullptr;
    value = value << 4 | digit;
  }
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
}

void EngineWindowMatcher::OnGetHwndAck(const GetHwndAckPayload& ack) {
  if (ack.hwnd == 0) return;
  FireWidgetWinFound(ack.hwnd, ack.ipc_token);
}

bool EngineWindowMatcher::OnChromiumInfo(const ChromiumInfoPayload& info) {
  // The base is read on the UI thread; it goes there with the report, behind the channel's
  // earlier messages.
  engine_.Router().PostToUiThread([this, info] {
    userAgentBase_ = AnsiToWide(info.user_agent.c_str());
    if (info.hwnd != 0) FireWidgetWinFound(info.hwnd, info.ipc_token);
  });
  return info.hwnd != 0 && engine_.ProcessHost().IsLaunchedEngineWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(info.hwnd)));
}

HRESULT EngineWindowMatcher::OnWidgetWinFound(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return S_OK;
  HWND window = ReadWindowHandleText(DictText(parameters.Get(), u"hwnd"));
  const std::u16string token = DictText(parameters.Get(), u"ipc_token");
  EngineProcessHost& processHost = engine_.ProcessHost();
  EngineProcess* process = processHost.Process();
  if (!window || !process || process->PeekEngineWindow(token)) return S_OK;
  // The first report of a token wins; a window of another process is never taken.
  if (!processHost.AcceptEngineWindow(token, window)) return S_OK;
  FireFoundChromiumHwnd(token, window);
  HWND entered = process->FindEngineWindow(token);
  HWND host = processHost.HostWindowHandle();
  if (GetEngineIndex(token) != 1) return S_OK;
  RECT hostRect{};
  if (host) GetWindowRect(host, &hostRect);
  const RECT area{0, 0, hostRect.right - hostRect.left, hostRect.bottom - hostRect.top};
  FitWindowToParentRect(entered, &area, 0, 0);
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return S_OK;
  // Each task holds the engine, which therefore outlives them.
  ComPtr<ChromiumEngine> self(&engine_);
  const struct {
    const char16_t* name;
    UINT delay;
    int step;
  } steps[] = {{u"ChromiumProc.WidgetWinFound.After1", 200, 1},
               {u"ChromiumProc.WidgetWinFound.After2", 300, 2},
               {u"ChromiumProc.WidgetWinFound.After3", 500, 3}};
  for (const auto& step : steps) {
    const int which = step.step;
    auto task = ComPtr<YzITask>::Adopt(MakeTask([self, entered, which] { self->WindowMatcher().HandOverFocus(entered, which); }));
    if (task) tasks->PostDelayedTask(task.Get(), step.name, step.delay, false);
  }
  return S_OK;
}

void EngineWindowMatcher::HandOverFocus(HWND window, int step) {
  // Each hand-over activates first, which may wait on the engine's process while this thread
  // serves what comes meanwhile: the user's click into another program's view, carried out
  // then, gives that view the keyboard, and a focus given after the activation would take it
  // away again. So the keyboard moves only if, once activated, it is not elsewhere still.
  auto toMain = [window] {
    const HWND mainWindow = GetWidgetHwnd(u"MainWindow");
    SetActiveWindow(mainWindow);
    const Keys now = WhereTheKeysAre(window);
    if (now == Keys::kElsewhere) return false;
    if (now == Keys::kMain) {
      SetFocus(mainWindow);
      PostMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    return true;
  };
  auto toEngine = [this, window] {
    SetActiveWindow(window);
    if (WhereTheKeysAre(window) == Keys::kElsewhere) return;
    SetFocus(window);
    PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    engine_.Commands().SendSimpleCommand(engine_.Browsers().ShownOf(1), "Focus");
  };
  const Keys keys = WhereTheKeysAre(window);
  if (keys != Keys::kElsewhere) {
    if (step == 1 && keys == Keys::kMain) toMain();
    if (step == 2) toEngine();
    if (step == 3 && (keys == Keys::kPage || toMain())) toEngine();
  }
  if (step == 3) engine_.Settings().PushStatusBarInfo();
}

void EngineWindowMatcher::FireFoundChromiumHwnd(const std::u16string& token, HWND window) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"hwnd", HexText(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window))).c_str());
  parameters->SetValue(u"ipc_token", token.c_str());
  parameters->SetValue(u"frame-no", tw::Utf8ToUtf16(std::to_string(GetEngineIndex(token))).c_str());
  FirePosted(u"ChromiumEngine.FoundChromiumHwnd", u"", parameters.Get());
}

HRESULT EngineWindowMatcher::OnMainWindowActive(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  EngineProcess* process = engine_.ProcessHost().Process();
  if (!process) return S_OK;
  const std::u16string text = DictText(parameters.Get(), u"WPARAM");
  WPARAM activation = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      activation = 0;
      break;
    }
    activation = activation * 10 + (c - u'0');
    if (activation > 0xFFFFFFFFu) {
      activation = 0;
      break;
    }
  }
  if (activation != 0 && GetActiveWindow() != GetWidgetHwnd(u"MainWindow")) return S_OK;
  ChromiumBrowser* shown = engine_.Browsers().ShownOf(1);
  if (!shown) return S_OK;
  HWND window = process->PeekEngineWindow(engine_.ProcessHost().GetIpcTokenOf(shown));
  if (!window) return S_OK;
  if (!GetParent(window)) {
    // Not yet in the page host: it has to come forward on its own.
    ForceForegroundWindow(window);
    ActivateAndFocus(window);
    activation = 1;
  }
  PostMessageW(window, WM_ACTIVATE, activation, 0);
  return S_OK;
}

HRESULT EngineWindowMatcher::OnGetUserAgentBase(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (DictText(parameters.Get(), u"engine-id") == ChromiumEngine::kEngineGuid) event->AddResult(userAgentBase_.c_str());
  return S_OK;
}
