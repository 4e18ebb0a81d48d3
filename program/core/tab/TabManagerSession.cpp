// The tab session file and its backups. Every file is put in place by a rename within its
// folder, so that a crash or a kill at any moment leaves the last complete save, or the one
// before it, where the loader looks. UI thread.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <deque>
#include <vector>

#include "TabController.h"
#include "TabControllerEco.h"
#include "TabControllerSavedTab.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "TabSection.h"
#include "TabSessionJson.h"
#include "TabSessionRecord.h"
#include "core_library/BackupNames.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/HResultGuard.h"
#include "core_library/JsonFileTree.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"
#include "platform/kernel/file_links.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tab {
namespace {

constexpr std::size_t kKeptTimedBackups = 30;

std::atomic<TabManager::SaveStepHook> saveStepHook{nullptr};

void SaveStep(int step) {
  if (auto hook = saveStepHook.load()) hook(step);
}

std::u16string FileNameOf(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names of the files in the folder that match the wildcard pattern.
std::vector<std::u16string> ListFiles(const std::u16string& folder, const std::u16string& pattern) {
  std::vector<std::u16string> names;
  std::u16string query = JoinPath(folder, {pattern});
  if (query.empty()) return names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(query.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// "<hex>-<hex>": the middle of the temporary names the platform's file replacement gives.
bool IsReplacementStamp(std::u16string_view text) {
  std::size_t dash = text.find(u'-');
  if (dash == std::u16string_view::npos || dash == 0 || dash + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != dash && !IsHexDigit(text[i])) return false;
  return true;
}

// A temporary of a file replacement for `target` (or for `target` + ".tmp") that a killed save
// left behind.
bool IsLeftTemporary(const std::u16string& name, const std::u16string& target) {
  if (name.size() <= target.size() + 5 || name.compare(0, target.size() + 1, target + u".") != 0) return false;
  if (name.compare(name.size() - 4, 4, u".tmp") != 0) return false;
  std::u16string_view middle(name);
  middle = middle.substr(target.size() + 1, name.size() - target.size() - 5);
  if (middle.substr(0, 4) == u"tmp.") middle = middle.substr(4);
  return IsReplacementStamp(middle);
}

// Copies through the platform's durable replacement: the target is the old copy or the new
// one, never a cut one.
bool CopyFileDurably(const std::u16string& from, const std::u16string& to) {
  // The session file is only ever replaced, never written in place: a backup may be a second
  // name of it, which costs no copy.
  if (tw::ReplaceFileWithLink(from.c_str(), to.c_str())) return true;
  std::string bytes;
  if (!tw::ReadWholeFile(from.c_str(), bytes)) return false;
  return tw::ReplaceFileContents(to.c_str(), bytes);
}

std::u16string TimedBackupName() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return backup_names::TabBackupName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
}

ULONGLONG ParseUnsigned64(const std::u16string& text) { return ParseUnsigned(text); }

UINT CountOf(YzIArray* array) {
  UINT count = 0;
  if (array) array->GetCount(&count);
  return count;
}

// Restores the flag on every way out.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), previous_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = previous_; }

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

void TabManager::SetSaveStepHookForTesting(SaveStepHook hook) { saveStepHook.store(hook); }

// --- the group object ---

ComPtr<YzIDictionary> TabGroup::Serialize() {
  auto saved = YziDictionary::Create();
  if (!saved) return {};
  auto text = [](const std::u16string& value) { return StringPtr::Adopt(YziString::FromStdString(value)); };
  saved->SetValue(u"group-id", text(idText_).Get());
  YzITab* shown = active_ ? active_ : activated_;
  std::u16string shownId = IdOf(shown);
  for (LPCWSTR key : {u"name", u"title", u"z-order"}) {
    std::u16string value = GroupText(this, key);
    if (!value.empty()) saved->SetValue(key, text(value).Get());
  }
  auto sections = YziArray::Create();
  auto sectionsData = YziArray::Create();
  if (!sections || !sectionsData) return {};
  if (GroupText(this, u"private") == u"true") {
    // A private group keeps no history: one tab with the new-tab page stands for it.
    std::u16string id = shownId;
    if (id.empty()) {
      CStringW guid = CreateGuidString();
      id.assign(guid.GetString(), guid.GetLength());
    }
    auto tab = YziDictionary::Create();
    auto section = YziArray::Create();
    tab->SetValue(u"tab-id", text(id).Get());
    tab->SetValue(u"uri", text(GetNewTabDefaultAddress()).Get());
    section->Add(tab.Get());
    sections->Add(section.Get());
  } else {
    auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
    for (auto& section : sections_) {
      ComPtr<YzIArray> tabs = section->SerializeTabs(pages.Get());
      // A section whose tabs are all left out (closing, blank or unrestorable) would come back as
      // a section without tabs, which nothing removes again (a section goes when its last tab
      // leaves) and every later save would write once more: it goes from the file with its data.
      if (!tabs || CountOf(tabs.Get()) == 0) continue;
      sections->Add(tabs.Get());
      if (auto object = section->SavedSectionData()) sectionsData->Add(object.Get());
    }
  }
  if (!shownId.empty()) saved->SetValue(u"active-tab", text(shownId).Get());
  // Saved now: a later save without changes has nothing to write.
  modified_ = false;
  saved->SetValue(u"sections", sections.Get());
  saved->SetValue(u"sections-data", sectionsData.Get());
  return saved;
}

void TabGroup::WriteSession(SessionJsonText& json, int depth, YzIPageDataManager* pages) {
  YzITab* shown = active_ ? active_ : activated_;
  const std::u16string shownId = IdOf(shown);
  std::u16string texts[3];
  std::vector<SessionJsonText::Member> members;
  members.push_back({u"group-id", idText_});
  const char16_t* const keys[] = {u"name", u"title", u"z-order"};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    texts[i] = GroupText(this, keys[i]);
    if (!texts[i].empty()) members.push_back({keys[i], texts[i]});
  }
  if (!shownId.empty()) members.push_back({u"active-tab", shownId});
  // The sections that have tabs in the file, each with its data after them.
  std::vector<TabSection*> written;
  std::u16string privateId, address;
  const bool privately = GroupText(this, u"private") == u"true";
  if (privately) {
    // A private group keeps no history: one tab with the new-tab page stands for it.
    privateId = shownId;
    if (privateId.empty()) {
      CStringW guid = CreateGuidString();
      privateId.assign(guid.GetString(), guid.GetLength());
    }
    address = GetNewTabDefaultAddress();
  }
  const std::function<void(int)> sections = [&](int at) {
    json.Array([&](const std::function<int()>& next) {
      if (privately) {
        const int section = next();
        json.Array([&](const std::function<int()>& nextTab) {
          std::vector<SessionJsonText::Member> tab{{u"tab-id", privateId}, {u"uri", address}};
          json.NoteOwnTabId(privateId);
          json.Object(tab, nextTab());
        }, section);
        return;
      }
      for (auto& section : sections_) {
        // As in Serialize: a section none of whose tabs is saved goes with its data.
        const std::vector<Tab*> tabs = section->SavedTabs();
        if (tabs.empty()) continue;
        written.push_back(section.Get());
        json.Array([&](const std::function<int()>& nextTab) {
          for (Tab* tab : tabs) tab->WriteSessionRecord(json, nextTab, pages);
        }, next());
      }
    }, at);
  };
  // Written after the sections, whose writing finds the sections that go with data.
  const std::function<void(int)> sectionsData = [&](int at) {
    json.Array([&](const std::function<int()>& next) {
      for (TabSection* section : written) section->WriteSessionData(json, next());
    }, at);
  };
  members.push_back({u"sections", {}, &sections});
  members.push_back({u"sections-data", {}, &sectionsData});
  modified_ = false;
  json.Object(members, depth);
}

void TabGroup::NoteHeldAdd(TabSection* section, YzITab* tab) {
  heldSection_ = section;
  heldSectionId_.clear();
  // A tab object of ours gives its id in place, into the text's own block.
  if (const auto* own = dynamic_cast<const Tab*>(tab)) heldTabId_.assign(own->IdText());
  else heldTabId_ = IdOf(tab);
}

void TabGroup::LetHeldSectionGo(TabSection* section) {
  if (section != heldSection_) return;
  heldSectionId_ = section->IdText();
  heldSection_ = nullptr;
}

// The held additions as one "AddTab" pair, named by the last tab added and its section: a
// listener that reads the group on either side finds every loaded tab in place, as it did after
// the last tab's own pair.
void TabGroup::AnnounceHeldAdds() {
  if (heldTabId_.empty() || !owner_ || owner_->IsClosed()) return;
  if (heldSection_) LetHeldSectionGo(heldSection_);
  auto parameters = MakeParameters({{u"id", idText_},
                                    {u"timing", u"before"},
                                    {u"section-id", heldSectionId_},
                                    {u"group-id", idText_},
                                    {u"tab-id", heldTabId_},
                                    {u"event", u"AddTab"}});
  heldSectionId_.clear();
  heldTabId_.clear();
  if (!parameters) return;
  ComPtr<TabGroup> self(this);
  FireNow(u"TabGroup.Changed", parameters.Get());
  // Listeners read copies of the parameters, so the "after" fire reuses them.
  parameters->SetValue(u"timing", u"after");
  FireNow(u"TabGroup.Changed", parameters.Get());
}

void TabGroup::Deserialize(WideJsonObject& saved, SharedTextVariants& shared) {
  if (!owner_) return;
  ComPtr<TabGroup> self(this);
  heldSection_ = nullptr;
  heldSectionId_.clear();
  heldTabId_.clear();
  {
    FlagScope holding(holdingAdds_, true);
    DeserializeTabs(saved, shared);
  }
  AnnounceHeldAdds();
  std::u16string activeId = SavedText(saved, u"active-tab");
  if (!activeId.empty())
    for (YzITab* each : AllTabs()) {
      // A tab of ours is compared in its own text, without a string object made of its id.
      const auto* own = dynamic_cast<const Tab*>(each);
      if (own ? own->IdText() == activeId : IdOf(each) == activeId) {
        SetActiveTabQuietly(each);
        break;
      }
    }
  WideJsonArray* data = SavedArray(saved, u"sections-data");
  TabSection* previous = nullptr;
  TabSection::SavedDisplay previousDisplay;
  for (std::size_t i = 0; data && i < data->size() && i < sections_.size(); ++i) {
    const auto* object = (*data)[i].GetPayload<WideJsonObject>();
    if (!object) continue;
    const TabSection::SavedDisplay display = TabSection::ReadSavedDisplay(*object);
    const bool alone = sections_[i]->RestoreSectionData(*object, display, previous, &previousDisplay);
    previous = alone ? sections_[i].Get() : nullptr;
    previousDisplay = display;
  }
  modified_ = false;
}

void TabGroup::DeserializeTabs(WideJsonObject& saved, SharedTextVariants& shared) {
  std::u16string name;
  for (const auto& [key, value] : saved) {
    if (key.View() == u"sections") continue;
    // What the value objects hold of it: a string object's text, none for a JSON null, else the
    // empty text.
    std::u16string_view text;
    if (!JsonMemberStringText(value, text)) continue;
    name.assign(key.View());
    properties_->SetValue(name.c_str(), text.empty() ? u"" : text.data());
  }
  std::u16string activeId = SavedText(saved, u"active-tab");
  if (!activeId.empty()) properties_->SetValue(u"init.active-tab", activeId.c_str());
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  auto* controller = owner_->Controller();
  WideJsonArray* sections = SavedArray(saved, u"sections");
  if (!sections) return;
  for (WideJsonValue& item : *sections) {
    auto* tabs = item.GetPayload<WideJsonArray>();
    if (!tabs) continue;
    if (pages) {
      for (WideJsonValue& tabItem : *tabs) {
        auto* tab = tabItem.GetPayload<WideJsonObject>();
        const WideJsonValue* data = tab ? JsonMember(*tab, u"page-data") : nullptr;
        const auto* object = data ? data->GetPayload<WideJsonObject>() : nullptr;
        if (!object) continue;
        const std::u16string id = SavedText(*tab, u"tab-id");
        for (const auto& [dataKey, dataValue] : *object) {
          if (dataValue.IsNull()) continue;
          name.assign(dataKey.View());
          pages->SetValue(id.c_str(), name.c_str(), JsonMemberText(dataValue).c_str());
        }
      }
    }
    if (controller) controller->SavedTabs().OpenSessionTabs(this, *tabs, shared);
  }
}

// --- reading ---

namespace {

// The value objects the file was read into before hold no JSON null in an array: the groups,
// their sections and the sections' tabs and data are counted and placed the same without them.
void DropNullElements(WideJsonArray& array) {
  std::erase_if(array, [](const WideJsonValue& element) { return element.IsNull(); });
}

void DropNullElements(WideJsonObject& root) {
  WideJsonArray* groups = SavedArray(root, u"TabManager");
  if (!groups) return;
  DropNullElements(*groups);
  for (WideJsonValue& item : *groups) {
    auto* group = item.GetPayload<WideJsonObject>();
    if (!group) continue;
    if (WideJsonArray* data = SavedArray(*group, u"sections-data")) DropNullElements(*data);
    WideJsonArray* sections = SavedArray(*group, u"sections");
    if (!sections) continue;
    DropNullElements(*sections);
    for (WideJsonValue& section : *sections)
      if (auto* tabs = section.GetPayload<WideJsonArray>()) DropNullElements(*tabs);
  }
}

// Calls `visit` with each tab record of a session's groups.
template <class Visit>
void VisitSavedTabs(const WideJsonArray& groups, Visit&& visit) {
  for (const WideJsonValue& item : groups) {
    const auto* group = item.GetPayload<WideJsonObject>();
    const WideJsonArray* sections = group ? SavedArray(*group, u"sections") : nullptr;
    if (!sections) continue;
    for (const WideJsonValue& section : *sections)
      if (const auto* tabs = section.GetPayload<WideJsonArray>())
        for (const WideJsonValue& tab : *tabs)
          if (const auto* record = tab.GetPayload<WideJsonObject>()) visit(*record);
  }
}

std::size_t CountSavedTabs(const WideJsonArray& groups) {
  std::size_t count = 0;
  VisitSavedTabs(groups, [&](const WideJsonObject&) { ++count; });
  return count;
}

WideJsonArray* SessionGroups(WideJsonValue& root) {
  auto* object = root.GetPayload<WideJsonObject>();
  return object ? SavedArray(*object, u"TabManager") : nullptr;
}

// Records the link from each restored page to its favicon, but for local pages and data icons.
void LinkFavicons(const std::vector<ComPtr<Tab>>& tabs, YzIFaviconManagerV3* favicons) {
  for (auto& tab : tabs) {
    std::u16string uri = tab->PropertyText(u"uri");
    if (uri.empty()) continue;
    std::u16string scheme = uri.substr(0, uri.find(u':'));
    if (scheme == u"file" || scheme == u"chrome") continue;
    std::u16string favicon = tab->PropertyText(u"favicon-uri");
    if (favicon.empty() || favicon.substr(0, favicon.find(u':')) == u"data") continue;
    favicons->CreateLink(uri.c_str(), favicon.c_str());
  }
}

}  // namespace

bool TabManager::ValidateSessionGroups(const WideJsonArray& groups) {
  for (const WideJsonValue& item : groups) {
    // An entry that is no group would restore nothing, or shift every later group by one.
    const auto* group = item.GetPayload<WideJsonObject>();
    if (!group) return false;
    const WideJsonArray* sections = SavedArray(*group, u"sections");
    if (!sections) return false;
    for (const WideJsonValue& section : *sections)
      if (!section.IsArray()) return false;
  }
  return true;
}

bool TabManager::HasDuplicateTabIds(const WideJsonArray& groups) {
  // The ids are compared in the tree's own texts; only an id of another kind is converted to
  // its text and kept here. Each goes into an open table of twice as many slots, whose probe
  // meets an equal id at once: a set of them cost a block each, and sorting them compared
  // their texts many times over.
  std::vector<std::u16string_view> ids;
  std::deque<std::u16string> converted;
  VisitSavedTabs(groups, [&](const WideJsonObject& tab) {
    std::u16string_view id;
    if (const WideJsonValue* value = JsonMember(tab, u"tab-id")) {
      if (const std::u16string* text = value->GetPayload<std::u16string>()) id = *text;
      else id = converted.emplace_back(JsonMemberText(*value));
    }
    ids.push_back(id);
  });
  const std::size_t mask = std::bit_ceil(std::max<std::size_t>(ids.size() * 2, 16)) - 1;
  std::vector<std::uint32_t> slots(mask + 1, 0);  // an id's index + 1, or 0 when free
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::size_t slot = std::hash<std::u16string_view>{}(ids[i]) & mask;
    for (; slots[slot]; slot = (slot + 1) & mask)
      if (ids[slots[slot] - 1] == ids[i]) return true;
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  return false;
}

bool TabManager::ReadSessionFile(const std::u16string& path, WideJsonValue& root) {
  root = WideJsonValue();
  if (path.empty()) return false;
  std::string bytes;
  std::string_view text;
  if (ReadUtf8TextFileBytes(path.c_str(), bytes, text) != S_OK || text.empty() || !ParseUtf8JsonToObjectTree(text, root))
    return false;
  DropNullElements(*root.GetPayload<WideJsonObject>());
  const WideJsonArray* groups = SessionGroups(root);
  return groups && ValidateSessionGroups(*groups);
}

bool TabManager::ShellMoveFile(const std::u16string& from, const std::u16string& to) {
  // A rename within the folder: the name leads to the whole old file or the whole new one.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// --- saving ---

HRESULT TabManager::SaveSession() {
  HRESULT hr = GuardHResult([&] { return SaveSessionUnguarded(false); });
  // A shut-down that came while this save ran finishes now, with its own forced save.
  if (shutdownPending_ && !saving_) {
    shutdownPending_ = false;
    Shutdown();
  }
  return hr;
}

HRESULT TabManager::SaveSessionUnguarded(bool final) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_FALSE;
  if (ParseDecimal(
          ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.status.inittypen")) == 1)
    return S_FALSE;
  if (keepStoredSession_) return S_FALSE;
  // A save from inside another thread's sent message is skipped; the last save of a shut-down
  // is not, or the session would be lost.
  if (!final && InSendMessage()) return E_PENDING;
  if (saving_) return E_PENDING;
  FlagScope saving(saving_, true);
  if (!forceSave_) {
    bool changed = std::any_of(groups_.begin(), groups_.end(), [](const ComPtr<TabGroup>& g) { return g->IsModified(); });
    if (!changed) return S_FALSE;
  }
  forceSave_ = false;
  if (sessionFile_.empty()) return E_FAIL;

  // Written straight from the groups and tabs, in the layout the value objects' writer gives.
  std::u16string text;
  SessionJsonText json(text);
  const std::vector<ComPtr<TabGroup>> saved(groups_);
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  const std::function<void(int)> groups = [&](int depth) {
    json.Array([&](const std::function<int()>& next) {
      for (auto& group : saved)
        if (!controller_ || controller_->IsGroupClosing(group.Get()) != 1) group->WriteSession(json, next(), pages.Get());
    }, depth);
  };
  std::vector<SessionJsonText::Member> members{{u"TabManager", {}, &groups}};
  ComPtr<YzITabGroup> activeGroup;
  ComPtr<YzITab> activeTab;
  std::u16string activeId;
  if (SUCCEEDED(GetActiveGroup(activeGroup.Put())) && activeGroup &&
      SUCCEEDED(activeGroup->GetActiveTab(activeTab.Put())) && activeTab) {
    activeId = IdOf(activeTab.Get());
    members.push_back({u"active-tab", activeId});
  }
  json.Object(members, 0);

  std::u16string folder = FolderOfPath(sessionFile_);
  std::u16string name = FileNameOf(sessionFile_);
  for (const auto& left : ListFiles(folder, name + u".*-*.tmp"))
    if (IsLeftTemporary(left, name)) DeleteFileW(JoinPath(folder, {left}).c_str());

  std::u16string temporary = sessionFile_ + u".tmp";
  std::u16string old = sessionFile_ + u".old";
  SaveStep(1);
  HRESULT written = WriteUtf8TextFile(temporary.c_str(), text.c_str());
  if (FAILED(written)) return written;
  SaveStep(2);
  bool existed = FileExists(sessionFile_);
  // The last save's file steps aside without a flush of its own: until the new file's rename
  // below is flushed with the folder, whichever of these names the disk holds, the new file is
  // whole and flushed under the temporary name.
  if (!existed || MoveFileExW(sessionFile_.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) {
    if (existed) SaveStep(3);
    if (ShellMoveFile(temporary, sessionFile_)) {
      SaveStep(4);
      DeleteFileW(old.c_str());
      SaveStep(5);
    }
  }
  if (FileExists(sessionFile_) && !json.HasDuplicateTabIds()) WriteBackups(folder, name);
  return S_OK;
}

void TabManager::WriteBackups(const std::u16string& folder, const std::u16string& name) {
  std::u16string backups = JoinPath(folder, {u"backup"});
  if (backups.empty() || FAILED(EnsureFolderExists(backups.c_str()))) return;
  for (const auto& left : ListFiles(backups, u"*.*-*.tmp")) {
    std::size_t dot = left.size() > 4 ? left.rfind(u'.', left.size() - 5) : std::u16string::npos;
    if (dot != std::u16string::npos && IsLeftTemporary(left, left.substr(0, dot)))
      DeleteFileW(JoinPath(backups, {left}).c_str());
  }
  std::vector<std::u16string> copies;
  if (!keepSessionBackup_) copies.push_back(JoinPath(backups, {name + u".bak"}));
  const std::u16string timedName = TimedBackupName();
  if (std::find(backupsBeforeRestore_.begin(), backupsBeforeRestore_.end(), timedName) == backupsBeforeRestore_.end())
    copies.push_back(JoinPath(backups, {timedName}));
  // The session file was flushed by the save that put it in place, and is only ever replaced,
  // never written in place: the backups are second names of it, with one flush of their folder.
  std::vector<LPCWSTR> targets;
  for (const auto& copy : copies) targets.push_back(copy.c_str());
  const std::vector<bool> linked = tw::ReplaceFilesWithLinks(sessionFile_.c_str(), targets, true);
  SaveStep(6);
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (!linked[i]) CopyFileDurably(sessionFile_, copies[i]);
  SaveStep(7);
  // A run that began with a restore leaves the backups that were there to the next run's
  // rotation: they neither count nor go, so the user can still choose among them.
  std::vector<std::u16string> timed;
  for (auto& each : ListFiles(backups, u"tab_????????_???0.json"))
    if (backup_names::IsTabBackupName(each) &&
        std::find(backupsBeforeRestore_.begin(), backupsBeforeRestore_.end(), each) == backupsBeforeRestore_.end())
      timed.push_back(each);
  if (timed.size() > kKeptTimedBackups) {
    std::sort(timed.begin(), timed.end());
    for (std::size_t i = 0; i + kKeptTimedBackups < timed.size(); ++i) DeleteFileW(JoinPath(backups, {timed[i]}).c_str());
  }
  SaveStep(8);
}

void TabManager::KeepBackupsBeforeRestore() {
  std::u16string backups = sessionFile_.empty() ? sessionFile_ : JoinPath(FolderOfPath(sessionFile_), {u"backup"});
  if (backups.empty() || FAILED(EnsureFolderExists(backups.c_str()))) return;
  const std::u16string current = JoinPath(backups, {TimedBackupName()});
  if (!FileExists(current)) {
    WideJsonValue live;
    if (ReadSessionFile(sessionFile_, live) && !SessionGroups(live)->empty()) CopyFileDurably(sessionFile_, current);
  }
  for (auto& each : ListFiles(backups, u"tab_????????_???0.json"))
    if (backup_names::IsTabBackupName(each)) backupsBeforeRestore_.push_back(each);
}

// --- loading ---

HRESULT TabManager::LoadSession() {
  return GuardHResult([&]() -> HRESULT {
    ComPtr<TabManager> self(this);
    const bool loaderWas = loader_.IsOn();
    loader_.SetOn(false);
    std::u16string activeId;
    // The groups' records are read in place: the tree lives for the whole load.
    WideJsonValue root;
    WideJsonArray* groups = nullptr;
    // The file's groups and its active tab when it reads and has any.
    auto read = [&](const std::u16string& path) {
      if (!ReadSessionFile(path, root) || SessionGroups(root)->empty()) return false;
      activeId = SavedText(*root.GetPayload<WideJsonObject>(), u"active-tab");
      groups = SessionGroups(root);
      return true;
    };
    for (const std::u16string& path : {sessionFile_, sessionFile_.empty() ? sessionFile_ : sessionFile_ + u".tmp"}) {
      if (read(path) && !HasDuplicateTabIds(*groups)) break;
      groups = nullptr;
    }
    // What the backup holds, when the load falls back past it or short of it.
    std::size_t backupTabs = 0;
    if (!groups) {
      activeId.clear();
      // The user hears of damage only when there was a file to damage: a profile that never
      // saved a session (its first start) has none.
      bool damaged = !sessionFile_.empty() && (FileExists(sessionFile_) || FileExists(sessionFile_ + u".tmp"));
      if (damaged) {
        auto parameters = MakeParameters({{u"type", u"tab"}});
        FireNow(u"ClientWidgetFactory.UserDataCollapsed", parameters.Get());
      }
      std::u16string backup = JoinPath(FolderOfPath(sessionFile_), {u"backup", FileNameOf(sessionFile_) + u".bak"});
      if (damaged && ReadSessionFile(backup, root)) backupTabs = CountSavedTabs(*SessionGroups(root));
      for (const std::u16string& path :
           {sessionFile_.empty() ? sessionFile_ : sessionFile_ + u".old", backup,
            DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.default.tab.json")})
        if (read(path)) break;
    }
    if (!groups) {
      // Nothing restored: the next save must not put an empty session over the backup's tabs.
      if (backupTabs > 0) keepSessionBackup_ = true;
      loader_.SetOn(loaderWas);
      return S_FALSE;
    }
    const std::size_t savedTabs = std::max(CountSavedTabs(*groups), backupTabs);
    const std::size_t tabsBefore = tabs_.size() + waiting_.size();
    // The index of tabs by id grows once for the whole session, not by rehashing on the way.
    listed_.reserve(listed_.size() + savedTabs);
    std::vector<ComPtr<TabGroup>> targets = groups_;
    // Group i gets saved object i; its stamp decides its place in the z-order below.
    std::vector<std::pair<ULONGLONG, std::size_t>> stamps;
    const TabEcoMode::MemorySizeHold memorySize(controller_.Get());
    SharedTextVariants shared;
    for (std::size_t i = 0; i < groups->size() && i < targets.size(); ++i) {
      auto* saved = (*groups)[i].GetPayload<WideJsonObject>();
      if (!saved) continue;
      targets[i]->Deserialize(*saved, shared);
      stamps.emplace_back(ParseUnsigned64(SavedText(*saved, u"z-order")), i);
    }
    // Tabs the load could not place (more groups than there are, records that open nothing)
    // live on in the backup only.
    if (tabs_.size() + waiting_.size() < tabsBefore + savedTabs) keepSessionBackup_ = true;
    auto empty = YziStringDictionary::Create();
    FireNow(u"TabManager.Loaded", empty.Get());
    loader_.SetOn(loaderWas);
    if (!activeId.empty())
      if (Tab* found = FindTabObjectById(activeId)) ActivateTab(found);
    // Renumbered by position, every group alike, so that each keeps its place among the others.
    std::stable_sort(stamps.begin(), stamps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ULONGLONG next = 1;
    for (auto& [stamp, index] : stamps)
      if (HasGroup(targets[index].Get())) targets[index]->SetProperty(u"z-order", Decimal(next++).c_str());
    ULONGLONG highest = 0;
    for (auto& group : groups_) highest = std::max(highest, ParseUnsigned64(GroupText(group.Get(), u"z-order")));
    groupZOrder_ = highest + 1;
    for (auto& group : groups_) group->ClearModified();
    // The lists are read in place where nothing is called that could change them; the tabs
    // that are handed on are held, in the lists' order, for what the calls may do.
    std::vector<std::pair<ComPtr<Tab>, UINT>> refreshing;
    for (const auto* list : {&tabs_, &waiting_})
      for (const ComPtr<Tab>& tab : *list) {
        tab->ClearSessionDirty();
        // Most tabs keep no refresh: their "0" needs no number read.
        if (tab->PropertyTextIs(u"auto-refresh", u"0")) continue;
        if (UINT seconds = ParseUnsigned32(tab->PropertyText(u"auto-refresh"))) refreshing.emplace_back(tab, seconds);
      }
    for (auto& [tab, seconds] : refreshing) {
      tab->SetAutoRefresh(UINT(std::min<ULONGLONG>(ULONGLONG(seconds) * 1000, 0xFFFFFFFFULL)));
      loader_.AddDelayBrowserLoader(tab.Get(), 500, true);
    }
    if (auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3")) {
      std::vector<ComPtr<Tab>> all = tabs_;
      all.insert(all.end(), waiting_.begin(), waiting_.end());
      LinkFavicons(all, favicons.Get());
    }
    return S_OK;
  });
}

}  // namespace tab
