// The core's host of the Chromium engine program (plug-in "ChromiumEngine", one per process):
// it starts the engine process on first use, owns the ipc channels to it (one per frame and
// kind, the core always the server), sends the engine's commands and keeps those that cannot
// leave yet, receives the engine's messages on the channels' listener threads and hands them to
// the UI thread, and makes the browser objects of the tabs it shows.
// Thread: the UI thread, except what says otherwise (the message queue and the tab id table
// are shared with the listener threads under their own locks). Owns the channels, the engine
// process record and every table below; the browsers are its users, never owned.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ChromiumBrowser.h"
#include "EngineChannel.h"
#include "core_library/DibImage.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"
#include "core_library/YzWindow.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/kernel.h"

class ChromiumEngine;

// Places an engine window over a rectangle of its parent's client area (the whole client area
// when null), its frame margins pushed outside and the insets kept free, without activating it
// or changing its z-order. The engine windows are top-level windows with a frame that has to
// stay out of sight.
void FitWindowToParentRect(HWND window, const RECT* rectangle, int insetX, int insetY);

// An extension's action icon as the engine's pixels, made the bar's square (drawn scaled into
// it, with a margin from the side given, when its size differs) and cached as a PNG under
// "chromium://" and the id. kNoImage when an image could not be made; kRefused, storing
// nothing, for an icon wider or taller than kMaxExtensionIconSide.
inline constexpr int kMaxExtensionIconSide = 256;
enum class ExtensionIconStore { kNoImage, kNotStored, kStored, kRefused };
ExtensionIconStore StoreExtensionIcon(const std::string& extensionId, int width, int height,
                                      const engine_protocol::Bytes& pixels, int marginSide, bool dropCachedGraphic);

// A window handle written as "%x": null for empty text, text that is no hexadecimal number and
// a number beyond 32 bits.
HWND ReadWindowHandleText(const std::u16string& text);

// The engine process and what belongs to it alone. Destroying it destroys the placeholder
// window; the process itself lives on.
struct EngineProcess {
  explicit EngineProcess(ChromiumEngine* engine) : owner(engine) {}
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess();

  // Listener or UI thread.
  void SetEngineWindow(const std::u16string& token, HWND window);
  HWND PeekEngineWindow(const std::u16string& token) const;
  // The window when known; otherwise, from 500 ms after the first miss on, asks the engine for
  // it again ("GetHwnd") at every miss.
  HWND FindEngineWindow(const std::u16string& token);

  mutable std::mutex windowsLock;
  std::map<std::u16string, HWND> engineWindows;  // under windowsLock
  ChromiumEngine* owner;
  DWORD processId = 0;
  HWND placeholderWindow = nullptr;
};

// One engine message: its name and its decoded payload, shared by the queue and the handlers.
struct EngineMessage {
  std::string name;
  std::shared_ptr<const engine_protocol::EnginePayload> message;
};

// A command waiting for its browser's engine tab (or first page).
struct PendingCommand {
  std::string name;
  uint32_t browser = 0;  // the browser's key; 0 for a command of no browser
  std::shared_ptr<engine_protocol::EngineCommand> payload;
};

class ChromiumEngine final : public tw::ComObject<ChromiumEngine, YzIBrowserEngine, YzIRunnablePlugin, YzIPlugin> {
 public:
  using MessageHandler = std::function<void(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message)>;
  using Resender = std::function<void(const PendingCommand& command)>;

  static constexpr char16_t kEngineGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
  static constexpr std::size_t kMaxPendingCommands = 100;
  static constexpr std::size_t kMaxHeldMessages = 100;

  // Opens the channel of frame 1, general, and subscribes to the core's events.
  static ComPtr<ChromiumEngine> Create();

  // --- YzIBrowserEngine ---
  // A new browser for a tab; the first one starts the engine. The kind must be given but picks
  // nothing here. options: a YzIDictionary of values ("__back-history", "__forward-history",
  // "private", "frame-no", "uri", ...) or null.
  STDMETHODIMP CreateBrowser(LPCWSTR kind, IUnknown* options, YzIBrowser** browser) override;
  // "downloading" only: asks the engine and waits up to 500 ms.
  STDMETHODIMP GetValue(LPCWSTR name, YzIVariant** value) override;
  STDMETHODIMP ReservedOperation(IUnknown* input, IUnknown** output) override;

