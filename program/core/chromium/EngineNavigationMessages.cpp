// The UI-thread handlers of the engine's navigation, loading and tab lifecycle messages: they
// keep each browser's navigation list, loading state and scroll record in step with the engine
// and hand the news to the browser's reactions.
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

std::u16string VariantText(IUnknown* value) {
  auto variant = UnknownPtr(value).As<YzIVariant>();
  LPCWSTR text = nullptr;
  if (!variant || FAILED(variant->GetString(&text)) || !text) return {};
  return text;
}

}  // namespace

void ChromiumEngine::RegisterNavigationHandlers() {
  using Handler = void (ChromiumEngine::*)(const std::string&, const std::shared_ptr<const EnginePayload>&);
  auto add = [this](const char* name, Handler handler) {
    router_.SetHandler(name, [this, handler](const std::string& n, const std::shared_ptr<const EnginePayload>& m) { (this->*handler)(n, m); });
  };
  add("LoadingStateChanged", &ChromiumEngine::OnLoadingStateChanged);
  add("NavigationEntryCommited", &ChromiumEngine::OnNavigationEntryCommited);
  add("NavigationEntryChanged", &ChromiumEngine::OnNavigationEntryChanged);
  add("NavigationListPruned", &ChromiumEngine::OnNavigationListPruned);
  add("DidStopLoading", &ChromiumEngine::OnDidStopLoading);
  add("GetTabInfoAck", &ChromiumEngine::OnGetTabInfoAck);
  add("ScrollOffsetChanged", &ChromiumEngine::OnScrollOffsetChanged);
  add("ActiveTabChanged", &ChromiumEngine::OnActiveTabChanged);
  add("TabClosed", &ChromiumEngine::OnTabClosed);
  add("TabReplaced", &ChromiumEngine::OnTabReplaced);
}

ComPtr<ChromiumBrowser> ChromiumEngine::FindBoundBrowser(uint32_t tabId) const {
  // Browsers still waiting for their engine tab sit in the table under 0.
  return tabId ? browsers_.FindByTabId(tabId) : ComPtr<ChromiumBrowser>();
}

ComPtr<ChromiumBrowser> ChromiumEngine::FindBrowserOrHold(uint32_t tabId, const std::string& name,
                                                          const std::shared_ptr<const EnginePayload>& message) {
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(tabId);
  if (!browser) HoldForUnboundBrowser(name, message);
  return browser;
}

void ChromiumEngine::FireNavigationHistoryChanged() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters) events->FireEvent(u"NavigationHistory.Changed", u"YzV2Browser", parameters.Get(), false, false, nullptr);
}

void ChromiumEngine::OnLoadingStateChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* loading = PayloadAs<LoadingStateChangedPayload>(message);
  if (!loading) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(loading->tab_id, name, message);
  if (!browser) return;
  browser->OnLoadingStateChanged(loading->is_loading);
  browser->OnSecurityStatusChanged(loading->security_status);
}

void ChromiumEngine::OnNavigationEntryCommited(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* committed = PayloadAs<NavigationEntryCommitedPayload>(message);
  if (!committed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(committed->tab_id, name, message);
  if (!browser) return;
  if (browser->History().OnEntryCommitted(committed->index, committed->commit_type, committed->url, committed->title)) {
    FireNavigationHistoryChanged();
  }
}

void ChromiumEngine::OnNavigationEntryChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = PayloadAs<NavigationEntryChangedPayload>(message);
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
  if (!browser) return;
  browser->History().OnEntryChanged(changed->index, changed->url, changed->title);
  FireNavigationHistoryChanged();
}

void ChromiumEngine::OnNavigationListPruned(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* pruned = PayloadAs<NavigationListPrunedPayload>(message);
  if (!pruned) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(pruned->tab_id, name, message);
  if (!browser) return;
  if (browser->History().OnListPruned(pruned->start_index, pruned->count)) FireNavigationHistoryChanged();
}

void ChromiumEngine::OnDidStopLoading(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* stopped = PayloadAs<TabIdPayload>(message);
  if (!stopped) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(stopped->tab_id);
  if (!browser) return;
  if (searchFormsScript_.empty()) {
    const std::optional<std::u16string> folder =
        FindDirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"rc.script");
    if (folder) {
      std::u16string path = *folder;
      if (!path.empty() && path.back() != u'/') path += u'/';
      searchFormsScript_ = ReadUtf8TextFile((path + u"search_forms.js").c_str());
    }
  }
  if (searchFormsScript_.empty()) return;
  commands_.ExecuteJavascript(browser.Get(), u"__search_forms", searchFormsScript_, false);
}

