/*
 * Keeps the bar's engines in entries_ and passes additions and removals on to the legacy engine
 * list. Insert, Add, Remove and the lookups call Ensure, which fills the entries once through
 * LoadAll in the legacy list's order; Load replaces that with the order saved in the profile.
 * Changes do not save themselves, so Save has to be called after them. An event handler registered
 * by the constructor reads the same entries to stop the deletion of favicons still in use.
 */
#include "modules/searchbar/SearchBarEngineList.h"

#include <stdexcept>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITranslatorService.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "modules/searchenginemanager/SearchEngineList.h"
#include "ombrixlib/YSearchEngine.h"
#include "platform/utf16.h"

namespace {

std::u16string ListKey(int i) { return tw::WideFormat(u"List%d", i); }

// A missing key and an empty one both give empty text. Save and Load rely on this to find the end
// of the stored keys.
std::u16string ReadProfileText(YIProfileSetting* profile, const std::u16string& key) {
  FrameworkStringBuffer text;
  profile->ReadString(key.c_str(), u"", text.Put());
  return text.Text();
}

// Without a translator service the answer is true, but a service that fails to name its language
// gives false.
bool ProductEngineLanguage() {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator) return true;
  StringPtr language;
  return SUCCEEDED(translator->GetCurrentLanguage(language.Put())) &&
         GetStdStringFromInterface(language.Get(), u"") == u"1041";
}

}  // namespace

ComPtr<YISearchEngineManager> LegacyEngineManager() {
  YIClient* client = YyxGetClient();
  void* object = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(YISearchEngineManager), &object) || !object) return {};
  return ComPtr<YISearchEngineManager>::Adopt(static_cast<YISearchEngineManager*>(object));
}

// The section is set on the module itself, so it is chosen anew at each call instead of relying on
// what an earlier user of the module left there.
ComPtr<YIProfileSetting> SearchBarProfile() {
  LegacyInterfacePtr<YIProfileSetting> module = ClientModule<YIProfileSetting>();
  if (!module) return {};
  module->SetSection(kSearchBarSection);
  return ComPtr<YIProfileSetting>(module.Get());
}

std::u16string EngineText(YISearchEngine* engine, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**)) {
  FrameworkStringBuffer text;
  if (engine) (engine->*getter)(text.Put());
  return text.Text();
}

// Asks the legacy list for one name after another: with USER0000 and USER0001 taken, the result is
// USER0002. The name is not reserved, so a second call before an engine with it is added returns
// the same one.
std::u16string MakeUserActionName() {
  auto manager = LegacyEngineManager();
  if (!manager) return {};
  for (int i = 0; i <= 9999; ++i) {
    const std::u16string name = tw::WideFormat(u"USER%04d", i);
    ComPtr<YISearchEngine> found = ComPtr<YISearchEngine>::Adopt(manager->FindByActionName(0, name.c_str()));
    if (!found) return name;
  }
  return {};
}

// Only fills the engine from the record; marking it as pre-installed is left to the caller, as
// AddProductEngine does.
ComPtr<YISearchEngine2> EngineFromDictionary(YzIStringDictionary* dictionary) {
  if (!dictionary) return {};
  ComPtr<YISearchEngine2> engine = ComPtr<YISearchEngine2>::Adopt(YSearchEngine2::CreateInstance());
  if (engine) search_engine_list::ApplyEngineRecord(engine.Get(), dictionary);
  return engine;
}

SearchBarEngineList::SearchBarEngineList() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    if (!event || FAILED(event->GetParameters(parameters.Put()))) return S_OK;
    // Only the "before" event can still be cancelled, and testing the timing first spares other
    // events the favicon lookup. The lookup may be the first use of the list and then loads it.
    if (ParameterText(parameters.Get(), u"timing") == u"before" &&
        IsFaviconInUse(ParameterText(parameters.Get(), u"favicon")))
      event->AddResult(u"cancel");
    return S_OK;
  }));
  subscriptions_->Add(u"FaviconManager.CacheDelete", listener.Get(), 0);
}

