// The browser's listeners of the tab model and the main window. UI thread.
#include "BrowserTabListeners.h"

#include "BrowserSupport.h"
#include "ChromiumBrowser.h"
#include "ChromiumEngine.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"

using namespace chromium_browser;

// Subscribes the browser to six event names through one EventSubscriptions, so that Stop can drop
// them together. When that object cannot be made, the browser hears none of them and Stop has
// nothing to remove.
void BrowserTabListeners::Start() {
  subscriptions_ = EventSubscriptions::Make();
  if (!subscriptions_) return;
  // The listeners hold the browser plainly: its subscriptions go before it does.
  auto listen = [this](LPCWSTR name, std::function<HRESULT(LPCWSTR, YzIEvent*)> reaction) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(reaction)));
    // A listener that could not be made leaves out that one event; the others are still
    // subscribed.
    if (listener) subscriptions_->Add(name, listener.Get(), 0);
  };
  listen(u"UserAgentManager.UpdateUserAgent",
         [this](LPCWSTR, YzIEvent* e) { return browser_.PageSettings().OnUserAgentUpdated(e); });
  auto selection = [this](LPCWSTR name, YzIEvent* e) { return OnTabSelectionChanged(name, e); };
  listen(u"TabGroup.Changed", selection);
  listen(u"TabManager.Changed", selection);
  listen(u"Browser.Changed", [this](LPCWSTR, YzIEvent* e) { return OnBrowserChanged(e); });
  listen(u"XmlWidget.WindowWidgetChanged", [this](LPCWSTR, YzIEvent* e) { return OnWindowWidgetChanged(e); });
  listen(u"Tab.Changed", [this](LPCWSTR, YzIEvent* e) { return OnTabChanged(e); });
}

void BrowserTabListeners::Stop() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

HRESULT BrowserTabListeners::OnTabSelectionChanged(LPCWSTR, YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  // Every browser hears every switch: the cheap tests go before any lookup.
  if (DictText(parameters.Get(), u"timing") != u"after") return S_OK;
  const std::u16string sub = DictText(parameters.Get(), u"event");
  if (sub != u"SetActiveTab" && sub != u"SetCurrentGroup") return S_OK;
  // Of the browsers that hear the switch, only the one in the active tab goes on, so the extension
  // info is not requested once for every open browser.
  if (!browser_.IsActiveBrowser()) return S_OK;
  browser_.PageSettings().RequestExtensionInfoGuarded();
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  UnknownPtr uri;
  // Each step needs the result of the one before it. If one fails, the bookmark bar stays as it
  // was, and the switch still counts as handled with S_OK.
  if (manager && SUCCEEDED(manager->FindTab(DictText(parameters.Get(), u"new-tab-id").c_str(), tab.Put())) && tab &&
      SUCCEEDED(tab->GetBrowser(browser.Put())) && browser && SUCCEEDED(browser->GetProperty(u"uri", uri.Put())) && uri) {
    if (auto variant = uri.As<YzIVariant>()) {
      LPCWSTR text = nullptr;
      if (SUCCEEDED(variant->GetString(&text)) && text) UpdateBookmarkBarForPage(text);
    }
  }
  return S_OK;
}

HRESULT BrowserTabListeners::OnBrowserChanged(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_FAIL;
  // The event may concern another browser than this one, so the id it carries is tested, not
  // browser_. An address change in a tab that is not shown must not alter the bookmark bar.
  if (DictText(parameters.Get(), u"event") == u"SetURI" && IsShownBrowserId(DictText(parameters.Get(), u"browser-id"))) {
    UpdateBookmarkBarForPage(DictText(parameters.Get(), u"uri"));
  }
  return S_OK;
}

HRESULT BrowserTabListeners::OnWindowWidgetChanged(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (DictText(parameters.Get(), u"id") != u"MainWindow" || DictText(parameters.Get(), u"timing") != u"after") return S_OK;
  const std::u16string sub = DictText(parameters.Get(), u"event");
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return S_OK;
  // Both tasks below run later, when the browser may be gone. They keep this handle and look the
  // browser up again on each run.
  const WeakSelf<ChromiumBrowser>::Weak weak = browser_.WeakHandle();
  if (sub == u"VisibleChange") {
    if (!browser_.IsActiveBrowser() || !browser_.Engine()->Commands().HasPending(&browser_)) return S_OK;
    // Start of the 500 ms limit. The unsigned subtraction in the task stays right when the tick
    // counter wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    const DWORD posted = GetTickCount();
    auto task = ComPtr<YzITask>::Adopt(MakeTask([weak, posted] {
      ChromiumBrowser* browser = weak.Get();
      bool stop = true;
      if (browser && browser->IsActiveBrowser()) {
        browser->Engine()->Commands().FlushPending(browser);
        // Commands that are still pending after the flush keep the task alive until the limit has
        // passed. An empty queue, a vanished browser or one no longer active leaves stop true and
        // ends it at once.
        if (browser->Engine()->Commands().HasPending(browser)) stop = GetTickCount() - posted > 500;
      }
      if (!stop) return;
      if (auto taskService = ServiceByName<YzITaskService>("TaskService")) taskService->CancelTask(u"YzChromiumEngine.SendPending");
    }));
    // Repeats every 50 ms until the task cancels itself by this name, so about ten attempts fit
    // into the limit.
    if (task) tasks->PostDelayedTask(task.Get(), u"YzChromiumEngine.SendPending", 50, true);
  } else if (sub == u"Move") {
    // A move cancels the task still waiting under this name and starts the 100 ms anew. Moves at
    // 0, 40 and 80 ms thus lead to one run at about 180 ms.
    tasks->CancelTask(u"XmlWidget.WindowWidgetChanged.MainWindowMove");
    auto task = ComPtr<YzITask>::Adopt(MakeTask([weak] {
      ChromiumBrowser* browser = weak.Get();
      if (!browser) return;
      browser->Engine()->Commands().SendSimpleCommand(browser, "MainWindowMove");
      EngineProcess* process = browser->Engine()->ProcessHost().Process();
      HWND window = process ? process->FindEngineWindow(browser->Engine()->ProcessHost().GetIpcTokenOf(browser)) : nullptr;
      // Posted, not sent, so the UI thread does not wait for the engine's window to handle it.
      if (window) PostMessageW(window, WM_MOVE, 0, 0);
    }));
    if (task) tasks->PostDelayedTask(task.Get(), u"XmlWidget.WindowWidgetChanged.MainWindowMove", 100, false);
  }
  return S_OK;
}

HRESULT BrowserTabListeners::OnTabChanged(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  // Tab.Changed comes for every property of every tab: only a lock change reaches the model.
  if (DictText(parameters.Get(), u"key") != u"status-navi-lock") return S_OK;
  if (DictText(parameters.Get(), u"event") != u"SetProperty" || DictText(parameters.Get(), u"timing") != u"after") return S_OK;
  if (DictText(parameters.Get(), u"value") == u"lock") return S_OK;
  auto controller = TabControllerOf();
  if (!controller) return E_FAIL;
  auto tab = browser_.FindOwnTab();
  if (!tab) return S_OK;
  StringPtr id;
  if (FAILED(tab->GetId(id.Put())) || !id) return S_OK;
  // The event names a tab, not a browser, so the id of the tab holding this browser is compared.
  // Browsers of other tabs end here without touching the engine.
  if (GetStdStringFromInterface(id.Get(), u"") == DictText(parameters.Get(), u"tab-id")) browser_.ApplyNavigationLock();
  return S_OK;
}
