/*
 * Holds the model of the docks and announces its changes. docks_ has a record per dock id and
 * areaDocks_ the order of ids in each area; most setters check their input, fire
 * "YzDockManager.Changed" with timing "before", change the model, ask for a new layout and fire
 * again with "after". The area widgets registered here then read the model back through GetDocks
 * and the other getters. Plug-ins are reached by "DockManagerHelper.Invoke" events, which also
 * deliver a new dock's first state. "Client.Loaded" creates the docks and only then applies the
 * saved state, and "Client.Closing" writes it.
 */
#include "DockManager.h"

#include <algorithm>
#include <utility>

#include "DockAreaWidget.h"
#include "DockPluginSync.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace panel {
namespace {

// A saved dock has a key such as "client.DockManager-dock.left.2" and a value of id, visibility,
// width and height joined by commas.
constexpr char16_t kStatePrefix[] = u"client.DockManager-dock.";
// 39 is the 38 characters of a braced GUID and the terminator. LoadState hides these docks unless
// the settings put the feed reader in a dock.
constexpr char16_t kFeedPanelDocks[2][39] = {u"{31C7C31C-F6EF-4753-A43A-74C610510DFA}", u"{16F1A0EC-97FB-4CA3-A769-693453A36F7E}"};
constexpr char16_t kFeedReaderTab[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";

// One row per area widget. The constructor registers and Terminate unregisters from the same
// table, so the names cannot differ between the two.
struct AreaWidgetRow {
  const char16_t* name;
  INT area;
  // True where docks are stacked from top to bottom and their height is the size that counts.
  bool vertical;
};
constexpr AreaWidgetRow kAreaWidgets[] = {{u"DockTopWidget", kYzDockTop, true},
                                          {u"DockBottomWidget", kYzDockBottom, true},
                                          {u"DockLeftWidget", kYzDockLeft, false},
                                          {u"DockRightWidget", kYzDockRight, false}};
constexpr char16_t kToolBarWidget[] = u"DockManagerToolBarWidget";
// The system's ERROR_NOT_FOUND.
constexpr DWORD kErrorNotFound = 1168;

// Leading decimal digits; 0 when there are none and on overflow.
INT LeadingNumber(const std::u16string& text) {
  // Wider than INT, so one digit too many is still held exactly and can be compared with the limit
  // below.
  long long value = 0;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative || (!text.empty() && text[0] == u'+')) ++i;
  // A sign with no digit behind it is no number either and gives 0.
  if (i >= text.size() || !tw::WideIsDigit(text[i])) return 0;
  for (; i < text.size() && tw::WideIsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - u'0');
    // Checked after each digit, so the value cannot run away on a long text. The sign is applied
    // later, so "-2147483648" gives 0 as well. "120px" gives 120.
    if (value > 2147483647LL) return 0;
  }
  return INT(negative ? -value : value);
}

