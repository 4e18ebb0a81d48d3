#include "Tab.h"

#include <cstring>
#include <deque>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "BrowserManager.h"
#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "TabSessionJson.h"
#include "TabSessionRecord.h"
#include "core_library/DibImage.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace tab {
namespace {

// The keys the session keeps, in the order it writes them.
constexpr const char16_t* kSavedKeys[] = {u"init-browser-guid", u"title",          u"uri",
                                          u"status-pin",        u"status-navi-lock", u"status-tab-lock",
                                          u"parent-id",         u"switch-engine",  u"auto-switch-engine",
                                          u"favicon-uri",       u"auto-refresh",   u"user-agent-id",
                                          u"lock-uri"};

// The saved keys as key texts made once: every tab's record of a save has the same keys.
const std::vector<CStringW>& SavedKeyTexts() {
  static const auto* texts = new std::vector<CStringW>(std::begin(kSavedKeys), std::end(kSavedKeys));
  return *texts;
}

// The place in kSavedKeys of a property's key, or -1. Every saved key is a fixed name, which a
// tab's table views at one text: the key is told by that pointer, with no comparison of texts.
int SavedKeyIndex(std::u16string_view key) {
  static const auto* fixed = [] {
    auto* texts = new std::vector<const char16_t*>();
    for (const char16_t* saved : kSavedKeys) texts->push_back(TabProperties::FixedText(saved));
    return texts;
  }();
  for (std::size_t i = 0; i < fixed->size(); ++i)
    if ((*fixed)[i] && (*fixed)[i] == key.data()) return int(i);
  return -1;
}

// Room for what a session gives beside the shared defaults, so that a restored tab's table is
// not grown on the way.
constexpr std::size_t kPropertyRoom = 16;

bool IsSavedKey(const std::u16string& key) {
  for (const char16_t* saved : kSavedKeys)
    if (key == saved) return true;
  return false;
}

// Timer id to tab id, process-wide; the timers fire on the UI thread that set them.
struct AutoRefreshTimers {
  std::mutex lock;
  std::map<UINT_PTR, std::u16string> tabs;
};
AutoRefreshTimers& Timers() {
  static AutoRefreshTimers timers;
  return timers;
}

void AutoRefreshTimerProc(HWND, UINT, UINT_PTR timerId, DWORD) { RunAutoRefresh(timerId); }

LONGLONG SecondsSince1970() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr ULONGLONG kEpochDifference = 116444736000000000ULL;
  return ticks > kEpochDifference ? LONGLONG((ticks - kEpochDifference) / 10000000ULL) : 0;
}

VariantPtr Int64Variant(LONGLONG value) { return VariantPtr(YziVariant::Create(YziVariant::Value(value))); }
// The second a tab is made, as a variant shared by the tabs made within it: a variant never
// changes, and a session makes its thousand tabs within a second or two. UI thread.
VariantPtr CreateTimeVariant() {
  static LONGLONG second = -1;
  static VariantPtr* held = new VariantPtr();
  const LONGLONG now = SecondsSince1970();
  if (now != second || !*held) {
    *held = Int64Variant(now);
    second = now;
  }
  return *held;
}

VariantPtr Int32Variant(INT value) { return VariantPtr(YziVariant::Create(YziVariant::Value(value))); }
VariantPtr BoolVariant(bool value) { return VariantPtr(YziVariant::Create(YziVariant::Value(value))); }

bool HoldsInterface(YzIVariant* value) {
  bool is = false;
  return value && SUCCEEDED(value->IsInterface(&is)) && is;
}

std::u16string NewIdText() {
  CStringW guid = CreateGuidString();
  return std::u16string(guid.GetString(), guid.GetLength());
}

}  // namespace

void RunAutoRefresh(UINT_PTR timerId) {
  if (ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.StdActions-DisableAllAutoRefresh") == u"true")
    return;
  std::u16string tabId;
  {
    std::lock_guard<std::mutex> guard(Timers().lock);
    auto it = Timers().tabs.find(timerId);
    if (it == Timers().tabs.end()) return;
    tabId = it->second;
  }
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!manager || FAILED(manager->FindTab(tabId.c_str(), tab.Put())) || !tab) return;
  if (ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.StdActions-DisableActiveAutoRefresh") == u"true") {
    ComPtr<YzITabGroup> group;
    ComPtr<YzITab> active;
    if (SUCCEEDED(manager->GetActiveGroup(group.Put())) && group && SUCCEEDED(group->GetActiveTab(active.Put())) &&
        active.Get() == tab.Get())
      return;
  }
  if (auto browser = BrowserOf(tab.Get())) browser->ExecuteCommand(u"refresh", nullptr, nullptr);
}

