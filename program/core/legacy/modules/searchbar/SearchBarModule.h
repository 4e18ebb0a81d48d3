// "searchbar.yx": the old search bar module. It shows no window of its own (the host hosts no
// tool bar for it); it keeps the bar's settings of the "SearchBarSetting" section, answers the
// search-bar interface old code asks (its search runs nothing: the bar never has a current
// engine, so callers search their own way), and takes the search providers that pages announce
// or old code hands over, which its embedded SearchBar turns into engines. UI thread; the count
// is atomic.
#pragma once

#include <string>

#include "modules/LegacyModule.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "modules/searchbar/SearchBar.h"
#include "modules/searchbar/SearchBarButtonList.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YISearch.h"

inline constexpr char16_t kSearchBarGuid[] = u"{34573BE8-806E-47bc-8C9D-84302608073B}";

struct SearchBarSettings {
  bool createNewWindow = true;
  bool activateNewWindow = true;
  bool openWhenDropped = true;
  bool rememberLastSearchEngine = false;
  bool enableShortcutSearch = true;
  bool searchWhenEngineListSelected = false;
  bool searchWhenKeywordListSelected = true;
  bool deleteShortcutString = false;
  bool highlightWithResultOfSearch = false;
  bool saveHighlight = false;
  bool engineNotChangedWhenEngineListSelected = true;
  DWORD comboListWidth = 100;
  std::u16string lastSearchEngine;
};

// The bar's settings from the profile's section, with their defaults.
SearchBarSettings LoadSearchBarSettings();

class SearchBarModule final
    : public LegacyModule<SearchBarModule, ModuleInterface<YIToolBarPlugin>, NullDispatch<YISearchBar>,
                          NullDispatch<YIActionProvider>, NullDispatch<YIPluginInfoProvider>, NullDispatch<YIPluginInfo>,
                          // The event manager asks every plug-in for the sinks' common head and calls its
                          // IsEventEnabled: a table that starts with it answers, not the bar's main table.
                          tw::AlsoAnswers<NullDispatch<YIWindowEventSink>, __uuidof(YIEventSink)>,
                          NullDispatch<YIWindowBrowserEventSink>, NullDispatch<YIButtonSet>,
                          NullDispatch<YISkinEventSink>, NullDispatch<YIBrowseEventSink>,
                          NullDispatch<YIBeforeNavigateListener>, NullDispatch<YIPageLinkSink>, YISearchProviderSink> {
 public:
  SearchBarModule();

  // YIPlugin
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;

  // YIToolBarPlugin: no window; asking for it rebuilds the buttons.
  HWND STDMETHODCALLTYPE CreateWindow(HWND) override {
    buttons_.Rebuild(bar_.Engines());
    return nullptr;
  }
  void STDMETHODCALLTYPE DestroyWindow() override {}
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetLabel(WCHAR** label) override;
  // Passed on to every search-bar listener.
  void STDMETHODCALLTYPE Notify(UINT_PTR first, UINT_PTR second) override;
  bool STDMETHODCALLTYPE IsVisible() override { return false; }
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  UINT_PTR STDMETHODCALLTYPE ToolBarReserved1() override { return 0; }
  bool STDMETHODCALLTYPE IsTabStop() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override {}
  HWND STDMETHODCALLTYPE GetWindow() override { return nullptr; }
  void STDMETHODCALLTYPE GetDefaultSize(int* width, bool* fixed) override {
    if (width) *width = 100;
    if (fixed) *fixed = false;
  }
  UINT_PTR STDMETHODCALLTYPE ToolBarReserved2() override { return 0; }
  bool STDMETHODCALLTYPE ToolBarReserved3() override { return true; }

  // YIPluginInfoProvider, YIPluginInfo: the bar's identity in the plug-in lists.
  bool STDMETHODCALLTYPE PluginInfoProviderReserved() override { return true; }
  YIPluginInfo* STDMETHODCALLTYPE GetInfo() override {
    AddRef();
    return this;
  }
  void STDMETHODCALLTYPE GetId(WCHAR** id) override;
  void STDMETHODCALLTYPE GetDisplayName(WCHAR** name) override;
  void STDMETHODCALLTYPE Clear() override {}

  // YIActionProvider: "SetFocusSearchBar".
  int STDMETHODCALLTYPE GetActionCount() override { return 1; }
  YIActionData2* STDMETHODCALLTYPE CreateAction(int index) override;

  // YISearchBar
  bool STDMETHODCALLTYPE IsCreateNewWindow() override { return Settings().createNewWindow; }
  bool STDMETHODCALLTYPE IsActivateNewWindow() override { return Settings().activateNewWindow; }
  // The bar has no current engine: nothing is searched.
  bool STDMETHODCALLTYPE Search(const WCHAR*, bool, bool) override { return false; }
  void STDMETHODCALLTYPE SetKeywords(const WCHAR*) override {}
  // The bar holds no keywords: the out-parameter stays as it was.
  void STDMETHODCALLTYPE GetKeywords(WCHAR**) override {}
  void STDMETHODCALLTYPE Refresh() override { bar_.Engines().LoadAll(); }

  // YIButtonSet
  int STDMETHODCALLTYPE GetCount() override { return buttons_.GetCount(); }
  bool STDMETHODCALLTYPE GetCommand(int index, WCHAR** command) override;
  bool STDMETHODCALLTYPE Append(const WCHAR* command) override { return Insert(buttons_.GetCount(), command); }
  bool STDMETHODCALLTYPE Insert(int index, const WCHAR* command) override {
    return command && buttons_.Insert(index, command);
  }
  bool STDMETHODCALLTYPE Remove(int index) override { return buttons_.Remove(index); }
  bool STDMETHODCALLTYPE ButtonSetReserved() override { return false; }

  // YISearchProviderSink
  bool STDMETHODCALLTYPE OnSearchProviderLoaded(IUnknown* values) override;
  bool STDMETHODCALLTYPE AddSearchProvider(const WCHAR* address) override;
  bool STDMETHODCALLTYPE AddSearchProvider(const WCHAR* name, const WCHAR* request, const WCHAR* icon) override;

  // The sinks. What the window, browser, document and page events would look after (the words
  // of the bar's own searches highlighted in their pages, its Highlight button) never exists:
  // the bar runs no search and has no window. They answer true and change nothing.
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;
  bool STDMETHODCALLTYPE OnNewWindow(IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnCloseWindow(IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown*, IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnFinishNewWindow() override { return true; }
  bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE WindowBrowserReserved(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnWindowBrowserChanged(IUnknown*, YIBrowser*) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseBegin(YIBrowser*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseComplete(YIBrowser*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseProgress(YIBrowser*, int) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseMessage(YIBrowser*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBrowseTitle(YIBrowser*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE BrowseReserved(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnBeforeNavigate(YIBrowser*, const WCHAR*, bool, bool*) override { return true; }
  // Tells the search-bar listeners the bar's height after a skin change.
  bool STDMETHODCALLTYPE OnSkinChanged() override;
  bool STDMETHODCALLTYPE OnPageLinks(YIBrowser* browser, YIValueArray* links) override {
    return bar_.OnPageLinks(browser, links);
  }

  SearchBar& Bar() { return bar_; }
  const SearchBarButtonList& ButtonList() const { return buttons_; }
  // Loaded once, at InitializePlugin or at the first use of a module the host made by name only.
  const SearchBarSettings& Settings();

 private:
  ~SearchBarModule() override = default;

  bool settingsLoaded_ = false;
  SearchBarSettings settings_;
  SearchBar bar_;
  SearchBarButtonList buttons_;
};

IUnknown* CreateSearchBarModule();
