/*
 * Builds the history tree from day ranges and acts on its rows. Refresh empties the tree and both
 * row maps, then builds either category folders or a flat list of matches, depending on the search
 * text. Both builds start with ComputeCategories, which fills dayRanges_; CategoryUris later turns
 * those ranges into addresses for filling folders, searching, deleting and opening tabs. Row
 * events arrive from the base class with a row index, which categoryOfIndex_ translates into a
 * category. Indexes hold until the next Refresh, whereas expandedCategories_ is keyed by category
 * and so carries the open folder across rebuilds.
 */
#include "HistoryPanelWindow.h"

#include <algorithm>

#include "BarSupport.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/user.h"

namespace panel {
namespace {

// The id of the root row; MenuEntries compares against it so that the root gets no context menu.
constexpr char16_t kRootId[] = u"INTERNET_HISTORY";
// This equals the name the base destructor builds from the event prefix plus ".SyncTimer". Tasks
// are cancelled by name, so work posted under it replaces or cancels other work of the same name.
constexpr char16_t kSyncTask[] = u"HistoryPanelWindow.SyncTimer";
// TrackPopupMenu returns 0 when the menu is dismissed, so command ids start well above 0 and the
// id minus this base is the index of the entry.
constexpr UINT kFirstMenuCommand = 100;

// A null entry, a failed lookup and a null value all give an empty string, so callers may pass the
// result of a failed Get straight in.
std::u16string EntryText(YzIStringDictionary* entry, const char16_t* key) {
  StringPtr value;
  if (!entry || FAILED(entry->GetValue(key, value.Put())) || !value) return {};
  return tab::TextOf(value.Get());
}

// The limit counts UTF-16 units: a name of 100 units stays whole, while one of 101 becomes its
// first 97 plus three dots, again 100.
std::u16string ShownTitle(const std::u16string& name) {
  return name.size() > 100 ? name.substr(0, 97) + u"..." : name;
}

// An empty address counts as hidden too, which drops the placeholders that Strings leaves for
// unreadable elements.
bool IsHiddenPage(YzIDirectoryService* directories, const std::u16string& uri) {
  return uri.empty() || IsCorePage(directories, kSiteUpdatesPageKey, uri) || IsCorePage(directories, kCabinetPageKey, uri);
}

// An element that can't be read becomes an empty string instead of being skipped, so positions
// match the source array. A null array or a failed count gives an empty list.
std::vector<std::u16string> Strings(YzIStringArray* array) {
  std::vector<std::u16string> texts;
  UINT count = 0;
  if (!array || FAILED(array->GetCount(&count))) return texts;
  for (UINT i = 0; i < count; ++i) {
    StringPtr text;
    texts.push_back(SUCCEEDED(array->GetAt(i, text.Put())) && text ? tab::TextOf(text.Get()) : std::u16string());
  }
  return texts;
}

// A setting that isn't there reads as false, the default passed here.
bool Flag(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return ReadSettingFlag(properties.Get(), key, false);
}

// Null when the tab manager is missing or hands out no controller; callers have to test the
// result.
ComPtr<YzITabController> TabController() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (tabs) tabs->GetTabController(controller.Put());
  return controller;
}

// The x of a menu's corner moved into the work area of the monitor nearest the point.
int ClampIntoWorkArea(int x, int y) {
  // GetMonitorInfoW fails unless cbSize is set beforehand.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info)) return x;
  // The right edge of a work area is exclusive, hence the - 1: with an area from 0 to 1920, an x
  // of 1920 becomes 1919. The inner max keeps the upper bound from falling below the lower one,
  // which std::clamp requires.
  return std::clamp(x, static_cast<int>(info.rcWork.left), std::max<int>(info.rcWork.left, info.rcWork.right - 1));
}

}  // namespace