const TabProperties& Tab::DefaultProperties() {
  // A variant never changes, so every tab reads these until it sets its own. A session restores
  // a thousand tabs at once, each of which made them afresh before. Never destroyed: a tab
  // read while the program ends still finds them.
  static const TabProperties* defaults = [] {
    auto* made = new TabProperties(kPropertyRoom);
    TabProperties& table = *made;
    const VariantPtr empty = TextVariant(u"");
    for (const char16_t* key : {u"status-delay-closing", u"status-delay-loading", u"status-pin", u"uri", u"lock-uri"})
      table.Set(key, empty);
    table.Set(u"focus-to-searchbar", BoolVariant(false));
    table.Set(u"auto-refresh", Int32Variant(0));
    table.Set(u"restorable", BoolVariant(true));
    table.Set(u"user-agent-id", empty);
    table.Set(u"z-order", TextVariant(u"-1"));
    table.Set(u"status-navi-lock", empty);
    return made;
  }();
  return *defaults;
}

Tab::Tab(TabManager* owner, bool placeholder, std::u16string id)
    : owner_(owner), controller_(owner ? owner->Controller() : nullptr), placeholder_(placeholder),
      properties_(&DefaultProperties(), kPropertyRoom) {
  SetIdText(std::move(id));
  if (!placeholder_ && owner_) {
    ULONGLONG index = owner_->TakeTabCounter();
    properties_.Set(u"construct-index", Int64Variant(LONGLONG(index)));
  }
  properties_.Set(u"create-time", CreateTimeVariant());
}

Tab::~Tab() {
  StopAutoRefresh();
  // The browser's last release may pump messages (an engine's page ends on its own thread), and an
  // event served then must not find it in the registry.
  if (browser_) UnregisterBrowserOf(browser_.Get());
  // A tab that a section still holds cannot get here: the section owns a reference. The group
  // link of a tab that goes is only a stale back-reference, so it is not followed.
}

ComPtr<Tab> Tab::Create(TabManager* owner, bool placeholder, std::u16string id) {
  // The id given moves on into the tab: a restored tab's text is copied once, from its record.
  if (placeholder) id = kPlaceholderTabId;
  else if (id.empty()) id = NewIdText();
  return ComPtr<Tab>(Make(owner, placeholder, std::move(id)));
}

ComPtr<Tab> Tab::CreateFromRecord(TabManager* owner, SavedTabRecord& entry) {
  std::u16string id = entry.Text(u"tab-id");
  if (id.empty()) {
    id = NewIdText();
    entry.Remove(u"tab-id");
  }
  auto tab = Create(owner, false, std::move(id));
  if (!tab) return {};
  const auto store = [&](std::u16string_view key, VariantPtr value) { tab->properties_.Set(key, std::move(value)); };
  entry.VisitProperties(SavedTabRecord::Members::kHistory, store);
  entry.VisitProperties(SavedTabRecord::Members::kOthers, store);
  return tab;
}

void Tab::Deserialize(YzIDictionary* entry) {
  if (!entry) return;
  SavedTabRecord record(entry);
  Deserialize(record);
}

void Tab::Deserialize(SavedTabRecord& entry) {
  std::u16string id = entry.Text(u"tab-id");
  if (id.empty()) id = NewIdText();
  entry.Remove(u"tab-id");
  SetIdText(id);
  entry.VisitProperties(SavedTabRecord::Members::kAll,
                        [&](std::u16string_view key, VariantPtr value) { StoreProperty(key, value.Get()); });
}

void Tab::SetIdText(std::u16string id) {
  // An id is read up to its first NUL everywhere (its string object holds no more): the text
  // kept holds no more either, so that it reads the same in place.
  if (std::size_t nul = id.find(u'\0'); nul != std::u16string::npos) id.resize(nul);
  // The index holds the tab under its old id.
  if (id != idText_) indexedBy_ = nullptr;
  idText_ = std::move(id);
  // Its string object is made when first asked for: a restored tab's id is mostly read as text.
  idObject_.Reset();
}

