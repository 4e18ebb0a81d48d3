/*
 * Keeps the older plug-ins' actions and runs them by name. AddActions and AddAction fill actions_
 * and ids_, two vectors that share their indexes, and GetActionById builds its lookup table from
 * them on demand. RunAction and RunActionByEvent fire the "v2action" event, while ExecuteAction
 * looks for the action in this module and ends in Run, either directly or through a record posted
 * to the main window. A posted record is owned by posted_ and listed in the process-wide
 * PostedRecords, so the two have to change together.
 */
#include "modules/actionmanager/ActionManagerModule.h"

#include <algorithm>
#include <unordered_map>

#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"

namespace {

// The records posted and not run yet, with the module that posted each: a 0x802B whose lParam
// is not among them (made up, or handed back a second time) finds nothing to run.
std::unordered_map<const ActionManagerModule::RunRecord*, ActionManagerModule*>& PostedRecords() {
  // One map serves every module object, because RunPostedRecord is static and gets nothing but an
  // lParam. It owns neither records nor modules, so a module has to take its entries out before it
  // goes.
  static std::unordered_map<const ActionManagerModule::RunRecord*, ActionManagerModule*> records;
  return records;
}

HWND ClientMainWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

// A std::u16string must not be built from a null pointer, so null becomes the empty text.
std::u16string TextOrEmpty(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// The name and the parenthesised parameter of an action text, as the old modules split it.
void SplitText(const WCHAR* text, std::u16string& name, std::u16string& parameter) {
  // Both start null, so a part that is left unset ends up as an empty string. The split parts are
  // copied into the caller's strings before they are freed.
  WCHAR* namePart = nullptr;
  WCHAR* parameterPart = nullptr;
  YMisc::SplitActionParam(text, &namePart, &parameterPart);
  name = TextOrEmpty(namePart);
  parameter = TextOrEmpty(parameterPart);
  YyxFree(namePart);
  YyxFree(parameterPart);
}

}  // namespace

ActionManagerModule::ActionManagerModule() : LegacyModule(u"{52335A0C-66CA-4e4c-81CD-1A61C687DEB3}") {}

// Covers a module that is released without FinalizePlugin: its entries in the shared map would
// otherwise point to a destroyed module.
ActionManagerModule::~ActionManagerModule() { ReleasePostedRecords(); }

void ActionManagerModule::ReleasePostedRecords() {
  // The map is keyed by the addresses of records that posted_ owns, so the entries go before the
  // records. A 0x802B still in the queue then finds no entry and runs nothing.
  for (const auto& record : posted_) PostedRecords().erase(record.get());
  posted_.clear();
}

bool ActionManagerModule::FinalizePlugin() {
  ReleasePostedRecords();
  actions_.clear();
  ids_.clear();
  // The table holds bare pointers to actions that clearing actions_ may just have destroyed, so it
  // is emptied and marked for a rebuild.
  byId_.clear();
  byIdValid_ = false;
  return true;
}

// False means a null provider or one without an action list; an action that AddAction refuses,
// such as a duplicate, does not change the result.
bool ActionManagerModule::AddActions(IUnknown* provider) {
  if (!provider) return false;
  YIActionProvider* list = nullptr;
  if (FAILED(provider->QueryInterface(__uuidof(YIActionProvider), reinterpret_cast<void**>(&list))) || !list) return false;
  LegacyInterfacePtr<YIActionProvider> held(list);
  // Some modules answer the action-list id with their own plug-in table, whose operations there
  // are not an action list: calling them as one would run arbitrary slots. Such a module has no
  // actions to give.
  YIPlugin* plugin = nullptr;
  if (SUCCEEDED(provider->QueryInterface(__uuidof(YIPlugin), reinterpret_cast<void**>(&plugin))) && plugin) {
    LegacyInterfacePtr<YIPlugin> heldPlugin(plugin);
    // Equal addresses show that both ids were answered with the same table. That counts as success
    // with nothing to add.
    if (static_cast<void*>(plugin) == static_cast<void*>(list)) return true;
  }
  const int count = list->GetActionCount();
  for (int i = 0; i < count; ++i) {
    // This pointer gives back the reference from CreateAction at the end of each turn; AddAction
    // takes references of its own.
    LegacyInterfacePtr<YIActionData2> action(list->CreateAction(i));
    if (action) AddAction(action.Get());
  }
  return true;
}

bool ActionManagerModule::AddAction(YIActionData2* action) {
  if (!action) return false;
  byIdValid_ = false;
  const UINT id = action->GetActionId();
  // The first action with an id keeps it; a later one with the same id is refused and gets no
  // reference.
  if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
  // LegacyInterfacePtr takes over a reference without adding one, so the reference is added first.
  action->AddRef();
  actions_.emplace_back(action);
  ids_.push_back(id);
  YStringIdManager* names = YyxGetStringIdManager();
  const WCHAR* name = names ? names->IdToString(int(id)) : nullptr;
  auto registry = PluginByName<YzIActionManager>("ActionManager");
  // Without a registry or a name the action still counts as added: it can be found here by id but
  // gets no registry entry.
  if (!registry || !name) return true;
  // The registry's run comes back to the old action with the run's parameter text.
  action->AddRef();
  // The shared pointer lets copies of the callback share this one reference, which keeps the
  // action alive for the registry independently of actions_.
  auto held = std::make_shared<LegacyInterfacePtr<YIActionData2>>(action);
  auto bridge = ComPtr<YzIAction>::Adopt(MakeAction([held](YzIStringDictionary* parameters) {
    StringPtr params;
    if (parameters) parameters->GetValue(u"params", params.Put());
    const std::u16string text = GetStdStringFromInterface(params.Get(), u"");
    if (!text.empty()) (*held)->SetActionParam(text.c_str());
    (*held)->Execute();
  }));
  if (bridge) registry->RegisterAction(0, name, bridge.Get(), nullptr);
  return true;
}

bool ActionManagerModule::RunAction(const WCHAR* text) { return RunActionByEvent(text, true); }

// Matches by object address, not by id, and erases the same index from both vectors to keep them
// in step. The answer is true even when the action was not there.
bool ActionManagerModule::RemoveAction(YIActionData2* action) {
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].Get() != action) continue;
    actions_.erase(actions_.begin() + std::ptrdiff_t(i));
    ids_.erase(ids_.begin() + std::ptrdiff_t(i));
    byIdValid_ = false;
    break;
  }
  return true;
}