std::vector<std::u16string> SplitAtCommas(const std::u16string& text) {
  // Starts with one piece, so even an empty text yields one empty piece and callers may read the
  // first without a check. Empty pieces are kept: "a,,b" gives three.
  std::vector<std::u16string> pieces(1);
  for (char16_t c : text) {
    if (c == u',') pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

// Copies the texts out, so a caller can change the properties while it walks the list.
std::vector<std::u16string> Texts(YzIStringArray* array) {
  std::vector<std::u16string> texts;
  VisitStringArray(array, [&](const CStringW& text) { texts.emplace_back(text.GetString()); });
  return texts;
}

// A missing setting and an empty one both read as empty here; LoadState uses FindSettingText where
// the difference matters.
std::u16string SettingText(YzIPropertyService* properties, LPCWSTR key, SettingLayer layer = SettingLayer::Both) {
  return ReadSettingText(properties, key, u"", layer);
}

// A text of a value dictionary, whether it holds texts or value objects.
std::u16string StateText(IUnknown* state, LPCWSTR key) {
  // A dictionary of texts is tried first and its answer is final: a key missing there reads as
  // empty without trying the other kind.
  if (auto texts = UnknownPtr(state).As<YzIStringDictionary>()) {
    StringPtr value;
    if (SUCCEEDED(texts->GetValue(key, value.Put()))) return tab::TextOf(value.Get());
    return {};
  }
  if (auto values = UnknownPtr(state).As<YzIDictionary>()) {
    UnknownPtr value;
    if (SUCCEEDED(values->GetValue(key, value.Put()))) return tab::ValueText(value.Get());
  }
  return {};
}

}  // namespace

std::optional<INT> AreaFromText(const std::u16string& text) {
  // Compares with AreaToText, so the two directions use the same words. It counts on the four area
  // constants being 0 to 3. Unknown words give no value, and the callers here then take the top.
  for (INT area = 0; area < 4; ++area)
    if (text == AreaToText(area)) return area;
  return std::nullopt;
}

const char16_t* AreaToText(INT area) {
  switch (area) {
    case kYzDockBottom: return u"bottom";
    case kYzDockLeft: return u"left";
    case kYzDockRight: return u"right";
    // Also catches numbers outside the four areas, which therefore read as "top".
    default: return u"top";
  }
}

// Registers the widgets first and subscribes afterwards. Without a widget service the manager
// still keeps its model and listens, but has no area widgets to lay it out.
DockManager::DockManager() : subscriptions_(EventSubscriptions::Make()), toolBarWidget_(DockManagerToolBarWidget::Make()) {
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    if (toolBarWidget_) widgets->Register(kToolBarWidget, static_cast<YzIWidget*>(toolBarWidget_.Get()));
    for (const AreaWidgetRow& row : kAreaWidgets) {
      // The manager keeps no pointer to the area widgets; Terminate finds them again by name
      // through the widget service.
      auto area = DockAreaWidget::Make(row.name, row.vertical, row.area);
      if (area) widgets->Register(row.name, static_cast<YzIWidget*>(area.Get()));
    }
  }
  if (subscriptions_)
    for (LPCWSTR name : {u"Client.Loaded", u"Client.Closing", u"Client.Finalize", u"Option.Apply"})
      subscriptions_->Add(name, static_cast<YzIEventListener*>(this), 0);
}

DockManager::~DockManager() { Terminate(); }

void DockManager::Terminate() {
  // Runs its body once, whether called ahead of time or from the destructor.
  if (std::exchange(terminated_, true)) return;
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    for (const AreaWidgetRow& row : kAreaWidgets) {
      UnknownPtr found;
      // The cast holds because the constructor registered a DockAreaWidget under each of these
      // names, so no other kind of widget may be put there. Unsubscribe comes before Unregister,
      // while the widget can still be found.
      if (SUCCEEDED(widgets->Find(row.name, found.Put())) && found)
        if (auto area = found.As<YzIWidget>()) static_cast<DockAreaWidget*>(area.Get())->Unsubscribe();
      widgets->Unregister(row.name);
    }
    widgets->Unregister(kToolBarWidget);
  }
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_.Reset();
}

STDMETHODIMP DockManager::GetGUID(YzIString** guid) { return HandOutText(guid, u"{9B73C89F-8E85-4D2F-8F85-68E149DD2AB7}"); }

// The pointer leads into docks_ and is good until that dock is removed. Null and unknown ids both
// give null, which the callers turn into E_INVALIDARG or S_FALSE.
DockRecord* DockManager::Find(LPCWSTR id) {
  if (!id) return nullptr;
  auto it = docks_.find(id);
  return it == docks_.end() ? nullptr : &it->second;
}

// Doubles as the range check for area numbers: callers take null to mean there is no such area.
std::vector<std::u16string>* DockManager::AreaList(INT area) {
  return area >= 0 && area < 4 ? &areaDocks_[std::size_t(area)] : nullptr;
}

// Tells listeners about a change. The callers drop the result, so a listener cannot stop a change
// at the "before" call. The "state" parameter is left out altogether when there is none to report.
HRESULT DockManager::FireChanged(bool before, LPCWSTR operation, LPCWSTR id, const std::u16string* state) {
  if (!operation) return E_INVALIDARG;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return E_FAIL;
  parameters->SetValue(u"event", operation);
  parameters->SetValue(u"guid", id ? id : u"");
  parameters->SetValue(u"timing", before ? u"before" : u"after");
  if (state) parameters->SetValue(u"state", state->c_str());
  return tab::FireNow(u"YzDockManager.Changed", parameters.Get());
}

