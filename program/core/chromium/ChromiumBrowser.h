// The browser object of one tab shown by the Chromium engine: its properties, its navigation
// list, its commands and its reactions to the engine's page events, which it announces to the
// rest of the core. Every request to the engine goes through its ChromiumEngine. UI thread
// only. Owns its property store, navigation list, feeds and event subscriptions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_library/DibImage.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/com/object.h"

class ChromiumEngine;
struct YzIEvent;

// The core's two own pages, local files named by DirectoryService, recognised by address:
// "file:///" and the file's path with "/" for "\\", escaped as addresses are, in any case.
bool IsDirectoryFileUrl(const char16_t* key, const std::u16string& address);
bool IsSiteUpdatesPageUrl(const std::u16string& address);
bool IsCabinetPageUrl(const std::u16string& address);
// Shows the bookmark bar on the site-updates page and hides it elsewhere, unless the user keeps
// it shown; false when nothing was decided.
bool UpdateBookmarkBarForPage(const std::u16string& address);
// True unless the tab model shows, settled, the tab of another browser.
bool IsShownBrowserId(const std::u16string& browserId);

class ChromiumBrowser final : public tw::ComObject<ChromiumBrowser, YzIBrowser> {
 public:
  // The handle that tasks keep instead of the browser: it reads null once the browser is gone,
  // so a task that outlives its browser does nothing, and no browser has to cancel tasks by a
  // name that other browsers' tasks share.
  using WeakHandle = std::shared_ptr<ChromiumBrowser*>;

  // The engine stays alive while the browser does; the browser tells it when it goes.
  explicit ChromiumBrowser(ChromiumEngine* engine);

  STDMETHODIMP GetBrowserId(YzIString** id) override;
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override;
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override;
  // values: a YzIDictionary of value objects, read and written by the commands that need one.
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** values) override;

  // The browser's key in the engine's tables that outlive it (pending commands, requested
  // tabs): a 32-bit serial never given to another browser, also NewTab's request id.
  uint32_t Key() const { return key_; }
  std::weak_ptr<ChromiumBrowser*> Weak() const { return alive_; }
  ChromiumEngine* Engine() const { return engine_; }

  std::u16string GetText(const std::u16string& name) const;
  bool HasText(const std::u16string& name) const { return texts_.count(name) != 0; }
  void SetText(const std::u16string& name, const std::u16string& value) { texts_[name] = value; }
  void RemoveText(const std::u16string& name) { texts_.erase(name); }

  // The tab's security settings id: its page value "client.Security"; empty without one.
  std::u16string GetSecurityId() const;

  void SetInitialUri(const std::u16string& address);
  bool IsActiveBrowser() const;
  bool IsTabLocked() const;
  // True when the move to the history index is carried out in another tab (navigation lock).
  bool IsHistoryMoveDiverted(int targetIndex);
  void SetUserAgentId(const std::u16string& id);

  // --- accessors of the property table ---
  HRESULT GetWindowHandleText(std::u16string& text);
  HRESULT GetStoredProperty(const std::u16string& name, std::u16string& text);
  HRESULT SetStoredProperty(const std::u16string& name, const std::u16string& text);
  HRESULT GetUri(std::u16string& text);
  HRESULT Navigate(const std::u16string& uri);
  HRESULT SetScrollOffset(LONG x, LONG y);

  // --- reactions to the engine's page events (UI thread, from the message handlers) ---
  void OnLoadingStateChanged(bool loading);
  void OnMainFrameLoaded();
  void OnUriChanged(const std::u16string& address);
  void OnSecurityStatusChanged(const std::u16string& status);
  // The page's icon is linked and fetched, and becomes the tab's "favicon-uri".
  void OnFaviconChanged(const std::u16string& page, const std::u16string& favicon);
  void OnEngineTabActivated(bool announceOnly);
  void FireBrowseComplete();
  // The tab's "snapshot-image" becomes a bitmap copy of the image, which the tab then owns.
  void StoreSnapshotImage(DibImage& image);
  // The navigation lock of the tab is re-applied to the engine.
  void ApplyNavigationLock();

  // --- page settings, extensions and the core's own pages ---
  // The tab's security id applied to the engine, else the default switches.
  void UpdateSecurity();
  void ApplyDefaultQuickSecurity();
  // Set bits turn features off: 0x01 script, 0x06 plug-ins, 0x10 pictures.
  void ApplySecuritySettings(uint32_t mask);
  // Asks the engine for the extension list 100 ms later; requests closer together end in one.
  void ScheduleExtensionInfoRequest();
  void RequestExtensionInfoGuarded();
  // The delayed request's body: only while the tab and its browser are still the active ones.
  void RequestExtensions(const std::u16string& tabId, const std::u16string& browserId);
  void SetExtensionInfo(const std::vector<engine_protocol::ExtensionInfo>& list);
  ComPtr<YzIArray> BuildExtensionUiState() const;
  bool IsSiteUpdatesPage();
  bool IsCabinetPage();
  void RefreshSiteUpdates();

  // --- window placement ---
  void SwitchParent(const std::u16string& token);

  bool isActive = false;
  bool loadedOnce = false;
  bool blankReplacePending = false;
  bool uriAssigned = false;
  bool securityUpdateRequested = false;
  bool firstActivationDone = false;
  int loadState = 0;
  std::vector<std::pair<std::u16string, std::u16string>> history;  // address, title
  int historyIndex = -1;
  int scrollX = 0, scrollY = 0, scrollWidth = 0, scrollHeight = 0;
  std::vector<std::pair<std::u16string, std::u16string>> feeds;  // address, title
  DibImage thumbnail;  // the page's last thumbnail from the engine
  std::u16string userAgentId;
  std::u16string findText;
  std::vector<engine_protocol::ExtensionInfo> extensions;

 private:
  ~ChromiumBrowser() override;

  void Subscribe();
  HRESULT OnTabSelectionChanged(LPCWSTR name, YzIEvent* event);
  HRESULT OnBrowserChanged(YzIEvent* event);
  HRESULT OnWindowWidgetChanged(YzIEvent* event);
  HRESULT OnTabChanged(YzIEvent* event);
  HRESULT OnUserAgentUpdated(YzIEvent* event);
  void Activate();
  void GoBack();
  void GoForward();
  void FindText(YzIStringDictionary* parameters);
  void ScrollByPage(YzIStringDictionary* parameters);
  void PostForm(YzIStringDictionary* parameters, IUnknown* values);
  void Focus();
  // "take-snapshot-at-current-tab": the page host's picture becomes the tab's snapshot image.
  void CaptureEngineWindow();
  // Fires a browser event with the sub-event name and "uri", "title", "browser-id".
  void FireBrowserEvent(const char16_t* eventId, const char16_t* subEvent, bool now);
  ComPtr<YzITab> FindOwnTab() const;

  ComPtr<IUnknown> engineReference_;
  ChromiumEngine* engine_;
  const uint32_t key_;
  std::shared_ptr<ChromiumBrowser*> alive_;
  std::map<std::u16string, std::u16string> texts_;
  ComPtr<EventSubscriptions> subscriptions_;
};
