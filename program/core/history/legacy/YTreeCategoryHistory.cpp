/*
 * Builds the age folders by asking the store, day by day, whether it holds a visit, and puts off
 * reading a folder's pages until the folder is expanded, activated or deleted. Row handles lead to
 * their data through records_, and folders_ holds the row of each age; both must change together
 * with the tree, since a deleted row's handle is no longer valid. SetRoot comes before Build,
 * because folders are inserted below root_. ItemExpanding first checks the date and, on a new day,
 * rebuilds all folders instead of filling one.
 */
#include "YTreeCategoryHistory.h"

#include <vector>

#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YTreeCtrl.h"

namespace history {
namespace {

constexpr const char* kSource = "panel\\history_panel\\TreeCategoryHistory";
// The position is the folder index and must agree with AgeFolderOf: 0 is today, 1 to 7 Monday to
// Sunday, 8 last week, 9 to 12 two to five weeks back.
constexpr const char16_t* kLabels[kAgeFolderCount] = {u"今日",   u"月曜日",  u"火曜日",  u"水曜日",  u"木曜日",
                                                      u"金曜日", u"土曜日",  u"日曜日",  u"先週",    u"2週間前",
                                                      u"3週間前", u"4週間前", u"5週間前"};
constexpr int kToday = 0;

ComPtr<YzIHistoryManager> HistoryStore() { return PluginByName<YzIHistoryManager>("HistoryManager"); }

std::vector<std::u16string> Texts(YzIStringArray* array) {
  std::vector<std::u16string> texts;
  VisitStringArray(array, [&](const CStringW& text) { texts.emplace_back(text.GetString()); });
  return texts;
}

// The days from today back while each still has an age folder.
template <class Visit>
void ForEachAgedDay(const LocalDate& today, Visit visit) {
  // The walk ends at the first day without a folder, so a gap in AgeFolderOf's answers would hide
  // the days before it. Days of one past week share an index, so a visitor can get the same index
  // repeatedly.
  for (LocalDate day = today;; day = AddDays(day, -1)) {
    const std::optional<int> folder = AgeFolderOf(day, today);
    if (!folder) return;
    visit(day, *folder);
  }
}

}  // namespace

// A null entry, a failed call and a missing value all give empty text, so callers need to test
// only for that.
std::u16string EntryText(YzIStringDictionary* entry, const char16_t* key) {
  StringPtr value;
  if (!entry || FAILED(entry->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

void YTreeCategory::SetRoot(HTREEITEM root) {
  root_ = root;
  if (root_) tree_.SetItemData(root_, 0);
}

HTREEITEM YTreeCategory::GetTopLevelItem(HTREEITEM row) const {
  HTREEITEM top = row;
  while (HTREEITEM parent = tree_.GetParentItem(top)) top = parent;
  return top;
}

YTreeCategoryHistory::YTreeCategoryHistory(YTreeCtrl& tree) : YTreeCategory(tree), subscriptions_(EventSubscriptions::Make()) {
  // The number passed along follows the index, from 85 for today to 97 for the last label, so
  // reordering kLabels would pair texts with other numbers.
  for (int i = 0; i < kAgeFolderCount; ++i) labels_[std::size_t(i)] = TranslateText(kLabels[i], kSource, 85 + i);
  removeListener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
    RemoveAllHistory();
    return S_OK;
  }));
  if (subscriptions_ && removeListener_) subscriptions_->Add(u"HistoryManager.RemoveHistory", removeListener_.Get(), 0);
}

// The listener captures this, so the subscriptions must end before the object does.
YTreeCategoryHistory::~YTreeCategoryHistory() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

LocalDate YTreeCategoryHistory::Today() const { return fixedToday_ ? *fixedToday_ : LocalToday(); }

// Looks the row up by its handle, not by its item data, so the root, a "Dummy" row and a null
// handle all give null.
YTreeCategoryHistory::RowData* YTreeCategoryHistory::Record(HTREEITEM row) const {
  auto found = row ? records_.find(row) : records_.end();
  return found == records_.end() ? nullptr : found->second.get();
}

// The index must be 0 to 12 with its slot in folders_ empty, as an earlier handle there would be
// overwritten.
HTREEITEM YTreeCategoryHistory::InsertFolder(int index, bool withDummy) {
  HTREEITEM folder = tree_.InsertItem(labels_[std::size_t(index)].c_str(), kFolderImage, kFolderImage, root_, TVI_FIRST);
  if (!folder) return nullptr;
  auto record = std::make_unique<RowData>();
  record->kind = 0;
  record->folder = index;
  // The tree gets a bare pointer, which stays good when the unique_ptr moves into records_,
  // because the RowData itself does not move.
  tree_.SetItemData(folder, DWORD_PTR(record.get()));
  records_[folder] = std::move(record);
  folders_[std::size_t(index)] = folder;
  // A child row gives the folder its expand button until its pages are filled in.
  if (withDummy) tree_.InsertItem(u"Dummy", kFolderImage, kFolderImage, folder, TVI_LAST);
  return folder;
}

// One entry in the day's range is enough; the rest are not read.
bool YTreeCategoryHistory::HasVisitsOn(const LocalDate& day) const {
  auto store = HistoryStore();
  if (!store) return false;
  const DayRange range = RangeOfDay(day);
  if (store->FindFirst(range.from, range.to) != S_OK) return false;
  ComPtr<YzIStringDictionary> entry;
  return store->FindNext(entry.Put()) == S_OK && entry;
}

void YTreeCategoryHistory::BuildFolders() {
  ForEachAgedDay(Today(), [&](const LocalDate& day, int index) {
    // The slot is tested first, so once one day of last week has made folder 8, its other days
    // cost no query.
    if (!folders_[std::size_t(index)] && HasVisitsOn(day)) InsertFolder(index, true);
  });
}

void YTreeCategoryHistory::Build() {
  BuildFolders();
  if (!folders_[kToday]) InsertFolder(kToday, false);
  builtOn_ = Today();
}

// The records go before the rows, so a lookup made while the tree deletes finds null rather than
// stale data. The root stays.
void YTreeCategoryHistory::ForgetAllRows() {
  records_.clear();
  folders_.fill(nullptr);
  if (!root_) return;
  while (HTREEITEM child = tree_.GetChildItem(root_)) tree_.DeleteItem(child);
}

void YTreeCategoryHistory::Clear() {
  ForgetAllRows();
  if (root_) tree_.DeleteItem(root_);
  root_ = nullptr;
}

// True means that every folder and page row was replaced, so the caller must drop any row handle
// it still holds.
bool YTreeCategoryHistory::CheckDayChange() {
  if (builtOn_ == Today()) return false;
  ForgetAllRows();
  if (!HasVisitsOn(Today())) InsertFolder(kToday, false);
  Build();
  return true;
}

// Erases records one level down, which suffices for folders and pages; the tree removes the child
// rows along with their parent.
void YTreeCategoryHistory::DeleteRowAndRecords(HTREEITEM row) {
  for (HTREEITEM child = tree_.GetChildItem(row); child;) {
    HTREEITEM next = tree_.GetNextSiblingItem(child);
    records_.erase(child);
    child = next;
  }
  records_.erase(row);
  tree_.DeleteItem(row);
}

// Without a store it returns before touching the rows, leaving populated unset, so a later
// expansion tries again.
void YTreeCategoryHistory::Populate(int index) {
  HTREEITEM folder = folders_[std::size_t(index)];
  auto store = HistoryStore();
  if (!folder || !store) return;
  if (index == kToday) {
    while (HTREEITEM child = tree_.GetChildItem(folder)) DeleteRowAndRecords(child);
  } else if (HTREEITEM dummy = tree_.GetChildItem(folder)) {
    DeleteRowAndRecords(dummy);
  }
  ForEachAgedDay(Today(), [&](const LocalDate& day, int dayFolder) {
    if (dayFolder != index) return;
    const DayRange range = RangeOfDay(day);
    ComPtr<YzIStringArray> uris;
    // A failed query skips this day alone; the folder's other days are still read.
    if (FAILED(store->GetUrisInRange(range.from, range.to, uris.Put()))) return;
    for (const std::u16string& uri : Texts(uris.Get())) {
      ComPtr<YzIStringDictionary> entry;
      if (uri.empty() || store->Get(uri.c_str(), entry.Put()) != S_OK || !entry) continue;
      const std::u16string name = EntryText(entry.Get(), u"name");
      HTREEITEM page = tree_.InsertItem(name.c_str(), kPageImage, kPageImage, folder, TVI_LAST);
      if (!page) continue;
      auto record = std::make_unique<RowData>();
      record->kind = 2;
      record->entry = entry;
      tree_.SetItemData(page, DWORD_PTR(record.get()));
      records_[page] = std::move(record);
    }
  });
  if (RowData* record = Record(folder)) record->populated = true;
}

void YTreeCategoryHistory::ItemExpanding(HTREEITEM row, UINT action) {
  // After a rebuild the row's handle is stale, so nothing more may be done with it.
  if (CheckDayChange() || action != TVE_EXPAND) return;
  RowData* record = Record(row);
  if (record && record->kind != 2 && !record->populated) Populate(record->folder);
  // "Today" fills again at each expansion; the older days do not change.
  if (HTREEITEM today = folders_[kToday])
    if (RowData* todayRecord = Record(today)) todayRecord->populated = false;
}

bool YTreeCategoryHistory::Activate(HTREEITEM row, int) {
  RowData* record = Record(row);
  if (!record) return true;
  if (record->kind != 2) {
    // An empty "today" folder is inserted without a child and so has no expand button; activating
    // it is the way to look for new visits.
    if (record->folder == kToday && !tree_.GetChildItem(row)) Populate(kToday);
    ::SetFocus(tree_.GetHwnd());
    return true;
  }
  const std::u16string uri = EntryText(record->entry.Get(), u"uri");
  if (!uri.empty()) OpenAddress(uri, false);
  return true;
}

void YTreeCategoryHistory::MiddleClick(HTREEITEM row) {
  RowData* record = Record(row);
  if (!record) return;
  tree_.SelectItem(row);
  if (record->kind != 2) {
    tree_.Expand(row, TVE_TOGGLE);
    return;
  }
  const std::u16string uri = EntryText(record->entry.Get(), u"uri");
  if (!uri.empty()) OpenAddress(uri, true);
}

// The forceNew argument overrides the setting: a middle click passes true and gets "new" = "true"
// even where CreateNewWindow is off.
void YTreeCategoryHistory::OpenAddress(const std::u16string& address, bool forceNew) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzITabController> controller;
  if (!tabs || !properties || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  const bool createNew = ReadSettingFlag(properties.Get(), u"client.HistoryPanelSetting-CreateNewWindow", false);
  const bool activate = ReadSettingFlag(properties.Get(), u"client.HistoryPanelSetting-ActivateNewWindow", false);
  auto options = YziStringDictionary::Create();
  if (!options) return;
  options->SetValue(u"new", forceNew || createNew ? u"true" : u"false");
  options->SetValue(u"activate", activate ? u"true" : u"false");
  ComPtr<YzITab> opened;
  controller->OpenUri(address.c_str(), nullptr, options.Get(), opened.Put());
}

bool YTreeCategoryHistory::DeleteRow(HTREEITEM row) {
  RowData* record = Record(row);
  auto store = HistoryStore();
  if (!record || !store) return true;
  if (record->kind == 2) {
    // The id must be read before the next call, which destroys the record holding the entry.
    store->RemoveEntry(EntryText(record->entry.Get(), u"id").c_str());
    DeleteRowAndRecords(row);
  } else {
    DeleteFolder(row);
  }
  return true;
}

void YTreeCategoryHistory::DeleteFolder(HTREEITEM folder) {
  RowData* record = Record(folder);
  auto store = HistoryStore();
  if (!record || !store) return;
  // A folder never opened holds just its "Dummy" row, which has no record and would end the loop
  // below; filling it first supplies the ids to remove.
  if (!record->populated) Populate(record->folder);
  for (HTREEITEM child = tree_.GetChildItem(folder); child; child = tree_.GetNextSiblingItem(child)) {
    RowData* page = Record(child);
    // A row without its record ends the deletion, leaving the folder as it is.
    if (!page) return;
    store->RemoveEntry(EntryText(page->entry.Get(), u"id").c_str());
    records_.erase(child);
  }
  if (record->folder != kToday) {
    // The slot is cleared through record->folder first, because erasing the folder's record frees
    // that memory.
    folders_[std::size_t(record->folder)] = nullptr;
    records_.erase(folder);
    tree_.DeleteItem(folder);
    return;
  }
  while (HTREEITEM child = tree_.GetChildItem(folder)) tree_.DeleteItem(child);
  tree_.Expand(folder, TVE_COLLAPSE);
}

void YTreeCategoryHistory::RemoveAllHistory() {
  ForgetAllRows();
  auto store = HistoryStore();
  if (!store) return;
  store->Clear();
  // The "today" folder returns without a child row, as there is nothing left to expand.
  if (root_) InsertFolder(kToday, false);
}

void YTreeCategoryHistory::GetInfoTip(std::u16string* text, HTREEITEM row, bool showTitle, bool showAddress) {
  if (!text) return;
  text->clear();
  RowData* record = Record(row);
  if (!record || record->kind != 2) return;
  if (showTitle) *text = tree_.GetItemText(row).c_str();
  const std::u16string uri = EntryText(record->entry.Get(), u"uri");
  // A page whose title is its own address shows it once; title A with address B gives A, a line
  // break, then B.
  if (showAddress && uri != *text) {
    if (!text->empty()) *text += u"\n";
    *text += uri;
  }
}

}  // namespace history
