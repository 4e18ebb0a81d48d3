// Incoming engine messages: the queue the listener threads fill, the one dispatch task that
// empties it on the UI thread, the Notify batch and the messages held for browsers that do not
// yet know their engine tab.
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITaskService.h"

using namespace engine_protocol;

namespace {

template <class T>
const T* As(const EngineMessage& entry) {
  return dynamic_cast<const T*>(entry.message.get());
}

uint32_t TabIdOf(const EngineMessage& entry) {
  if (auto* m = As<LoadingStateChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<TabIdPayload>(entry)) return m->tab_id;
  if (auto* m = As<GetTabInfoAckPayload>(entry)) return m->tab_id;
  if (auto* m = As<ScrollOffsetChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<NavigationEntryChangedPayload>(entry)) return m->tab_id;
  if (auto* m = As<TabCreatedPayload>(entry)) return m->tab_id;
  return 0;
}

// Reads one batch entry into its layout and queues it; false when it does not fit.
template <class M>
bool QueueBatchEntry(ChromiumEngine& engine, const NotifyEntry& entry) {
  auto message = std::make_shared<M>();
  if (!ReadEnginePayload(entry.payload.data(), entry.payload.size(), *message)) return false;
  engine.OnIpcMessage(entry.name, std::move(message));
  return true;
}

}  // namespace

void ChromiumEngine::OnIpcMessage(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  std::lock_guard lock(queueLock_);
  EngineMessage entry{name, std::move(message)};
  const uint32_t tabId = TabIdOf(entry);
  auto removeIf = [this](auto&& predicate) { incoming_.remove_if(predicate); };
  if (name == "TabCreated") {
    removeIf([&](const EngineMessage& queued) {
      auto* loading = As<LoadingStateChangedPayload>(queued);
      return queued.name == "LoadingStateChanged" && loading && loading->tab_id == tabId && !loading->is_loading;
    });
    auto first = std::find_if(incoming_.begin(), incoming_.end(), [](const EngineMessage& q) { return q.name == "TabCreated"; });
    incoming_.insert(first == incoming_.end() ? incoming_.begin() : std::next(first), std::move(entry));
  } else if (name == "LoadingStateChanged") {
    auto* loading = As<LoadingStateChangedPayload>(entry);
    if (loading && loading->is_loading) {
      removeIf([&](const EngineMessage& queued) {
        auto* other = As<LoadingStateChangedPayload>(queued);
        return queued.name == "LoadingStateChanged" && other && other->tab_id == tabId && other->url == loading->url;
      });
    }
    incoming_.push_back(std::move(entry));
  } else if (name == "DidStartLoading") {
    removeIf([&](const EngineMessage& queued) {
      return (queued.name == "DidStartLoading" || queued.name == "DidStopLoading") && TabIdOf(queued) == tabId;
    });
    incoming_.push_back(std::move(entry));
  } else if (name == "GetTabInfoAck" || name == "ScrollOffsetChanged") {
    removeIf([&](const EngineMessage& queued) { return queued.name == name && TabIdOf(queued) == tabId; });
    incoming_.push_back(std::move(entry));
  } else if (name == "NavigationEntryChanged") {
    auto* changed = As<NavigationEntryChangedPayload>(entry);
    removeIf([&](const EngineMessage& queued) {
      auto* other = As<NavigationEntryChangedPayload>(queued);
      return queued.name == name && other && changed && other->tab_id == tabId && other->index == changed->index;
    });
    incoming_.push_back(std::move(entry));
  } else {
    incoming_.push_back(std::move(entry));
  }
  if (dispatchPosted_) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  if (!dispatchTask_) dispatchTask_ = ComPtr<YzITask>::Adopt(MakeTask([this] { DispatchQueuedMessages(); }));
  if (!dispatchTask_) return;
  dispatchPosted_ = true;
  // Posted under the queue lock, so TaskService's lock always comes after it.
  tasks->PostTask(dispatchTask_.Get(), u"YzChromiumEngine.ReciveIpcMessage", 0);
}

void ChromiumEngine::DispatchQueuedMessages() {
  for (;;) {
    EngineMessage entry;
    {
      std::lock_guard lock(queueLock_);
      if (incoming_.empty()) {
        dispatchPosted_ = false;
        return;
      }
      entry = std::move(incoming_.front());
      incoming_.pop_front();
    }
    auto handler = handlers_.find(entry.name);
    if (handler != handlers_.end()) handler->second(entry.name, entry.message);
  }
}

