// The core's host of the Chromium engine program (plug-in "ChromiumEngine", one per process):
// it starts the engine process on first use, makes the browser objects of the tabs it shows and
// answers the engine's messages and the core's events. Its parts own their state: the process
// host (the process, the page host window and the channels), the browser table, the command
// sender (with the commands that cannot leave yet), the message router (the queue the listener
// threads fill and the dispatch on the UI thread) and the window matcher.
// Thread: the UI thread, except what says otherwise (the router's queue and the browser
// table's tab ids are shared with the listener threads under their own locks). Owns its parts;
// the browsers are its users, never owned.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChromiumBrowser.h"
#include "EngineBrowserTable.h"
#include "EngineChannel.h"
#include "EngineCommandSender.h"
#include "EngineCreatedTabs.h"
#include "EngineExtensions.h"
#include "EngineMessageRouter.h"
#include "EnginePageImages.h"
#include "EngineProcessHost.h"
#include "EngineSettings.h"
#include "EngineWindowMatcher.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"
#include "engine_protocol/EnginePayloads.h"

class ChromiumEngine final : public tw::ComObject<ChromiumEngine, YzIBrowserEngine, YzIRunnablePlugin, YzIPlugin> {
 public:
  using MessageHandler = EngineMessageRouter::MessageHandler;

  static constexpr char16_t kEngineGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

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

  // --- the parts ---
  EngineProcessHost& ProcessHost() { return processHost_; }
  const EngineProcessHost& ProcessHost() const { return processHost_; }
  EngineBrowserTable& Browsers() { return browsers_; }
  const EngineBrowserTable& Browsers() const { return browsers_; }
  EngineCommandSender& Commands() { return commands_; }
  EngineMessageRouter& Router() { return router_; }
  EngineWindowMatcher& WindowMatcher() { return windowMatcher_; }
  EngineExtensionHost& ExtensionHost() { return extensionHost_; }
  EnginePageImages& PageImages() { return pageImages_; }
  EngineSettings& Settings() { return settings_; }
  EngineCreatedTabs& CreatedTabs() { return createdTabs_; }

  // --- the engine's start ---
  // Copies the chosen data of another browser's profile once, before the first start.
  HRESULT ImportBrowserProfile();
  void EnsureEngineStarted();
  // Called by a browser that goes, so that no table keeps a dangling browser.
  void BrowserDestroyed(ChromiumBrowser* browser);

  // --- incoming messages ---
  // The browser bound to a nonzero engine tab id; the second form holds the message when none is.
  ComPtr<ChromiumBrowser> FindBoundBrowser(uint32_t tabId) const;
  ComPtr<ChromiumBrowser> FindBrowserOrHold(uint32_t tabId, const std::string& name,
                                            const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  // Keeps the message while some browser still waits for its engine tab; drops it otherwise.
  void HoldForUnboundBrowser(const std::string& name, std::shared_ptr<const engine_protocol::EnginePayload> message);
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

  // --- shut-down ---
  HRESULT OnClientClosing(YzIEvent* event);
  HRESULT OnClientFinalize(YzIEvent* event);

  // --- death and restart ---
  // The dead-peer callback's step: posts the recovery to the UI thread. Any thread.
  void OnIpcDead();
  // The task body of the recovery: forgets the dead process, puts every tab back to waiting,
  // starts a new engine and gives the active tab a new browser. UI thread.
  void OnIpcDeadImpl();
  bool RestartPosted() const { return restartPosted_; }

  // --- page requests and notices ---
  // The reply of "RequestWebsiteSettingsPopupPos", from the main window's widget tree.
  static void GetSiteInfoPopupPosition(int32_t& x, int32_t& y, int32_t& kind);
  // UI thread: the private page interface's answer, empty for a page that may not call it.
  std::u16string OnPrivateApiCall(const engine_protocol::NativeOmbrixPrivateAPIPayload& call);
  void OnDidNavigate(const engine_protocol::DidNavigatePayload& navigated);
  // Any thread: fires the event posted, with an empty sender.
  static void FireEventPosted(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values);
  HRESULT OnAboutAction(YzIEvent* event);

 private:
  friend ComObject;
  ChromiumEngine();
  ~ChromiumEngine() override;

  void Construct();
  void SubscribeCoreEvents();
  void RegisterUiHandlers();
  void RegisterNavigationHandlers();
  void RegisterPeripheryHandlers();
  void RegisterPageFeatureHandlers();

  EngineProcessHost processHost_{*this};
  EngineBrowserTable browsers_;
  EngineCommandSender commands_{*this};
  EngineMessageRouter router_;
  EngineWindowMatcher windowMatcher_{*this};
  EngineExtensionHost extensionHost_{*this};
  EnginePageImages pageImages_{*this};
  EngineSettings settings_{*this};
  EngineCreatedTabs createdTabs_{*this};
  std::u16string searchFormsScript_;
  ComPtr<EventSubscriptions> subscriptions_;
  // Set by the dead-peer callback; one recovery is queued however often it calls.
  std::atomic<bool> restartPosted_{false};
};