// Example with today a Wednesday (3): one day before is Tuesday (2), giving category 3, and two
// days before is Monday, giving 2. Three days before is Sunday, where 3 - 3 = 0 falls into last
// week, 9. Day 37 before is the last in category 13 (37 - 3 = 34), and day 38 gives -1. The tests
// run from newest to oldest, so each needs just its upper bound.
int DayCategory(int daysBefore, int todayWeekdayMondayFirst, int dayWeekdaySundayFirst) {
  if (daysBefore == 0) return 1;
  if (daysBefore < todayWeekdayMondayFirst) return dayWeekdaySundayFirst + 1;
  const int weeks = daysBefore - todayWeekdayMondayFirst;
  if (weeks < 7) return 9;
  if (weeks < 14) return 10;
  if (weeks < 21) return 11;
  if (weeks < 28) return 12;
  if (weeks < 35) return 13;
  return -1;
}

// The event prefix given here names the tree events the base class subscribes to, and the panel id
// is the one its widget is registered under.
HistoryPanelWindow::HistoryPanelWindow() : PanelTreeControls(u"HistoryPanelWindow", kHistoryPanelId) {
  static constexpr std::pair<const char16_t*, int> kLabels[] = {
      {u"今日", 59},   {u"月曜日", 60}, {u"火曜日", 61},  {u"水曜日", 62},  {u"木曜日", 63},  {u"金曜日", 64},  {u"土曜日", 65},
      {u"日曜日", 66}, {u"先週", 67},   {u"2週間前", 68}, {u"3週間前", 69}, {u"4週間前", 70}, {u"5週間前", 71}};
  // Categories start at 1, so label i goes to slot i + 1 and slot 0 stays empty: index 0 is today
  // (1), index 1 Monday (2) and index 8 last week (9). The order of kLabels must therefore follow
  // the numbers DayCategory returns.
  for (std::size_t i = 0; i < std::size(kLabels); ++i)
    categoryLabels_[i + 1] = TranslateText(kLabels[i].first, "HistoryPanelWindow.cpp", kLabels[i].second);
}

// The delayed repaint captures this, so it must not outlive the window.
HistoryPanelWindow::~HistoryPanelWindow() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSyncTask);
}

void HistoryPanelWindow::Create() {
  PanelTreeControls::Create();
  // Set after the base class has created and attached the tree.
  Tree().dragEnabled = false;  // the history is neither dragged nor dropped on
}

// Called by the base class while creating the windows and again on Option.Apply. Without a
// property service the box is shown; with one, an unset setting hides it.
bool HistoryPanelWindow::IsSearchBoxEnabled() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return true;
  return ReadSettingFlag(properties.Get(), u"client.HistoryPanelSetting-UseSearchBox", false);
}

void HistoryPanelWindow::SubscribeEvents() {
  // The base call comes along because it connects the item events and Option.Apply; without it
  // clicks in the tree would reach none of the handlers below.
  PanelTreeControls::SubscribeEvents();
  Subscribe(u"HistoryManager.RemoveHistory", [this](YzIEvent*) {
    if (auto history = PluginByName<YzIHistoryManager>("HistoryManager")) history->Clear();
    Refresh();
    return S_OK;
  });
  Subscribe(u"FaviconManager.Changed", [this](YzIEvent* event) {
    if (tab::EventParameter(event, u"event") != u"Request" || tab::EventParameter(event, u"timing") != u"after" ||
        tab::EventParameter(event, u"result") != u"true")
      return S_OK;
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return S_OK;
    // Cancelling the pending repaint restarts the wait: events at 0, 400 and 900 ms lead to one
    // repaint at about 1900 ms.
    tasks->CancelTask(kSyncTask);
    // Downloads come in bursts: the icons are drawn once they have paused for a second.
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] {
      // The window is looked up when the task runs, not when it is posted, as it may be missing by
      // then.
      if (Tree().Window()) InvalidateRect(Tree().Window(), nullptr, TRUE);
    }));
    tasks->PostDelayedTask(task.Get(), kSyncTask, 1000, false);
    return S_OK;
  });
}

