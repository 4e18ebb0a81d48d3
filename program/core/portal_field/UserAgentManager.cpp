/*
 * Merges two JSON files into one list of user-agent entries, then serves and edits that list.
 * Until "Client.Visible" has been handled, each query or change calls Load first; from then on
 * entries_ in memory is what counts. The changing methods share one course: check the arguments,
 * load if needed, alter entries_, then have Save write the whole list to the user's file. The
 * shipped file is only read.
 */
#include "UserAgentManager.h"

#include <algorithm>
#include <optional>

#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/kernel/file.h"

namespace portal_field {
namespace {

std::u16string TextIn(YzIDictionary* object, LPCWSTR key) {
  UnknownPtr value;
  if (!object || FAILED(object->GetValue(key, value.Put())) || !value) return {};
  return tab::ValueText(value.Get());
}

// The entries of a file's "UserAgent" array; nothing when the file is missing or unreadable.
std::optional<std::vector<UserAgentEntry>> ReadEntries(const std::u16string& path) {
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  std::vector<UserAgentEntry> entries;
  auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(ReadUtf8TextFile(path.c_str())));
  UnknownPtr list;
  // A file that exists but gives no "UserAgent" value yields an empty list, not nullopt; Load
  // treats the two differently.
  if (!root || FAILED(root->GetValue(u"UserAgent", list.Put())) || !list) return entries;
  VisitArray(list.As<YzIArray>().Get(), [&](IUnknown* item) {
    auto entry = UnknownPtr(item).As<YzIDictionary>();
    if (!entry) return;
    // A missing key reads as empty text, so an entry without "embed" counts as the user's own, and
    // one without "id" as a separator.
    entries.push_back({TextIn(entry.Get(), u"id"), TextIn(entry.Get(), u"name"), TextIn(entry.Get(), u"user-agent"),
                       TextIn(entry.Get(), u"embed") == u"true"});
  });
  return entries;
}

ComPtr<YziStringDictionary> EntryDictionary(const UserAgentEntry& entry) {
  return tab::MakeParameters({{u"id", entry.id},
                              {u"name", entry.name},
                              {u"user-agent", entry.userAgent},
                              {u"embed", entry.embed ? u"true" : u"false"}});
}

}  // namespace

UserAgentManager::UserAgentManager() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) subscriptions_->Add(u"Client.Visible", static_cast<YzIEventListener*>(this), 0);
}

UserAgentManager::~UserAgentManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

std::u16string UserAgentManager::FilePath(LPCWSTR folderKey) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!directories || !translator) return {};
  StringPtr language;
  translator->GetCurrentLanguage(language.Put());
  std::u16string name = tab::TextOf(language.Get());
  // An empty language falls back to "1041", giving "1041_UserAgent.json". If the services or the
  // folder are missing the path is empty, which ReadEntries and Save both turn down.
  if (name.empty()) name = u"1041";
  const std::u16string folder = DirectoryPath(directories.Get(), folderKey);
  if (folder.empty()) return {};
  return tab::JoinPath(folder, {name + u"_UserAgent.json"});
}

HRESULT UserAgentManager::Load() {
  // Checked before the clear, so that a call without the services leaves the list as it was.
  if (!ServiceByName<YzIDirectoryService>("DirectoryService") || !ServiceByName<YzITranslatorService>("TranslatorService"))
    return E_FAIL;
  entries_.clear();
  const auto user = ReadEntries(FilePath(u"user.setting.override"));
  if (user) entries_ = *user;
  const auto shipped = ReadEntries(FilePath(u"rc.langs"));
  if (!shipped) return S_OK;
  // Without a user file the shipped list is taken whole, separators included. Otherwise it is
  // merged by id: user entries A, B and shipped entries B, a separator, C end as A, the shipped B,
  // C. Shipped separators are skipped then, since their empty id would match the first separator
  // of the user's list.
  for (const UserAgentEntry& entry : *shipped) {
    if (!user) {
      entries_.push_back(entry);
    } else if (!entry.id.empty()) {
      if (UserAgentEntry* known = Find(entry.id))
        *known = entry;
      else
        entries_.push_back(entry);
    }
  }
  return S_OK;
}

