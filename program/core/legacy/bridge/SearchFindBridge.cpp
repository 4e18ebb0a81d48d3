// The search and find bridge: the core's search widgets and search manager fire helper events
// that reach the old search modules, the old plug-ins' search sinks or the page engine. UI
// thread.
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "client/ClientEventHandlers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDockManager.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YISearch.h"
#include "ombrixlib/YISearchEngineManager.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

ComPtr<YzIBrowser> ActiveTabBrowser() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  // Each step needs the one before it; a failure anywhere gives an empty pointer, which callers
  // turn into E_FAIL.
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put()))) return {};
  return browser;
}

HRESULT RunOnActiveBrowser(const char16_t* command, YzIStringDictionary* parameters) {
  ComPtr<YzIBrowser> browser = ActiveTabBrowser();
  if (!browser || !parameters) return E_FAIL;
  UnknownPtr result;
  // The browser's own error code is folded into E_FAIL, and the command's result object is
  // dropped.
  return FAILED(browser->ExecuteCommand(command, parameters, result.Put())) ? E_FAIL : S_OK;
}

// The old module that PluginService keeps under the file name, as the interface; empty when it
// is missing or does not answer it.
template <class Face>
LegacyInterfacePtr<Face> ModuleByName(const char* name, HRESULT* asked = nullptr) {
  // The module's own reference ends with this call; the one that the query added keeps the object
  // alive in the returned holder.
  UnknownPtr module = UnknownPtr::FromHolder(GetPluginHolder(name));
  Face* face = nullptr;
  const HRESULT result = module ? module->QueryInterface(__uuidof(Face), reinterpret_cast<void**>(&face)) : E_FAIL;
  // Lets a caller tell why the holder is empty: E_FAIL for a missing module, otherwise the code of
  // the query itself.
  if (asked) *asked = module ? result : E_FAIL;
  return LegacyInterfacePtr<Face>(SUCCEEDED(result) ? face : nullptr);
}

// Calls a getter that hands out an allocated text, copies the text and lets the buffer free the
// block. The dock must not be null.
std::u16string TakenText(void (STDMETHODCALLTYPE YISearchDock::*getter)(WCHAR**), YISearchDock* dock) {
  FrameworkStringBuffer text;
  (dock->*getter)(text.Put());
  return text.Text();
}

bool HasDockManager() { return bool(UnknownPtr::FromHolder(GetPluginHolder(MakeContract("DockManager").c_str()))); }

// Runs the page engine's find in the given direction. The search dock may supply the words;
// without them the command carries the direction alone.
HRESULT FindInPage(const char16_t* direction) {
  ComPtr<YzIBrowser> browser = ActiveTabBrowser();
  auto parameters = YziStringDictionary::Create();
  if (!browser || !parameters) return E_FAIL;
  parameters->SetValue(u"direction", direction);
  if (HasDockManager()) {
    LegacyInterfacePtr<YISearchDock> dock = ModuleByName<YISearchDock>("searchdock.yx");
    // The dock's keyword is used when the dock has taken over finding and the same module also
    // answers as a dock plug-in. Otherwise "find-text" stays unset.
    if (dock && dock->IsNativeFindDisabled() && ModuleByName<YIDockPlugin>("searchdock.yx"))
      parameters->SetValue(u"find-text", TakenText(&YISearchDock::GetKeyword, dock.Get()).c_str());
  }
  UnknownPtr result;
  return FAILED(browser->ExecuteCommand(u"find", parameters.Get(), result.Put())) ? E_FAIL : S_OK;
}

