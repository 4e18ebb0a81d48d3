/*
 * Carries out the commands of the bookmark bar and sets the state of its menu entries. A command
 * reads its item id and options from a string dictionary, looks up the store and services afresh
 * and keeps nothing between calls. Single links are opened through one helper that passes options
 * to the tab controller, while folders and feeds are first turned into a list of entries and
 * opened with one call. Edits go to the store directly or through the bookmark facade.
 */
#include "BarCommands.h"

#include "BarSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIRssManager.h"
#include "core_library/YzITabModel.h"

namespace bookmark_bar {
namespace {

// Usable only with both pointers set; callers test the object as a whole before they touch either.
struct TabAccess {
  ComPtr<YzITabManager> tabs;
  ComPtr<YzITabController> controller;
  explicit operator bool() const { return tabs && controller; }
};

TabAccess Tabs() {
  TabAccess access;
  access.tabs = PluginByName<YzITabManager>("TabManager");
  if (access.tabs && FAILED(access.tabs->GetTabController(access.controller.Put()))) access.controller.Reset();
  return access;
}

// The group stays null unless a new tab is wanted and a group for it was found. S_OK means that
// the request was handed to the controller, not that the page has opened.
HRESULT OpenOne(const TabAccess& tabs, const std::u16string& uri, bool newTab, bool activate,
                const std::u16string& individual) {
  ComPtr<YzITabGroup> group;
  if (newTab && FAILED(tabs.controller->GetGroupForNewTab(group.Put()))) group.Reset();
  auto options = YziStringDictionary::Create();
  if (!options) return E_OUTOFMEMORY;
  options->SetValue(u"new", newTab ? u"true" : u"false");
  options->SetValue(u"activate", activate ? u"true" : u"false");
  options->SetValue(u"individual", individual.c_str());
  ComPtr<YzITab> opened;
  tabs.controller->OpenUri(uri.c_str(), group.Get(), options.Get(), opened.Put());
  // The group becomes the current one whatever `activate` says.
  if (group) tabs.tabs->SetCurrentGroup(group.Get());
  return S_OK;
}

void RecordVisit(const std::u16string& id) {
  BookmarkFacadeV3::UpdateLastVisitedTime(id.c_str(), 0);
  BookmarkFacadeV3::IncrementVisitedCount(id.c_str());
}

// A given group wins, else the current or first one is taken. `index` receives the group's tab
// count, the place the callers open at: 3 for a group of three tabs, 0 when there is no group.
ComPtr<YzITabGroup> TargetGroup(const TabAccess& tabs, YzITabGroup* given, INT* index) {
  ComPtr<YzITabGroup> group(given);
  if (!group && FAILED(tabs.tabs->GetCurrentGroupOrFirst(group.Put()))) group.Reset();
  *index = 0;
  if (group) group->GetTabCount(index);
  return group;
}

// False when the entry could not be made or added. The callers go on with the next one, so a
// failure costs one tab and not the whole list.
bool AddTabEntry(YzIArray* list, const std::u16string& title, const std::u16string& uri, const std::u16string& individual) {
  auto entry = YziDictionary::Create();
  if (!entry) return false;
  entry->SetValue(u"title", ComPtr<YzIString>::Adopt(YziString::FromStdString(title)).Get());
  entry->SetValue(u"uri", ComPtr<YzIString>::Adopt(YziString::FromStdString(uri)).Get());
  entry->SetValue(u"individual", ComPtr<YzIString>::Adopt(YziString::FromStdString(individual)).Get());
  auto flag = YziVariant::Create(true);
  entry->SetValue(u"delay-loader", static_cast<YzIVariant*>(flag.Get()));
  return SUCCEEDED(list->Add(static_cast<YzIDictionary*>(entry.Get())));
}

// "item-id" takes precedence; "id" is read only when that is empty.
std::u16string ItemId(YzIStringDictionary* parameters) {
  const std::u16string id = Text(parameters, u"item-id");
  return id.empty() ? Text(parameters, u"id") : id;
}

// The property may arrive as a string object or as a variant holding a string, and both are tried.
// A missing browser, a failed read or another type gives an empty text.
std::u16string BrowserText(YzIBrowser* browser, const char16_t* key) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(key, value.Put())) || !value) return {};
  if (ComPtr<YzIString> text = value.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  ComPtr<YzIVariant> variant = value.As<YzIVariant>();
  LPCWSTR text = nullptr;
  if (!variant || FAILED(variant->GetString(&text)) || !text) return {};
  return text;
}

