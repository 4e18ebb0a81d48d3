/*
 * Puts a COM-style interface with HRESULT results over one bookmark tree and turns edits into
 * batched commits, file saves and events. An edit method first calls ScheduleSession, which opens
 * a transaction if none is open and restarts a short timer; RunSessionTask or Commit then closes
 * the transaction and saves. Reads go straight to the tree, apart from three virtual folders whose
 * contents are computed on request. Imports and merges skip the session and save at once. Tree
 * notifications go out as update events, and favicon events come back in as ordinary property
 * edits. The flag changeSetOpen_ must match the tree's transaction state at every step.
 */
#include "BookmarkManagerV3.h"

#include <algorithm>
#include <cwchar>

#include "core_library/BookmarkFacadeV3.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIServices.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kOwner[] = u"YzBookmarkManagerV3";
constexpr char16_t kSessionTask[] = u"YzBookmarkManagerV3.Session";
// Counted from the last edit, not the first, because PostSession cancels the waiting task before
// it posts again.
constexpr UINT kSessionDelayMillis = 200;
// What a read answers before the store has a tree: HRESULT_FROM_WIN32 of ERROR_NOT_FOUND (1168).
constexpr HRESULT kNoTree = HRESULT(0x80070490);

// These three ids stand for computed folders: GetChildren answers them through VirtualChildren
// before it looks in the tree, and PermanentName supplies their display names.
constexpr char16_t kVirtualMenuId[] = u"{FFFFFFFF-0000-0000-1000-000000000001}";
constexpr char16_t kVirtualUnlabelledId[] = u"{FFFFFFFF-0000-0000-3000-000000000001}";
constexpr char16_t kVirtualAllId[] = u"{FFFFFFFF-0000-0000-3000-000000000002}";

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Writes *out on success alone, and Detach passes the reference to the caller. No texts give an
// empty array, not null.
HRESULT HandOutArray(const std::vector<std::u16string>& texts, YzIStringArray** out) {
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  for (const auto& text : texts) array->Add(text.c_str());
  *out = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

// The leading decimal number of a text as a 32-bit value; 0 when it begins with none.
LONGLONG NumberOf(const std::u16string& text) {
  // Parsing stops at the first character that is no digit, so "12px" gives 12, "-3" gives -3 and
  // "red" gives 0.
  const std::string narrow = tw::Utf16ToUtf8(text);
  return LONGLONG(int(std::strtol(narrow.c_str(), nullptr, 10)));
}

}  // namespace

// The tree is made in the initialiser list because the account and the OmbrixFS helper built below
// take its raw pointer.
BookmarkManagerV3::BookmarkManagerV3() : tree_(std::make_unique<QuorwynBookmarkTree>()) {
  // Made first so that they are there before the store needs them.
  PluginByName<IUnknown>("OmbrixPass");
  PluginByName<IUnknown>("HistoryManager");
  tree_->SetClientId(u"Tarnwick 3");
  extra_ = YziDictionary::Create();
  // The host keeps pointers to the tree and to baseText_, so neither may be replaced by another
  // object while account_ lives; a reload parses into the existing tree. The callbacks let the
  // account save the store and ask for an export without knowing this class.
  account_ = std::make_unique<BookmarkAccount>(BookmarkAccountHost{
      tree_.get(), &baseText_, [this] { return enabled_; }, [this] { SaveBookmarkFile(); },
      [this] { exportPending_ = true; }, static_cast<YzIPlugin*>(this)});
  // Shares exportPending_ by address: the manager sets the flag after commits, and the helper sees
  // it through this pointer.
  ombrixFs_ = std::make_unique<BookmarkOmbrixFS>(BookmarkOmbrixFSHost{tree_.get(), &exportPending_});
  // Captures the handle instead of this, since a notification can arrive once the destructor has
  // invalidated it; Get then gives null and the notification is dropped.
  tree_->SetNotificationCallback([self = self_.Handle()](const std::u16string& name) {
    if (auto* me = self.Get()) me->OnTreeNotification(name);
  });
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    // Handlers capture a bare this, so the wrapper runs them only while the handle still resolves.
    // Listeners added with owned set are registered under kOwner, by which the destructor removes
    // them; the others carry no owner, and the handle check alone stops them after destruction.
    auto listen = [&](const char16_t* id, std::function<void(YzIEvent*)> handler, bool owned) {
      ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
          MakeEventListener([self = self_.Handle(), handler](LPCWSTR, YzIEvent* event) -> HRESULT {
            if (self.Get()) handler(event);
            return S_OK;
          }));
      if (owned) events->AddEventListenerEx(id, kOwner, listener.Get(), false);
      else events->AddEventListener(id, listener.Get(), false);
    };
    // This event and the importer's both load the store. Whichever comes first does the work, as
    // LoadBookmarkFile returns at once when loaded_ is set.
    listen(u"Client.Initialize", [this](YzIEvent*) { LoadBookmarkFile(); }, true);
    listen(u"Importer.PreExecute", [this](YzIEvent*) { LoadBookmarkFile(); }, true);
    listen(u"Client.Finalize", [this](YzIEvent*) { OnClientFinalize(); }, true);
    listen(u"FaviconManager.Changed", [this](YzIEvent* event) { OnFaviconChanged(event); }, true);
    listen(u"Client.Install", [this](YzIEvent*) { OnClientInstall(); }, false);
    listen(u"OmbrixPassV3.OmbrixFS.Test.Sync", [this](YzIEvent* event) { ombrixFs_->OnTestSync(event); }, false);
  }
  // One task object serves the manager's whole life; PostSession posts it again under the same
  // name for each new wait.
  sessionTask_ = ComPtr<YzITask>::Adopt(MakeTask([self = self_.Handle()] {
    if (auto* me = self.Get()) me->RunSessionTask();
  }));
}