// Shows the dock with the page's selection, focuses a shown dock that lacks the focus, or hides it.
void ToggleSearchDock(YzIDockManager* docks, YISearchDock* search, YIDockPlugin* dock, const std::u16string& keywords) {
  StringPtr found;
  // The dock manager addresses docks by id, so the module's file name is translated first; a
  // failed lookup leaves the id empty.
  const std::u16string id =
      SUCCEEDED(docks->GetDockIdByName(u"searchdock.yx", found.Put())) && found ? GetStdStringFromInterface(found.Get(), u"") : u"";
  if (!dock->IsVisible()) {
    // Set before the dock is shown, so it appears with the words in place. An empty selection
    // keeps the dock's earlier keyword.
    if (!keywords.empty()) search->SetKeyword(keywords.c_str());
    docks->SetDockVisible(id.c_str(), 1);
    return;
  }
  HWND window = dock->GetWindow();
  HWND focus = GetFocus();
  // IsChild does not count a window as its own child, so the dock window itself is compared
  // separately.
  const bool focusInside = window && focus && (focus == window || IsChild(window, focus));
  // With the focus option on, a shown dock without the focus gets it, and the next call, now
  // finding the focus inside, hides the dock. With the option off, a shown dock is hidden at once.
  if (search->IsSetFocusIfNoFocus() && !focusInside) dock->SetFocus();
  else docks->SetDockVisible(id.c_str(), 0);
}

HRESULT FindThisPage(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  ComPtr<YzIStringDictionary> parameters;
  event->GetParameters(parameters.Put());
  const std::u16string keywords = ParameterText(parameters.Get(), u"keywords");
  auto docks = PluginByName<YzIDockManager>("DockManager");
  if (!docks) return E_FAIL;
  LegacyInterfacePtr<YISearchDock> search = ModuleByName<YISearchDock>("searchdock.yx");
  // A dock that disables the native find takes the request whole: the answer is S_OK even when the
  // module is no dock plug-in and nothing is toggled, and the page engine is not asked.
  if (search && search->IsNativeFindDisabled()) {
    if (LegacyInterfacePtr<YIDockPlugin> dock = ModuleByName<YIDockPlugin>("searchdock.yx"))
      ToggleSearchDock(docks.Get(), search.Get(), dock.Get(), keywords);
    return S_OK;
  }
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  // This path goes through the target tab of the target group, while FindInPage uses the manager's
  // active tab.
  if (!tabs || FAILED(tabs->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(tab.Put())) || !tab ||
      FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return E_FAIL;
  UnknownPtr result;
  // Runs without parameters, and its outcome is not reported: once a browser is found the answer
  // is S_OK.
  browser->ExecuteCommand(u"find", nullptr, result.Put());
  return S_OK;
}

// The dock's search words, else the search bar's keywords, else nothing.
HRESULT Highlight() {
  std::u16string keywords;
  // The bar is asked when the dock module is missing, not when the dock's text is empty. Empty
  // words still reach the page engine.
  if (LegacyInterfacePtr<YISearchDock> dock = ModuleByName<YISearchDock>("searchdock.yx")) {
    keywords = TakenText(&YISearchDock::GetSearchText, dock.Get());
  } else if (LegacyInterfacePtr<YISearchBar> bar = ModuleByName<YISearchBar>("searchbar.yx")) {
    FrameworkStringBuffer text;
    bar->GetKeywords(text.Put());
    keywords = text.Text();
  }
  auto parameters = YziStringDictionary::Create();
  // If the dictionary could not be made, the null goes on to RunOnActiveBrowser, which rejects it
  // with E_FAIL.
  if (parameters) parameters->SetValue(u"keywords", keywords.c_str());
  return RunOnActiveBrowser(u"hilight", parameters.Get());
}

// The search bar's provider sink takes the engine: the description at "uri", or, with a name
// and an icon, "uri" as the engine's request template.
HRESULT AddProvider(YzIEvent* event, bool openSearch) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string uri = ParameterText(parameters.Get(), u"uri");
  const std::u16string name = ParameterText(parameters.Get(), u"name");
  const std::u16string icon = ParameterText(parameters.Get(), u"icon");
  // A plain provider needs the address alone; the other form needs name and icon as well, and is
  // refused before the search bar is touched.
  if (uri.empty() || (openSearch && (name.empty() || icon.empty()))) return E_INVALIDARG;
  if (!UnknownPtr::FromHolder(GetPluginHolder("searchbar.yx"))) return E_FAIL;
  HRESULT asked = E_FAIL;
  LegacyInterfacePtr<YISearchProviderSink> sink = ModuleByName<YISearchProviderSink>("searchbar.yx", &asked);
  // Passes on the query's own error; E_NOINTERFACE covers a query that reported success but gave
  // no pointer.
  if (!sink) return FAILED(asked) ? asked : E_NOINTERFACE;
  const bool added = openSearch ? sink->AddSearchProvider(name.c_str(), uri.c_str(), icon.c_str())
                                : sink->AddSearchProvider(uri.c_str());
  return added ? S_OK : E_FAIL;
}