HRESULT DockManager::UpdateLayout(bool immediate) {
  // While suspended, requests are dropped and not counted; whoever suspends the layout has to ask
  // for one update afterwards, as OnEvent does.
  if (layoutSuspended_) return S_FALSE;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return E_FAIL;
  return tab::FireNow(immediate ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", parameters.Get());
}

// Calls a method of a dock's plug-in by firing an event that names both. With a null result the
// outcome of the firing is all the caller gets; otherwise the first answer is required, and its
// absence is a failure.
HRESULT DockManager::InvokeHelper(LPCWSTR id, LPCWSTR method, std::u16string* result,
                                  const std::vector<std::pair<LPCWSTR, std::u16string>>& extra) {
  if (!id || !method) return E_INVALIDARG;
  DockRecord* record = Find(id);
  // Refuses ids without a record, which is why AddDock creates the record before it asks for the
  // initial state.
  if (!record) return E_INVALIDARG;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return E_FAIL;
  parameters->SetValue(u"plugin-guid", id);
  parameters->SetValue(u"plugin-name", record->name.c_str());
  parameters->SetValue(u"method", method);
  for (const auto& [key, value] : extra) parameters->SetValue(key, value.c_str());
  ComPtr<YzIStringArray> results;
  const HRESULT fired = tab::FireNow(u"DockManagerHelper.Invoke", parameters.Get(), &results);
  if (!result) return fired;
  if (FAILED(fired)) return fired;
  StringPtr first;
  if (!results || FAILED(results->GetAt(0, first.Put())) || !first) return E_FAIL;
  *result = tab::TextOf(first.Get());
  return S_OK;
}

void DockManager::InvokeAll(LPCWSTR method) {
  // The ids are copied first, as a plug-in may add or remove docks during the call. One that has
  // been removed by its turn is refused by InvokeHelper.
  std::vector<std::u16string> ids;
  for (const auto& [id, record] : docks_) ids.push_back(id);
  for (const auto& id : ids) InvokeHelper(id.c_str(), method);
}

// The plug-in answers with a key, not with the state itself: the state waits under that key in the
// global storage. The record needs its id set beforehand. It is filled only after everything that
// can fail has succeeded.
HRESULT DockManager::GetInitDockState(DockRecord& record) {
  std::u16string key;
  const HRESULT asked = InvokeHelper(record.id.c_str(), u"GetInitDockState", &key);
  if (FAILED(asked)) return asked;
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> dictionary;
  if (!storage || FAILED(storage->GetStorage(dictionary.Put())) || !dictionary) return E_FAIL;
  UnknownPtr state;
  if (FAILED(dictionary->GetValue(key.c_str(), state.Put())) || !state) return E_FAIL;
  // The entry served only to hand the state over, so it is taken out of the storage once fetched.
  dictionary->Remove(key.c_str());
  const INT area = AreaFromText(StateText(state.Get(), u"position")).value_or(kYzDockTop);
  const INT size = LeadingNumber(StateText(state.Get(), u"size"));
  const INT minSize = LeadingNumber(StateText(state.Get(), u"minsize"));
  record.area = area;
  record.visible = StateText(state.Get(), u"visible") == u"true";
  record.resizable = StateText(state.Get(), u"resizable") == u"true";
  // The one "size" text is a height at the top and bottom and a width at the sides. Position
  // "bottom" with size "120" and minsize "40" gives height 120 and minimum height 40, and leaves
  // both widths unconstrained.
  if (area == kYzDockTop || area == kYzDockBottom) {
    record.height = size, record.minHeight = minSize, record.width = record.minWidth = kUnconstrained;
  } else {
    record.width = size, record.minWidth = minSize, record.height = record.minHeight = kUnconstrained;
  }
  return S_OK;
}

STDMETHODIMP DockManager::AddDock(LPCWSTR id, LPCWSTR name) {
  if (!id || !*id) return E_INVALIDARG;
  // A dock that is already known is left as it is; its plug-in is not asked again.
  if (Find(id)) return S_FALSE;
  return GuardHResult([&]() -> HRESULT {
    FireChanged(true, u"AddDock", id);
    DockRecord& record = docks_[id];
    record.id = id;
    record.name = name ? name : u"";
    // The state is read into a copy, so a failure leaves the stored record with just its id and
    // name. Such a dock counts as known from then on, and a second AddDock returns S_FALSE.
    DockRecord state = record;
    const HRESULT initial = GetInitDockState(state);
    // A dock whose initial state cannot be had stays as created, in no area.
    if (FAILED(initial)) return initial;
    record = state;
    // A new dock goes last in its area. The number is a valid index because GetInitDockState takes
    // it from AreaFromText or falls back to the top.
    areaDocks_[std::size_t(record.area)].push_back(record.id);
    UpdateLayout(false);
    FireChanged(false, u"AddDock", id);
    return S_OK;
  });
}

STDMETHODIMP DockManager::RemoveDock(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  if (!Find(id)) return S_FALSE;
  return GuardHResult([&] {
    // Copied, as the caller's pointer may lead into the data that is erased below.
    const std::u16string dock = id;
    FireChanged(true, u"RemoveDock", dock.c_str());
    // Goes through the lists of all areas, so it does not depend on the record's own area.
    for (auto& list : areaDocks_) list.erase(std::remove(list.begin(), list.end(), dock), list.end());
    if (auto items = toolBarItems_.find(dock); items != toolBarItems_.end()) {
      // These are full keys of the form "dock.item", the same that the tool bar's widget is
      // searched by.
      for (const auto& key : items->second)
        if (toolBarWidget_) toolBarWidget_->RemoveItem(key.c_str());
      toolBarItems_.erase(items);
    }
    docks_.erase(dock);
    UpdateLayout(false);
    FireChanged(false, u"RemoveDock", dock.c_str());
    return S_OK;
  });
}

STDMETHODIMP DockManager::HasDock(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  return Find(id) ? S_OK : S_FALSE;
}

STDMETHODIMP DockManager::GetDockIdByName(LPCWSTR name, YzIString** id) {
  if (!name) return E_INVALIDARG;
  if (!id) return E_POINTER;
  // Names need not be unique; the first match in the order of docks_ is handed out.
  for (const auto& [key, record] : docks_)
    if (record.name == name) return HandOutText(id, key.c_str());
  return HRESULT_FROM_WIN32(kErrorNotFound);
}

// The low byte of flags says what to do: 1 shows, 0 hides and anything else toggles. 0x100 keeps
// the focus where it is after showing, and 0x1000 does the same after hiding. So 0x101 shows the
// dock without focusing it.
STDMETHODIMP DockManager::SetDockVisible(LPCWSTR id, UINT flags) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string dock = id, name = record->name;
    const UINT request = flags & 0xFF;
    const bool show = request == 1 ? true : request == 0 ? false : !record->visible;
    const std::u16string text = show ? u"true" : u"false";
    if (show) {
      auto parameters = tab::MakeParameters({{u"guid", dock}});
      // The window has to exist before the widget service is asked for it, so its creation is
      // requested first.
      if (!parameters || FAILED(tab::FireNow(u"DockManagerHelper.CreateDockWindow", parameters.Get()))) return E_FAIL;
    }
    auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
    UnknownPtr found;
    if (!widgets || FAILED(widgets->Find(dock.c_str(), found.Put())) || !found) return E_FAIL;
    auto window = found.As<YzIWindow>();
    if (!window) return E_FAIL;
    bool visible = false;
    if (FAILED(window->IsVisible(&visible))) visible = false;
    // Compares with the window itself and not with the record; a window already in the wanted
    // state gives S_OK with no event and no new layout.
    if (visible == show) return S_OK;
    FireChanged(true, u"SetDockVisible", dock.c_str(), &text);
    // The main window is not redrawn between the dock's change and the new layout.
    HWND main = nullptr;
    UnknownPtr mainWidget;
    if (SUCCEEDED(widgets->Find(u"MainWindow", mainWidget.Put())) && mainWidget)
      if (auto mainWindow = mainWidget.As<YzIWindow>()) {
        ComPtr<YzIHandle> handle;
        if (SUCCEEDED(mainWindow->GetHandle(handle.Put())) && handle) {
          HANDLE value = nullptr;
          if (SUCCEEDED(handle->GetValue(&value))) main = static_cast<HWND>(value);
        }
      }
    // Has to be matched by a TRUE on each way out below, or the main window would stop painting.
    if (main) SendMessageW(main, WM_SETREDRAW, FALSE, 0);
    window->SetVisible(show);
    const HRESULT shown = InvokeHelper(dock.c_str(), u"ShowDock", nullptr, {{u"visible", text}});
    if (FAILED(shown)) {
      // The early way out has to turn redrawing on again as well.
      if (main) SendMessageW(main, WM_SETREDRAW, TRUE, 0);
      return shown;
    }
    // Looked up again because the plug-in call before it may have removed the dock. The record has
    // to be right before UpdateLayout, as the area widget asks IsDockVisible when it builds its
    // layout.
    if (DockRecord* again = Find(dock.c_str())) again->visible = show;
    if (main) SendMessageW(main, WM_SETREDRAW, TRUE, 0);
    UpdateLayout(false);
    FireChanged(false, u"SetDockVisible", dock.c_str(), &text);
    if (show && !(flags & 0x100)) SetFocusDock(dock, name, true);
    if (!show && !(flags & 0x1000)) {
      if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
        // Posted as a task instead of run here, and it captures nothing, so it does not depend on
        // the manager or the dock still being there.
        auto task = ComPtr<YzITask>::Adopt(MakeTask([] {
          if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(u"SetFocusView", nullptr);
        }));
        tasks->PostTask(task.Get(), u"YzDockManager.SetFocusView", 0);
      }
    }
    return S_OK;
  });
}

