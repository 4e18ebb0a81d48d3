#include "ActionManager.h"

#include "ActionText.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzITranslatorService.h"

namespace input {

namespace {

// The text of a value the catalogue's parser gives: a string as it is, a variant as its text.
std::u16string ValueText(IUnknown* value) {
  UnknownPtr held(value);
  if (auto text = held.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  if (auto variant = held.As<YzIVariant>()) return CStringToStdString(VariantToStringOrDefault(variant.Get(), CStringW()));
  return {};
}

UnknownPtr Member(YzIDictionary* dictionary, LPCWSTR key) {
  UnknownPtr value;
  if (dictionary) dictionary->GetValue(key, value.Put());
  return value;
}

std::u16string TextEntry(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (dictionary) dictionary->GetValue(key, value.Put());
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace

ActionManager::ActionManager() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  auto v2 = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnV2ActionEvent(event); }));
  auto v3 = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnActionEvent(event); }));
  if (v2) subscriptions_->Add(u"v2action", v2.Get(), 0);
  if (v3) subscriptions_->Add(u"action", v3.Get(), 0);
}

ActionManager::~ActionManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP ActionManager::RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown* companion) {
  if (!name || !action) return E_INVALIDARG;
  const std::u16string key(name);
  std::lock_guard hold(lock_);
  // The first registration of a name wins.
  (kind == 0 ? v2_ : v3_).try_emplace(key, action);
  if (companion) companions_.try_emplace(key, companion);
  return S_OK;
}

STDMETHODIMP ActionManager::UnregisterAction(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  const std::u16string key(name);
  ComPtr<YzIAction> removed;
  UnknownPtr companion;
  {
    std::lock_guard hold(lock_);
    Table& table = v3_.count(key) ? v3_ : v2_;
    if (auto it = table.find(key); it != table.end()) {
      removed = std::move(it->second);
      table.erase(it);
    }
    if (auto it = companions_.find(key); it != companions_.end()) {
      companion = std::move(it->second);
      companions_.erase(it);
    }
  }
  // Released outside the lock: an action's last release may run code of its own.
  return S_OK;
}

STDMETHODIMP ActionManager::ExecuteAction(LPCWSTR action, YzIStringDictionary* parameters) {
  const SplitActionResult split = SplitActionText(action ? action : u"");
  bool version2 = false;
  {
    std::lock_guard hold(lock_);
    const auto v3 = v3_.find(split.name);
    const auto v2 = v2_.find(split.name);
    const bool inV3 = v3 != v3_.end();
    if (!inV3 && v2 == v2_.end()) return E_NOTIMPL;
    if (!(inV3 ? v3->second : v2->second)) return E_NOTIMPL;
    version2 = v2 != v2_.end();
    if (!pending_.insert(split.name).second) return E_ABORT;
  }
  // From here on every failure releases the mark again: a name left pending would answer
  // E_ABORT to every later request for it.
  auto events = ServiceByName<YzIEventService>("EventService");
  auto dictionary = YziStringDictionary::Create();
  if (!events || !dictionary) {
    Unmark(split.name);
    return E_FAIL;
  }
  if (parameters) dictionary->Merge(parameters);
  if (TextEntry(dictionary.Get(), u"params").empty() && !split.argument.empty()) {
    dictionary->SetValue(u"params", split.argument.c_str());
    for (const auto& [key, value] : ParseArgumentObject(split.argument)) dictionary->SetValue(key.c_str(), value.c_str());
  }
  // Last, so that neither the caller's entries nor the argument object replace the name that
  // the listener looks up and unmarks.
  dictionary->SetValue(u"action", split.name.c_str());
  const HRESULT fired =
      events->FireEvent(version2 ? u"v2action" : u"action", u"", dictionary.Get(), false, false, nullptr);
  if (FAILED(fired)) {
    Unmark(split.name);
    return E_FAIL;
  }
  return S_OK;
}

STDMETHODIMP ActionManager::QueryCompanion(LPCWSTR name, IUnknown** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  std::lock_guard hold(lock_);
  auto it = companions_.find(name);
  if (it == companions_.end() || !it->second) return E_INVALIDARG;
  // No interface of a companion is known, so none of its operations is called: the caller gets
  // the object itself and asks it for what it knows.
  *value = UnknownPtr(it->second).Detach();
  return S_OK;
}