YzIString* Tab::IdObject() {
  if (!idObject_) idObject_ = StringPtr::Adopt(YziString::FromStdString(idText_));
  return idObject_.Get();
}

std::u16string Tab::PropertyText(std::u16string_view key) const {
  const VariantPtr* held = properties_.Find(key);
  return held && *held ? ValueText(held->Get()) : std::u16string();
}

bool Tab::PropertyTextIs(std::u16string_view key, std::u16string_view text) const {
  const VariantPtr* held = properties_.Find(key);
  if (!held || !*held) return text.empty();
  bool isString = false;
  LPCWSTR chars = nullptr;
  // A text up to its first NUL, as ValueText reads it.
  if (SUCCEEDED((*held)->IsString(&isString)) && isString)
    return SUCCEEDED((*held)->GetString(&chars)) && chars ? std::u16string_view(chars) == text : text.empty();
  return ValueText(held->Get()) == text;
}

void Tab::StoreProperty(std::u16string_view key, YzIVariant* value) {
  properties_.Set(key, VariantPtr(value));
}

STDMETHODIMP Tab::GetId(YzIString** id) {
  if (!id) return E_POINTER;
  *id = StringPtr(IdObject()).Detach();
  return *id ? S_OK : E_FAIL;
}

STDMETHODIMP Tab::GetGroup(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  if (!group_) return E_NOINTERFACE;
  *group = ComPtr<YzITabGroup>(group_).Detach();
  return S_OK;
}

STDMETHODIMP Tab::GetBrowser(YzIBrowser** browser) {
  if (!browser) return E_POINTER;
  *browser = nullptr;
  if (browser_) {
    *browser = ComPtr<YzIBrowser>(browser_).Detach();
    return S_OK;
  }
  if (browserAttached_ || browserReleased_) return E_NOINTERFACE;
  if (!controller_ || !owner_) return E_NOINTERFACE;
  UnknownPtr object;
  HRESULT hr = controller_->GetTabBrowser(this, object.Put());
  if (FAILED(hr)) return hr;
  auto* source = owner_->BrowserSource();
  if (!source) return E_NOINTERFACE;
  UnknownPtr legacy;
  if (FAILED(hr = source->GetBrowserNumber(object.Get(), legacy.Put()))) return hr;
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  if (!manager) return E_FAIL;
  ComPtr<YzIBrowserList> list;
  if (FAILED(hr = manager->GetBrowserList(list.Put()))) return hr;
  ComPtr<YzIBrowser> found;
  if (FAILED(hr = list->GetBrowserOfLegacy(legacy.Get(), found.Put()))) return hr;
  if (!found) return E_NOINTERFACE;
  browser_ = found;
  auto parameters = MakeParameters({{u"new-browser-id", IdOf(found.Get())}});
  NotifyChanged(false, u"SetBrowser", parameters.Get());
  *browser = found.Detach();
  return S_OK;
}

STDMETHODIMP Tab::SetBrowser(YzIBrowser* browser) {
  if (browser == browser_.Get()) return S_FALSE;
  if (browser_ && !browser) browserReleased_ = true;
  auto parameters = YziStringDictionary::Create();
  if (parameters) {
    if (browser_) parameters->SetValue(u"old-browser-id", IdOf(browser_.Get()).c_str());
    if (browser) parameters->SetValue(u"new-browser-id", IdOf(browser).c_str());
  }
  NotifyChanged(true, u"SetBrowser", parameters.Get());
  if (browser_) UnregisterBrowserOf(browser_.Get());
  browser_ = ComPtr<YzIBrowser>(browser);
  browserAttached_ = static_cast<bool>(browser_);
  if (browser_) {
    UnknownPtr title;
    if (SUCCEEDED(browser_->GetProperty(u"title", title.Put())) && title)
      SetTabText(this, u"title", ValueText(title.Get()));
  }
  NotifyChanged(false, u"SetBrowser", parameters.Get());
  return S_OK;
}

STDMETHODIMP Tab::Reserved(IUnknown** out) { return out ? E_NOTIMPL : E_POINTER; }

