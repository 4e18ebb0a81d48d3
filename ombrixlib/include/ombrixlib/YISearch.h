// The interfaces of the old search modules: the search bar ("searchbar.yx") with its provider
// sink, and the page-search dock ("searchdock.yx") with the listener the search bar tells of
// its searches. Hosts call the operations by position, so the order, unnamed operations
// included, is part of each interface. Texts handed out are YyxAlloc blocks that the receiver
// frees with YyxFree. UI thread.
#pragma once

#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YIPluginKinds.h"

class YISearchBar : public IDispatch {
 public:
  // The bar's own "CreateNewWindow" and "ActivateNewWindow" settings.
  virtual bool STDMETHODCALLTYPE IsCreateNewWindow() = 0;
  virtual bool STDMETHODCALLTYPE IsActivateNewWindow() = 0;
  virtual bool STDMETHODCALLTYPE Search(const WCHAR* keyword, bool createNew, bool activate) = 0;
  virtual void STDMETHODCALLTYPE SetKeywords(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE GetKeywords(WCHAR** text) = 0;
  // Re-reads the engine list; it does nothing else.
  virtual void STDMETHODCALLTYPE Refresh() = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchBar, "9344596F-BC93-40E3-9E02-D7E355022D95")

// The bar's buttons as commands: "Default:Active", "Default:FindPage", "Default:Highlight" or
// "Action:" and an engine's action name.
class YIButtonSet : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  // False outside the list.
  virtual bool STDMETHODCALLTYPE GetCommand(int index, WCHAR** command) = 0;
  virtual bool STDMETHODCALLTYPE Append(const WCHAR* command) = 0;
  // At the index (the count appends); false for another index or a command that names nothing.
  virtual bool STDMETHODCALLTYPE Insert(int index, const WCHAR* command) = 0;
  virtual bool STDMETHODCALLTYPE Remove(int index) = 0;
  virtual bool STDMETHODCALLTYPE ButtonSetReserved() = 0;
};
TW_DECLARE_INTERFACE_ID(YIButtonSet, "08F2C261-3FFD-406F-AD7C-DDD9CDC7040E")

// Where search providers are offered to the bar; no IDispatch part.
class YISearchProviderSink : public IUnknown {
 public:
  virtual bool STDMETHODCALLTYPE OnSearchProviderLoaded(IUnknown* values) = 0;
  // An OpenSearch description at the address.
  virtual bool STDMETHODCALLTYPE AddSearchProvider(const WCHAR* address) = 0;
  // An engine given by its request template.
  virtual bool STDMETHODCALLTYPE AddSearchProvider(const WCHAR* name, const WCHAR* request, const WCHAR* icon) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchProviderSink, "D892D9A7-131F-429B-B084-38B8525DD377")

// Told of the link elements of a page once it is read; each value of the array holds a
// YIValueMap of one link element's attributes.
class YIPageLinkSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnPageLinks(YIBrowser* browser, YIValueArray* links) = 0;
};
TW_DECLARE_INTERFACE_ID(YIPageLinkSink, "EA1AE9E6-6F85-4220-BADB-83711219BD7D")

// The search bar's listeners: told of the host's notifications to the bar and of the bar's
// height after a skin change.
class YISearchBarListener : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnSearchBarNotify(UINT_PTR first, UINT_PTR second) = 0;
  virtual bool STDMETHODCALLTYPE OnSearchBarResized(YIToolBarPlugin* bar, int height) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchBarListener, "653A8CFF-797D-46AA-8680-B477374A3B42")

class YISearchDock : public IDispatch {
 public:
  // True when the page-find command uses the dock instead of the engine's own find bar.
  virtual bool STDMETHODCALLTYPE IsNativeFindDisabled() = 0;
  // Sets the keyword box without rebuilding the word buttons.
  virtual bool STDMETHODCALLTYPE SetKeyword(const WCHAR* text) = 0;
  // The keyword box's text, at most 1023 characters.
  virtual void STDMETHODCALLTYPE GetKeyword(WCHAR** text) = 0;
  // The search words joined by one blank, or the keyword box's text when there are none.
  virtual void STDMETHODCALLTYPE GetSearchText(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SearchDockReserved(UINT_PTR value) = 0;
  // True when the page-find command focuses a shown dock that lacks the focus instead of
  // closing it.
  virtual bool STDMETHODCALLTYPE IsSetFocusIfNoFocus() = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchDock, "468F9EBB-6C46-4C7F-92D1-A3E964ADCF1B")

// The search bar's listeners, told after every search it ran: the old plug-ins' search sink
// under the name its listeners know it by (one interface, one table).
using YISearchResultListener = YISearchEventSink;