// Rebuilds everything from the history, and also serves as OnSearch. Row indexes obtained before
// this call are stale afterwards. It does nothing until the host window exists.
void HistoryPanelWindow::Refresh() {
  if (!HostWindow()) return;
  HWND tree = Tree().Window();
  // The control keeps no scroll bar of its own here: its first visible row stands for the
  // position and is shown first again after the rebuild.
  const int firstVisible = Tree().IndexOf(
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
  Tree().Clear();
  // Both maps have to be emptied before a build: old row indexes would point at the wrong folders,
  // and ComputeCategories appends to dayRanges_. expandedCategories_ is kept so that BuildFullTree
  // can reopen the folder.
  categoryOfIndex_.clear();
  dayRanges_.clear();
  if (SearchText().empty()) {
    BuildFullTree();
  } else {
    BuildSearchResults();
  }
  // The position is a row index, not a page, so it is restored only if the new tree is long
  // enough: row 40 is dropped when 12 rows remain.
  if (firstVisible >= 0 && firstVisible < static_cast<int>(Tree().Items().size()))
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                 reinterpret_cast<LPARAM>(Tree().Items()[std::size_t(firstVisible)].handle));
  RepaintHost();
}

// Walks back one local day at a time until DayCategory returns -1, which bounds the loop.
// dayRanges_ must be empty on entry, since a second run without clearing would add each range
// again and list its pages twice.
std::vector<int> HistoryPanelWindow::ComputeCategories() {
  std::vector<int> list;
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!history) return list;
  const history::LocalDate today = history::LocalToday();
  const int todayWeekday = history::DayOfWeek(today);
  for (int daysBefore = 0;; ++daysBefore) {
    const history::LocalDate date = history::AddDays(today, -daysBefore);
    const DayRange range = history::RangeOfDay(date);
    // Starts the query that FindNext reads below; one entry is enough to tell that the day has
    // visits.
    history->FindFirst(range.from, range.to);
    // The remainder turns Sunday from 7 into 0 and leaves Monday to Saturday at 1 to 6, the
    // numbering DayCategory expects for the day.
    const int category = DayCategory(daysBefore, todayWeekday, history::DayOfWeek(date) % 7);
    if (category == -1) break;
    // Today gets its folder even without visits, as pages visited later are filled in when it is
    // opened.
    if (category == 1) {
      list.push_back(1);
      dayRanges_[1].push_back(range);
      continue;
    }
    ComPtr<YzIStringDictionary> entry;
    if (history->FindNext(entry.Put()) != S_OK || !entry) continue;
    // Up to seven days share a week category, so it is listed once, at its newest day with visits,
    // while every such day adds its own range.
    if (std::find(list.begin(), list.end(), category) == list.end()) list.push_back(category);
    dayRanges_[category].push_back(range);
  }
  return list;
}

// Looks the page up by address and adds a row with the entry's id, which deletion and the menu use
// later. Returns -1 and adds nothing if the history has no entry for it. A parent of -1 puts the
// row at the top level.
int HistoryPanelWindow::AddPageRow(const std::u16string& uri, int parent) {
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  ComPtr<YzIStringDictionary> entry;
  if (!history || history->Get(uri.c_str(), entry.Put()) != S_OK || !entry) return -1;
  const std::u16string title = ShownTitle(EntryText(entry.Get(), u"name"));
  return Tree().AddItem(EntryText(entry.Get(), u"id"), title, uri, title + u"\n" + uri, parent);
}