// The listener holds a plain pointer to this object, so it must be unsubscribed before the entries
// go away.
SearchBarEngineList::~SearchBarEngineList() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// The flag is set before loading and stays set even if no legacy list was there, so the automatic
// load happens once. Later refills need LoadAll or Load.
void SearchBarEngineList::Ensure() {
  if (loaded_) return;
  loaded_ = true;
  LoadAll();
}

// Leaves the loaded flag alone: once loaded, a cleared list stays empty and is not refilled at the
// next use.
void SearchBarEngineList::Clear() { entries_.clear(); }

ComPtr<YISearchEngine> SearchBarEngineList::CreateEngine() {
  return ComPtr<YISearchEngine>::Adopt(static_cast<YISearchEngine*>(YSearchEngine::CreateInstance()));
}

// Ensure has to run before the engine reaches the legacy list. Otherwise the first load would
// already pick the engine up from there, and it would end up in the entries twice.
void SearchBarEngineList::Insert(int index, YISearchEngine* engine) {
  Ensure();
  if (!engine || index < 0 || index > int(entries_.size())) return;
  entries_.insert(entries_.begin() + index, ComPtr<YISearchEngine>(engine));
  if (auto manager = LegacyEngineManager()) manager->AddEngine(engine);
}

// The two lists are checked separately, so an engine known to the legacy list but absent here is
// appended here only, and the other way round.
void SearchBarEngineList::Add(YISearchEngine* engine) {
  Ensure();
  if (!engine) return;
  const std::u16string action = EngineText(engine, &YISearchEngine::GetActionName);
  if (!FindByActionName(action)) entries_.emplace_back(engine);
  auto manager = LegacyEngineManager();
  if (!manager) return;
  ComPtr<YISearchEngine> known = ComPtr<YISearchEngine>::Adopt(manager->FindByActionName(0, action.c_str()));
  if (!known) manager->AddEngine(engine);
}

int SearchBarEngineList::GetCount() {
  Ensure();
  return int(entries_.size());
}

ComPtr<YISearchEngine> SearchBarEngineList::GetAt(int index) {
  Ensure();
  if (index < 0 || index >= int(entries_.size())) throw std::out_of_range("search bar engine index");
  return entries_[std::size_t(index)];
}

// The action name is read before the entry is erased, because it is the key for finding the engine
// in the legacy list. A pre-installed engine leaves the bar but stays in the legacy list.
void SearchBarEngineList::Remove(int index) {
  Ensure();
  if (index < 0 || index >= int(entries_.size())) return;
  const std::u16string action = EngineText(entries_[std::size_t(index)].Get(), &YISearchEngine::GetActionName);
  if (auto manager = LegacyEngineManager()) {
    for (int i = 0, count = manager->GetCount(); i < count; ++i) {
      ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(manager->GetEngine(i));
      ComPtr<YISearchEngine2> second;
      // Engines without the second interface cannot tell whether they are pre-installed, so they
      // are passed over and kept.
      if (!engine || FAILED(engine->QueryInterface(__uuidof(YISearchEngine2), second.PutVoid())) || !second) continue;
      if (second->IsPreInstall() || EngineText(engine.Get(), &YISearchEngine::GetActionName) != action) continue;
      // Stops after one removal, since the count and the index no longer fit the shortened list.
      manager->RemoveEngine(i);
      break;
    }
  }
  entries_.erase(entries_.begin() + index);
}

YIWindow* SearchBarEngineList::Search(const WCHAR* actionName, const WCHAR* keyword, const WCHAR* choice, bool newTab,
                                      bool activate) {
  auto manager = LegacyEngineManager();
  return manager ? manager->SearchByAction(actionName, keyword, choice, newTab, activate) : nullptr;
}

// Works on the entries as they stand, without Ensure, so the list must have been loaded before. If
// it shrank from five engines to three, List0 to List2 are written, List3 and List4 are emptied,
// and the loop ends at the empty List5. Entries past the first hundred are not stored.
void SearchBarEngineList::Save() {
  if (auto profile = SearchBarProfile()) {
    for (int i = 0; i < kSavedKeys; ++i) {
      const std::u16string key = ListKey(i);
      if (i < int(entries_.size())) {
        const std::u16string value = u"Action:" + EngineText(entries_[std::size_t(i)].Get(), &YISearchEngine::GetActionName);
        profile->WriteString(key.c_str(), value.c_str());
        continue;
      }
      if (ReadProfileText(profile.Get(), key).empty()) break;
      // The profile module skips a write that equals the default layer's value and would keep
      // the stale entry; the settings store takes the empty text itself.
      if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
        properties->SetValue((u"client." + std::u16string(kSearchBarSection) + u"-" + key).c_str(), u"");
    }
  }
  if (auto manager = LegacyEngineManager()) manager->SaveXml();
}

