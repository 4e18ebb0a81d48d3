// YIClient11's events, actions, texts, fonts and addresses for old-interface code: old listeners
// of core events behind one core listener, old action handlers registered as core actions, and
// the language tables, menu font and product addresses. Parameters cross as JSON texts. UI
// thread.
#include <algorithm>

#include "client/LegacyClient.h"
#include "core_library/CallableAdapters.h"
#include "core_library/MenuFont.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzITranslatorService.h"
#include "platform/utf16.h"

namespace {

// The parameters of a JSON object text; none for a null text or one that does not parse.
ComPtr<YzIStringDictionary> JsonParameters(const WCHAR* text) {
  if (!text) return {};
  try {
    return ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(text));
  } catch (const std::exception&) {
    // Malformed text counts as no parameters, so FireEvent and ExecuteAction still go ahead, with
    // a null dictionary, and no exception reaches the old-interface caller.
    return {};
  }
}

// A null dictionary, a failed lookup and a value without text all come back as an empty string, so
// callers can't tell them apart.
std::u16string DictionaryText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace

HRESULT LegacyClient::FireEvent(const WCHAR* name, const WCHAR* parameters, bool post) {
  if (!name) return E_INVALIDARG;
  ComPtr<YzIStringDictionary> values = JsonParameters(parameters);
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  // With post false the event goes out through FireEventNow; otherwise it is handed to FireEvent.
  // Either way the caller gets EventService's own result.
  if (!post) return events->FireEventNow(name, values.Get(), nullptr);
  return events->FireEvent(name, u"", values.Get(), false, false, nullptr);
}

HRESULT LegacyClient::ExecuteAction(const WCHAR* name, const WCHAR* parameters) {
  if (!name) return E_INVALIDARG;
  ComPtr<YzIStringDictionary> values = JsonParameters(parameters);
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return E_FAIL;
  return actions->ExecuteAction(name, values.Get());
}

// The text is a fresh copy from the Yyx allocator, which the caller frees. On failure *language is
// left unwritten, so it must not be read or freed then.
HRESULT LegacyClient::GetLanguage(WCHAR** language) {
  if (!language) return E_POINTER;
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator) return E_FAIL;
  StringPtr current;
  if (HRESULT hr = translator->GetCurrentLanguage(current.Put()); FAILED(hr)) return hr;
  *language = CopyStringToYyxAlloc(GetStdStringFromInterface(current.Get(), u""));
  return S_OK;
}

// S_OK says only that the arguments were usable: the outcome of the lookup itself is not reported.
HRESULT LegacyClient::LoadString(const WCHAR* file, const WCHAR* key, WCHAR** text) {
  if (!file || !key) return E_INVALIDARG;
  if (!text) return E_POINTER;
  *text = CopyStringToYyxAlloc(CStringToStdString(TranslateLegacyText(file, u"StringTable", key, u"")));
  return S_OK;
}

HRESULT LegacyClient::AddEventListener(const WCHAR* name, YIClientEventListener* listener) {
  if (!name || !listener) return E_INVALIDARG;
  if (!coreListener_) {
    // The core listener may outlive the client, so it captures a weak pointer and no bare this.
    // Both tests are needed: lock fails once the cell is gone, and *self is null when the
    // destructor has cleared a cell that is still held.
    std::weak_ptr<LegacyClient*> client = self_;
    coreListener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([client](LPCWSTR eventName, YzIEvent* event) {
      auto self = client.lock();
      return self && *self ? (*self)->DispatchEvent(eventName, event) : S_OK;
    }));
  }
  auto entry = eventListeners_.find(name);
  if (entry == eventListeners_.end()) {
    listener->AddRef();
    eventListeners_[name].push_back(listener);
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      events->AddEventListener(name, coreListener_.Get(), false);
    return S_OK;
  }
  auto& listeners = entry->second;
  // Adding the same listener twice under a name changes nothing: the list stays {A} with one
  // reference, and a single RemoveEventListener undoes both calls.
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
    listener->AddRef();
    listeners.push_back(listener);
  }
  return S_OK;
}

HRESULT LegacyClient::RemoveEventListener(const WCHAR* name, YIClientEventListener* listener) {
  if (!name || !listener) return E_INVALIDARG;
  auto entry = eventListeners_.find(name);
  // S_FALSE means that the name has no listeners at all. A listener that is merely absent from a
  // known name's list gets S_OK.
  if (entry == eventListeners_.end()) return S_FALSE;
  auto& listeners = entry->second;
  if (auto it = std::find(listeners.begin(), listeners.end(), listener); it != listeners.end()) {
    listeners.erase(it);
    listener->Release();
  }
  if (listeners.empty()) {
    // This destroys the map's key and the list behind the listeners reference. The name is used
    // again below, so it must never point into the map.
    eventListeners_.erase(entry);
    if (coreListener_)
      if (auto events = ServiceByName<YzIEventService>("EventService"))
        events->RemoveEventListener(name, coreListener_.Get());
  }
  return S_OK;
}