// An entry the menu lacks is passed over, so the same calls serve menus with different entries.
void SetEnabled(YzIXmlDocument* menu, const char16_t* id, bool enabled) {
  ComPtr<YzIXmlElement> entry;
  if (SUCCEEDED(menu->FindElementById(id, entry.Put())) && entry) entry->SetBoolByName(u"enabled", enabled);
}

void SetCheck(YzIXmlDocument* menu, const char16_t* id, bool check) {
  ComPtr<YzIXmlElement> entry;
  if (SUCCEEDED(menu->FindElementById(id, entry.Put())) && entry) entry->SetBoolByName(u"check", check);
}

}  // namespace

HRESULT OpenLink(YzIStringDictionary* parameters) {
  const bool openNew = SettingFlag(u"client.PersonalBar-OpenInNewWindow", false);
  const bool activate = SettingFlag(u"client.PersonalBar-ActivateNewWindow", false);
  const std::u16string id = Text(parameters, u"item-id");
  std::u16string uri = Text(parameters, u"uri"), individual = Text(parameters, u"individual");
  // "force-new-tab" wins over everything else. Otherwise "new-tab" decides, with the setting as
  // its default: setting on and "new-tab" false opens in the same tab.
  const bool newTab = Flag(parameters, u"force-new-tab", false) || Flag(parameters, u"new-tab", openNew);
  TabAccess tabs = Tabs();
  auto store = Store();
  if (!tabs || !store) return E_FAIL;
  // With an id, the store's address and individual settings replace those in the parameters, and
  // the visit is counted before the page is opened. A bare address leaves no visit behind.
  if (!id.empty()) {
    uri = StringProperty(store.Get(), id, u"uri");
    individual = BookmarkFacadeV3::GetIndividualSettings(id.c_str());
    RecordVisit(id);
  }
  return OpenOne(tabs, uri, newTab, activate, individual);
}

// Differs from OpenLink in two ways: the address comes from the parameters even when an id is
// given, and "new-tab" is not read. The id serves for the individual settings and the visit
// record.
HRESULT OpenOmbrixFSLink(YzIStringDictionary* parameters) {
  auto store = Store();
  if (!store) return E_FAIL;
  const bool newTab =
      Flag(parameters, u"force-new-tab", false) || SettingFlag(u"client.PersonalBar-OpenInNewWindow", false);
  const bool activate = SettingFlag(u"client.PersonalBar-ActivateNewWindow", false);
  const std::u16string id = Text(parameters, u"item-id");
  std::u16string individual;
  TabAccess tabs = Tabs();
  if (!tabs) return E_FAIL;
  if (!id.empty()) {
    individual = BookmarkFacadeV3::GetIndividualSettings(id.c_str());
    RecordVisit(id);
  }
  return OpenOne(tabs, Text(parameters, u"uri"), newTab, activate, individual);
}

// Opens nothing itself: it fires an event that carries the address, and records no visit. Without
// the event service it still answers S_OK.
HRESULT OpenInPopupFrame(YzIStringDictionary* parameters) {
  auto store = Store();
  if (!store) return E_FAIL;
  const std::u16string id = Text(parameters, u"item-id");
  const std::u16string uri = id.empty() ? Text(parameters, u"uri") : StringProperty(store.Get(), id, u"uri");
  auto events = ServiceByName<YzIEventService>("EventService");
  auto request = YziStringDictionary::Create();
  if (events && request) {
    request->SetValue(u"uri", uri.c_str());
    events->FireEvent(u"PopupFrame.Create", u"", request.Get(), false, 0, 0);
  }
  return S_OK;
}

// No group is named here, so the function called picks the current or first one.
HRESULT OpenAllItems(YzIStringDictionary* parameters) {
  const std::u16string id = Text(parameters, u"item-id");
  if (IntProperty(Store().Get(), id, u"feed") == 1) return OpenFeedInTabs(id, nullptr);
  return OpenFolderInTabs(id, nullptr);
}

HRESULT OpenFolderItems(YzIStringDictionary* parameters) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return E_FAIL;
  ComPtr<YzITabGroup> group;
  if (FAILED(tabs->GetCurrentGroupOrFirst(group.Put()))) group.Reset();
  return OpenFolderInTabs(Text(parameters, u"item-id"), group.Get());
}

