// The legacy engine manager's list operations, its files' paths and its searches.
#include "modules/searchenginemanager/SearchEngineManagerModule.h"

#include "base/LegacyEventSinks.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "modules/searchenginemanager/LegacySearchRun.h"
#include "platform/kernel.h"
#include "platform/shell.h"

using search_engine_list::EngineText;

namespace {

bool HandOutPath(const std::u16string& path, WCHAR** out) {
  if (out) *out = CopyStringToYyxAlloc(path);
  return !path.empty();
}

}  // namespace

SearchEngineManagerModule::~SearchEngineManagerModule() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

bool SearchEngineManagerModule::FinalizePlugin() {
  engines_.clear();
  defaults_.clear();
  return true;
}

void SearchEngineManagerModule::EnsureLoaded() {
  if (loaded_) return;
  Load(false);
  loaded_ = true;
}

YISearchEngine* SearchEngineManagerModule::CreateEngine() { return YSearchEngine::CreateInstance(); }
YISearchItemCombo* SearchEngineManagerModule::CreateItemCombo() { return YSearchItemCombo::CreateInstance(); }
YISearchItemList* SearchEngineManagerModule::CreateItemList() { return YSearchItemList::CreateInstance(); }

void SearchEngineManagerModule::InsertEngine(int index, YISearchEngine* engine) {
  if (!engine) return;
  const std::size_t at = index < 0 ? 0 : std::min(std::size_t(index), engines_.size());
  engines_.insert(engines_.begin() + std::ptrdiff_t(at), ComPtr<YISearchEngine>(engine));
}

bool SearchEngineManagerModule::AddEngine(YISearchEngine* engine) {
  EnsureLoaded();
  if (!engine) return false;
  engines_.push_back(ComPtr<YISearchEngine>(engine));
  SaveToPropertyService(false);
  return true;
}

int SearchEngineManagerModule::GetCount() {
  EnsureLoaded();
  return int(engines_.size());
}

YISearchEngine* SearchEngineManagerModule::GetEngine(int index) {
  EnsureLoaded();
  if (index < 0 || std::size_t(index) >= engines_.size()) return nullptr;
  return ComPtr<YISearchEngine>(engines_[std::size_t(index)]).Detach();
}

void SearchEngineManagerModule::RemoveEngine(int index) {
  EnsureLoaded();
  if (index < 0 || std::size_t(index) >= engines_.size()) return;
  engines_.erase(engines_.begin() + index);
}

YISearchEngine* SearchEngineManagerModule::FindByActionName(UINT_PTR, const WCHAR* actionName) {
  if (!actionName) return nullptr;
  for (const auto& engine : engines_)
    if (EngineText(engine.Get(), &YISearchEngine::GetActionName) == actionName)
      return ComPtr<YISearchEngine>(engine).Detach();
  return nullptr;
}

std::u16string SearchEngineManagerModule::ListPath(const char16_t* folderKey) const {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  StringPtr language;
  if (!directories || !translator) return {};
  translator->GetCurrentLanguage(language.Put());
  std::u16string id = GetStdStringFromInterface(language.Get(), u"");
  if (id.empty()) id = u"1041";
  std::u16string folder = DirectoryPath(directories.Get(), folderKey);
  if (folder.empty()) return {};
  // Joined as PathAppend joins, without its length limit: a profile may lie deeper than that.
  if (folder.back() != u'/') folder += u'/';
  return folder + id + u"_SearchEngineList.xml";
}

bool SearchEngineManagerModule::GetDefaultListPath(WCHAR** path) { return HandOutPath(ListPath(u"rc.langs"), path); }

bool SearchEngineManagerModule::GetUserListPath(WCHAR** path) {
  return HandOutPath(ListPath(u"user.setting.override"), path);
}

bool SearchEngineManagerModule::GetListPath(WCHAR** path) {
  for (const char16_t* key : {u"user.setting.override", u"rc.langs"}) {
    const std::u16string candidate = ListPath(key);
    if (!candidate.empty() && PathFileExistsW(candidate.c_str())) return HandOutPath(candidate, path);
  }
  return HandOutPath(u"", path);
}

bool SearchEngineManagerModule::SaveXml() {
  return search_engine_list::WriteEngineFile(ListPath(u"user.setting.override"), engines_, version_);
}