HRESULT DockManager::SetFocusDock(const std::u16string& id, const std::u16string& name, bool deferred) {
  if (!deferred) return InvokeHelper(id.c_str(), u"SetDockFocus");
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  // Captures copies of the id and name and not the manager, so it can run after either is gone.
  // For that reason it fires the event itself and does not go through InvokeHelper, which would
  // need the record.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([id, name] {
    auto parameters = tab::MakeParameters({{u"plugin-guid", id}, {u"plugin-name", name}, {u"method", u"SetDockFocus"}});
    if (parameters) tab::FireNow(u"DockManagerHelper.Invoke", parameters.Get());
  }));
  return tasks->PostTask(task.Get(), u"YzDockManager.SetFocusDock", 0);
}

// More than a query: for a visible dock it also asks for the window to be created, and fails if
// that fails. A hidden dock gives S_FALSE, which is a success code, so callers have to compare
// with S_OK.
STDMETHODIMP DockManager::IsDockVisible(LPCWSTR id) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  if (!record->visible) return S_FALSE;
  auto parameters = tab::MakeParameters({{u"guid", std::u16string(id)}});
  if (!parameters || FAILED(tab::FireNow(u"DockManagerHelper.CreateDockWindow", parameters.Get()))) return E_FAIL;
  return S_OK;
}

