#include "SearchEngineManager.h"

#include "SearchManager.h"
#include "SearchWords.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlEscaping.h"
#include "core_library/YzITabModel.h"

namespace search {

std::u16string ExpandEngineTemplate(const std::u16string& request, const std::u16string& keyword) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : keyword + u' ') {
    if (c != u' ' && c != u'\u3000') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  auto lookup = [&](const std::u16string& name) -> std::optional<std::u16string> {
    // Every value is escaped whole, so that one with a '?' or '#' can neither end the query
    // nor add parameters to it.
    if (name == u"all" || name == u"searchTerms") return EscapeUrlComponent(keyword);
    if (name.size() == 1 && name[0] >= u'1' && name[0] <= u'9') {
      const std::size_t index = std::size_t(name[0] - u'1');
      if (index < words.size()) return EscapeUrlComponent(words[index]);
    }
    return std::nullopt;
  };
  return ExpandBraceTemplate(request, lookup);
}

SearchEngineManager::SearchEngineManager() : subscriptions_(EventSubscriptions::Make()) {
  listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
    LoadRecords();
    return S_OK;
  }));
  if (subscriptions_ && listener_) subscriptions_->Add(u"Option.Closed", listener_.Get(), 0);
  LoadRecords();
}

SearchEngineManager::~SearchEngineManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void SearchEngineManager::LoadRecords() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  records_.clear();
  for (const auto& item : ReadStoredEngines(properties.Get(), false)) {
    SearchEngineRecord record = RecordFromDictionary(item.Get());
    // One record per Guid, the first kept: a later engine that shares the Request must not hide
    // the earlier one from a search by its Guid.
    bool known = false;
    for (const auto& kept : records_) known = known || kept.guid == record.guid;
    if (!known) records_.push_back(std::move(record));
  }
}

STDMETHODIMP SearchEngineManager::ReservedQuery(IUnknown* input, IUnknown** result) {
  if (!input) return E_INVALIDARG;
  return result ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP SearchEngineManager::ReservedGet(IUnknown** result) { return result ? E_NOTIMPL : E_POINTER; }

STDMETHODIMP SearchEngineManager::RunSearch(YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  const std::u16string guid = DictionaryText(parameters, u"searchid");
  const std::u16string keyword = DictionaryText(parameters, u"keyword");
  const SearchEngineRecord* engine = nullptr;
  for (const auto& record : records_)
    if (record.guid == guid) {
      engine = &record;
      break;
    }
  if (!engine) return S_FALSE;
  const std::u16string address = ExpandEngineTemplate(engine->request, keyword);

  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return S_OK;
  ComPtr<YzITabGroup> group;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (properties && ReadSettingFlag(properties.Get(), u"client.TabGroup-SearchResultGroup", false) &&
      (group = SearchResultGroup(controller.Get())))
    group->SetProperty(u"title", TranslateText(u"検索結果", "SearchEngineManager", 153));
  auto options = YziStringDictionary::Create();
  ComPtr<YzITab> tab;
  controller->OpenUri(address.c_str(), group.Get(), options.Get(), tab.Put());
  if (group) tabs->SetCurrentGroup(group.Get());
  return S_OK;
}

STDMETHODIMP SearchEngineManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{A13109A7-8D2C-4D27-94A2-B59174C4DECF}");
}

}  // namespace search

IUnknown* CreateSearchEngineManager() {
  return static_cast<YzISearchEngineManager*>(search::SearchEngineManager::Make().Detach());
}
