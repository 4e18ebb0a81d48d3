// SearchManager's searches: the find commands it relays, the default-engine search and the run
// of one engine's request in a tab.
#include <array>

#include "SearchManager.h"
#include "SearchWords.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIUriHistoryManager.h"

namespace search {
namespace {

constexpr char16_t kDefaultEngineSearchId[] = u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}";
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 4> kFindCommands = {{
    {u"{33F8B0CC-182A-4043-B6F9-5EC6345960BA}", u"SearchManager.FindThisPage"},
    {u"{95FD96B2-31AA-4538-B93D-90B26011148E}", u"SearchManager.FindNext"},
    {u"{C554C353-7680-4E5F-947B-21D49DA31A32}", u"SearchManager.FindPrevious"},
    {u"{9FC8F6E0-A8AA-468A-850A-977B7A3E65CB}", u"SearchManager.Highlight"},
}};
constexpr std::size_t kMostGetAddress = 2048;
constexpr char16_t kResultGroupName[] = u"SearchResultGroup";

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// One search's address and how it is sent.
struct SearchRequest {
  std::u16string address;
  std::u16string body;
  bool post = false;
};

SearchRequest BuildRequest(const SearchEngineRecord& engine, const std::u16string& words) {
  const std::u16string text = EncodeSearchText(words, engine.encode);
  std::vector<std::u16string> list = SplitSearchWords(words);
  for (auto& word : list) word = EncodeSearchText(word, engine.encode);
  auto lookup = [&](const std::u16string& name) -> std::optional<std::u16string> {
    if (name == u"all" || name == u"searchTerms" || name == u"0") return text;
    if (name.size() == 1 && name[0] >= u'1' && name[0] <= u'9') return list[std::size_t(name[0] - u'1')];
    if (name == u"startIndex" || name == u"startPage") return std::u16string(u"1");
    if (name == u"language") return std::u16string(u"*");
    static const std::array<const char16_t*, 9> kEmpty = {u"count",          u"count?",          u"startIndex?",
                                                           u"startPage?",     u"language?",       u"inputEncoding",
                                                           u"inputEncoding?", u"outputEncoding", u"outputEncoding?"};
    for (const char16_t* empty : kEmpty)
      if (name == empty) return std::u16string();
    return std::nullopt;
  };
  SearchRequest request;
  request.address = ExpandBraceTemplate(engine.request, lookup);
  if (request.address == engine.request) request.address += text;
  request.post = engine.method == 1;
  if (request.post) {
    if (const std::size_t at = request.address.find(u"@post:"); at != std::u16string::npos) {
      request.body = request.address.substr(at + 6);
      request.address.resize(at);
    }
  } else if (request.address.size() > kMostGetAddress) {
    request.address.resize(kMostGetAddress);
  }
  return request;
}

void NotifySearch(LPCWSTR timing, const std::u16string& words, const std::u16string& tabId, YzIStringDictionary* extra) {
  auto parameters = tab::MakeParameters({{u"event", u"Search"}, {u"timing", timing}, {u"keywords", words}});
  if (!parameters) return;
  if (!tabId.empty()) parameters->SetValue(u"tab-id", tabId.c_str());
  if (extra) parameters->Merge(extra);
  tab::FireNow(u"SearchManager.Notify", parameters.Get());
}

// The group the results go to; null when the settings ask for none or it cannot be had.
ComPtr<YzITabGroup> ResultGroup(YzIPropertyService* properties, YzITabManager* tabs, YzITabController* controller,
                                const std::u16string& words) {
  ComPtr<YzITabGroup> group;
  if (!ReadSettingFlag(properties, u"client.TabGroup-SearchResultGroup", false)) return group;
  const std::u16string title = TranslateText(u"検索結果", "SearchManager", 1154);
  if (ReadSettingFlag(properties, u"client.TabGroup-SearchResultGroupDivided", false)) {
    if (FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group) return {};
    std::u16string copy = words;
    for (char16_t& c : copy)
      if (c == u'\u3000') c = u' ';
    group->SetProperty(u"name", kResultGroupName);
    group->SetProperty(u"title", (copy + u" - " + TranslateText(u"検索結果", "SearchManager", 1162)).c_str());
    return group;
  }
  group = SearchResultGroup(controller);
  if (group) group->SetProperty(u"title", title.c_str());
  return group;
}

// Loads the request into the target tab, else the active one; that tab when its browser took it.
ComPtr<YzITab> LoadIntoTab(YzITabManager* tabs, const std::u16string& target, const SearchRequest& request) {
  ComPtr<YzITab> tab;
  if (!target.empty()) tabs->FindTab(target.c_str(), tab.Put());
  if (!tab && (FAILED(tabs->GetActiveTab(tab.Put())) || !tab)) return {};
  ComPtr<YzIBrowser> browser;
  if (FAILED(tab->GetBrowser(browser.Put())) || !browser) return {};
  HRESULT taken = E_FAIL;
  UnknownPtr result;
  if (request.post) {
    auto post = tab::MakeParameters({{u"uri", request.address}, {u"post", request.body}});
    taken = post ? browser->ExecuteCommand(u"post", post.Get(), result.Put()) : E_OUTOFMEMORY;
  } else {
    taken = tab::SetBrowserText(browser.Get(), u"uri", request.address);
  }
  auto none = YziStringDictionary::Create();
  UnknownPtr focused;
  browser->ExecuteCommand(u"focus", none.Get(), focused.Put());
  return SUCCEEDED(taken) ? tab : ComPtr<YzITab>();
}

void MarkSearchWords(YzITabManager* tabs, YzITab* tab, const std::u16string& words) {
  ComPtr<YzITabGroup> current;
  INT count = 0;
  if (!tab || FAILED(tabs->GetCurrentGroupOrFirst(current.Put())) || !current || FAILED(current->GetSectionCount(&count)))
    return;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITabSection> section;
    bool contains = false;
    if (FAILED(current->GetSection(i, section.Put())) || !section || FAILED(section->ContainsTab(tab, &contains)) ||
        !contains)
      continue;
    section->SetProperty(u"search-word", words.c_str());
    return;
  }
}

}  // namespace

