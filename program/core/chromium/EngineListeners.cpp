// The engine's 46 message names, each bound on every channel to its payload type and its
// listener-thread step, in the order the engine expects them registered.
#include <memory>
#include <mutex>
#include <vector>

#include "ChromiumEngine.h"
#include "ClientInstaller.h"
#include "EngineChannel.h"
#include "IpcListenerAdapter.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIActionManager.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace ipc_listener_detail {

namespace {
std::mutex& ForgetterLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<void (*)(ipc_interface*)>& Forgetters() {
  static auto* list = new std::vector<void (*)(ipc_interface*)>;
  return *list;
}
}  // namespace

void StoreReply(ipc_data_interface* data, const std::string& bytes) {
  // A reply that cannot be stored (no memory) leaves the library's own answer.
  data->set(bytes.data(), static_cast<int>(bytes.size()));
}

void ReportDuplicateListener(const std::string& name) {
  const std::string text = "IpcListenerAdapter:\nipc listener '" + name + "' has already exists!";
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

void RegisterChannelForgetter(void (*forget)(ipc_interface* channel)) {
  std::lock_guard lock(ForgetterLock());
  Forgetters().push_back(forget);
}

bool HandlerTable::Add(ipc_interface* channel, const std::string& name, std::unique_ptr<AnyHandler> handler) {
  std::unique_lock lock(lock_);
  return handlers_[channel].emplace(name, std::move(handler)).second;
}

void HandlerTable::Remove(ipc_interface* channel, const std::string& name) {
  std::unique_lock lock(lock_);
  auto it = handlers_.find(channel);
  if (it != handlers_.end()) it->second.erase(name);
}

void HandlerTable::Forget(ipc_interface* channel) {
  std::unique_lock lock(lock_);
  handlers_.erase(channel);
}

std::shared_ptr<AnyHandler> HandlerTable::Find(ipc_interface* channel, const char* name) {
  std::shared_lock lock(lock_);
  auto names = handlers_.find(channel);
  if (names == handlers_.end() || !name) return nullptr;
  auto entry = names->second.find(name);
  return entry == names->second.end() ? nullptr : entry->second;
}

}  // namespace ipc_listener_detail

void ForgetIpcListenerChannel(ipc_interface* channel) {
  std::vector<void (*)(ipc_interface*)> forgetters;
  {
    std::lock_guard lock(ipc_listener_detail::ForgetterLock());
    forgetters = ipc_listener_detail::Forgetters();
  }
  for (auto forget : forgetters) forget(channel);
}

namespace {

// Copies the message for the UI thread and queues it under its own name.
template <class M>
void Register(ChromiumEngine* engine, ipc_interface* channel, const char* name) {
  const std::string queuedName = name;
  IpcListenerAdapter<M, bool>(channel, name, [engine, queuedName](const M& message, bool&) {
    engine->Router().Queue(queuedName, std::make_shared<M>(message));
  }, false);
}

// A step that acts on the listener thread; its work belongs to the Parts that build on the link.
template <class M, class R>
void RegisterAnswered(ipc_interface* channel, const char* name, typename IpcListenerAdapter<M, R>::Handler handler) {
  IpcListenerAdapter<M, R>(channel, name, std::move(handler), false);
}

// A page about to load an extension description: the installer takes trusted ones.
void RegisterExtensionNavigationListener(ChromiumEngine* engine, ipc_interface* endpoint) {
  RegisterAnswered<ExtensionPackageNavigationPayload, bool>(
      endpoint, "ExtensionPackageNavigation", [engine](const ExtensionPackageNavigationPayload& navigation, bool& reply) {
        // The installer's grading and its questions belong to the UI thread; a page whose
        // answer does not come within the bound loads the address as it would any other.
        reply = engine->Router()
                    .CallOnUiThread<bool>([uri = navigation.uri] { return client::ScheduleExtensionInstall(uri); },
                                          EngineMessageRouter::kUiCallTimeoutMs)
                    .value_or(false);
      });
}

// The end of a download the core asked for: its file and event belong to the UI thread.
void RegisterDownloadListener(ChromiumEngine* engine, ipc_interface* endpoint) {
  RegisterAnswered<DownloadFinishedPayload, bool>(
      endpoint, "DownloadFinished", [engine](const DownloadFinishedPayload& finished, bool& reply) {
        engine->Router().PostToUiThread([engine, finished] { engine->Commands().Downloads().Finish(finished); });
        reply = true;
      });
}

}  // namespace