// Reads the ranges left by the last ComputeCategories, so a category without ranges gives an empty
// list. Days come newest first, in the order of the walk. The addresses are queried anew on each
// call and include visits made since the tree was built.
std::vector<std::u16string> HistoryPanelWindow::CategoryUris(int category, bool all) const {
  std::vector<std::u16string> uris;
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  auto found = dayRanges_.find(category);
  if (!history || found == dayRanges_.end()) return uris;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  for (const DayRange& range : found->second) {
    ComPtr<YzIStringArray> day;
    history->GetUrisInRange(range.from, range.to, day.Put());
    for (std::u16string& uri : Strings(day.Get()))
      if (all || !IsHiddenPage(directories.Get(), uri)) uris.push_back(std::move(uri));
  }
  return uris;
}

// Adds to whatever rows the folder has; a caller refilling it must delete the children first, as
// OnItemSelected does.
void HistoryPanelWindow::FillCategory(int category, int folderIndex) {
  for (const std::u16string& uri : CategoryUris(category, false)) AddPageRow(uri, folderIndex);
}

void HistoryPanelWindow::BuildFullTree() {
  const std::u16string rootIcon = ResolveSkinPath(u"skin://widget/Panel/HistoryPanel.png");
  const int root = Tree().AddFolder(kRootId, TranslateText(u"インターネットの履歴", "HistoryPanelWindow.cpp", 311),
                                    rootIcon, rootIcon, u"", -1);
  const std::u16string folder = ResolveSkinPath(u"skin://widget/common/FolderGray.png");
  const std::u16string openFolder = ResolveSkinPath(u"skin://widget/common/ExpandedFolderGray.png");
  for (int category : ComputeCategories()) {
    const int index = Tree().AddFolder(u"", categoryLabels_[std::size_t(category)], folder, openFolder, u"", root);
    // Recorded before filling, so that later events on this row can find their category.
    categoryOfIndex_[index] = category;
    auto expanded = expandedCategories_.find(category);
    // Only folders that were open are filled now; the others wait for OnItemSelected, which keeps
    // a rebuild from loading pages nobody looks at.
    if (expanded != expandedCategories_.end() && expanded->second) {
      FillCategory(category, index);
      Tree().Expand(index);
    }
  }
  Tree().Expand(root);
}

// Matches become top-level rows with no folders, so categoryOfIndex_ stays empty and category
// commands find nothing during a search.
void HistoryPanelWindow::BuildSearchResults() {
  const std::vector<int> categories = ComputeCategories();
  // Hands the search text to the matching plug-in, which MatchesSearch relies on for every row
  // below.
  PrepareSearch();
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!history) return;
  for (int category : categories) {
    for (const std::u16string& uri : CategoryUris(category, false)) {
      ComPtr<YzIStringDictionary> entry;
      if (history->Get(uri.c_str(), entry.Put()) != S_OK || !entry) continue;
      // The title is matched in its shortened form, as the tree shows it; the address is matched
      // in full.
      if (MatchesSearch(ShownTitle(EntryText(entry.Get(), u"name"))) || MatchesSearch(uri)) AddPageRow(uri, -1);
    }
  }
}

// A click on a page opens it; one on a folder records its new state and fills it if needed. Rows
// of other kinds are ignored.
HRESULT HistoryPanelWindow::OnItemSelected(YzIEvent* event, const std::u16string&, bool middle) {
  const int kind = static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"type")));
  const int index = static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"treeItemIndex")));
  if (kind == static_cast<int>(PanelTreeItemKind::Item)) {
    OpenPage(tab::EventParameter(event, u"url"), middle);
    return S_OK;
  }
  if (kind != static_cast<int>(PanelTreeItemKind::Folder)) return S_OK;
  const bool opening = tab::EventParameter(event, u"state") == u"expanded";
  if (opening) {
    // One folder is open at a time: the siblings are closed and their recorded states dropped, so
    // a later Refresh reopens just this one.
    Tree().CollapseSiblings(index);
    expandedCategories_.clear();
  }
  auto found = categoryOfIndex_.find(index);
  // No category has the number 0, so it stands for folders outside the map, such as the root.
  // FillCategory finds no ranges for it and adds nothing.
  const int category = found == categoryOfIndex_.end() ? 0 : found->second;
  expandedCategories_[category] = opening;
  // "Today" is filled afresh on every opening, so a page just visited is there.
  if (opening && (category == 1 || !Tree().HasChildren(index))) {
    // Removing the old rows first keeps a refilled "Today" from listing its pages twice.
    Tree().DeleteChildren(index);
    FillCategory(category, index);
    Tree().Expand(index);
  }
  Tree().ScrollIntoView(index);
  return S_OK;
}