// The handle is invalidated first so that a notification raised by the Commit below, or a late
// task or event, no longer reaches a half-destroyed object. An open transaction is closed in the
// tree, but no file is written here.
BookmarkManagerV3::~BookmarkManagerV3() {
  self_.Invalidate();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSessionTask);
  if (changeSetOpen_) {
    tree_->Commit();
    changeSetOpen_ = false;
  }
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    for (const char16_t* owner : {kOwner, u"YzBookmarkManagerV3.PassSync", u"YzBookmarkManagerV3.PassSync.After"})
      events->RemoveEventListenersOf(owner);
}

STDMETHODIMP BookmarkManagerV3::GetGUID(YzIString** guid) { return HandOutText(guid, u"{00CDCE44-8D25-4E34-91DF-DB040411390D}"); }

// --- change sets ---

void BookmarkManagerV3::PostSession(YzITaskService* tasks) {
  // Cancelling first restarts the wait. Edits at 0, 150 and 300 ms therefore lead to one commit at
  // about 500 ms, not three.
  tasks->CancelTask(kSessionTask);
  tasks->PostDelayedTask(sessionTask_.Get(), kSessionTask, kSessionDelayMillis, false);
}

// Must run before the tree is changed, so that the change falls inside the transaction. Later
// edits join the open one and only push the timer back. Without a task service the set stays open
// until Commit, OnClientFinalize or the destructor closes it.
void BookmarkManagerV3::ScheduleSession() {
  if (!changeSetOpen_) {
    tree_->BeginTransaction();
    changeSetOpen_ = true;
  }
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) PostSession(tasks.Get());
}

void BookmarkManagerV3::RunSessionTask() {
  // While a sync is pending the transaction stays open and the task tries again after another full
  // delay, so the timer does not commit in the middle of a sync.
  if (tree_->IsSyncPending()) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) PostSession(tasks.Get());
    return;
  }
  if (changeSetOpen_) {
    tree_->Commit();
    changeSetOpen_ = false;
  }
  // Saving follows the commit so that the file holds the finished change set.
  SaveBookmarkFile();
  exportPending_ = true;
}

// Ends the session now instead of waiting for the timer. With no open set it just requests an
// export and writes no file.
STDMETHODIMP BookmarkManagerV3::Commit() {
  exportPending_ = true;
  if (!changeSetOpen_) return S_OK;
  // Without this the waiting task would still run after the commit and save the same state again.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSessionTask);
  tree_->Commit();
  changeSetOpen_ = false;
  SaveBookmarkFile();
  return S_OK;
}