YIActionData2* ActionManagerModule::GetActionById(int stringId) {
  if (!byIdValid_) {
    // The table has one slot for each id up to the highest. Ids 5 and 9 give ten slots with 5 and
    // 9 filled, so asking for 7 or 12 answers null; with no actions there is a single null slot.
    const UINT highest = ids_.empty() ? 0 : *std::max_element(ids_.begin(), ids_.end());
    byId_.assign(size_t(highest) + 1, nullptr);
    for (size_t i = 0; i < actions_.size(); ++i) byId_[ids_[i]] = actions_[i].Get();
    byIdValid_ = true;
  }
  if (stringId < 0 || size_t(stringId) >= byId_.size() || !byId_[size_t(stringId)]) return nullptr;
  YIActionData2* action = byId_[size_t(stringId)];
  // The table holds no references, so the caller gets a new one and has to release it.
  action->AddRef();
  return action;
}

int ActionManagerModule::GetActionCount() { return int(actions_.size()); }

void ActionManagerModule::GetActionName(int index, WCHAR** name) {
  if (!name) return;
  *name = nullptr;
  YStringIdManager* names = YyxGetStringIdManager();
  // A bad index or a missing name manager leaves the answer null, whereas a valid index whose id
  // has no text gives an empty string.
  if (index < 0 || size_t(index) >= ids_.size() || !names) return;
  *name = CopyStringToYyxAlloc(TextOrEmpty(names->IdToString(int(ids_[size_t(index)]))));
}

void ActionManagerModule::GetLastActionText(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(lastText_);
}

DWORD ActionManagerModule::GetLastRunTick() { return lastTick_; }

bool ActionManagerModule::RunActionByEvent(const WCHAR* text, bool showError) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return false;
  parameters->SetValue(u"action", text ? text : u"");
  // Under the key that the legacy host's "_v2action" reads.
  parameters->SetValue(u"is_show_error_dialog", showError ? u"true" : u"false");
  // True says that firing the event succeeded; it does not tell whether an action was found or
  // what it did.
  return SUCCEEDED(events->FireEventNow(u"v2action", parameters.Get(), nullptr));
}