void SearchBarEngineList::LoadAll() {
  if (loaded_ && !entries_.empty()) entries_.clear();
  auto manager = LegacyEngineManager();
  if (!manager) return;
  // The button limit is read nowhere else, so GetButtonLimit returns the initial 3 until the list
  // has been loaded.
  if (auto profile = SearchBarProfile()) buttonLimit_ = int(profile->ReadDWord(u"CustomSearchButton", 3));
  for (int i = 0, count = manager->GetCount(); i < count; ++i)
    if (ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(manager->GetEngine(i))) entries_.push_back(engine);
}

// An engine already in the legacy list is reused, so repeated loads do not create a second one.
// Otherwise it is built from the search manager's record, provided the language test passes.
void SearchBarEngineList::AddProductEngine(YISearchEngineManager* manager) {
  if (ComPtr<YISearchEngine> first = ComPtr<YISearchEngine>::Adopt(manager->FindByActionName(0, u"TarnwickSearch"))) {
    entries_.push_back(first);
    return;
  }
  if (!ProductEngineLanguage()) return;
  auto search = PluginByName<YzISearchManager>("SearchManager");
  ComPtr<YzIStringDictionary> dictionary;
  if (!search || FAILED(search->GetEngine(kProductEngineGuid, dictionary.Put()))) return;
  ComPtr<YISearchEngine2> engine = EngineFromDictionary(dictionary.Get());
  if (!engine) return;
  // Set before the engine is handed over; Remove relies on this mark to keep the engine in the
  // legacy list.
  engine->SetPreInstall(true);
  manager->AddEngine(engine.Get());
  entries_.emplace_back(engine.Get());
}

void SearchBarEngineList::Load() {
  // Marks the list as loaded and reads the button limit. Without it, the next use would trigger
  // LoadAll and replace the saved order.
  Ensure();
  entries_.clear();
  auto manager = LegacyEngineManager();
  if (!manager) return;
  AddProductEngine(manager.Get());
  auto profile = SearchBarProfile();
  if (!profile) return;
  for (int i = 0; i < kSavedKeys; ++i) {
    const std::u16string value = ReadProfileText(profile.Get(), ListKey(i));
    // Eight characters are the seven of "Action:" and at least one of a name. Anything shorter,
    // including an empty key, ends the list, whereas a name the legacy list no longer knows is
    // just skipped.
    if (value.size() < 8) break;
    const std::u16string action = value.substr(7);
    // AddProductEngine has already dealt with this engine, so a saved entry for it must not add it
    // again.
    if (action == u"TarnwickSearch") continue;
    if (ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(manager->FindByActionName(0, action.c_str())))
      entries_.push_back(engine);
  }
}

ComPtr<YISearchEngine> SearchBarEngineList::FindByActionName(const std::u16string& name) {
  Ensure();
  for (const auto& entry : entries_)
    if (EngineText(entry.Get(), &YISearchEngine::GetActionName) == name) return entry;
  return {};
}

// An entry stores an icon text, not a file, so the favicon manager translates each into its cache
// path before comparing. Case is ignored, as in Windows file names. Without the manager the answer
// is false and the deletion goes ahead.
bool SearchBarEngineList::IsFaviconInUse(const std::u16string& favicon) {
  Ensure();
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!favicons) return false;
  for (const auto& entry : entries_) {
    StringPtr path;
    const std::u16string icon = EngineText(entry.Get(), &YISearchEngine::GetIcon);
    if (FAILED(favicons->GetFaviconPath(icon.c_str(), path.Put()))) continue;
    if (tw::WideCompareNoCase(GetStdStringFromInterface(path.Get(), u""), favicon) == 0) return true;
  }
  return false;
}