std::vector<std::string> ChromiumEngine::QueuedNames() const {
  std::lock_guard lock(queueLock_);
  std::vector<std::string> names;
  for (const EngineMessage& entry : incoming_) names.push_back(entry.name);
  return names;
}

bool ChromiumEngine::OnNotify(const NotifyPayload& batch) {
  for (const NotifyEntry& entry : batch.entries) {
    bool fits = true;
    if (entry.name == "LoadingStateChanged") fits = QueueBatchEntry<LoadingStateChangedPayload>(*this, entry);
    else if (entry.name == "GetTabInfoAck") fits = QueueBatchEntry<GetTabInfoAckPayload>(*this, entry);
    else if (entry.name == "ScrollOffsetChanged") fits = QueueBatchEntry<ScrollOffsetChangedPayload>(*this, entry);
    else if (entry.name == "GetExtensionsAck") fits = QueueBatchEntry<GetExtensionsAckPayload>(*this, entry);
    else if (entry.name == "DidStartLoading" || entry.name == "DidStopLoading" || entry.name == "DidCancelLoading")
      fits = QueueBatchEntry<TabIdPayload>(*this, entry);
    if (!fits) return false;
  }
  return true;
}

void ChromiumEngine::HoldForUnboundBrowser(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  bool waiting = false;
  {
    std::lock_guard lock(browserMapLock_);
    for (const auto& [browser, tabId] : tabIdOfBrowser_) waiting = waiting || tabId == 0;
  }
  if (!waiting) return;
  held_.push_back(EngineMessage{name, std::move(message)});
  while (held_.size() > kMaxHeldMessages) held_.pop_front();
}

void ChromiumEngine::RefeedHeldMessages() {
  while (!held_.empty()) {
    EngineMessage entry = std::move(held_.front());
    held_.pop_front();
    OnIpcMessage(entry.name, std::move(entry.message));
  }
}

void ChromiumEngine::RunHeldMessages() {
  std::list<EngineMessage> held;
  held.swap(held_);
  for (EngineMessage& entry : held) {
    auto handler = handlers_.find(entry.name);
    if (handler != handlers_.end()) handler->second(entry.name, entry.message);
  }
}

// --- the UI-thread steps of the link's own messages ---

void ChromiumEngine::OnNewTabAck(const NewTabAckPayload& ack) {
  ChromiumBrowser* browser = FindBrowserByKey(ack.request_id);
  std::shared_ptr<EngineChannel> channel = browser ? GetChannelOf(browser) : GetChannelOf(nullptr);
  if (!browser || !requestedTabs_.count(ack.request_id)) {
    // No browser waits for this engine tab any more.
    TabCommand close;
    close.tab_id = ack.tab_id;
    channel->Send("CloseTab", close);
    return;
  }
  requestedTabs_.erase(ack.request_id);
  ComPtr<ChromiumBrowser> keep(browser);
  SetTabIdOf(browser, ack.tab_id);
  browser->UpdateSecurity();
  FlushPendingCommands(browser);
  if (GetEngineIndex(GetIpcTokenOf(browser)) != 1) SetActiveTab(browser);
  // Messages for this tab that overtook the acknowledgement wait in the held list; they are
  // this tab's news and must not wait for an unrelated adoption.
  RunHeldMessages();
}

void ChromiumEngine::OnLoadCompletedMainFrame(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* loaded = dynamic_cast<const TabIdPayload*>(message.get());
  if (!loaded || loaded->tab_id == 0) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserByTabId(loaded->tab_id);
  if (!browser) return;
  if (browser->loadState == 1 || browser->loadState == 2) browser->loadState = 3;
  if (!browser->loadedOnce) {
    browser->loadedOnce = true;
    FlushPendingCommands(browser.Get());
  }
  browser->OnMainFrameLoaded();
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
  parameters->SetValue(u"frame-no", tw::Utf8ToUtf16(std::to_string(GetEngineIndex(GetIpcTokenOf(browser)))).c_str());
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
  if (!browser->loadedOnce && IsBlank(changed->url)) return;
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
  if (!browser->loadedOnce && IsBlank(changed->title)) return;
  browser->SetText(u"title", changed->title);
  FireBrowserChanged(browser.Get(), u"SetTitle", browser->GetText(u"uri"), changed->title);
}
