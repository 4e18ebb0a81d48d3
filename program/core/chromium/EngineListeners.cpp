// The engine's 44 message names, each bound on every channel to its payload type and its
// listener-thread step, in the order the engine expects them registered.
#include <memory>
#include <mutex>
#include <vector>

#include "ChromiumEngine.h"
#include "EngineChannel.h"
#include "IpcListenerAdapter.h"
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
    engine->OnIpcMessage(queuedName, std::make_shared<M>(message));
  }, false);
}

// A step that acts on the listener thread; its work belongs to the Parts that build on the link.
template <class M, class R>
void RegisterAnswered(ipc_interface* channel, const char* name, typename IpcListenerAdapter<M, R>::Handler handler) {
  IpcListenerAdapter<M, R>(channel, name, std::move(handler), false);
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
  // The context-menu texts and the popup position are computed by the page-feature handlers;
  // until then the empty structures go back.
  RegisterAnswered<RequestContextMenuResourcePayload, ContextMenuResourceReply>(
      endpoint, "RequestContextMenuResource", [](const RequestContextMenuResourcePayload&, ContextMenuResourceReply&) {});
  RegisterAnswered<RequestWebsiteSettingsPopupPosPayload, WebsiteSettingsPopupPosReply>(
      endpoint, "RequestWebsiteSettingsPopupPos",
      [](const RequestWebsiteSettingsPopupPosPayload&, WebsiteSettingsPopupPosReply&) {});
  Register<SendHeadlineParamsPayload>(engine, endpoint, "SendHeadlineParams");
  for (const char* name : {"DidStartLoading", "DidStopLoading", "DidCancelLoading", "LoadCompletedMainFrame"}) {
    Register<TabIdPayload>(engine, endpoint, name);
  }
  Register<ExecuteJavascriptAsyncResultPayload>(engine, endpoint, "ExecuteJavascriptAsyncResult");
  Register<GetTabInfoAckPayload>(engine, endpoint, "GetTabInfoAck");
  Register<ScrollOffsetChangedPayload>(engine, endpoint, "ScrollOffsetChanged");
  RegisterAnswered<NotifyPayload, bool>(endpoint, "Notify", [engine](const NotifyPayload& batch, bool& reply) {
    reply = engine->OnNotify(batch);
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
    if (info.hwnd != 0) {
      reply = engine->AcceptEngineWindow(tw::Utf8ToUtf16(info.ipc_token), reinterpret_cast<HWND>(static_cast<UINT_PTR>(info.hwnd)));
    }
  });
  RegisterAnswered<ImeStatusChangedPayload, bool>(endpoint, "ImeStatusChanged", [](const ImeStatusChangedPayload&, bool&) {});
  RegisterAnswered<HoldAndGoPayload, bool>(endpoint, "HoldAndGo", [](const HoldAndGoPayload&, bool&) {});
  RegisterAnswered<DidNavigatePayload, bool>(endpoint, "DidNavigate", [](const DidNavigatePayload&, bool&) {});
  RegisterAnswered<TabIdPayload, bool>(endpoint, "SelectedLinks", [](const TabIdPayload&, bool&) {});
  RegisterAnswered<StatusMessagePayload, bool>(endpoint, "StatusMessage", [](const StatusMessagePayload&, bool&) {});
  RegisterAnswered<OpenInPopupPayload, bool>(endpoint, "OpenInPopup", [](const OpenInPopupPayload&, bool&) {});
  RegisterAnswered<TabIdPayload, bool>(endpoint, "SaveAsImage", [](const TabIdPayload&, bool&) {});
  RegisterAnswered<NativeOmbrixPrivateAPIPayload, std::u16string>(
      endpoint, "NativeOmbrixPrivateAPI", [](const NativeOmbrixPrivateAPIPayload&, std::u16string&) {});
}
