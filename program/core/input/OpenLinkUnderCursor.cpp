/*
 * Makes the page under the pointer follow its link into a new tab by sending messages to the
 * window there. Engines other than Trident, and Trident from Internet Explorer 7 on, get a posted
 * middle click. An older Trident gets a left press and a menu command, on the engine's own thread
 * if the browser asks for it. There the tab count, taken before and after, tells whether a page
 * opened.
 */
#include "OpenLinkUnderCursor.h"

#include "ActionHelpers.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace input {

namespace {

constexpr UINT kFollowLinkInNewWindow = 2137;

bool IsIe7OrLater() {
  static const bool later = IsInternetExplorerVersionAtLeast(7, 0, 0);
  return later;
}

// A failed count reads as 0, so two failures compare equal and look like no new tab.
INT TabCount(YzITabManager* manager) {
  INT count = 0;
  return SUCCEEDED(manager->GetTabCount(&count)) ? count : 0;
}

// On the engine's own thread: the window is asked again, it may have gone since.
void SendToPage(HWND window, std::initializer_list<std::pair<UINT, WPARAM>> messages, LPARAM point, bool post) {
  if (!IsWindow(window)) return;
  for (const auto& [message, wParam] : messages) {
    // A zero lParam marks WM_COMMAND as coming from no control.
    const LPARAM lParam = message == WM_COMMAND ? 0 : point;
    if (post) {
      PostMessageW(window, message, wParam, lParam);
    } else {
      SendMessageW(window, message, wParam, lParam);
    }
  }
}

}  // namespace

HRESULT OpenLinkUnderCursor() {
  POINT cursor{};
  GetCursorPos(&cursor);
  const HWND target = WindowFromPoint(cursor);
  POINT client = cursor;
  ScreenToClient(target, &client);
  const LPARAM point = MAKELPARAM(client.x, client.y);
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  if (!manager || FAILED(manager->GetActiveTab(active.Put())) || !active) return E_FAIL;
  ComPtr<YzIBrowser> browser = GetTabBrowser(active.Get());
  if (!browser) return E_FAIL;
  const bool trident = tab::BrowserText(browser.Get(), u"browser-guid") == kTridentEngine;
  browser->ExecuteCommand(u"allow-nextpopup", nullptr, nullptr);
  if (!trident || IsIe7OrLater()) {
    if (trident) {
      // An lParam of -1 reads as the point (-1, -1), outside the client area.
      PostMessageW(target, WM_RBUTTONUP, 0, LPARAM(-1));
      PostMessageW(target, WM_LBUTTONUP, 0, LPARAM(-1));
    }
    // S_OK here means that the click was posted, not that a tab opened.
    PostMessageW(target, WM_MBUTTONDOWN, MK_MBUTTON, point);
    PostMessageW(target, WM_MBUTTONUP, 0, point);
    return S_OK;
  }
  const bool otherThread = GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId();
  const INT before = TabCount(manager.Get());
  auto parameters = YziDictionary::Create();
  if (!parameters) return E_FAIL;
  UnknownPtr inBrowserThread;
  browser->GetProperty(u"__ExecuteInBrowserThread", inBrowserThread.Put());
  const bool onEngineThread = ValueToBool(inBrowserThread.Get(), false);
  auto runOnPage = [&](std::initializer_list<std::pair<UINT, WPARAM>> messages) {
    if (!onEngineThread) return SendToPage(target, messages, point, otherThread);
    // The list's array does not outlive the call, so the task gets its own copy.
    std::vector<std::pair<UINT, WPARAM>> copied(messages);
    ComPtr<YzITask> task = MakeTaskCallback([target, copied, point] {
      if (!IsWindow(target)) return;
      for (const auto& [message, wParam] : copied) SendMessageW(target, message, wParam, message == WM_COMMAND ? 0 : point);
    });
    if (!task) return;
    parameters->SetValue(u"task", task.Get());
    // The command's dictionary travels in and out through its result, as the engines read it.
    IUnknown* argument = static_cast<YzIDictionary*>(parameters.Get());
    browser->ExecuteCommand(u"execute-in-browser-thread", nullptr, &argument);
    // The dictionary serves both calls and should not hold on to a finished task.
    parameters->Remove(u"task");
  };
  runOnPage({{WM_LBUTTONDOWN, 0}, {WM_COMMAND, kFollowLinkInNewWindow}});
  // No new tab: the left press still lacks its release, which is sent now.
  if (TabCount(manager.Get()) == before) {
    runOnPage({{WM_LBUTTONUP, 0}});
    return S_FALSE;
  }
  ComPtr<YzITab> opened;
  if (SUCCEEDED(manager->GetActiveTab(opened.Put())) && opened)
    if (auto page = GetTabBrowser(opened.Get())) page->ExecuteCommand(u"focus", nullptr, nullptr);
  return S_OK;
}

}  // namespace input