// A middle click opens a new tab whatever the setting says; whether the tab is activated depends
// on the setting alone.
void HistoryPanelWindow::OpenPage(const std::u16string& url, bool middle) {
  auto controller = TabController();
  if (!controller) return;
  const bool asNew = middle || Flag(u"client.HistoryPanelSetting-CreateNewWindow");
  auto options = tab::MakeParameters({{u"new", asNew ? u"true" : u"false"},
                                      {u"activate", Flag(u"client.HistoryPanelSetting-ActivateNewWindow") ? u"true" : u"false"}});
  controller->OpenUri(url.c_str(), nullptr, options.Get(), nullptr);
}

HRESULT HistoryPanelWindow::OnItemDeleted(YzIEvent* event, const std::u16string&) {
  Delete(tab::EventParameter(event, u"id"),
         static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"treeItemIndex"))));
  return S_OK;
}

// A non-empty id removes that one entry. Otherwise the index must belong to a category folder, and
// the entries of all its days are removed; any other row is left alone.
void HistoryPanelWindow::Delete(const std::u16string& id, int index) {
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!history) return;
  if (!id.empty()) {
    history->RemoveEntry(id.c_str());
    Refresh();
    return;
  }
  auto found = categoryOfIndex_.find(index);
  if (found == categoryOfIndex_.end()) return;
  // The ids first: removing changes what the ranges hold.
  std::vector<std::u16string> ids;
  // Passing true includes the pages the tree hides, so they are deleted along with the folder.
  for (const std::u16string& uri : CategoryUris(found->second, true)) {
    ComPtr<YzIStringDictionary> entry;
    if (history->Get(uri.c_str(), entry.Put()) == S_OK && entry) ids.push_back(EntryText(entry.Get(), u"id"));
  }
  for (const std::u16string& entryId : ids) history->RemoveEntry(entryId.c_str());
  Refresh();
}

HRESULT HistoryPanelWindow::OnItemRClick(YzIEvent* event, const std::u16string&) {
  const std::u16string id = tab::EventParameter(event, u"id");
  const int kind = static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"type")));
  const int index = static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"treeItemIndex")));
  const POINT screen{static_cast<LONG>(tab::ParseDecimal(tab::EventParameter(event, u"x"))),
                     static_cast<LONG>(tab::ParseDecimal(tab::EventParameter(event, u"y")))};
  ShowMenu(id, kind, index, screen);
  return S_OK;
}

std::vector<std::pair<std::u16string, std::u16string>> HistoryPanelWindow::MenuEntries(const std::u16string& id,
                                                                                       int kind) const {
  // Each pair holds a label and a command, in file order. The list stays empty for the root, other
  // row kinds, a missing service or plug-in and an unreadable menu, and ShowMenu then shows
  // nothing.
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  if (id == kRootId || (kind != static_cast<int>(PanelTreeItemKind::Folder) && kind != static_cast<int>(PanelTreeItemKind::Item)))
    return entries;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml || !PluginByName<IUnknown>("XmlWidgetPopup")) return entries;
  const std::u16string path = ResolveSkinPath(kind == static_cast<int>(PanelTreeItemKind::Folder)
                                                  ? u"menu://Panel/HistoryFolder.xml"
                                                  : u"menu://Panel/HistoryItem.xml");
  if (path.empty()) return entries;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(ReadUtf8TextFile(path.c_str()).c_str(), document.Put())) || !document) return entries;
  for (const auto& element : bookmark_bar::Children(bookmark_bar::RootOf(document.Get()).Get()))
    entries.emplace_back(bookmark_bar::Attribute(element.Get(), u"name"), bookmark_bar::Attribute(element.Get(), u"event"));
  return entries;
}