void RegisterEngineListeners(ChromiumEngine* engine, EngineChannel* channel) {
  ipc_interface* endpoint = channel ? channel->Interface() : nullptr;
  if (!endpoint) return;
  Register<URLChangedPayload>(engine, endpoint, "URLChanged");
  Register<TitleChangedPayload>(engine, endpoint, "TitleChanged");
  Register<TabCreatedPayload>(engine, endpoint, "TabCreated");
  Register<ActiveTabChangedPayload>(engine, endpoint, "ActiveTabChanged");
  Register<TabClosedPayload>(engine, endpoint, "TabClosed");
  Register<TabReplacedPayload>(engine, endpoint, "TabReplaced");
  Register<LoadingStateChangedPayload>(engine, endpoint, "LoadingStateChanged");
  Register<NavigationEntryCommitedPayload>(engine, endpoint, "NavigationEntryCommited");
  Register<NavigationEntryChangedPayload>(engine, endpoint, "NavigationEntryChanged");
  Register<NavigationListPrunedPayload>(engine, endpoint, "NavigationListPruned");
  Register<RSSFeedFoundPayload>(engine, endpoint, "RSSFeedFound");
  Register<FaviconChangedPayload>(engine, endpoint, "FaviconChanged");
  Register<AddSearchProviderPayload>(engine, endpoint, "AddSearchProvider");
  Register<AddOpenSearchPayload>(engine, endpoint, "AddOpenSearch");
  RegisterAnswered<RequestContextMenuResourcePayload, ContextMenuResourceReply>(
      endpoint, "RequestContextMenuResource", [](const RequestContextMenuResourcePayload&, ContextMenuResourceReply& reply) {
        // The translations were looked up on the UI thread at start-up; here they are only read.
        reply.searchWeb = TranslateText(u"キーワードをウェブから検索(&W)", "ChromiumEngine", 1251);
        reply.openSelectedLinks = TranslateText(u"選択部分のリンクを開く", "ChromiumEngine", 1252);
        reply.openInPopup = TranslateText(u"ポップアップウィンドウで開く", "ChromiumEngine", 1253);
        reply.saveAsImage = TranslateText(u"ページ全体を画像に保存(&I)...", "ChromiumEngine", 1254);
        reply.saveAsPdf = TranslateText(u"ページ全体をPDFに保存(&D)...", "ChromiumEngine", 1255);
      });
  RegisterAnswered<RequestWebsiteSettingsPopupPosPayload, WebsiteSettingsPopupPosReply>(
      endpoint, "RequestWebsiteSettingsPopupPos",
      [engine](const RequestWebsiteSettingsPopupPosPayload&, WebsiteSettingsPopupPosReply& reply) {
        // The main window's widgets change on the UI thread; the position is read there. The
        // UI thread may itself wait for this engine, so the wait is bounded.
        auto position = engine->Router().CallOnUiThread<WebsiteSettingsPopupPosReply>(
            [] {
              WebsiteSettingsPopupPosReply computed;
              ChromiumEngine::GetSiteInfoPopupPosition(computed.x, computed.y, computed.kind);
              return computed;
            },
            EngineMessageRouter::kUiCallTimeoutMs);
        reply = position.value_or(WebsiteSettingsPopupPosReply{0, 0, 1});
      });
  Register<SendHeadlineParamsPayload>(engine, endpoint, "SendHeadlineParams");
  for (const char* name : {"DidStartLoading", "DidStopLoading", "DidCancelLoading", "LoadCompletedMainFrame"}) {
    Register<TabIdPayload>(engine, endpoint, name);
  }
  Register<ExecuteJavascriptAsyncResultPayload>(engine, endpoint, "ExecuteJavascriptAsyncResult");
  Register<GetTabInfoAckPayload>(engine, endpoint, "GetTabInfoAck");
  Register<ScrollOffsetChangedPayload>(engine, endpoint, "ScrollOffsetChanged");
  RegisterAnswered<NotifyPayload, bool>(endpoint, "Notify", [engine](const NotifyPayload& batch, bool& reply) {
    reply = engine->Router().QueueBatch(batch);
  });
  Register<NewTabAckPayload>(engine, endpoint, "NewTabAck");
  for (const char* name : {"LoadThumbnailAck", "ThumbnailCreated", "SnapshotImageCreated", "TakeCaptureFull"}) {
    Register<TabImagePayload>(engine, endpoint, name);
  }
  Register<GetHwndAckPayload>(engine, endpoint, "GetHwndAck");
  Register<KeywordSearchPayload>(engine, endpoint, "KeywordSearch");
  Register<GetExtensionsAckPayload>(engine, endpoint, "GetExtensionsAck");
  Register<ExtensionIconUpdatedPayload>(engine, endpoint, "ExtensionIconUpdated");
  Register<TabIdPayload>(engine, endpoint, "ExtensionStateChanged");
  RegisterAnswered<ChromiumInfoPayload, bool>(endpoint, "ChromiumInfo", [engine](const ChromiumInfoPayload& info, bool& reply) {
    reply = engine->WindowMatcher().OnChromiumInfo(info);
  });
  RegisterAnswered<ImeStatusChangedPayload, bool>(endpoint, "ImeStatusChanged", [](const ImeStatusChangedPayload& ime, bool&) {
    ChromiumEngine::FireEventPosted(u"ChromiumEngine.ImeStatusChanged", {{u"status", ime.status ? u"true" : u"false"}});
  });
  RegisterAnswered<HoldAndGoPayload, bool>(endpoint, "HoldAndGo", [engine](const HoldAndGoPayload& hold, bool& reply) {
    engine->Router().PostToUiThread([engine, hold] { engine->CreatedTabs().OnHoldAndGo(hold); });
    reply = true;
  });
  RegisterAnswered<DidNavigatePayload, bool>(endpoint, "DidNavigate", [engine](const DidNavigatePayload& navigated, bool&) {
    engine->Router().PostToUiThread([engine, navigated] { engine->OnDidNavigate(navigated); });
  });
  RegisterAnswered<TabIdPayload, bool>(endpoint, "SelectedLinks", [engine](const TabIdPayload&, bool&) {
    engine->Router().PostToUiThread([] {
      if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(u"OpenSelectedLinks", nullptr);
    });
  });
  RegisterAnswered<StatusMessagePayload, bool>(endpoint, "StatusMessage", [](const StatusMessagePayload& status, bool&) {
    ChromiumEngine::FireEventPosted(u"StatusTextBarWidget.SetText", {{u"text", status.text}});
  });
  RegisterAnswered<OpenInPopupPayload, bool>(endpoint, "OpenInPopup", [](const OpenInPopupPayload& popup, bool&) {
    ChromiumEngine::FireEventPosted(u"PopupFrame.Create", {{u"uri", popup.uri}});
  });
  RegisterAnswered<TabIdPayload, bool>(endpoint, "SaveAsImage", [engine](const TabIdPayload& save, bool& reply) {
    const uint32_t tabId = save.tab_id;
    engine->Router().PostToUiThread([engine, tabId] { engine->PageImages().OnSaveAsImage(tabId); });
    reply = true;
  });
  RegisterExtensionNavigationListener(engine, endpoint);
  RegisterDownloadListener(engine, endpoint);
  RegisterAnswered<NativeOmbrixPrivateAPIPayload, std::u16string>(
      endpoint, "NativeOmbrixPrivateAPI", [engine](const NativeOmbrixPrivateAPIPayload& call, std::u16string& reply) {
        // The page's address and the interface's listener belong to the UI thread; a page that
        // waits longer than the bound gets the empty answer.
        auto answer = engine->Router().CallOnUiThread<std::u16string>(
            [engine, call] { return engine->OnPrivateApiCall(call); }, EngineMessageRouter::kUiCallTimeoutMs);
        reply = answer.value_or(std::u16string());
      });
}