  // YzIRunnablePlugin: "IsAliveEngine" is S_OK while the engine process runs, else S_FALSE.
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override;
  // YzIPlugin
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // --- process and channels ---
  // Copies the chosen data of another browser's profile once, before the first start.
  HRESULT ImportBrowserProfile();
  void EnsureEngineStarted();
  // The host window's WM_SIZE: the engine window of frame 1's active browser follows the new
  // client size.
  void OnPageHostSized(LPARAM size);
  EngineProcess* Process() const { return process_.get(); }
  YzWindow* GetHostWindow() const { return hostWindow_.Get(); }
  std::shared_ptr<EngineChannel> OpenChannel(int frame, bool isPrivate);
  std::shared_ptr<EngineChannel> GetChannel(int frame, bool isPrivate) const;
  std::shared_ptr<EngineChannel> GetChannelOf(ChromiumBrowser* browser) const;
  std::shared_ptr<EngineChannel> GetChannelOfToken(const std::u16string& token) const;
  std::u16string GetTokenOfChannel(const std::shared_ptr<EngineChannel>& channel) const;
  std::u16string GetIpcTokenOf(ChromiumBrowser* browser) const;
  // A window the engine reported for a token, kept only when the launched process owns it.
  // Listener or UI thread. False for a window of any other process.
  bool AcceptEngineWindow(const std::u16string& token, HWND window);
  // Listener or UI thread: the window belongs to the launched engine process.
  bool IsLaunchedEngineWindow(HWND window) const;

  // --- window matching and focus ---
  void OnGetHwndAck(const engine_protocol::GetHwndAckPayload& ack);
  // Listener thread: hands the user-agent base and the window report to the UI thread; the
  // answer tells the engine whether the window is one of its own.
  bool OnChromiumInfo(const engine_protocol::ChromiumInfoPayload& info);
  HRESULT OnWidgetWinFound(YzIEvent* event);
  void FireFoundChromiumHwnd(const std::u16string& token, HWND window);
  // The focus hand-over's delayed steps 1, 2 and 3 for frame 1's engine window.
  void HandOverFocus(HWND window, int step);
  HRESULT OnMainWindowActive(YzIEvent* event);
  HRESULT OnGetUserAgentBase(YzIEvent* event);
  const std::u16string& UserAgentBase() const { return userAgentBase_; }
  // The dead-peer callback's step: posts the recovery to the UI thread.
  void OnIpcDead();

  // --- browsers and tab ids ---
  // Any thread (the listener threads read it under the browser-map lock).
  uint32_t GetTabIdOf(ChromiumBrowser* browser) const;
  void SetTabIdOf(ChromiumBrowser* browser, uint32_t tabId);
  ComPtr<ChromiumBrowser> FindBrowserByTabId(uint32_t tabId) const;
  ChromiumBrowser* FindBrowserByKey(uint32_t key) const;
  bool MustHoldOpenUrl(ChromiumBrowser* browser, const std::string& name) const;
  // Called by a browser that goes, so that no table keeps a dangling browser.
  void BrowserDestroyed(ChromiumBrowser* browser);

  // --- commands ---
  template <class Command>
  void SendCommand(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload);
  void TrimPendingCommands();
  bool HasPendingCommands(ChromiumBrowser* browser) const;
  void FlushPendingCommands(ChromiumBrowser* browser);
  const std::list<PendingCommand>& PendingCommands() const { return pending_; }
  bool CommandsEnabled() const { return commandsEnabled_; }