// Tells the old plug-ins' sinks about a search that the core runs. An event name or timing that
// matches no branch is ignored and still answers S_OK.
HRESULT Notify(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string name = ParameterText(parameters.Get(), u"event");
  const std::u16string keywords = ParameterText(parameters.Get(), u"keywords");
  // Anything but the exact text "before", a missing timing included, counts as after.
  const bool before = ParameterText(parameters.Get(), u"timing") == u"before";
  const std::u16string metaText = ParameterText(parameters.Get(), u"metasearch");
  // Cleared so that the range test below sees this conversion alone; a number out of range then
  // counts as 0, like a missing one.
  errno = 0;
  long meta = metaText.empty() ? 0 : tw::WideToLong32(metaText.c_str(), nullptr, 10);
  if (errno == ERANGE) meta = 0;
  if (name == u"Search" && !before) {
    ForEachLegacySink<YISearchEventSink>([&](YISearchEventSink* sink) {
      if (!IsCoreEventBridge(sink)) sink->OnSearch(0, keywords.c_str());
      // False keeps the walk going, so one sink cannot keep the event from the next.
      return false;
    });
  } else if (name == u"MetaSearch") {
    ForEachLegacySink<YIWindowEventSink>([&](YIWindowEventSink* sink) {
      if (IsCoreEventBridge(sink)) return false;
      // A meta search is a pair of calls around the opening of its windows: the begin call carries
      // the number, the finish call carries nothing.
      if (before) sink->OnBeginNewWindow(UINT_PTR(meta), 0);
      else sink->OnFinishNewWindow();
      return false;
    });
  }
  return S_OK;
}

// Empty for a null event as well, so a caller that has checked the result may use the event
// without a test of its own.
ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) return {};
  return parameters;
}

std::u16string EngineText(YISearchEngine* engine, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**)) {
  FrameworkStringBuffer text;
  (engine->*getter)(text.Put());
  return text.Text();
}

// The old search bar is not among the modules built yet, so the words open through the client.
HRESULT RunSearch(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  const std::u16string keywords = ParameterText(parameters.Get(), u"keywords");
  if (YIClient* client = YyxGetClient()) {
    // The returned window is not needed; the holder is there to release its reference at once.
    // Without a client nothing opens, and the answer is still S_OK.
    LegacyInterfacePtr<YIWindow> window(client->Navigate(u"auto", keywords.c_str(), 3));
  }
  return S_OK;
}

HRESULT QueryEngineInfo(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  const std::u16string action = ParameterText(parameters.Get(), u"action-name");
  LegacyInterfacePtr<YISearchEngineManager> manager = ClientModule<YISearchEngineManager>();
  if (!manager) return E_FAIL;
  LegacyInterfacePtr<YISearchEngine> engine(manager->FindByActionName(0, action.c_str()));
  if (!engine) return E_FAIL;
  const LONG encode = engine->GetEncode();
  // Three results in a fixed order that the receiver reads by place: request, method, encoding. An
  // engine with method 1 and the UTF-8 encoding adds its request text, "post" and "utf8"; an
  // encoding not listed gives "n/a", so the third place is still filled.
  event->AddResult(EngineText(engine.Get(), &YISearchEngine::GetRequest).c_str());
  event->AddResult(engine->GetMethod() == 1 ? u"post" : u"get");
  event->AddResult(encode == YSEARCHENCODE_EUC          ? u"euc"
                   : encode == YSEARCHENCODE_UTF8       ? u"utf8"
                   : encode == YSEARCHENCODE_URL_ENCODE ? u"urlencode"
                                                        : u"n/a");
  return S_OK;
}