// The new id is generated here and handed out only if the tree accepts the item; on failure *id
// stays null. A null parentId reaches the tree as an empty text.
STDMETHODIMP BookmarkManagerV3::CreateItem(LPCWSTR parentId, INT type, YzIString** id) {
  if (!id) return E_POINTER;
  *id = nullptr;
  return GuardHResult([&] {
    ScheduleSession();
    const std::u16string made = NewBookmarkId();
    const HRESULT result = tree_->CreateItem(made, Text(parentId), type);
    if (SUCCEEDED(result)) *id = YziString::FromStdString(made);
    return result;
  });
}

STDMETHODIMP BookmarkManagerV3::DeleteItem(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  ScheduleSession();
  return tree_->DeleteItem(id);
}

// Answers S_OK for any non-null id, whereas DeleteItem passes on the tree's own result.
STDMETHODIMP BookmarkManagerV3::RemoveItem(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  ScheduleSession();
  tree_->RemoveItem(id);
  return S_OK;
}

// An empty value is accepted and passed to the tree; only null is refused. OnFaviconChanged writes
// through here too, so its updates join the current session.
STDMETHODIMP BookmarkManagerV3::SetProperty(LPCWSTR id, LPCWSTR key, LPCWSTR value) {
  if (!id || !key || !value) return E_INVALIDARG;
  ScheduleSession();
  return tree_->ModifyItem(id, key, value);
}

STDMETHODIMP BookmarkManagerV3::MoveItem(LPCWSTR id, LPCWSTR newParentId, double position) {
  if (!id || !newParentId) return E_INVALIDARG;
  ScheduleSession();
  return tree_->MoveItem(id, newParentId, position);
}

STDMETHODIMP BookmarkManagerV3::AddLabel(LPCWSTR id, LPCWSTR labelId) {
  if (!id || !labelId) return E_INVALIDARG;
  ScheduleSession();
  return tree_->AddLabel(id, labelId);
}

STDMETHODIMP BookmarkManagerV3::RemoveLabel(LPCWSTR id, LPCWSTR labelId) {
  if (!id || !labelId) return E_INVALIDARG;
  ScheduleSession();
  return tree_->RemoveLabel(id, labelId);
}

STDMETHODIMP BookmarkManagerV3::SetPropertiesJson(LPCWSTR id, LPCWSTR json) {
  if (!id || !json) return E_INVALIDARG;
  ScheduleSession();
  return tree_->SetProperties(id, json);
}

// --- reading ---

STDMETHODIMP BookmarkManagerV3::GetItemCount(ULONGLONG* count) {
  if (!count) return E_POINTER;
  if (!tree_) return E_FAIL;
  *count = tree_->ItemCount();
  return S_OK;
}

// Gives the translated name of a built-in folder or label and an empty text for any other id,
// which tells GetStringProperty to use the item's own name. Translation happens on each call; the
// table holds just the source texts.
std::u16string BookmarkManagerV3::PermanentName(const std::u16string& id) {
  static const std::pair<const char16_t*, const char16_t*> kNames[] = {
      {kRootFolderId, u"ブックマークフォルダ"},
      {kUnclassifiedId, u"未整理のブックマーク"},
      {kBookmarkBarId, u"ブックマークバー"},
      {kFavoriteLabelId, u"リボン"},
      {kWorkTrayId, u"作業トレイ"},
      {kVirtualMenuId, u"ブックマークメニュー"},
      {kVirtualUnlabelledId, u"ラベルなし"},
      {kVirtualAllId, u"すべてのブックマーク"},
  };
  if (id == kLabelRootId) return u"!error!";
  for (const auto& [key, name] : kNames)
    if (id == key) return TranslateText(name, __FILE__, __LINE__);
  return {};
}