ComPtr<YzITabGroup> SearchResultGroup(YzITabController* controller) {
  ComPtr<YzITabGroup> group;
  if (SUCCEEDED(controller->FindOrCreateGroupByName(kResultGroupName, group.Put())) && group) return group;
  if (FAILED(controller->CreateGroup(group.Put())) || !group) return {};
  group->SetProperty(u"name", kResultGroupName);
  return group;
}

HRESULT QueryEngineDetails(const std::u16string& actionName, SearchEngineRecord* engine) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = tab::MakeParameters({{u"action-name", actionName}});
  if (!events || !parameters) return E_FAIL;
  ComPtr<YzIStringArray> results;
  const HRESULT fired = events->FireEventNow(u"SearchManagerHelper.QueryEngineInfo", parameters.Get(), results.Put());
  if (FAILED(fired)) return fired;
  UINT count = 0;
  if (!results || FAILED(results->GetCount(&count)) || count < 3) return E_FAIL;
  auto resultAt = [&](UINT index) {
    StringPtr text;
    results->GetAt(index, text.Put());
    std::u16string value = GetStdStringFromInterface(text.Get(), u"");
    for (char16_t& c : value) c = tw::WideToLower(c);
    return value;
  };
  engine->request = [&] {
    StringPtr text;
    results->GetAt(0, text.Put());
    return GetStdStringFromInterface(text.Get(), u"");
  }();
  engine->method = resultAt(1) == u"post" ? 1 : 0;
  const std::u16string encoding = resultAt(2);
  engine->encode = encoding == u"n/a" ? kEncodeNone
                   : encoding == u"euc" ? kEncodeEucJp
                   : encoding == u"urlencode" ? kEncodeAnsi
                                              : kEncodeUtf8;
  return S_OK;
}

STDMETHODIMP SearchManager::Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary* parameters) {
  const std::u16string upper = UpperText(id ? id : u"");
  const std::u16string text = words ? words : u"";
  for (const auto& [findId, eventName] : kFindCommands)
    if (upper == findId) return FireFindCommand(eventName, text, parameters);
  if (upper == kDefaultEngineSearchId) return DefaultEngineSearch(text, parameters);
  std::u16string action = DictionaryText(parameters, u"action");
  if (action.empty()) action = kDefaultEngineAction;
  SearchEngineRecord engine;
  if (const HRESULT found = QueryEngineDetails(action, &engine); FAILED(found)) return found;
  return RunSearch(engine, text, parameters);
}