void UserAgentManager::Save() {
  const std::u16string path = FilePath(u"user.setting.override");
  auto list = YziArray::Create();
  auto root = YziDictionary::Create();
  if (path.empty() || !list || !root) return;
  for (const UserAgentEntry& entry : entries_) list->Add(static_cast<YzIStringDictionary*>(EntryDictionary(entry).Get()));
  root->SetValue(u"UserAgent", list.Get());
  SaveValueAsJsonFile(path.c_str(), root.Get());
}

// The pointer leads into entries_ and holds only until the vector next grows or shrinks, so use it
// before any push_back or erase.
UserAgentEntry* UserAgentManager::Find(const std::u16string& id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const UserAgentEntry& e) { return e.id == id; });
  return it == entries_.end() ? nullptr : &*it;
}

STDMETHODIMP UserAgentManager::AddUserAgent(LPCWSTR name, LPCWSTR userAgent, YzIString** id) {
  if (!name || !userAgent) return E_INVALIDARG;
  if (!id) return E_POINTER;
  // Before "Client.Visible" the list is read afresh for each query: a change must start from
  // the files, or the save would write the one entry over everything else.
  if (!loaded_) Load();
  const std::u16string made(CreateGuidString().GetString());
  // False for embed makes the entry one of the user's own, which the menu offers for editing.
  entries_.push_back({made, name, userAgent, false});
  Save();
  *id = YziString::FromStdString(made);
  return S_OK;
}

STDMETHODIMP UserAgentManager::RemoveUserAgent(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  if (!loaded_) Load();
  UserAgentEntry* entry = Find(id);
  if (!entry) return E_FAIL;
  // The pointer's distance from data() is the index: the third entry gives 2 and erases begin() +
  // 2.
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  Save();
  return S_OK;
}

STDMETHODIMP UserAgentManager::EditUserAgent(LPCWSTR id, LPCWSTR name, LPCWSTR userAgent) {
  if (!id || !name || !userAgent) return E_INVALIDARG;
  if (!loaded_) Load();
  UserAgentEntry* entry = Find(id);
  if (!entry) return E_FAIL;
  // The id and the embed flag stay, so tabs that store the id still find the entry.
  entry->name = name;
  entry->userAgent = userAgent;
  Save();
  return S_OK;
}

STDMETHODIMP UserAgentManager::GetUserAgents(YzIArray** entries) {
  if (!entries) return E_POINTER;
  if (!loaded_) Load();
  auto list = YziArray::Create();
  if (!list) return E_OUTOFMEMORY;
  for (const UserAgentEntry& entry : entries_) list->Add(static_cast<YzIStringDictionary*>(EntryDictionary(entry).Get()));
  *entries = ComPtr<YzIArray>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP UserAgentManager::GetUserAgent(LPCWSTR id, YzIStringDictionary** entry) {
  if (!id) return E_INVALIDARG;
  if (!entry) return E_POINTER;
  if (!loaded_) Load();
  const UserAgentEntry* found = Find(id);
  if (!found) return E_FAIL;
  *entry = ComPtr<YzIStringDictionary>(EntryDictionary(*found)).Detach();
  return S_OK;
}

STDMETHODIMP UserAgentManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{4E24330C-063A-4708-B899-B2F6AB9A4D16}");
}

STDMETHODIMP UserAgentManager::OnEvent(LPCWSTR eventId, YzIEvent*) {
  if (std::u16string(eventId ? eventId : u"") != u"Client.Visible") return S_OK;
  Load();
  loaded_ = true;
  // The result is dropped, as the call is made for the lookup alone. The constructor of
  // UserAgentPlugin is where the menu and command events are subscribed.
  PluginByName<IUnknown>("UserAgentPlugin");
  return S_OK;
}

}  // namespace portal_field

IUnknown* CreateUserAgentManager() {
  return static_cast<YzIUserAgentManager*>(portal_field::UserAgentManager::Make().Detach());
}