// Expects one of the three virtual ids: whatever is neither the menu nor the unlabelled folder is
// answered with all bookmarks. The menu lists the root's children in their order, without the
// bookmark bar; the other two follow the order of tree_->Items().
std::vector<std::u16string> BookmarkManagerV3::VirtualChildren(const std::u16string& id) const {
  std::vector<std::u16string> ids;
  if (id == kVirtualMenuId) {
    if (const BookmarkTreeItem* root = tree_->Find(kRootFolderId))
      for (const BookmarkTreeItem* child : root->children)
        if (child->id != kBookmarkBarId) ids.push_back(child->id);
    return ids;
  }
  const bool unlabelledOnly = id == kVirtualUnlabelledId;
  for (const auto& [key, item] : tree_->Items()) {
    if (item->type != kBookmarkItem) continue;
    // The favourite and work tray labels do not count as labels here. A bookmark carrying just
    // those two is still listed as unlabelled; one further label takes it out.
    if (unlabelledOnly && std::any_of(item->labels.begin(), item->labels.end(), [](const BookmarkTreeItem* label) {
          return label->id != kFavoriteLabelId && label->id != kWorkTrayId;
        }))
      continue;
    ids.push_back(key);
  }
  return ids;
}

STDMETHODIMP BookmarkManagerV3::GetChildren(LPCWSTR id, LPCWSTR key, YzIStringArray** ids) {
  if (!id || !key) return E_INVALIDARG;
  if (!ids) return E_POINTER;
  *ids = nullptr;
  if (!tree_) return kNoTree;
  return GuardHResult([&] {
    const std::u16string which(key);
    const std::u16string itemId(id);
    // Virtual folders have children but no labels, so asking them for "label" is an invalid
    // argument.
    if (itemId == kVirtualMenuId || itemId == kVirtualUnlabelledId || itemId == kVirtualAllId) {
      if (which != u"_children") return E_INVALIDARG;
      return HandOutArray(VirtualChildren(itemId), ids);
    }
    const BookmarkTreeItem* item = tree_->Find(itemId);
    if (!item || (which != u"_children" && which != u"label")) return E_INVALIDARG;
    std::vector<std::u16string> texts;
    if (which == u"_children") {
      // Asking a non-bookmark for its "label" list gives an empty array with S_OK, not an error.
      for (const BookmarkTreeItem* child : item->children) texts.push_back(child->id);
    } else if (item->type == kBookmarkItem) {
      for (const BookmarkTreeItem* label : item->labels) texts.push_back(label->id);
    }
    return HandOutArray(texts, ids);
  });
}

STDMETHODIMP BookmarkManagerV3::GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) {
  if (!id || !key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!tree_) return kNoTree;
  return GuardHResult([&] {
    const std::u16string which(key);
    // Comes before the item lookup, so a built-in id has a display name even if the tree holds no
    // such item, and a built-in name wins over the stored one.
    if (which == u"_displayname")
      if (std::u16string name = PermanentName(id); !name.empty()) return HandOutText(value, name.c_str());
    const BookmarkTreeItem* item = tree_->Find(id);
    if (!item) return E_INVALIDARG;
    std::u16string text;
    if (which == u"_parent") {
      // An item without a parent is reported as an error, not as an empty id.
      if (!item->parent) return E_INVALIDARG;
      text = item->parent->id;
    } else if (which == u"type") {
      text = item->GetTypeName();
    } else if (which == u"_displayname") {
      text = item->name;
    } else if (which == u"foldercolor") {
      // The colour sits inside the "individual" property, itself a list of key-value pairs. A
      // missing or empty entry gives "Gray", so text[0] below exists; a lower-case first letter is
      // raised, turning "blue" into "Blue".
      const auto pairs = ParseKeyValueList(item->GetProperty(u"individual"));
      auto color = pairs.find(u"foldercolor");
      text = color == pairs.end() || color->second.empty() ? std::u16string(u"Gray") : color->second;
      if (text[0] >= u'a' && text[0] <= u'z') text[0] = char16_t(text[0] - u'a' + u'A');
    } else {
      text = item->GetProperty(which);
    }
    return HandOutText(value, text.c_str());
  });
}