void ChromiumEngine::OnGetTabInfoAck(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* info = PayloadAs<GetTabInfoAckPayload>(message);
  if (!info) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(info->tab_id);
  if (!browser) return;
  std::u16string encoding;
  for (char c : info->encoding) encoding += static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c));
  browser->SetText(u"encode", encoding);
  browser->OnZoomReported(info->zoom_ratio);
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", u"SetProperty");
  parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"browser-id", browser->GetText(u"browser-id").c_str());
  events->FireEventNow(u"Browser.Changed", parameters.Get(), nullptr);
}

void ChromiumEngine::OnScrollOffsetChanged(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* scrolled = PayloadAs<ScrollOffsetChangedPayload>(message);
  if (!scrolled) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(scrolled->tab_id);
  if (!browser) return;
  const auto [x, y] = scrolled->scroll_position;
  const ScrollState known = browser->Scroll();
  if (EngineProcess* process = processHost_.Process(); process && (x != known.x || y != known.y)) {
    HWND window = process->FindEngineWindow(processHost_.GetIpcTokenOf(browser.Get()));
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
      auto redraw = ComPtr<YzITask>::Adopt(MakeTask([window] {
        if (window) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      }));
      tasks->CancelTask(u"spTask.ScrollOffsetChanged.Redraw");
      if (redraw) tasks->PostDelayedTask(redraw.Get(), u"spTask.ScrollOffsetChanged.Redraw", 100, false);
    }
  }
  browser->OnScrollOffsetChanged(ScrollState{x, y, scrolled->content_size.first, scrolled->content_size.second});
}

void ChromiumEngine::OnActiveTabChanged(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = PayloadAs<ActiveTabChangedPayload>(message);
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(changed->tab_id);
  if (!browser) return;
  browsers_.SetShown(GetEngineIndex(processHost_.GetIpcTokenOf(browser.Get())), browser.Get());
  browser->OnEngineTabActivated(changed->announce_only);
  if (changed->suppress) return;
  const std::u16string browserId = browser->GetText(u"browser-id");
  if (changed->announce_only) {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = YziStringDictionary::Create();
    if (!events || !parameters) return;
    parameters->SetValue(u"browser-id", browserId.c_str());
    events->FireEvent(u"ChromiumEngine.ActiveTabChange", u"", parameters.Get(), false, false, nullptr);
    return;
  }
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return;
  ComPtr<YzITab> found;
  if (FAILED(controller->FindTabByBrowserId(browserId.c_str(), found.Put())) || !found) return;
  ComPtr<YzITab> active;
  ComPtr<YzIBrowser> activeBrowser;
  if (SUCCEEDED(manager->GetActiveTab(active.Put())) && active) {
    if (FAILED(active->GetBrowser(activeBrowser.Put()))) activeBrowser.Reset();
    ComPtr<YzIVariant> firstTab;
    bool isFirst = false;
    if (SUCCEEDED(active->GetProperty(u"first-tab", firstTab.Put())) && firstTab) {
      firstTab->GetBool(&isFirst, false);
      if (!isFirst) isFirst = VariantText(firstTab.Get()) == u"true";
    }
    if (isFirst) return;
  }
  if (activeBrowser) {
    UnknownPtr engineId;
    if (SUCCEEDED(activeBrowser->GetProperty(u"engine-id", engineId.Put())) &&
        VariantText(engineId.Get()) == u"{7522A327-26B5-4034-B065-B941EC37B171}") {
      return;  // a Trident tab is in front
    }
    for (ChromiumBrowser* other : browsers_.AllBrowsers()) {
      if (static_cast<YzIBrowser*>(other) == activeBrowser.Get() &&
          processHost_.GetIpcTokenOf(other) != processHost_.GetIpcTokenOf(browser.Get())) {
        return;
      }
    }
  }
  manager->ActivateTab(found.Get());
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters) events->FireEventNow(u"XmlWidget.Update", parameters.Get(), nullptr);
}