STDMETHODIMP Tab::GetProperty(LPCWSTR key, YzIVariant** value) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  const VariantPtr* held = properties_.Find(std::u16string_view(key));
  if (held && *held) {
    *value = VariantPtr(*held).Detach();
    return S_OK;
  }
  if (std::u16string(key) != u"snapshot-image") return E_INVALIDARG;
  std::u16string folder =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting.client");
  if (folder.empty()) return E_INVALIDARG;
  std::u16string path = JoinPath(folder, {u"thumbnail", u"large-" + idText_ + u".png"});
  DibImage picture;
  if (FAILED(picture.LoadFileDirect(path.c_str())) || !picture.bits || picture.width < 1 || picture.height < 1)
    return E_INVALIDARG;
  HBITMAP bitmap = picture.CopyToBitmap();
  if (!bitmap) return E_INVALIDARG;
  ComPtr<YzIHandle> handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateBitmap(bitmap, true));
  if (!handle) {
    DeleteObject(bitmap);
    return E_INVALIDARG;
  }
  VariantPtr stored(YziVariant::Create(YziVariant::Value(static_cast<IUnknown*>(handle.Get()))));
  properties_.Set(u"snapshot-image", stored);
  *value = stored.Detach();
  return S_OK;
}

STDMETHODIMP Tab::SetProperty(LPCWSTR key, YzIVariant* value) {
  if (!key || !value) return E_INVALIDARG;
  std::u16string name(key);
  const VariantPtr* held = properties_.Find(name);
  if (!held) {
    properties_.Set(name, VariantPtr(value));
    return S_OK;
  }
  std::u16string oldText = ValueText(held->Get());
  std::u16string newText = ValueText(value);
  if (!HoldsInterface(value) && oldText == newText) return S_OK;
  if (name != u"title" && !sessionDirty_ && IsSavedKey(name)) sessionDirty_ = true;
  auto parameters = MakeParameters({{u"key", name}, {u"old-value", oldText}, {u"value", newText}});
  NotifyChanged(true, u"SetProperty", parameters.Get());
  properties_.Set(name, VariantPtr(value));
  NotifyChanged(false, u"SetProperty", parameters.Get());
  return S_OK;
}

STDMETHODIMP Tab::GetSection(YzITabSection** section) {
  if (!section) return E_POINTER;
  *section = nullptr;
  if (!group_) return E_NOTIMPL;
  if (FAILED(group_->FindSectionOf(this, section)) || !*section) return E_NOTIMPL;
  return S_OK;
}

HRESULT Tab::CopyFrom(Tab* other) {
  if (!other) return E_INVALIDARG;
  group_ = other->group_;
  browser_ = other->browser_;
  properties_ = other->properties_;
  return S_OK;
}

int Tab::SetGroup(YzITabGroup* group) {
  if (group_ == group) return 1;
  group_ = group;
  return 0;
}

ComPtr<YzIDictionary> Tab::GetEngineHistory() {
  if (!browser_) return {};
  auto history = YziDictionary::Create();
  if (!history) return {};
  history->SetValue(u"init-browser-guid", StringPtr::Adopt(YziString::FromStdString(BrowserText(browser_.Get(), u"__browser-guid"))).Get());
  for (auto [from, to] : {std::pair{u"__back-history", u"back-history"}, std::pair{u"__forward-history", u"forward-history"}}) {
    UnknownPtr value;
    if (FAILED(browser_->GetProperty(from, value.Put())) || !value) continue;
    auto array = value.As<YzIArray>();
    UINT count = 0;
    if (array && SUCCEEDED(array->GetCount(&count)) && count > 0) history->SetValue(to, array.Get());
  }
  return ComPtr<YzIDictionary>(std::move(history));
}

ComPtr<YzIDictionary> Tab::Serialize() {
  return Serialize(PluginByName<YzIPageDataManager>("PageDataManager").Get());
}

void Tab::VisitSavedTexts(const std::function<void(std::size_t key, LPCWSTR text, bool held)>& visit) const {
  // One pass over the table: the record orders its keys itself.
  properties_.ForEach([&](std::u16string_view name, const VariantPtr& value) {
    const int i = SavedKeyIndex(name);
    if (i < 0 || !value) return;
    const std::u16string_view key = kSavedKeys[i];
    // A text is read straight from the variant; other kinds as their text.
    bool isString = false;
    LPCWSTR chars = nullptr;
    if (SUCCEEDED(value->IsString(&isString)) && isString) {
      if (FAILED(value->GetString(&chars)) || !chars || !*chars) return;
      if (key != u"status-navi-lock" || std::u16string_view(chars) != u"locked") return visit(std::size_t(i), chars, true);
    }
    std::u16string text = ValueText(value.Get());
    if (text.empty()) return;
    if (key == u"status-navi-lock" && text == u"locked") text = u"lock";
    visit(std::size_t(i), text.c_str(), false);
  });
}