STDMETHODIMP BookmarkManagerV3::GetIntProperty(LPCWSTR id, LPCWSTR key, LONGLONG* value) {
  if (!id || !key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  if (!tree_) return kNoTree;
  const BookmarkTreeItem* item = tree_->Find(id);
  if (!item) return E_INVALIDARG;
  const std::u16string which(key);
  if (which == u"permanent") *value = item->permanent ? 1 : 0;
  else if (which == u"type") *value = item->type;
  else if (which == u"addtime") *value = item->addtime;
  else if (which == u"lastupdatetime") *value = item->lastupdatetime;
  else if (which == u"color" || which == u"feed") *value = NumberOf(item->GetProperty(which));
  else if (which == u"_position") {
    *value = 0;
    // The position is the zero-based index among the parent's children, so the third child gives
    // 2. An item without a parent gives 0, the same as a first child.
    if (item->parent) {
      const auto& siblings = item->parent->children;
      auto it = std::find(siblings.begin(), siblings.end(), item);
      if (it != siblings.end()) *value = LONGLONG(it - siblings.begin());
    }
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

STDMETHODIMP BookmarkManagerV3::FindItemsByProperty(LPCWSTR key, LPCWSTR value, YzIStringArray** ids) {
  if (!key || !value) return E_INVALIDARG;
  if (!ids) return E_POINTER;
  *ids = nullptr;
  return GuardHResult([&] {
    std::vector<std::u16string> found;
    const std::u16string which(key), wanted(value);
    for (const auto& [id, item] : tree_->Items()) {
      // Name, uri and favicon are compared on every item. For other keys an item lacking the key
      // is skipped; otherwise a search for an empty value would also match items that never had
      // the property.
      if (which != u"name" && which != u"uri" && which != u"favicon" && !item->properties.count(which)) continue;
      if (item->GetProperty(which) == wanted) found.push_back(id);
    }
    return HandOutArray(found, ids);
  });
}

STDMETHODIMP BookmarkManagerV3::GetAllItems(YzIArray** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  return GuardHResult([&] {
    auto array = YziArray::Create();
    if (!array) return E_FAIL;
    for (const auto& [id, item] : tree_->Items()) {
      auto entry = YziStringDictionary::Create();
      if (!entry) return E_FAIL;
      entry->SetValue(u"type", item->GetTypeName().c_str());
      // Runs after "type" is set, so a property listed under that same name would overwrite the
      // type name.
      for (const std::u16string& key : item->GetPropertyNames()) entry->SetValue(key.c_str(), item->GetProperty(key).c_str());
      array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
    }
    *items = ComPtr<YzIArray>(std::move(array)).Detach();
    return S_OK;
  });
}

// --- JSON forms and extra values ---

STDMETHODIMP BookmarkManagerV3::ExportJson(YzIString** json) {
  if (!json) return E_POINTER;
  *json = nullptr;
  return GuardHResult([&] {
    std::u16string text;
    const HRESULT result = tree_->SerializeSyncPayload(text);
    if (SUCCEEDED(result)) *json = YziString::FromStdString(text);
    return result;
  });
}

STDMETHODIMP BookmarkManagerV3::ImportJson(LPCWSTR json) {
  if (!json) return E_INVALIDARG;
  return GuardHResult([&] {
    const HRESULT result = tree_->ParseSyncPayload(json, {}, true);
    // Saves directly, outside any session, and only on exactly S_OK; another success code is
    // returned without writing the file.
    if (result == S_OK) SaveBookmarkFile();
    return result;
  });
}

STDMETHODIMP BookmarkManagerV3::ExportItemJson(LPCWSTR id, YzIString** json) {
  if (!id) return E_INVALIDARG;
  if (!json) return E_POINTER;
  *json = nullptr;
  return GuardHResult([&] {
    std::u16string text;
    // The tree's result is not passed on: the caller gets S_OK and whatever text was produced,
    // empty if there was none.
    tree_->ExportItemJson(id, text);
    *json = YziString::FromStdString(text);
    return S_OK;
  });
}

STDMETHODIMP BookmarkManagerV3::GetExtraValue(LPCWSTR key, YzIString** json) {
  if (!key) return E_INVALIDARG;
  if (!json) return E_POINTER;
  *json = nullptr;
  return GuardHResult([&] {
    UnknownPtr value;
    std::u16string text;
    // A key that is not there gives an empty text with S_OK, so callers tell a missing value by
    // its emptiness.
    if (extra_ && SUCCEEDED(extra_->GetValue(key, value.Put())) && value) text = ValueObjectToJsonValue(value.Get()).Serialize();
    *json = YziString::FromStdString(text);
    return S_OK;
  });
}

STDMETHODIMP BookmarkManagerV3::SetExtraValue(LPCWSTR key, LPCWSTR json) {
  if (!key || !json) return E_INVALIDARG;
  return GuardHResult([&] {
    // Extra values lie outside the tree, yet the session is what gets them to disk: its save
    // passes extra_ to the storage along with the document.
    ScheduleSession();
    // An empty text leaves the stored value as it was; it does not clear it.
    if (!*json) return S_OK;
    auto parsed = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(json));
    if (!parsed) return E_FAIL;
    return extra_->SetValue(key, parsed.Get());
  });
}

// The account reads this flag through its callback whenever it asks, so a change takes effect
// without telling it. The edit methods here do not consult it.
STDMETHODIMP BookmarkManagerV3::SetEnabled(BOOL enabled) {
  enabled_ = enabled != FALSE;
  return S_OK;
}

STDMETHODIMP BookmarkManagerV3::IsEnabled(BOOL* enabled) {
  if (!enabled) return E_POINTER;
  *enabled = enabled_ ? TRUE : FALSE;
  return S_OK;
}

STDMETHODIMP BookmarkManagerV3::MergeFile(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  return GuardHResult([&] {
    const HRESULT result = tree_->MergeWithBase(ReadUtf8TextFile(path));
    if (result == S_OK) SaveBookmarkFile();
    return result;
  });
}

// --- notifications and favicons ---

void BookmarkManagerV3::OnTreeNotification(const std::u16string& name) {
  const bool commit = name == u"post_commit";
  if (!commit && name != u"post_deserialize") return;
  // Favicon links are registered on the first deserialise alone, before the update event goes out.
  // Later ones, such as a reload or an import, just fire the event.
  if (!commit && firstLoad_) {
    firstLoad_ = false;
    RegisterFavicons();
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", u"BookmarkManagerV3.Update");
  parameters->SetValue(u"type", commit ? u"commit" : u"deserialize");
  events->FireEventNow(u"BookmarkManagerV3.Update", parameters.Get(), nullptr);
}

void BookmarkManagerV3::RegisterFavicons() {
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!favicons) return;
  for (const auto& [id, item] : tree_->Items())
    if (item->type == kBookmarkItem && !item->uri.empty() && !item->favicon.empty())
      favicons->CreateLink(item->uri.c_str(), item->favicon.c_str());
}

void BookmarkManagerV3::OnFaviconChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return;
  auto read = [&](const char16_t* key) {
    ComPtr<YzIString> text;
    LPCWSTR buffer = nullptr;
    if (FAILED(parameters->GetValue(key, text.Put())) || !text || FAILED(text->GetBuffer(&buffer)) || !buffer) return std::u16string();
    return std::u16string(buffer);
  };
  const std::u16string kind = read(u"event"), uri = read(u"uri-id");
  // Passes only the finished, successful report of a link or request; other stages and kinds are
  // ignored.
  if (read(u"timing") != u"after" || read(u"result") != u"true" || (kind != u"CreateLink" && kind != u"Request")) return;
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  ComPtr<YzIString> favicon;
  LPCWSTR buffer = nullptr;
  // The address comes from the favicon service, not from the event, and an empty one leaves the
  // bookmarks unchanged.
  if (!favicons || FAILED(favicons->GetLink(uri.c_str(), favicon.Put())) || !favicon || FAILED(favicon->GetBuffer(&buffer)) ||
      !buffer || !*buffer)
    return;
  const std::u16string address(buffer);
  // Ids are collected first so that the tree is not modified while its items are being walked.
  // Bookmarks that already have this address are left out, so an event with no news opens no
  // session and causes no save.
  std::vector<std::u16string> owners;
  for (const auto& [id, item] : tree_->Items())
    if (item->uri == uri && item->favicon != address) owners.push_back(id);
  for (const auto& id : owners) SetProperty(id.c_str(), u"favicon", address.c_str());
}

// Detach gives the caller the reference, which the caller must release.
IUnknown* CreateBookmarkManagerV3Object() { return static_cast<YzIPlugin*>(BookmarkManagerV3::Make().Detach()); }

}  // namespace bookmark

IUnknown* CreateBookmarkManagerV3() { return bookmark::CreateBookmarkManagerV3Object(); }