STDMETHODIMP DockManager::SetDockPosition(LPCWSTR id, INT area) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  std::vector<std::u16string>* target = AreaList(area);
  if (!target) return E_INVALIDARG;
  if (record->area == area) return S_FALSE;
  return GuardHResult([&] {
    const std::u16string dock = id, state = AreaToText(area);
    FireChanged(true, u"SetDockPosition", dock.c_str(), &state);
    // Leaves the old list before joining the new one, so the id is in one area at a time. It goes
    // to the end there; SetDockIndex moves it within the area.
    if (auto* old = AreaList(record->area)) old->erase(std::remove(old->begin(), old->end(), dock), old->end());
    target->push_back(dock);
    record->area = area;
    UpdateLayout(false);
    FireChanged(false, u"SetDockPosition", dock.c_str(), &state);
    return S_OK;
  });
}

STDMETHODIMP DockManager::GetDockPosition(LPCWSTR id, INT* area) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  if (!area) return E_POINTER;
  *area = record->area;
  return S_OK;
}

// Shared body of the two size setters. The member pointers pick which pair of the record is
// compared and written, and the callable holds what happens between the change and the "after"
// event.
template <class Change>
HRESULT DockManager::SetPair(LPCWSTR id, INT first, INT second, LPCWSTR operation, INT DockRecord::*a,
                             INT DockRecord::*b, Change during) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  // Stops a call that changes nothing before any event or layout. This also absorbs repeated calls
  // with the same size during a drag.
  if (record->*a == first && record->*b == second) return S_FALSE;
  return GuardHResult([&] {
    // Both numbers go into the event as one text: 300 and 200 give "300,200".
    const std::u16string dock = id, state = tw::WideFormat(u"%d,%d", first, second);
    FireChanged(true, operation, dock.c_str(), &state);
    record->*a = first;
    record->*b = second;
    during();
    FireChanged(false, operation, dock.c_str(), &state);
    return S_OK;
  });
}