HRESULT OpenFolderInTabs(const std::u16string& id, YzITabGroup* given) {
  auto store = Store();
  TabAccess tabs = Tabs();
  if (!tabs || !store) return E_FAIL;
  INT index = 0;
  ComPtr<YzITabGroup> group = TargetGroup(tabs, given, &index);
  std::vector<std::u16string> kept;
  // Only direct children are considered. Feeds, items of type 2 and items named "-" are left out:
  // from A, "-", a feed and B, just A and B remain.
  for (const std::u16string& child : ChildIds(store.Get(), id)) {
    if (IntProperty(store.Get(), child, u"feed") == 1 || IntProperty(store.Get(), child, u"type") == 2 ||
        StringProperty(store.Get(), child, u"name") == u"-")
      continue;
    kept.push_back(child);
  }
  // Sorting comes after the filter and fixes the order of the tabs, as the list is built from the
  // sorted ids.
  kept = BookmarkFacadeV3::SortItemsForFolders(kept);
  auto list = YziArray::Create();
  if (!list) return E_OUTOFMEMORY;
  for (const std::u16string& child : kept)
    AddTabEntry(list.Get(), StringProperty(store.Get(), child, u"name"), StringProperty(store.Get(), child, u"uri"),
                BookmarkFacadeV3::GetIndividualSettings(child.c_str()));
  tabs.controller->OpenTabs(group.Get(), list.Get(), index, FALSE);
  // Only the visit count goes up here; the last visited time, which RecordVisit also updates,
  // stays as it was.
  for (const std::u16string& child : kept) BookmarkFacadeV3::IncrementVisitedCount(child.c_str());
  return S_OK;
}

HRESULT OpenFeedInTabs(const std::u16string& id, YzITabGroup* given) {
  TabAccess tabs = Tabs();
  if (!tabs) return E_FAIL;
  INT index = 0;
  ComPtr<YzITabGroup> group = TargetGroup(tabs, given, &index);
  auto feeds = PluginByName<YzIRssManager>("RssManager");
  if (!Store() || !feeds) return E_FAIL;
  INT state = 0;
  ComPtr<YzIArray> entries;
  feeds->GetFeed(BookmarkFacadeV3::GetFeedUri(id.c_str()).c_str(), &state, entries.Put());
  // Looked up once for the feed: its entries have no item id of their own here, so all the tabs
  // share the feed's individual settings.
  const std::u16string individual = BookmarkFacadeV3::GetIndividualSettings(id.c_str());
  auto list = YziArray::Create();
  if (!list) return E_OUTOFMEMORY;
  // Entries titled "-" are skipped, as in a folder. Opening a feed's entries changes no visit
  // count.
  for (const FeedEntry& entry : FeedEntries(entries.Get()))
    if (entry.title != u"-") AddTabEntry(list.Get(), entry.title, entry.link, individual);
  tabs.controller->OpenTabs(group.Get(), list.Get(), index, FALSE);
  return S_OK;
}

// Without a bookmark manager, an active tab or its browser there is nothing to add, and the
// command ends quietly with S_OK.
HRESULT AddToBookmarkBar() {
  if (!IsBookmarkManagerAvailable()) return S_OK;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return S_OK;
  const std::u16string uri = BrowserText(browser.Get(), u"uri");
  ResolveImage(u"favicon://" + uri, 1);
  const std::u16string id = BookmarkFacadeV3::AddBookmark(kBarRootId, BrowserText(browser.Get(), u"title").c_str(),
                                                          uri.c_str(), BrowserText(browser.Get(), u"description").c_str());
  auto store = Store();
  if (id.empty() || !store) return E_FAIL;
  // The bookmark exists by now: when the move fails, its error is returned but the new item stays
  // in the store.
  const HRESULT moved = store->MoveItem(id.c_str(), kBarRootId, 0.0);
  return FAILED(moved) ? moved : S_OK;
}