void HistoryPanelWindow::ShowMenu(const std::u16string& id, int kind, int index, POINT screen) {
  const auto entries = MenuEntries(id, kind);
  if (entries.empty()) return;
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].first == u"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      // The id uses the position among all entries, separators included: in open, "-", delete, the
      // last has id 102 and maps back to index 2.
      AppendMenuW(menu, MF_STRING, kFirstMenuCommand + i, TranslateText(entries[i].first.c_str(), "HistoryPanelWindow.cpp", 520));
    }
  }
  // With TPM_RETURNCMD the chosen id is returned instead of being sent to the host as WM_COMMAND.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ClampIntoWorkArea(screen.x, screen.y),
                                          screen.y, 0, HostWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen < kFirstMenuCommand || chosen - kFirstMenuCommand >= entries.size()) return;
  // entries is a local copy, so the command text stays valid even though a delete rebuilds the
  // tree.
  RunMenuCommand(entries[chosen - kFirstMenuCommand].second, id, index);
}

// Page commands work from the id, the open-all command from the row index, and delete from either.
// Unknown commands are ignored.
void HistoryPanelWindow::RunMenuCommand(const std::u16string& command, const std::u16string& id, int index) {
  if (command == u"delete") {
    Delete(id, index);
  } else if (command == u"open-all-to-group") {
    auto found = categoryOfIndex_.find(index);
    if (found != categoryOfIndex_.end()) OpenCategoryAsTabs(found->second);
  } else if (command == u"open-tab" || command == u"open-group") {
    OpenEntry(id, command == u"open-group");
  }
}

void HistoryPanelWindow::OpenCategoryAsTabs(int category) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto controller = TabController();
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!tabs || !controller || !history) return;
  auto list = YziArray::Create();
  for (const std::u16string& uri : CategoryUris(category, false)) {
    ComPtr<YzIStringDictionary> entry;
    history->Get(uri.c_str(), entry.Put());
    auto page = YziDictionary::Create();
    // EntryText accepts a null entry, so a page whose lookup failed is still opened, with an empty
    // title. Unlike in the tree, the name isn't shortened.
    page->SetValue(u"title", ComPtr<YzIString>::Adopt(YziString::FromStdString(EntryText(entry.Get(), u"name"))).Get());
    page->SetValue(u"uri", ComPtr<YzIString>::Adopt(YziString::FromStdString(uri)).Get());
    list->Add(static_cast<YzIDictionary*>(page.Get()));
  }
  ComPtr<YzITabGroup> group;
  tabs->GetCurrentGroupOrFirst(group.Put());
  controller->OpenTabsAnnounced(group.Get(), list.Get(), -1);
}

void HistoryPanelWindow::OpenEntry(const std::u16string& id, bool inNewGroup) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto controller = TabController();
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!tabs || !controller || !history) return;
  ComPtr<YzIStringDictionary> entry;
  if (FAILED(history->GetById(id.c_str(), entry.Put())) || !entry) return;
  auto options = tab::MakeParameters({{u"new", Flag(u"client.PersonalBar-OpenInNewWindow") ? u"true" : u"false"},
                                      {u"activate", Flag(u"client.PersonalBar-ActivateNewWindow") ? u"true" : u"false"}});
  ComPtr<YzITabGroup> group;
  // For open-tab the group stays null, so the controller gets no group and the current one isn't
  // set afterwards.
  if (inNewGroup) tabs->GetCurrentGroup(group.Put());
  controller->OpenUri(EntryText(entry.Get(), u"uri").c_str(), group.Get(), options.Get(), nullptr);
  if (group) tabs->SetCurrentGroup(group.Get());
}

}  // namespace panel