// Reached from the core listener for every subscribed name. The parameters are turned into JSON
// once and shared by all listeners; an event without any gives an empty text.
HRESULT LegacyClient::DispatchEvent(LPCWSTR name, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  const std::u16string text = parameters ? ValueToPtreeJsonText(parameters.Get()) : std::u16string();
  auto entry = eventListeners_.find(name ? name : u"");
  if (entry == eventListeners_.end()) return S_OK;
  // A listener may remove itself, or others, while it runs: each is held for its call.
  std::vector<YIClientEventListener*> listeners = entry->second;
  // All references are taken before the first call. If A's OnEvent removes B, B loses the map's
  // reference but is kept alive by this one, and still receives the current event.
  for (YIClientEventListener* listener : listeners) listener->AddRef();
  for (YIClientEventListener* listener : listeners) {
    listener->OnEvent(name, text.c_str());
    listener->Release();
  }
  return S_OK;
}

HRESULT LegacyClient::RegisterAction(const WCHAR* name, YIClientAction* handler) {
  // A name has one handler at a time; a second registration is refused until UnregisterAction has
  // dropped the first.
  if (!name || !handler || actions_.count(name)) return E_INVALIDARG;
  std::weak_ptr<LegacyClient*> client = self_;
  auto action = ComPtr<YzIAction>::Adopt(MakeCallableAction([client](YzIStringDictionary* argument) {
    if (auto self = client.lock(); self && *self) (*self)->ExecuteLegacyAction(argument);
  }));
  if (!action) return E_FAIL;
  auto manager = PluginByName<YzIActionManager>("ActionManager");
  if (!manager) return E_FAIL;
  // Stored only after the failure exits, so a failed call leaves no borrowed pointer behind, and
  // before the manager learns of the action, so ExecuteLegacyAction can find the handler from the
  // start.
  actions_[name] = handler;
  manager->RegisterAction(1, name, action.Get(), nullptr);
  return S_OK;
}

// The action object does not know its own name, so the handler is looked up by the argument's
// "action" text. Without a match nothing runs.
void LegacyClient::ExecuteLegacyAction(YzIStringDictionary* argument) {
  const std::u16string name = DictionaryText(argument, u"action");
  const std::u16string parameters = DictionaryText(argument, u"params");
  auto handler = actions_.find(name);
  if (handler != actions_.end()) handler->second->Execute(name.c_str(), parameters.c_str());
}

HRESULT LegacyClient::UnregisterAction(const WCHAR* name) {
  if (!name) return E_INVALIDARG;
  if (!actions_.count(name)) return S_FALSE;
  auto manager = PluginByName<YzIActionManager>("ActionManager");
  // The entry stays in the map here, so the handler must remain alive after E_FAIL.
  if (!manager) return E_FAIL;
  actions_.erase(name);
  manager->UnregisterAction(name);
  return S_OK;
}

void LegacyClient::ReleaseListenersAndActions() {
  while (!eventListeners_.empty()) {
    auto entry = eventListeners_.begin();
    // A copy, because removing the last listener destroys the key while RemoveEventListener still
    // needs the name.
    const std::u16string name = entry->first;
    // Each removal takes one listener; the last of a name unsubscribes it and drops the entry.
    RemoveEventListener(name.c_str(), entry->second.front());
  }
  while (!actions_.empty()) {
    const std::u16string name = actions_.begin()->first;
    // Without ActionManager, UnregisterAction keeps the entry; erasing it here is what lets the
    // loop end.
    if (UnregisterAction(name.c_str()) != S_OK) actions_.erase(name);
  }
}

HRESULT LegacyClient::CreateMenuFont(bool bold, bool italic, bool underline, HFONT* font) {
  if (!font) return E_POINTER;
  *font = ::CreateMenuFont(bold, italic, underline);
  // A null font has already been written to *font when E_FAIL is returned.
  return *font ? S_OK : E_FAIL;
}

// A null name is looked up as an empty one.
HRESULT LegacyClient::GetUrl(const WCHAR* name, WCHAR** address) {
  if (!address) return E_POINTER;
  *address = CopyStringToYyxAlloc(CStringToStdString(GetUrlFromUrlsIni(name ? name : u"")));
  return S_OK;
}

// The id is passed on as decimal text, so 12 becomes "12" and -1 becomes "-1".
HRESULT LegacyClient::GetRelocateUrl(int id, WCHAR** address) {
  if (!address) return E_POINTER;
  *address = CopyStringToYyxAlloc(CStringToStdString(MakeRelocateUrl(tw::WideFormat(u"%d", id).c_str())));
  return S_OK;
}