HRESULT AddFolder(YzIStringDictionary* parameters) {
  const std::u16string target = Text(parameters, u"item-id");
  auto store = Store();
  if (!store) return E_FAIL;
  std::u16string name;
  ShowInputBox(name, Translate(u"名前を入力してください。").c_str(), Translate(u"新規フォルダを作成").c_str(),
               Translate(u"新規フォルダ").c_str(), Translate(u"OK").c_str(), Translate(u"キャンセル").c_str());
  // `name` starts out empty, so a box that leaves it unwritten ends the command here with nothing
  // added.
  if (name.empty()) return S_OK;
  // A target of type 2 gets the fixed position 1.0; for any other, the facade works the position
  // out from the target. The same target id is passed on in both cases.
  const double position =
      IntProperty(store.Get(), target, u"type") == 2 ? 1.0 : BookmarkFacadeV3::GetRelativePosition(target.c_str());
  return BookmarkFacadeV3::AddFolder(target.c_str(), position, name.c_str()).empty() ? E_FAIL : S_OK;
}

HRESULT DeleteItem(YzIStringDictionary* parameters) {
  const std::u16string id = ItemId(parameters);
  auto store = Store();
  // An empty id is refused here, so that RemoveItem is not called without a target.
  if (id.empty() || !store) return E_FAIL;
  store->RemoveItem(id.c_str());
  return S_OK;
}

HRESULT RenameItem(YzIStringDictionary* parameters) {
  const std::u16string id = Text(parameters, u"item-id");
  auto store = Store();
  if (!store) return E_FAIL;
  const std::u16string current = StringProperty(store.Get(), id, u"name");
  InputBox box;
  box.SetCaption(Translate(u"名前の変更").c_str());
  box.SetMessage(Translate(u"新しい名前を入力してください。").c_str());
  box.SetInput(true, current.c_str(), false, false);
  // The store is written only after OK with a changed text; confirming the old name causes no
  // write.
  if (box.DoModal(GetActiveWindow()) == IDOK && box.GetInputText() != current)
    store->SetProperty(id.c_str(), u"name", box.GetInputText().c_str());
  return S_OK;
}

HRESULT UpdateFeed(YzIStringDictionary* parameters) {
  const std::u16string id = ItemId(parameters);
  auto store = Store();
  if (!store) return E_FAIL;
  // An item that is not a feed is no error: the command does nothing and answers S_OK.
  if (IntProperty(store.Get(), id, u"feed") != 1) return S_OK;
  if (auto feeds = PluginByName<YzIRssManager>("RssManager"))
    feeds->RequestUpdate(BookmarkFacadeV3::GetFeedUri(id.c_str()).c_str());
  return S_OK;
}

// For a permanent item "delete", "rename" and "property" are disabled while "mkdir" stays enabled.
// Without the bookmark manager all four are disabled.
void EnableItemMenuEntries(YzIXmlDocument* menu, const std::u16string& id) {
  auto store = Store();
  if (!store || !menu) return;
  const bool available = IsBookmarkManagerAvailable();
  const bool permanent = IntProperty(store.Get(), id, u"permanent") == 1;
  SetEnabled(menu, u"delete", available && !permanent);
  SetEnabled(menu, u"rename", available && !permanent);
  SetEnabled(menu, u"mkdir", available);
  SetEnabled(menu, u"property", available && !permanent);
}

void MarkSortEntries(YzIXmlDocument* menu) {
  if (!menu || !ServiceByName<IUnknown>("PropertyService")) return;
  const bool ascending = SettingFlag(u"client.FolderBookmark-SortAscending", false);
  // The entry ids are "sort-" plus the setting's value, so "name" checks "sort-name" and unchecks
  // the other four. A value that fits none of them leaves all five unchecked.
  const std::u16string wanted = u"sort-" + Setting(u"client.FolderBookmark-SortType");
  for (const char16_t* id : {u"sort-none", u"sort-name", u"sort-uri", u"sort-visited-time", u"sort-visited-count"})
    SetCheck(menu, id, wanted == id);
  // The direction pair is set apart from the sort type, and exactly one of the two is requested as
  // checked, also for "sort-none".
  SetCheck(menu, u"sort-ascending", ascending);
  SetCheck(menu, u"sort-descending", !ascending);
}

// The sort type has a separate setting in OmbrixFS mode. Any value but "none" counts as sorted, an
// empty one included; without the property service the answer is false.
bool IsSorted() {
  if (!ServiceByName<IUnknown>("PropertyService")) return false;
  const char16_t* key =
      BookmarkFacadeV3::IsOmbrixFSMode() ? u"client.OmbrixFS-SortType" : u"client.FolderBookmark-SortType";
  return Setting(key, u"") != u"none";
}

}  // namespace bookmark_bar