HRESULT SearchManager::FireFindCommand(LPCWSTR eventName, const std::u16string& words,
                                       YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  auto relayed = YziStringDictionary::Create();
  if (!relayed) return E_OUTOFMEMORY;
  if (parameters) relayed->Merge(parameters);
  relayed->SetValue(u"keywords", words.c_str());
  events->FireEvent(eventName, u"SearchManager", relayed.Get(), false, false, nullptr);
  return S_OK;
}

HRESULT SearchManager::DefaultEngineSearch(const std::u16string& words, YzIStringDictionary* parameters) {
  if (auto tabs = PluginByName<YzITabManager>("TabManager"); tabs && parameters) {
    ComPtr<YzITab> active;
    if (SUCCEEDED(tabs->GetActiveTab(active.Put())) && active)
      if (const std::u16string id = tab::IdOf(active.Get()); !id.empty())
        parameters->SetValue(u"from-tab-guid", id.c_str());
  }
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  std::u16string action = ReadSettingText(properties.Get(), u"client.SearchBarSetting-DefaultEngineAction");
  if (action.empty()) action = kDefaultEngineAction;
  SearchEngineRecord engine;
  if (const HRESULT found = QueryEngineDetails(action, &engine); FAILED(found)) return found;
  // The provider counts searches of selected text apart from typed ones.
  if (engine.request.rfind(kDefaultProviderAddress, 0) == 0) ReplaceAll(engine.request, kNormalChannel, kSmartChannel);
  return RunSearch(engine, words, parameters);
}

HRESULT SearchManager::RunSearch(const SearchEngineRecord& engine, const std::u16string& words,
                                 YzIStringDictionary* parameters) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller || !properties) return E_FAIL;
  const bool newTab = ReadSettingFlag(properties.Get(), u"client.SearchBarSetting-CreateNewWindow", false);
  const bool activate = ReadSettingFlag(properties.Get(), u"client.SearchBarSetting-ActivateNewWindow", false);
  const std::u16string target = DictionaryText(parameters, u"target-tab-id");
  const bool record = parameters ? DictionaryText(parameters, u"add-uri-history") == u"true" : true;
  ComPtr<YzITabGroup> group = ResultGroup(properties.Get(), tabs.Get(), controller.Get(), words);
  const SearchRequest request = BuildRequest(engine, words);

  auto options = tab::MakeParameters(
      {{u"new", newTab ? u"true" : u"false"}, {u"activate", activate ? u"true" : u"false"}, {u"metasearch", u"1"}});
  if (!options) return E_OUTOFMEMORY;
  if (request.post) {
    options->SetValue(u"uri", request.address.c_str());
    options->SetValue(u"post", request.body.c_str());
  }
  if (parameters) options->Merge(parameters);
  NotifySearch(u"before", words, u"", options.Get());

  ComPtr<YzITab> tab;
  if (!newTab || !target.empty()) tab = LoadIntoTab(tabs.Get(), target, request);
  if (!tab) {
    if (FAILED(controller->OpenUri(request.address.c_str(), group.Get(), options.Get(), tab.Put()))) tab.Reset();
    MarkSearchWords(tabs.Get(), tab.Get(), words);
    if (activate && group) tabs->SetCurrentGroup(group.Get());
  }
  if (record)
    if (auto history = PluginByName<YzIUriHistoryManager>("UriHistoryManager")) history->Add(request.address.c_str());
  if (tab) NotifySearch(u"after", words, tab::IdOf(tab.Get()), options.Get());
  return S_OK;
}

STDMETHODIMP SearchManager::AddSearchProvider(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = tab::MakeParameters({{u"uri", uri}});
  if (events && parameters) events->FireEvent(u"SearchManagerHelper.AddSearchProvider", u"SearchManager",
                                              parameters.Get(), false, false, nullptr);
  return S_OK;
}

STDMETHODIMP SearchManager::GetSearchEngineList(YzIStringArray** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  auto parameters = YziStringDictionary::Create();
  ComPtr<YzIStringArray> results;
  if (FAILED(events->FireEventNow(u"SearchManagerHelper.GetSearchEngineList", parameters.Get(), results.Put())))
    return S_OK;
  *list = results.Detach();
  return S_OK;
}

}  // namespace search