void ChromiumEngine::OnTabClosed(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* closed = PayloadAs<TabClosedPayload>(message);
  if (!closed) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(closed->tab_id);
  if (!browser) return;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return;
  ComPtr<YzITab> tab;
  if (SUCCEEDED(controller->FindTabByBrowserId(browser->GetText(u"browser-id").c_str(), tab.Put())) && tab) {
    manager->DeleteTab(tab.Get());
  }
}

void ChromiumEngine::OnTabReplaced(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* replaced = PayloadAs<TabReplacedPayload>(message);
  if (!replaced) return;
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(replaced->old_tab_id);
  if (!browser) return;
  browsers_.Bind(browser.Get(), replaced->new_tab_id);
  browser->SetText(u"uri", replaced->url);
  browser->SetText(u"title", replaced->title);
}

// --- the link's own messages ---
// The UI-thread steps of the engine link's own messages: a new tab's answer, the main frame's
// load, the address and the title of a page, and the messages held for browsers that do not
// yet know their engine tab.

void ChromiumEngine::HoldForUnboundBrowser(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  if (browsers_.AnyWaiting()) router_.Hold(name, std::move(message));
}

void ChromiumEngine::OnNewTabAck(const NewTabAckPayload& ack) {
  ChromiumBrowser* browser = browsers_.FindByKey(ack.request_id);
  std::shared_ptr<EngineChannel> channel = processHost_.GetChannelOf(browser);
  if (!browser || !browsers_.HasRequest(ack.request_id)) {
    // No browser waits for this engine tab any more.
    TabCommand close;
    close.tab_id = ack.tab_id;
    channel->Send("CloseTab", close);
    return;
  }
  browsers_.DropRequest(ack.request_id);
  ComPtr<ChromiumBrowser> keep(browser);
  browsers_.Bind(browser, ack.tab_id);
  browser->PageSettings().UpdateSecurity();
  commands_.FlushPending(browser);
  if (GetEngineIndex(processHost_.GetIpcTokenOf(browser)) != 1) commands_.SetActiveTab(browser);
  // Messages for this tab that overtook the acknowledgement wait in the held list; they are
  // this tab's news and must not wait for an unrelated adoption.
  router_.RunHeld();
}

void ChromiumEngine::OnLoadCompletedMainFrame(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* loaded = dynamic_cast<const TabIdPayload*>(message.get());
  if (!loaded || loaded->tab_id == 0) return;
  ComPtr<ChromiumBrowser> browser = browsers_.FindByTabId(loaded->tab_id);
  if (!browser) return;
  browser->OnLoadCompletedMainFrame();
}

namespace {
bool IsBlank(const std::u16string& text) { return text.empty() || text == u"about:blank"; }
}  // namespace

void ChromiumEngine::FireBrowserChanged(ChromiumBrowser* browser, const char16_t* subEvent, const std::u16string& uri,
                                        const std::u16string& title) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", subEvent);
  parameters->SetValue(u"frame-no", tw::Utf8ToUtf16(std::to_string(GetEngineIndex(processHost_.GetIpcTokenOf(browser)))).c_str());
  parameters->SetValue(u"browser-id", browser->GetText(u"browser-id").c_str());
  parameters->SetValue(u"uri", uri.c_str());
  parameters->SetValue(u"title", title.c_str());
  events->FireEventNow(u"Browser.Changed", parameters.Get(), nullptr);
}

void ChromiumEngine::OnURLChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = dynamic_cast<const URLChangedPayload*>(message.get());
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
  if (!browser) return;
  if (!browser->HasLoadedPage() && IsBlank(changed->url)) return;
  browser->SetText(u"uri", changed->url);
  browser->SetText(u"navigating-uri", changed->url);
  browser->OnSecurityStatusChanged(changed->security_status);
  browser->OnUriChanged(changed->url);
  FireBrowserChanged(browser.Get(), u"SetURI", changed->url, browser->GetText(u"title"));
}

void ChromiumEngine::OnTitleChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = dynamic_cast<const TitleChangedPayload*>(message.get());
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
  if (!browser) return;
  if (!browser->HasLoadedPage() && IsBlank(changed->title)) return;
  browser->SetText(u"title", changed->title);
  FireBrowserChanged(browser.Get(), u"SetTitle", browser->GetText(u"uri"), changed->title);
}