  void SendSimpleCommand(ChromiumBrowser* browser, const std::string& name);
  void CloseTab(ChromiumBrowser* browser);
  void SetActiveTab(ChromiumBrowser* browser);
  void OpenUrl(ChromiumBrowser* browser, const std::u16string& address);
  void NavigationGoToOffset(ChromiumBrowser* browser, int offset);
  void Find(ChromiumBrowser* browser, const std::u16string& text, bool forward);
  void ExecuteJavascript(ChromiumBrowser* browser, const std::u16string& scriptId, const std::u16string& script, bool forceEnableScript);
  void SetEncoding(ChromiumBrowser* browser, const std::u16string& encodingId);
  void SetZoomFactor(ChromiumBrowser* browser, int factor);
  void SetScrollOffset(ChromiumBrowser* browser, int x, int y);
  void ScrollBy(ChromiumBrowser* browser, int dx, int dy);
  void SetNavigationLock(ChromiumBrowser* browser, bool locked, const std::u16string& lockAddress);
  void SetSecuritySettings(ChromiumBrowser* browser, bool allowImages, bool allowJavascript, bool allowPlugins,
                           bool disableHeadlineScript, bool headlineScriptOnly);
  void SetUserAgent(ChromiumBrowser* browser, const std::u16string& userAgent);
  void ExecuteExtensionAction(ChromiumBrowser* browser, const std::string& extensionId, const std::string& action,
                              int commandId);
  void AddDummyDownload(ChromiumBrowser* browser, const std::u16string& filePath);
  void DownloadFromUri(ChromiumBrowser* browser, const std::string& downloadId, const std::u16string& uri,
                       const std::u16string& path, int32_t maxSize, bool removeHistory, bool removeFilesystem,
                       const std::u16string& globalStorageId, const std::u16string& actionId,
                       const std::u16string& eventId, bool dialog);
  void RemoveBrowsingData(bool cookie, bool cache, bool downloads, bool formdata, bool history, bool passwords,
                          bool closedPage, int32_t reserved);
  void InstallUnpackedExtension(const std::u16string& folder);
  void InstallPackedExtension(const std::u16string& package);
  void RequestWindowHandle(const std::u16string& token);
  void CreateEngineTab(ChromiumBrowser* browser, int frame, bool isPrivate);
  void RestoreEngineTab(ChromiumBrowser* browser, IUnknown* options, int frame, bool isPrivate);

  // --- incoming messages ---
  // Listener threads (and the UI thread when held messages are fed again): queues the message
  // and makes sure one dispatch task is posted.
  void OnIpcMessage(const std::string& name, std::shared_ptr<const engine_protocol::EnginePayload> message);
  // Listener thread: queues the messages of a batch as if each had come alone; false when an
  // entry does not fit its layout (the entries before it stay queued).
  bool OnNotify(const engine_protocol::NotifyPayload& batch);
  void HoldForUnboundBrowser(const std::string& name, std::shared_ptr<const engine_protocol::EnginePayload> message);
  void RefeedHeldMessages();
  // Runs the held messages' handlers now, oldest first; one still unbound is held again.
  void RunHeldMessages();
  // The dispatch task's body: hands queued messages to their handlers until the queue is empty.
  void DispatchQueuedMessages();
  void SetMessageHandler(const std::string& name, MessageHandler handler) { handlers_[name] = std::move(handler); }
  std::vector<std::string> QueuedNames() const;
  std::size_t HeldCount() const { return held_.size(); }