HRESULT GetSearchEngineList(YzIEvent* event) {
  if (!event) return E_FAIL;
  LegacyInterfacePtr<YISearchEngineManager> manager = ClientModule<YISearchEngineManager>();
  if (!manager) return E_FAIL;
  const int count = manager->GetCount();
  for (int i = 0; i < count; ++i) {
    LegacyInterfacePtr<YISearchEngine> engine(manager->GetEngine(i));
    // An index without an engine is skipped, so a result's place in the list need not equal the
    // engine's index.
    if (engine) event->AddResult(EngineText(engine.Get(), &YISearchEngine::GetGuid).c_str());
  }
  return S_OK;
}

// One text of the engine's fields in the form the option pages read: each field opens a single
// quote, and the numbers carry a trailing "l".
HRESULT GetSearchEngineInfo(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  const std::u16string guid = ParameterText(parameters.Get(), u"guid");
  LegacyInterfacePtr<YISearchEngineManager> manager = ClientModule<YISearchEngineManager>();
  if (!manager) return E_FAIL;
  const int count = manager->GetCount();
  for (int i = 0; i < count; ++i) {
    LegacyInterfacePtr<YISearchEngine> engine(manager->GetEngine(i));
    // The GUID must match as exact text, letter case included. When no engine matches, the answer
    // is S_OK with no result added.
    if (!engine || EngineText(engine.Get(), &YISearchEngine::GetGuid) != guid) continue;
    YISearchEngine* e = engine.Get();
    // In the format, "%u" ends before the "l", which is printed as a letter: method 1 and encoding
    // 2 give ,'Method':'1l,'Encode':'2l in the text.
    const std::u16string text =
        u"{'ActionName':'" + EngineText(e, &YISearchEngine::GetActionName) + u",'Name':'" +
        EngineText(e, &YISearchEngine::GetName) + u",'Request':'" + EngineText(e, &YISearchEngine::GetRequest) +
        u",'Icon':'" + EngineText(e, &YISearchEngine::GetIcon) + u",'Shortcut':'" +
        EngineText(e, &YISearchEngine::GetShortcut) +
        tw::WideFormat(u",'Method':'%ul,'Encode':'%ul", unsigned(e->GetMethod()), unsigned(e->GetEncode())) +
        u",'Embed':'" + (e->GetEmbed() ? u"true" : u"false") + u";";
    event->AddResult(text.c_str());
    // The first match ends the walk, so at most one result is added.
    break;
  }
  return S_OK;
}

}  // namespace

// Chooses the handler by the exact event name. FindNext, FindPrevious and Highlight do not look at
// the event; the other handlers test it for null themselves. A name not listed gives E_NOTIMPL.
HRESULT OnSearchBridgeEvent(const std::u16string& name, YzIEvent* event) {
  if (name == u"SearchManager.FindThisPage") return FindThisPage(event);
  if (name == u"SearchManager.FindNext") return FindInPage(u"next");
  if (name == u"SearchManager.FindPrevious") return FindInPage(u"previous");
  if (name == u"SearchManager.Highlight") return Highlight();
  if (name == u"SearchManager.Notify") return Notify(event);
  if (name == u"SearchManagerHelper.Search") return RunSearch(event);
  if (name == u"SearchManagerHelper.QueryEngineInfo") return QueryEngineInfo(event);
  if (name == u"SearchManagerHelper.GetSearchEngineList") return GetSearchEngineList(event);
  if (name == u"SearchManagerHelper.GetSearchEngineInfo") return GetSearchEngineInfo(event);
  if (name == u"SearchManagerHelper.AddOpenSearch") return AddProvider(event, true);
  if (name == u"SearchManagerHelper.AddSearchProvider") return AddProvider(event, false);
  return E_NOTIMPL;
}