YIWindow* SearchEngineManagerModule::SearchByAction(const WCHAR* actionName, const WCHAR* keyword, bool newTab,
                                                    bool activate) {
  return SearchByAction(actionName, keyword, nullptr, newTab, activate);
}

YIWindow* SearchEngineManagerModule::SearchByAction(const WCHAR* actionName, const WCHAR* keyword, const WCHAR* choice,
                                                    bool newTab, bool activate) {
  ComPtr<YISearchEngine> first = ComPtr<YISearchEngine>::Adopt(FindByActionName(0, actionName));
  if (!first) return nullptr;
  search_engine_list::EngineList runs;
  const std::u16string request = EngineText(first.Get(), &YISearchEngine::GetRequest);
  if (request.rfind(u"meta:", 0) == 0) {
    std::u16string names = request.substr(5) + u"|";
    for (std::size_t at = 0, bar; (bar = names.find(u'|', at)) != std::u16string::npos; at = bar + 1) {
      const std::u16string name = names.substr(at, bar - at);
      if (name.empty()) continue;
      for (const auto& engine : engines_)
        if (EngineText(engine.Get(), &YISearchEngine::GetActionName) == name) runs.push_back(engine);
    }
  } else {
    runs.push_back(first);
  }
  const bool several = runs.size() != 1;
  if (several)
    ForEachLegacySink<YIWindowEventSink>([&](YIWindowEventSink* sink) {
      sink->OnBeginNewWindow(UINT_PTR(runs.size()), 0);
      return false;
    });
  YIWindow* result = nullptr;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    YISearchEngine* engine = runs[i].Get();
    YIWindow* opened = RunRequest(EngineText(engine, &YISearchEngine::GetRequest).c_str(), engine->GetEncode(),
                                  engine->GetMethod(), keyword, choice, newTab || runs.size() > 1, activate && i == 0);
    if (i == 0) result = opened;
    else if (opened) opened->Release();
  }
  if (several)
    ForEachLegacySink<YIWindowEventSink>([](YIWindowEventSink* sink) {
      sink->OnFinishNewWindow();
      return false;
    });
  return result;
}

YIWindow* SearchEngineManagerModule::RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                                bool newTab, bool activate) {
  return RunRequest(request, encode, method, keyword, nullptr, newTab, activate);
}

YIWindow* SearchEngineManagerModule::RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                                const WCHAR* choice, bool newTab, bool activate) {
  return Run(request ? request : u"", encode, method, keyword ? keyword : u"", choice, newTab, activate, u"");
}

YIWindow* SearchEngineManagerModule::Run(const std::u16string& request, LONG encode, UINT method,
                                         const std::u16string& keyword, const WCHAR* choice, bool newTab, bool activate,
                                         const std::u16string& fromTabGuid) {
  YISearchEngine* engine = nullptr;
  for (const auto& candidate : engines_)
    if (EngineText(candidate.Get(), &YISearchEngine::GetRequest) == request) {
      engine = candidate.Get();
      break;
    }
  std::u16string built;
  if (!engine) {
    built = legacy_search::BuildLegacyAddress(request, keyword, choice ? choice : u"", encode, false);
  } else {
    const bool combo = engine->GetItemType() == YSEARCHITEM_COMBO;
    std::u16string choiceText = choice ? choice : u"";
    if (!choice && engine->GetItemType() == YSEARCHITEM_LIST) {
      ComPtr<YISearchItem> item = ComPtr<YISearchItem>::Adopt(engine->GetItem());
      ComPtr<YISearchItemList> list = item ? item.As<YISearchItemList>() : ComPtr<YISearchItemList>();
      if (list && list->GetItemCount() > 0) {
        FrameworkStringBuffer value;
        list->GetItemValue(0, value.Put());
        choiceText = value.Text();
      }
    }
    built = legacy_search::BuildLegacyAddress(request, keyword, choiceText, engine->GetEncode(), combo);
  }
  legacy_search::LegacyOpening opening;
  opening.method = method;
  opening.newTab = newTab;
  opening.activate = activate;
  opening.keyword = keyword;
  opening.fromTabGuid = fromTabGuid;
  return legacy_search::OpenLegacySearch(built, opening);
}

IUnknown* CreateSearchEngineManagerModule() { return MakeLegacyModule<SearchEngineManagerModule>(); }