ComPtr<YzIDictionary> Tab::Serialize(YzIPageDataManager* pages) {
  sessionDirty_ = false;
  auto saved = YziDictionary::Create();
  if (!saved) return {};
  // The saved keys, the id and the page data.
  saved->Reserve(std::size(kSavedKeys) + 2);
  saved->SetValue(u"tab-id", IdObject());
  const std::vector<CStringW>& keyTexts = SavedKeyTexts();
  // A string object holds its text up to the first NUL, as the visit gives it.
  VisitSavedTexts([&](std::size_t i, LPCWSTR text, bool) { saved->AdoptValue(keyTexts[i], YziString::FromChars(text)); });
  if (auto history = GetEngineHistory()) saved->Merge(history.Get());
  if (pages) {
    ComPtr<YzIStringDictionary> data;
    INT count = 0;
    if (SUCCEEDED(pages->GetValues(idText_.c_str(), data.Put())) && data && SUCCEEDED(data->GetCount(&count)) &&
        count > 0) {
      auto object = YziDictionary::Create();
      ForEachStringDictionaryEntry(data.Get(), [&](const CStringW& key, const CStringW& value) {
        object->SetValue(key.GetString(), StringPtr::Adopt(YziString::FromCString(value)).Get());
      });
      saved->SetValue(u"page-data", object.Get());
    }
  }
  return ComPtr<YzIDictionary>(std::move(saved));
}

void Tab::WriteSessionRecord(SessionJsonText& json, const std::function<int()>& next, YzIPageDataManager* pages) {
  ComPtr<YzIStringDictionary> data;
  INT count = 0;
  const bool pageData = pages && SUCCEEDED(pages->GetValues(idText_.c_str(), data.Put())) && data &&
                        SUCCEEDED(data->GetCount(&count)) && count > 0;
  // A loaded page adds its engine's history, and page data its own object: such a record is made
  // as the value objects hold it and written as they write it.
  if (browser_ || pageData) {
    if (auto saved = Serialize(pages)) {
      json.NoteTabId(idText_);
      json.Nested(saved.Get(), next());
    }
    return;
  }
  sessionDirty_ = false;
  std::vector<SessionJsonText::Member> members;
  members.reserve(std::size(kSavedKeys) + 1);
  members.push_back({u"tab-id", idText_});
  // A text the visit converted lasts only for the visit: it is kept here meanwhile.
  std::deque<std::u16string> converted;
  VisitSavedTexts([&](std::size_t i, LPCWSTR text, bool held) {
    members.push_back(
        {kSavedKeys[i], held ? std::u16string_view(text) : std::u16string_view(converted.emplace_back(text))});
  });
  json.NoteTabId(idText_);
  json.Object(members, next());
}

void Tab::SetAutoRefresh(UINT milliseconds) {
  StopAutoRefresh();
  if (milliseconds == 0) return;
  autoRefreshTimer_ = ::SetTimer(nullptr, 9876, milliseconds, &AutoRefreshTimerProc);
  if (!autoRefreshTimer_) return;
  std::lock_guard<std::mutex> guard(Timers().lock);
  Timers().tabs[autoRefreshTimer_] = idText_;
}

void Tab::StopAutoRefresh() {
  if (!autoRefreshTimer_) return;
  ::KillTimer(nullptr, autoRefreshTimer_);
  {
    std::lock_guard<std::mutex> guard(Timers().lock);
    Timers().tabs.erase(autoRefreshTimer_);
  }
  autoRefreshTimer_ = 0;
}

void Tab::NotifyChanged(bool before, LPCWSTR eventName, YzIStringDictionary* parameters) {
  if (!owner_ || owner_->IsClosed()) return;
  auto event = YziStringDictionary::Create();
  if (!event) return;
  event->SetValue(u"id", idText_.c_str());
  if (parameters) event->Merge(parameters);
  event->SetValue(u"timing", before ? u"before" : u"after");
  event->SetValue(u"tab-id", idText_.c_str());
  event->SetValue(u"event", eventName);
  FireNow(u"Tab.Changed", event.Get());
}

}  // namespace tab