STDMETHODIMP DockManager::SetDockSize(LPCWSTR id, INT width, INT height) {
  return SetPair(id, width, height, u"SetDockSize", &DockRecord::width, &DockRecord::height, [&] {
    // Each dock's plug-in is told, not just that of the resized one. "Resizing" comes before the
    // new layout is asked for and "Resized" after it.
    InvokeAll(u"OnEventDockResizing");
    UpdateLayout(false);
    InvokeAll(u"OnEventDockResized");
  });
}

STDMETHODIMP DockManager::SetDockMinSize(LPCWSTR id, INT minWidth, INT minHeight) {
  return SetPair(id, minWidth, minHeight, u"SetDockMinSize", &DockRecord::minWidth, &DockRecord::minHeight,
                 [&] { UpdateLayout(false); });
}

// The outputs are written on success only, which the area widget relies on for its preset values.
STDMETHODIMP DockManager::GetDockSize(LPCWSTR id, INT* width, INT* height) {
  if (!id) return E_INVALIDARG;
  if (!width || !height) return E_POINTER;
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  *width = record->width;
  *height = record->height;
  return S_OK;
}

STDMETHODIMP DockManager::GetDockMinSize(LPCWSTR id, INT* minWidth, INT* minHeight) {
  if (!id) return E_INVALIDARG;
  if (!minWidth || !minHeight) return E_POINTER;
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  *minWidth = record->minWidth;
  *minHeight = record->minHeight;
  return S_OK;
}

STDMETHODIMP DockManager::SetDockResizable(LPCWSTR id, bool resizable) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  if (record->resizable == resizable) return S_FALSE;
  return GuardHResult([&] {
    const std::u16string dock = id, state = resizable ? u"true" : u"false";
    FireChanged(true, u"SetDockResizable", dock.c_str(), &state);
    record->resizable = resizable;
    // The area widget gives a dock a splitter only when it is resizable, so this flag changes the
    // layout too.
    UpdateLayout(false);
    FireChanged(false, u"SetDockResizable", dock.c_str(), &state);
    return S_OK;
  });
}

STDMETHODIMP DockManager::IsDockResizable(LPCWSTR id) {
  DockRecord* record = Find(id);
  if (!record) return E_INVALIDARG;
  // Both answers are success codes; callers have to compare with S_OK.
  return record->resizable ? S_OK : S_FALSE;
}