  // --- UI-thread steps of the messages this object handles itself ---
  void OnNewTabAck(const engine_protocol::NewTabAckPayload& ack);
  void OnLoadCompletedMainFrame(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnURLChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnTitleChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  // "Browser.Changed" at once, with "frame-no" of the browser's channel.
  void FireBrowserChanged(ChromiumBrowser* browser, const char16_t* subEvent, const std::u16string& uri,
                          const std::u16string& title);
  void FireNavigationHistoryChanged();
  // Navigation, loading and tab lifecycle messages (UI thread, from the dispatch).
  void OnLoadingStateChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnNavigationEntryCommited(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnNavigationEntryChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnNavigationListPruned(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnDidStopLoading(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnGetTabInfoAck(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnScrollOffsetChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnActiveTabChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnTabClosed(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnTabReplaced(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void RegisterNavigationHandlers();
  // The browser bound to a nonzero engine tab id; the second form holds the message when none is.
  ComPtr<ChromiumBrowser> FindBoundBrowser(uint32_t tabId) const;
  ComPtr<ChromiumBrowser> FindBrowserOrHold(uint32_t tabId, const std::string& name,
                                            const std::shared_ptr<const engine_protocol::EnginePayload>& message);

  // --- shut-down ---
  HRESULT OnClientClosing(YzIEvent* event);
  HRESULT OnClientFinalize(YzIEvent* event);

  // --- death and restart ---
  // The task body of the recovery: forgets the dead process, puts every tab back to waiting,
  // starts a new engine and gives the active tab a new browser. UI thread.
  void OnIpcDeadImpl();
  bool RestartPosted() const { return restartPosted_; }

  // --- work handed from the listener threads to the UI thread ---
  // Listener thread: queues the work behind the channel's earlier messages.
  void PostToUiThread(std::function<void()> work);
  // Listener thread: queues the work as above and waits for its answer at most `timeoutMs`;
  // nothing when the wait runs out (the work then does nothing when it comes to run).
  template <class R>
  std::optional<R> CallOnUiThread(std::function<R()> work, DWORD timeoutMs);
  static constexpr DWORD kUiCallTimeoutMs = 5000;

  // --- engine-created tabs and hold-and-go (UI thread) ---
  void OnTabCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  bool OpenEngineCreatedTab(const engine_protocol::TabCreatedPayload& created);
  bool OnHoldAndGo(const engine_protocol::HoldAndGoPayload& hold);
  bool IgnoresNextEngineTab() const { return ignoreNextEngineTab_; }

  // --- page features (UI thread) ---
  void FireTabEvent(const char16_t* eventName, ChromiumBrowser* browser);
  void OnThumbnailCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnSnapshotImageCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnTakeCaptureFull(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnSaveAsImage(uint32_t tabId);
  // The save dialog of a capture, with the proposed name; false when the user cancels.
  static bool ChooseCaptureFile(HWND owner, const std::u16string& proposed, std::u16string& path);
  DibImage* SnapshotImage() const { return snapshot_.get(); }
  // The browser's thumbnail as values["result"]: a bitmap handle of the size when raw, else a
  // PNG at that size. Sends nothing to the engine. bitblt, thumbnail and mime change nothing.
  HRESULT CopyThumbnail(ChromiumBrowser* browser, int width, int height, bool raw, bool bitblt, bool thumbnail,
                        const std::u16string& mime, bool centerImage, YzIDictionary* values);
  // The reply of "RequestWebsiteSettingsPopupPos", from the main window's widget tree.
  static void GetSiteInfoPopupPosition(int32_t& x, int32_t& y, int32_t& kind);

  // --- settings pushed to the engine (UI thread) ---
  void PushSecuritySettings();
  void PushStatusBarInfo();
  // The data removal that the closing settings ask for.
  void RemoveBrowsingDataAtClosing();
  HRESULT OnOptionChanged(YzIEvent* event);
  HRESULT OnHeadlineOptionApply(YzIEvent* event);
  HRESULT OnClientInitialized(YzIEvent* event);
  HRESULT OnWidgetVisible(YzIEvent* event);
  HRESULT OnCoreImeStatusChanged(YzIEvent* event);
  HRESULT OnRemoveBrowsingData(YzIEvent* event);
  HRESULT OnImporterLaterExecute(YzIEvent* event);

  // --- page requests and notices ---
  // UI thread: the private page interface's answer, empty for a page that may not call it.
  std::u16string OnPrivateApiCall(const engine_protocol::NativeOmbrixPrivateAPIPayload& call);
  void OnDidNavigate(const engine_protocol::DidNavigatePayload& navigated);
  // Any thread: fires the event posted, with an empty sender.
  static void FireEventPosted(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values);
  HRESULT OnAboutAction(YzIEvent* event);

  // --- extensions (UI thread) ---
  void OnGetExtensionsAck(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnExtensionIconUpdated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnExtensionStateChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void ScheduleExtensionBarLayout(bool now);
  HRESULT OnGetDynamicImage(YzIEvent* event);
  HRESULT OnExtensionAction(YzIEvent* event);
  HRESULT OnInstallUnpackedExtension(YzIEvent* event);
  HRESULT OnInstallPackedExtension(YzIEvent* event);
  const std::vector<engine_protocol::ExtensionInfo>& Extensions() const { return extensions_; }
  void ClearExtensionIconCache(const std::u16string& resourcePath);

 private:
  friend ComObject;
  ChromiumEngine();
  ~ChromiumEngine() override;

  void Construct();
  void SubscribeCoreEvents();
  void RegisterUiHandlers();
  void RegisterPeripheryHandlers();
  void RegisterPageFeatureHandlers();
  // Ends a process of an earlier launch that still runs, waiting for it a bounded time.
  static void EndLeftoverEngine(DWORD processId);
  void RestoreFromOptions(ChromiumBrowser* browser, IUnknown* options, int frame, bool isPrivate);
  template <class Command>
  void RegisterResender(const std::string& name);
  // Sends on the browser's channel when it is known and may leave; else keeps it pending.
  template <class Command>
  void SendOrKeep(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload);
  std::vector<std::shared_ptr<EngineChannel>> OpenedChannelsInOrder() const;
  // Drops the browser's tab id from both tables; the caller holds browserMapLock_.
  void ForgetTabIdLocked(ChromiumBrowser* browser);

  std::unique_ptr<EngineProcess> process_;
  std::deque<engine_protocol::TabCreatedPayload> engineCreatedTabs_;
  std::map<ChromiumBrowser*, std::shared_ptr<EngineChannel>> channelOfBrowser_;
  std::map<std::shared_ptr<EngineChannel>, std::u16string> tokenOfChannel_;
  std::map<int, std::pair<std::shared_ptr<EngineChannel>, std::shared_ptr<EngineChannel>>> channels_;
  std::unordered_map<ChromiumBrowser*, uint32_t> tabIdOfBrowser_;  // under browserMapLock_
  std::unordered_multimap<uint32_t, ChromiumBrowser*> browsersByTabId_;  // the same pairs, under browserMapLock_
  std::u16string searchFormsScript_;
  std::unordered_map<uint32_t, ChromiumBrowser*> browsersByKey_;    // every live browser
  std::set<uint32_t> requestedTabs_;                                // browser keys
  std::list<EngineMessage> incoming_;                               // under queueLock_
  std::list<EngineMessage> held_;
  std::list<PendingCommand> pending_;
  std::map<std::string, MessageHandler> handlers_;
  std::map<std::string, Resender> resenders_;
  std::map<int, ChromiumBrowser*> activeBrowserOfFrame_;
  ComPtr<EventSubscriptions> subscriptions_;
  bool commandsEnabled_ = true;
  bool dispatchPosted_ = false;  // under queueLock_
  ComPtr<YzITask> dispatchTask_;
  bool ignoreNextEngineTab_ = true;
  // Set by the dead-peer callback; one recovery is queued however often it calls.
  std::atomic<bool> restartPosted_{false};
  std::unique_ptr<DibImage> snapshot_;
  std::vector<engine_protocol::ExtensionInfo> extensions_;
  ComPtr<YzWindow> hostWindow_;
  std::u16string userAgentBase_;  // UI thread; the listener threads hand it over
  mutable std::recursive_mutex queueLock_;
  mutable std::recursive_mutex browserMapLock_;
};

// The UI-thread work queued by CallOnUiThread; its answer is kept only while the caller waits.
template <class R>
struct UiCallState {
  std::mutex lock;
  bool abandoned = false;
  std::optional<R> answer;
  HANDLE done = nullptr;
};

template <class R>
std::optional<R> ChromiumEngine::CallOnUiThread(std::function<R()> work, DWORD timeoutMs) {
  auto state = std::make_shared<UiCallState<R>>();
  state->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!state->done) return std::nullopt;
  PostToUiThread([state, work = std::move(work)] {
    {
      std::lock_guard lock(state->lock);
      if (state->abandoned) return;
    }
    R answer = work();
    std::lock_guard lock(state->lock);
    if (state->abandoned) return;
    state->answer = std::move(answer);
    SetEvent(state->done);
  });
  WaitForSingleObject(state->done, timeoutMs);
  std::optional<R> answer;
  {
    std::lock_guard lock(state->lock);
    state->abandoned = true;
    answer = std::move(state->answer);
    CloseHandle(state->done);
    state->done = nullptr;
  }
  return answer;
}

template <class Command>
void ChromiumEngine::RegisterResender(const std::string& name) {
  if (resenders_.count(name)) return;
  resenders_[name] = [this](const PendingCommand& command) {
    SendOrKeep(FindBrowserByKey(command.browser), command.name, std::static_pointer_cast<Command>(command.payload));
  };
}

template <class Command>
void ChromiumEngine::SendOrKeep(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload) {
  if (!commandsEnabled_) return;
  payload->tab_id = GetTabIdOf(browser);
  const bool hold = MustHoldOpenUrl(browser, name);
  if (payload->tab_id != 0 && !hold) {
    // Gone to the engine, or lost when the channel is not connected at this moment.
    GetChannelOf(browser)->Send(name.c_str(), *payload);
    return;
  }
  pending_.push_back(PendingCommand{name, browser ? browser->Key() : 0, std::move(payload)});
  TrimPendingCommands();
}

template <class Command>
void ChromiumEngine::SendCommand(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload) {
  SendOrKeep(browser, name, std::move(payload));
  RegisterResender<Command>(name);
}
