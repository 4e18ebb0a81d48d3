// The browser object of one tab shown by the Chromium engine: its properties, its navigation
// list, its commands and its reactions to the engine's page events, which it announces to the
// rest of the core. Every request to the engine goes through its ChromiumEngine. UI thread
// only. Owns its property store, page settings, navigation list, page pictures, feeds and event
// subscriptions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrowserHistory.h"
#include "BrowserPageImages.h"
#include "BrowserPageSettings.h"
#include "BrowserTabListeners.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

class ChromiumBrowser;
class ChromiumEngine;
struct YzIEvent;

// The feeds a page links: each one's address and title.
using FeedList = std::vector<std::pair<std::u16string, std::u16string>>;

// Where a browser made from a session entry stands with its first page.
enum class LoadPhase {
  kNew,              // not made from a session entry
  kRestored,         // the entries went to the engine, which opens the current one itself
  kRestoredOpening,  // the tab's first address was taken as that opening
  kRestoredLoaded,   // the restored page's main frame has loaded
};

// The page's scroll position and the size of what it scrolls over, as the engine last told.
struct ScrollState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The texts a browser keeps under property names: a field for each stored name of the
// property table (core_library/BrowserPropertyTable.h), and a map for every other name (the
// engine host's own keys such as "__busy", "navigate_canceled" and "__security"). A name never
// stored is absent, which is not the same as empty: a lookup (Find) reports it, while an index
// read (Stored) stores it empty, and later lookups then find it. UI thread, with its browser.
struct BrowserProperties {
  using Text = std::optional<std::u16string>;

  Text engineId;         // "engine-id"
  Text browserId;        // "browser-id"
  Text uri;              // "uri": the address of the page shown
  Text navigatingUri;    // "navigating-uri": the address the tab is on its way to
  Text navigate;         // "Navigate"
  Text history;          // "history"
  Text title;            // "title"
  Text description;      // "description"
  Text statusText;       // "status-text"
  Text faviconUri;       // "favicon-uri"
  Text rssUri;           // "rss-uri"
  Text selectedText;     // "selected-text"
  Text selectedSource;   // "selected-source"
  Text fontSize;         // "font-size"
  Text encode;           // "encode"
  Text zoomRatio;        // "zoom-ratio"
  Text width;            // "width"
  Text height;           // "height"
  Text securityStatus;   // "security-status"
  Text mainframeLoaded;  // "mainframe-loaded"

  // The text stored under the name; null when none is.
  const std::u16string* Find(std::u16string_view name) const;
  // The text stored under the name, stored empty first when none is.
  std::u16string& Stored(std::u16string_view name);
  static std::u16string& Stored(Text& field) { return field ? *field : field.emplace(); }
  void Store(std::u16string_view name, std::u16string value) { Stored(name) = std::move(value); }
  void Erase(std::u16string_view name);

 private:
  // The field of a name of the table; null for any other name.
  Text* Field(std::u16string_view name);
  const Text* Field(std::u16string_view name) const;

  std::map<std::u16string, std::u16string, std::less<>> others_;
};

// The core's two own pages, local files named by DirectoryService, recognised by address: the
// file's path or its file URL, in any case (IsCorePage).
bool IsDirectoryFileUrl(const char16_t* key, const std::u16string& address);
bool IsSiteUpdatesPageUrl(const std::u16string& address);
bool IsCabinetPageUrl(const std::u16string& address);
// Shows the bookmark bar on the site-updates page and hides it elsewhere, unless the user keeps
// it shown; false when nothing was decided.
bool UpdateBookmarkBarForPage(const std::u16string& address);
// True unless the tab model shows, settled, the tab of another browser.
bool IsShownBrowserId(const std::u16string& browserId);
// The engine's window of the browser's tab; null while the engine has not made it.
HWND EngineWindowOf(ChromiumBrowser* browser);

class ChromiumBrowser final : public tw::ComObject<ChromiumBrowser, YzIBrowser> {
 public:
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
  ChromiumEngine* Engine() const { return engine_; }

  // The stored text of a property name, empty when none is stored.
  std::u16string GetText(const std::u16string& name) const;
  bool HasText(const std::u16string& name) const { return properties_.Find(name) != nullptr; }
  void SetText(const std::u16string& name, const std::u16string& value) { properties_.Store(name, value); }
  void RemoveText(const std::u16string& name) { properties_.Erase(name); }
  // The zoom the engine reports for the page, kept as "zoom-ratio" unless it is an earlier one
  // that was on its way while a newer zoom was asked of the engine.
  void OnZoomReported(int percent);

  void SetInitialUri(const std::u16string& address);
  bool IsActiveBrowser() const;
  bool IsTabLocked() const;
  // True when the move to the history index is carried out in another tab (navigation lock).
  bool IsHistoryMoveDiverted(int targetIndex);
  // The tab that holds this browser; null when no tab does.
  ComPtr<YzITab> FindOwnTab() const;
  // What tasks keep instead of the browser (see self_).
  WeakSelf<ChromiumBrowser>::Weak WeakHandle() const { return self_.Handle(); }
  BrowserPageImages& Images() { return images_; }
  BrowserPageSettings& PageSettings() { return pageSettings_; }