STDMETHODIMP DockManager::GetDocks(INT area, YzIStringArray** ids) {
  if (!ids) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  // An area number out of range gives an empty list and not an error. The ids are copied into the
  // array, so later moves do not change what the caller holds.
  if (const auto* list = AreaList(area))
    for (const auto& id : *list) array->Add(id.c_str());
  *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP DockManager::SetDockIndex(INT area, LPCWSTR id, INT index) {
  std::vector<std::u16string>* list = AreaList(area);
  if (!id || !list || list->empty()) return E_INVALIDARG;
  auto at = std::find(list->begin(), list->end(), std::u16string(id));
  if (at == list->end()) return E_INVALIDARG;
  const INT position = INT(at - list->begin());
  if (position == index) return S_FALSE;
  return GuardHResult([&] {
    const std::u16string dock = id;
    // A negative index is reported as the last position, so -1 in a list of three gives "2". Other
    // numbers are reported as they were passed, even past the end.
    const std::u16string state = tw::WideFormat(u"%u", unsigned(index < 0 ? INT(list->size()) - 1 : index));
    FireChanged(true, u"SetDockIndex", dock.c_str(), &state);
    // The index counts positions after the dock has been taken out. In a, b, c, moving a to 1
    // leaves b, c and then gives b, a, c; moving it to 2 meets a list of size 2 and appends.
    list->erase(at);
    // An index past the end appends, as a negative one does.
    if (index < 0 || std::size_t(index) >= list->size()) list->push_back(dock);
    else list->insert(list->begin() + index, dock);
    UpdateLayout(false);
    FireChanged(false, u"SetDockIndex", dock.c_str(), &state);
    return S_OK;
  });
}

STDMETHODIMP DockManager::AddDockToolBarItem(LPCWSTR dockId, LPCWSTR itemId, LPCWSTR icon, LPCWSTR command) {
  if (!dockId || !itemId || !icon || !command) return E_INVALIDARG;
  return S_FALSE;
}

STDMETHODIMP DockManager::RemoveDockToolBarItem(LPCWSTR dockId, LPCWSTR itemId) {
  if (!dockId || !itemId) return E_INVALIDARG;
  const std::u16string key = std::u16string(dockId) + u"." + itemId;
  if (auto items = toolBarItems_.find(dockId); items != toolBarItems_.end()) items->second.erase(key);
  // S_OK tells that the tool bar really had the item; no widget or no such item gives S_FALSE.
  return toolBarWidget_ && toolBarWidget_->RemoveItem(key.c_str()) == S_OK ? S_OK : S_FALSE;
}

HRESULT DockManager::SaveState() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzIStringArray> keys;
  if (!properties || FAILED(properties->GetKeysByPrefix1(kStatePrefix, keys.Put())) || !keys) return E_FAIL;
  // Old keys go first, because the new ones are numbered afresh. If an area shrank from three
  // docks to two, its key ending in ".3" would otherwise stay and be loaded next time.
  for (const auto& key : Texts(keys.Get())) properties->RemoveValue(key.c_str());
  for (INT area = 0; area < 4; ++area) {
    int n = 0;
    for (const auto& id : areaDocks_[std::size_t(area)]) {
      const DockRecord* record = Find(id.c_str());
      if (!record) continue;
      // Numbers start at 1 in each area and count the docks that are written. Minimum sizes and
      // the resizable flag are not saved; they come from the plug-in again.
      const std::u16string key = kStatePrefix + std::u16string(AreaToText(record->area)) + u"." + tw::WideFormat(u"%d", ++n);
      const std::u16string value = id + u"," + (record->visible ? u"true" : u"false") + u"," +
                                   tw::WideFormat(u"%d", record->width) + u"," + tw::WideFormat(u"%d", record->height);
      properties->SetValue(key.c_str(), value.c_str());
    }
  }
  return S_OK;
}