bool ActionManagerModule::ExecuteAction(const WCHAR* text, bool showError, bool post) {
  std::u16string name, parameter;
  SplitText(text, name, parameter);
  YStringIdManager* names = YyxGetStringIdManager();
  const UINT id = names ? UINT(names->StringToId(name.c_str())) : 0;
  const auto found = std::find(ids_.begin(), ids_.end(), id);
  // Id 0 stands for no match, also when there is no name manager, so an action added under id 0
  // cannot be run from here.
  if (id == 0 || found == ids_.end()) {
    const std::u16string whole = TextOrEmpty(text);
    // Tried after the module's own actions, and against the whole text: "SetFocusView()" goes to
    // the registry, but "SetFocusView(1)" does not.
    if (whole == u"SetFocusView()") {
      auto registry = PluginByName<YzIActionManager>("ActionManager");
      return registry && SUCCEEDED(registry->ExecuteAction(u"SetFocusView", nullptr));
    }
    if (showError) {
      const YString message = YyxLoadString(u"ActionManager.ini", u"NotImplemented");
      YMessageBox((u"\"" + whole + u"\"" + TextOrEmpty(message.c_str())).c_str(), 0x30, nullptr, nullptr, 0, nullptr);
    }
    return false;
  }
  YIActionData2* action = actions_[size_t(found - ids_.begin())].Get();
  // The record's own reference keeps the action alive if the run itself removes it or finalizes
  // the module.
  action->AddRef();
  auto record = std::make_unique<RunRecord>(RunRecord{TextOrEmpty(text), parameter, LegacyInterfacePtr<YIActionData2>(action)});
  if (!post) {
    Run(*record);
    return true;
  }
  const HWND window = ClientMainWindow();
  RunRecord* queued = record.get();
  // Posting comes before the bookkeeping, so a failed post leaves no entry and the record is freed
  // on return. The message cannot overtake the two lines below, because this same thread has to
  // return to its message loop first.
  if (!window || !PostMessageW(window, kRunPostedActionMessage, 0, reinterpret_cast<LPARAM>(queued))) return false;
  PostedRecords()[queued] = this;
  posted_.push_back(std::move(record));
  return true;
}

bool ActionManagerModule::ExecuteActionNow(const WCHAR* text, bool showError) { return ExecuteAction(text, showError, false); }

bool ActionManagerModule::RunPostedRecord(LPARAM value) {
  // The value serves purely as a key until the map confirms it, so a made-up lParam is not
  // dereferenced.
  const auto* key = reinterpret_cast<const RunRecord*>(value);
  auto& records = PostedRecords();
  const auto entry = records.find(key);
  if (entry == records.end()) return false;
  ActionManagerModule* module = entry->second;
  // Taken out before the run, so an action that pumps messages cannot have the same record run
  // twice.
  records.erase(entry);
  auto it = std::find_if(module->posted_.begin(), module->posted_.end(),
                         [key](const std::unique_ptr<RunRecord>& record) { return record.get() == key; });
  if (it == module->posted_.end()) return false;
  // The record moves into a local, because the action may finalize the module, which clears
  // posted_ while the record is still in use.
  std::unique_ptr<RunRecord> record = std::move(*it);
  module->posted_.erase(it);
  // The run may release the module's last reference (an action that unloads its plug-in).
  module->AddRef();
  module->Run(*record);
  module->Release();
  return true;
}

void ActionManagerModule::Run(RunRecord& record) {
  // Stored before the action executes, so GetLastActionText already gives this run's full text,
  // parameter included, to the action and to the listeners.
  lastText_ = record.text;
  lastTick_ = GetTickCount();
  YIActionData2* action = record.action.Get();
  if (!record.parameter.empty()) {
    action->SetActionParam(record.parameter.c_str());
    action->Execute();
    // The action object is reused, so its parameter is cleared; otherwise a later run without one
    // would inherit it.
    action->SetActionParam(u"");
  } else {
    action->Execute();
  }
  YIClient* client = YyxGetClient();
  YIEventManager* sinks = nullptr;
  if (client && client->GetModuleInterface(__uuidof(YIEventManager), reinterpret_cast<void**>(&sinks)) && sinks) {
    LegacyInterfacePtr<YIEventManager> heldSinks(sinks);
    const int count = sinks->GetSinkCount(__uuidof(YIActionEventSink));
    for (int i = 0; i < count; ++i) {
      LegacyInterfacePtr<YIEventSink> sink(sinks->GetSink(__uuidof(YIActionEventSink), i));
      YIActionEventSink* listener = nullptr;
      // A sink that is missing or does not answer the listener interface is passed over, and the
      // remaining ones are still told.
      if (!sink || FAILED(sink->QueryInterface(__uuidof(YIActionEventSink), reinterpret_cast<void**>(&listener))) ||
          !listener)
        continue;
      LegacyInterfacePtr<YIActionEventSink> heldListener(listener);
      listener->OnActionExecuted(action);
    }
  }
  // Posted rather than sent, so the window handles it after this run has returned.
  if (const HWND window = ClientMainWindow()) PostMessageW(window, kActionRanMessage, 0, 0);
}