STDMETHODIMP ActionManager::GetActionNames(YzIStringArray** names) {
  if (!names) return E_POINTER;
  auto list = YziStringArray::Create();
  if (!list) return E_FAIL;
  std::lock_guard hold(lock_);
  for (const Table* table : {&v2_, &v3_})
    for (const auto& entry : *table) list->Add(entry.first.c_str());
  *names = static_cast<YzIStringArray*>(list.Detach());
  return S_OK;
}

STDMETHODIMP ActionManager::GetActionDescription(LPCWSTR name, YzIString** description) {
  if (!name) return E_INVALIDARG;
  if (!description) return E_POINTER;
  if (!catalogueLoaded_) LoadActionCatalogue();
  std::u16string text;
  if (auto it = catalogue_.find(name); it != catalogue_.end()) text = it->second;
  if (text.empty()) {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      StringPtr value;
      properties->GetValue1((u"action.description." + std::u16string(name)).c_str(), value.Put());
      text = GetStdStringFromInterface(value.Get(), u"");
    }
  }
  if (!text.empty()) *description = YziString::FromStdString(text);
  return S_OK;
}

STDMETHODIMP ActionManager::GetGUID(YzIString** guid) { return HandOutText(guid, u"{e166da56-ee48-11df-b15b-001ec20a914a}"); }

std::u16string ActionManager::DeliveredName(YzIStringDictionary* parameters) {
  std::u16string name = TextEntry(parameters, u"action");
  return name.substr(0, name.find(u'('));
}

void ActionManager::Unmark(const std::u16string& name) {
  std::lock_guard hold(lock_);
  pending_.erase(name);
}

HRESULT ActionManager::OnActionEvent(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  const std::u16string name = DeliveredName(parameters.Get());
  ComPtr<YzIAction> action;
  {
    std::lock_guard hold(lock_);
    if (auto it = v3_.find(name); it != v3_.end()) action = it->second;
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (action && tasks) {
    ComPtr<YzITask> task = MakeTaskCallback([action, parameters] { action->Execute(parameters.Get()); });
    if (task) tasks->PostTask(task.Get(), u"YzActionManager.V3.Action", 0);
  }
  Unmark(name);
  return S_OK;
}

HRESULT ActionManager::OnV2ActionEvent(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  const std::u16string name = DeliveredName(parameters.Get());
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEventNow(u"_v2action", parameters.Get(), nullptr);
  Unmark(name);
  return S_OK;
}

void ActionManager::LoadActionCatalogue() {
  // Marked first: a missing or broken file is not read again.
  catalogueLoaded_ = true;
  catalogue_.clear();
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return;
  const std::u16string folder = DirectoryPath(directories.Get(), u"rc.langs");
  const std::u16string path = folder.empty() ? std::u16string() : tab::JoinPath(folder, {u"ActionList.json"});
  auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(ReadUtf8TextFile(path.c_str())));
  if (!root) return;
  std::u16string language = u"1033";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    StringPtr current;
    language = SUCCEEDED(translator->GetCurrentLanguage(current.Put())) ? GetStdStringFromInterface(current.Get(), u"")
                                                                         : std::u16string();
  }
  auto actions = Member(root.Get(), u"actions").As<YzIArray>();
  UINT count = 0;
  if (!actions || FAILED(actions->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr element;
    actions->GetAt(i, element.Put());
    auto entry = element.As<YzIDictionary>();
    const std::u16string name = ValueText(Member(entry.Get(), u"action").Get());
    if (name.empty()) continue;
    auto descriptions = Member(entry.Get(), u"description").As<YzIDictionary>();
    if (!descriptions) continue;
    std::u16string text = ValueText(Member(descriptions.Get(), language.c_str()).Get());
    if (text.empty()) text = ValueText(Member(descriptions.Get(), u"1033").Get());
    if (!text.empty()) catalogue_[name] = text;
  }
}

}  // namespace input

IUnknown* CreateActionManager() {
  return static_cast<YzIActionManager*>(input::ActionManager::Make().Detach());
}