// Lays saved state over docks that exist already, so the plug-ins have to be synchronised before
// it runs.
void DockManager::LoadState() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  ComPtr<YzIStringArray> keys;
  if (SUCCEEDED(properties->GetKeysByPrefix(kStatePrefix, keys.Put())) && keys) {
    const bool feedInDock = SettingText(properties.Get(), u"client.PanelWidget-ShowInDock") == u"true" &&
                            SettingText(properties.Get(), u"client.PanelWidget-LastTab") == kFeedReaderTab;
    const std::size_t prefixLength = std::char_traits<char16_t>::length(kStatePrefix);
    for (const auto& key : Texts(keys.Get())) {
      // Cuts the area's name out between the prefix and the next dot: "left" in
      // "client.DockManager-dock.left.2". A key with no second part is passed over, and an unknown
      // name counts as the top.
      const std::size_t dot = key.find(u'.', prefixLength);
      if (dot == std::u16string::npos) continue;
      const INT area = AreaFromText(key.substr(prefixLength, dot - prefixLength)).value_or(kYzDockTop);
      auto pieces = SplitAtCommas(SettingText(properties.Get(), key.c_str()));
      // Filled up to four pieces, so the indexes below are valid for a short value too. The
      // missing pieces are empty and leave the record as the plug-in set it.
      pieces.resize(std::max<std::size_t>(pieces.size(), 4));
      DockRecord* record = pieces[0].empty() ? nullptr : Find(pieces[0].c_str());
      if (!record) continue;  // saved state never creates a dock
      if (!pieces[1].empty()) {
        record->visible = pieces[1] == u"true";
        // A feed dock saved as visible is still hidden unless the panel is set to show in a dock
        // and its last tab was the feed reader.
        for (const char16_t* feedDock : kFeedPanelDocks)
          if (record->id == feedDock && !feedInDock) record->visible = false;
      }
      if (!pieces[2].empty()) record->width = LeadingNumber(pieces[2]);
      // The search dock keeps the height its plug-in gives it.
      if (!pieces[3].empty() && record->id != kSearchDockId) record->height = LeadingNumber(pieces[3]);
      if (record->area != area) SetDockPosition(record->id.c_str(), area);
    }
  }
  if (SettingText(properties.Get(), u"client.UnderDockWidget-UnderDockWidgetVisible", SettingLayer::User) == u"true") {
    // Removed before the dock is shown, so this older switch acts once. It is read from the user's
    // layer alone, where the removal takes effect.
    properties->RemoveValue(u"client.UnderDockWidget-UnderDockWidgetVisible");
    SetDockVisible(kSearchDockId, 1);
  }
  // The installation's defaults may place the find bar too (ours put it below the page); a
  // profile with neither keeps it at the top.
  const auto top = FindSettingText(properties.Get(), u"client.SearchDock-TopDocking");
  // Comes after the saved areas and so overrides the one saved for this dock. A missing setting or
  // "true" puts it at the top, any other text at the bottom. Without a search dock the call is
  // refused and nothing happens.
  SetDockPosition(kSearchDockId, !top || *top == u"true" ? kYzDockTop : kYzDockBottom);
}

STDMETHODIMP DockManager::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string id = eventId;
    if (id == u"Client.Loaded") {
      // The steps below can each ask for a layout; suspending them leaves the single update at the
      // end.
      layoutSuspended_ = true;
      // Has to come before LoadState, which skips saved docks that have no record.
      SyncDockPlugins(*this);
      LoadState();
      // Two rounds, so each plug-in has had its first call before any of them gets the second.
      InvokeAll(u"OnEventInitializeDockPlugin");
      InvokeAll(u"OnEventInitializedDockPlugin");
      layoutSuspended_ = false;
      UpdateLayout(true);
    } else if (id == u"Client.Closing") {
      // Saved while closing, ahead of the finalizing calls that the plug-ins get from
      // "Client.Finalize".
      SaveState();
    } else if (id == u"Client.Finalize") {
      InvokeAll(u"OnEventPreFinalizeDockPlugin");
      InvokeAll(u"OnEventFinalizeDockPlugin");
    } else if (id == u"Option.Apply") {
      // Plug-ins may change several docks in answer to new options; as after loading, they share
      // one layout update.
      layoutSuspended_ = true;
      InvokeAll(u"OnEventOptionApplied");
      layoutSuspended_ = false;
      UpdateLayout(true);
    } else {
      return S_FALSE;
    }
    return S_OK;
  });
}

}  // namespace panel

// The caller receives the one reference and has to release it. The cast goes through
// YzIDockManager because the manager also is an event listener, so a direct conversion to IUnknown
// would have more than one base to choose from.
IUnknown* CreateDockManager() { return static_cast<YzIDockManager*>(panel::DockManager::Make().Detach()); }