  // --- accessors of the property table ---
  HRESULT GetWindowHandleText(std::u16string& text);
  HRESULT GetStoredProperty(const std::u16string& name, std::u16string& text);
  HRESULT SetStoredProperty(const std::u16string& name, const std::u16string& text);
  HRESULT GetUri(std::u16string& text);
  HRESULT Navigate(const std::u16string& uri);
  HRESULT SetScrollOffset(LONG x, LONG y);

  // --- what the browser knows of its page ---
  bool IsActive() const { return active_; }
  // A page has loaded in the tab (or the engine made the tab with one): addresses leave at once.
  bool HasLoadedPage() const { return loadedOnce_; }
  // The first real address replaces the blank start page, which then leaves the history.
  bool IsReplacingBlankPage() const { return blankReplacePending_; }
  bool HasAssignedUri() const { return uriAssigned_; }
  LoadPhase Phase() const { return phase_; }
  BrowserHistory& History() { return history_; }
  const ScrollState& Scroll() const { return scroll_; }
  const FeedList& Feeds() const { return feeds_; }
  const std::u16string& FindText() const { return findText_; }

  // --- reactions to the engine's page events (UI thread, from the message handlers) ---
  // The tab comes from a session entry: its entries and current page went to the engine.
  void OnRestoredFromSession(NavigationList history, int index, const std::u16string& uri, const std::u16string& title);
  // The engine made the tab itself, with the page of the address already in it.
  void OnAdoptedFromEngine(const std::u16string& address);
  // The engine already shows a page in the tab: addresses need not wait for a first load.
  void OnPageAlreadyLoaded() { loadedOnce_ = true; }
  void OnScrollOffsetChanged(const ScrollState& scroll);
  void OnFeedsFound(FeedList feeds) { feeds_ = std::move(feeds); }
  // "LoadCompletedMainFrame": a restored page has loaded; the first load lets the addresses
  // kept for it go.
  void OnLoadCompletedMainFrame();
  void OnLoadingStateChanged(bool loading);
  void OnMainFrameLoaded();
  void OnUriChanged(const std::u16string& address);
  void OnSecurityStatusChanged(const std::u16string& status);
  // The page's icon is linked and fetched, and becomes the tab's "favicon-uri".
  void OnFaviconChanged(const std::u16string& page, const std::u16string& favicon);
  void OnEngineTabActivated(bool announceOnly);
  void FireBrowseComplete();
  // The navigation lock of the tab is re-applied to the engine.
  void ApplyNavigationLock();

  // --- the core's own pages ---
  bool IsSiteUpdatesPage();
  bool IsCabinetPage();
  void RefreshSiteUpdates();

  // --- window placement ---
  void SwitchParent(const std::u16string& token);

 private:
  ~ChromiumBrowser() override;

  // What a named command is given: the caller's parameters and its value dictionary (or null).
  struct CommandCall {
    YzIStringDictionary* parameters;
    IUnknown* values;
  };
  using CommandStep = void (*)(ChromiumBrowser&, const CommandCall&);
  using CommandSteps = std::map<std::u16string, CommandStep>;
  // The commands with steps of their own, each under every name it answers to.
  static const CommandSteps& Steps();
  void PrintPreview();
  void Activate();
  void GoBack();
  void GoForward();
  void FindInPage(YzIStringDictionary* parameters);
  void ScrollByPage(YzIStringDictionary* parameters);
  // Moves the page by the offsets within its scroll range and tells the engine.
  void ScrollPageBy(int dx, int dy);
  void PostForm(YzIStringDictionary* parameters, IUnknown* values);
  void Focus();
  // Asks the engine for the zoom, which stands as "zoom-ratio" from now on.
  void AskZoom(int percent);
  // Fires a browser event with the sub-event name and "uri", "title", "browser-id".
  void FireBrowserEvent(const char16_t* eventId, const char16_t* subEvent, bool now);

  ComPtr<IUnknown> engineReference_;
  ChromiumEngine* engine_;
  const uint32_t key_;
  // What tasks keep instead of the browser: it reads null once the browser is gone, so a task
  // that outlives its browser does nothing, and no browser has to cancel tasks by a name that
  // other browsers' tasks share.
  WeakSelf<ChromiumBrowser> self_{this};
  BrowserProperties properties_;
  BrowserPageSettings pageSettings_{*this};
  BrowserPageImages images_{*this};
  BrowserTabListeners listeners_{*this};

  bool active_ = false;
  bool loadedOnce_ = false;
  bool blankReplacePending_ = false;
  bool uriAssigned_ = false;
  LoadPhase phase_ = LoadPhase::kNew;
  BrowserHistory history_;
  ScrollState scroll_;
  FeedList feeds_;
  std::u16string findText_;
  // The zoom last asked of the engine that it has not reported back yet.
  std::optional<int> zoomAsked_;
};
