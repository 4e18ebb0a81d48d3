/*
 * Turns a parsed bookmark document into typed items arranged in two trees, and turns those trees
 * back into JSON text. A load creates the items of "Items" first, then lets the folder tree take
 * them out of one map and the label view look them up in another, so the same item object can
 * stand in both. A save walks both trees, uses the items' tags to gather each item once, and
 * writes "Items", "META" and "TreeStructures". The management mode picks which tree GetRootItems,
 * ForEach and Sort work on; a save writes both in either mode.
 */
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "model/BookmarkDataUnit.h"
#include "model/BookmarkSort.h"
#include "model/SalvageHelpers.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

using ItemMap = std::map<std::u16string, ComPtr<IBookmarkItem>>;

// A tree array's object element: its first member's name and array.
bool FirstMember(IJSONValue* element, std::u16string* id, ComPtr<IJSONArray>* array) {
  ComPtr<IJSONObject> object = element->QueryObject();
  // An empty object names no entry; the callers then find that it is no string either and pass
  // over it.
  if (!object || object->Count() == 0) return false;
  *id = object->NameAt(0);
  *array = object->ValueAt(0)->QueryArray();
  // True even when the first value is not an array: for {"F": 5} the id is F and the array is
  // null, which the builders' loops accept, so F is placed without children.
  return true;
}

// Moves the item out of the map, so a second request for the same id gets null. This is how the
// builders place an entry at most once.
ComPtr<IBookmarkItem> Take(ItemMap& items, const std::u16string& id) {
  auto found = items.find(id);
  if (found == items.end()) return {};
  ComPtr<IBookmarkItem> item = std::move(found->second);
  items.erase(found);
  return item;
}

// Leaves the entry in the map, for lookups that must not use it up.
ComPtr<IBookmarkItem> Find(const ItemMap& items, const std::u16string& id) {
  auto found = items.find(id);
  return found == items.end() ? ComPtr<IBookmarkItem>() : found->second;
}

// Switches the owner's hook off while a tree is built, and on again however the build ends.
class StoppedUpdates {
 public:
  // The list is held uncounted: whoever creates the guard must keep the list alive longer, so a
  // local pointer to the list is declared before its guard.
  explicit StoppedUpdates(IBookmarkItemList* list) : list_(list) { list_->Set_StopUpdate(true); }
  // Sets the flag to false rather than to its earlier value, so two guards on the same list must
  // not overlap: the inner one would end the outer one's quiet period.
  ~StoppedUpdates() { list_->Set_StopUpdate(false); }

 private:
  IBookmarkItemList* list_;
};

// Appends an item the list does not hold yet (each bookmark is met once, and its label ids are
// each once): Add would search the whole list first, which for the all-bookmarks label of a large
// store costs a pass per bookmark.
void Append(IBookmarkItemList* list, IBookmarkItem* item) { list->Insert(list->Count(), item); }

// Puts the entry at the index when it sits elsewhere in the list.
void MoveTo(IBookmarkItemList* list, IBookmarkItem* item, INT index) {
  const INT at = list->IndexOf(item);
  if (at < 0 || at == index) return;
  // Keeps the item alive between Remove and Insert, whatever reference the list gives up.
  ComPtr<IBookmarkItem> kept(item);
  list->Remove(item);
  // The list is one shorter after Remove, hence the clamp: with two entries, moving the first to
  // index 1 inserts at min(1, 1), the new end.
  list->Insert(std::min(index, list->Count()), item);
}

class TBookmarkDataImpl final : public tw::ComObject<TBookmarkDataImpl, IBookmarkData> {
 public:
  TBookmarkDataImpl() : FLabelBookmark(TBookmarkItemFactory::CreateItemList()) {}
  // Runs before the members' own references are dropped, so both calls still reach live objects.
  ~TBookmarkDataImpl() override {
    FLabelBookmark->ReleaseOwner();
    if (FRootFolder) FRootFolder->ReleaseTree();
  }

  STDMETHODIMP_(TBookmarkManagementMode) Get_BookmarkManagementMode() override { return FBookmarkManagementMode; }
  STDMETHODIMP_(void) Set_BookmarkManagementMode(TBookmarkManagementMode mode) override { FBookmarkManagementMode = mode; }
  STDMETHODIMP_(ComPtr<IBookmarkItemList>) GetRootItems() override {
    // The label list exists from construction on, so only folder mode can return null.
    if (FBookmarkManagementMode == bmmLabel) return FLabelBookmark;
    return FRootFolder ? FRootFolder->Get_Items() : ComPtr<IBookmarkItemList>();
  }
  STDMETHODIMP_(void) ForEach(const TBookmarkItemProc& callback, bool& stop) override {
    if (ComPtr<IBookmarkItemList> items = GetRootItems()) items->ForEach(callback, stop);
  }
  STDMETHODIMP_(void) LoadFromJSONObject(IJSONObject* json, IBookmarkItemLang* lang) override;
  STDMETHODIMP_(ComPtr<IJSONObject>) SaveToJSONObject() override;
  STDMETHODIMP_(void) SaveToFile(const std::u16string& fileName) override {
    // The text is complete before the file is touched: an exception while it is built leaves the
    // old file alone.
    const std::u16string text = GetJSONText();
    tw::ReplaceFileContents(fileName.c_str(), tw::Utf16ToUtf8(text));
  }
  STDMETHODIMP_(std::u16string) GetJSONText() override { return JSONToText(SaveToJSONObject().Get(), u"\n", true); }
  STDMETHODIMP_(void) Sort(TBookmarkSortType sortType, bool ascending, const TBookmarkItemCompare& compareLastVisited) override {
    // The mode is the index into the three sort arrays: bmmFolder is 0 and bmmLabel is 1. A
    // further mode needs a further slot in each.
    const std::size_t mode = FBookmarkManagementMode;
    if (FSorted[mode] && FSortType[mode] == sortType && FSortAscending[mode] == ascending) return;
    FSorted[mode] = true;
    FSortType[mode] = sortType;
    FSortAscending[mode] = ascending;
    SortTree(GetRootItems().Get(),
             CreateBookmarkComparer(sortType, ascending, compareLastVisited, FBookmarkManagementMode == bmmLabel));
  }
  STDMETHODIMP_(ComPtr<IBookmarkFolder>) Get_RootFolder() override { return FRootFolder; }

 private:
  void BuildFolderTree(IJSONObject* trees, ItemMap& items);
  ComPtr<IBookmarkItem> BuildFolder(const std::u16string& id, IJSONArray* array, ItemMap& items);
  void BuildLabelBookmark(IJSONObject* trees, ItemMap& items, IBookmarkItemLang* lang);
  void BuildLabelGroupItems(IBookmarkItemList* list, IJSONArray* array, ItemMap& items);
  ComPtr<IBookmarkItem> BuildLabelGroup(const std::u16string& id, IJSONArray* array, ItemMap& items);
  ComPtr<IBookmarkItem> SyntheticLabel(const char16_t* id, const char16_t* name, TBookmarkLabelType type,
                                       IBookmarkItemLang* lang);
  void WriteTreeStructure(IJSONObject* target, bool pin, bool folderMode, IBookmarkItemList* list,
                          const std::u16string& id);
  std::vector<ComPtr<IBookmarkItem>> SerializableItems();

  TBookmarkManagementMode FBookmarkManagementMode = bmmFolder;
  ComPtr<IBookmarkItemList> FLabelBookmark;
  // The last sort of each view, so that switching the mode and back does not sort a view again for
  // the same type and direction.
  bool FSorted[2] = {false, false};
  TBookmarkSortType FSortType[2] = {bstNone, bstNone};
  bool FSortAscending[2] = {false, false};
  ComPtr<IBookmarkFolder> FRootFolder;
  ComPtr<IBookmarkFolder> FBookmarkBarFolder;
  ComPtr<IBookmarkFolder> FUnClassifiedFolder;
  ComPtr<IBookmarkLabel> FWorkTrayLabel;
  ComPtr<IBookmarkLabel> FFavoiteLabel;
  // The label root's own JSON, kept because the label view is a plain list with no item for its
  // root; a save puts it back under kRootLabelId.
  ComPtr<IJSONValue> FLabelBookmarkRootJson;
  ComPtr<IJSONValue> FMetaJson;
  // Labels that were read but that the label tree does not list: they are written as long as a
  // written bookmark carries them, as the store keeps them.
  std::map<std::u16string, ComPtr<IBookmarkItem>> FUnlistedLabels;
};

void TBookmarkDataImpl::LoadFromJSONObject(IJSONObject* json, IBookmarkItemLang* lang) {
  // Everything of an earlier load goes before the input is looked at, so a null or unusable object
  // leaves an empty document, not the old one.
  FLabelBookmark->Clear();
  if (FRootFolder) FRootFolder->ReleaseTree();
  FRootFolder = nullptr;
  FBookmarkBarFolder = nullptr;
  FUnClassifiedFolder = nullptr;
  FWorkTrayLabel = nullptr;
  FFavoiteLabel = nullptr;
  FLabelBookmarkRootJson = nullptr;
  FMetaJson = nullptr;
  FUnlistedLabels.clear();
  if (!json) return;
  ComPtr<IJSONValue> member;
  if (json->TryGetValue(u"META", member) && member && member->IsObject()) FMetaJson = member;
  ComPtr<IJSONObject> itemsJson = json->TryGetValue(u"Items", member) && member ? member->QueryObject() : nullptr;
  if (!itemsJson) return;
  ItemMap items;
  INT count = 0;
  for (int i = 0; i < itemsJson->Count(); ++i) {
    ComPtr<IJSONObject> object = itemsJson->ValueAt(i)->QueryObject();
    if (!object) continue;
    const std::u16string id = itemsJson->NameAt(i);
    ComPtr<IBookmarkItem> item = TBookmarkItemFactory::CreateItemFromJSONObject(object.Get(), id, lang);
    if (!item) continue;
    // Counts only the entries that became items: of three entries whose second has an unknown
    // type, the others get 1 and 2. The map sorts by id, so this number is what preserves the
    // document's order for the label view.
    item->Set_GlobalItemOrder(++count);
    items[id] = item;
  }
  ComPtr<IJSONObject> trees = json->TryGetValue(u"TreeStructures", member) && member ? member->QueryObject() : nullptr;
  if (!trees) return;
  // A second map over the same item objects. The folder tree takes entries out of this one, while
  // the label view still needs every bookmark in the first.
  ItemMap unplaced = items;
  BuildFolderTree(trees.Get(), unplaced);
  BuildLabelBookmark(trees.Get(), items, lang);

  // The walk reaches nested groups too, so a label counts as listed at whatever depth the label
  // tree names it.
  std::set<IBookmarkItem*> listed;
  bool stop = false;
  FLabelBookmark->ForEach([&](IBookmarkItem* item, bool&) { listed.insert(item); }, stop);
  for (const auto& [id, item] : items)
    if (item->IsLabel() && !listed.count(item.Get())) FUnlistedLabels[id] = item;
}

void TBookmarkDataImpl::BuildFolderTree(IJSONObject* trees, ItemMap& items) {
  const auto folderOf = [&](const char16_t* id) {
    ComPtr<IBookmarkItem> item = Find(items, id);
    return item ? item->AsFolder() : ComPtr<IBookmarkFolder>();
  };
  // Both must be looked up before BuildFolder takes them out of the map. They are kept even if the
  // tree does not name them, and a save then still writes their items.
  FBookmarkBarFolder = folderOf(kBookmarkBarFolderId);
  FUnClassifiedFolder = folderOf(kUnclassifiedFolderId);
  ComPtr<IJSONArray> rootArray = trees->GetArray(kRootFolderId);
  if (!rootArray || rootArray->Count() == 0) return;
  ComPtr<IBookmarkItem> root = BuildFolder(kRootFolderId, rootArray.Get(), items);
  FRootFolder = root ? root->AsFolder() : ComPtr<IBookmarkFolder>();
  if (!FRootFolder) return;
  ComPtr<IBookmarkItemList> children = FRootFolder->Get_Items();
  StoppedUpdates quiet(children.Get());
  // Bookmark bar first, then the unclassified folder: children A, U, B, Bar become Bar, A, U, B
  // and then Bar, U, A, B. In the reverse order, moving the bar to the front could push the
  // unclassified folder on to index 2.
  if (FBookmarkBarFolder) MoveTo(children.Get(), FBookmarkBarFolder.Get(), 0);
  if (FUnClassifiedFolder && children->IndexOf(FUnClassifiedFolder.Get()) >= 0 && children->Count() >= 2)
    MoveTo(children.Get(), FUnClassifiedFolder.Get(), 1);
}

ComPtr<IBookmarkItem> TBookmarkDataImpl::BuildFolder(const std::u16string& id, IJSONArray* array, ItemMap& items) {
  ComPtr<IBookmarkItem> entry = Find(items, id);
  ComPtr<IBookmarkFolder> folder = entry ? entry->AsFolder() : ComPtr<IBookmarkFolder>();
  // Checked before anything is taken, so an id that is not a folder stays available for a later
  // plain mention in the tree.
  if (!folder) return {};
  // Taken before the children are built: a nested mention of the same id then finds nothing, and a
  // folder cannot end up below itself.
  Take(items, id);
  ComPtr<IBookmarkItemList> children = folder->Get_Items();
  StoppedUpdates quiet(children.Get());
  for (int i = 0; array && i < array->Count(); ++i) {
    ComPtr<IJSONValue> element = array->GetItem(i);
    std::u16string childId;
    ComPtr<IJSONArray> childArray;
    if (FirstMember(element.Get(), &childId, &childArray)) {
      if (ComPtr<IBookmarkItem> child = BuildFolder(childId, childArray.Get(), items)) children->Add(child.Get());
    } else if (element->IsString() && IsGuidText(element->AsString())) {
      // A plain id takes an item of whatever type. One that an earlier part of the tree has
      // already placed is gone from the map and is skipped, so the first mention wins.
      if (ComPtr<IBookmarkItem> child = Take(items, element->AsString())) children->Add(child.Get());
    }
  }
  return entry;
}

ComPtr<IBookmarkItem> TBookmarkDataImpl::SyntheticLabel(const char16_t* id, const char16_t* name, TBookmarkLabelType type,
                                                        IBookmarkItemLang* lang) {
  ComPtr<IBookmarkItem> label = TBookmarkItemFactory::CreateItem(bdtLabel, id, lang);
  // Keeps the label out of the saved "Items"; its id, one of the permanent ones, keeps it out of
  // the saved label tree.
  label->Set_DontSerialize(true);
  label->Set_Name(name);
  label->Set_Permanent(true);
  label->AsLabel()->Set_LabelType(type);
  return label;
}

void TBookmarkDataImpl::BuildLabelBookmark(IJSONObject* trees, ItemMap& items, IBookmarkItemLang* lang) {
  StoppedUpdates quiet(FLabelBookmark.Get());
  std::vector<ComPtr<IBookmarkItem>> ordered;
  // A copy of the items in document order, made before the label groups are taken out of the map
  // at the end.
  for (const auto& [id, item] : items) ordered.push_back(item);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a->Get_GlobalItemOrder() < b->Get_GlobalItemOrder(); });
  const auto labelOf = [&](const std::u16string& id) {
    ComPtr<IBookmarkItem> item = Find(items, id);
    return item ? item->AsLabel() : ComPtr<IBookmarkLabel>();
  };
  if ((FWorkTrayLabel = labelOf(kWorkTrayLabelId))) {
    FWorkTrayLabel->Set_LabelType(bltWorkTray);
    FLabelBookmark->Add(FWorkTrayLabel.Get());
  }
  if (ComPtr<IBookmarkItem> labelRoot = Find(items, kRootLabelId)) FLabelBookmarkRootJson = ComPtr<IJSONValue>(labelRoot->GetJSON().Get());
  // Made anew on each load and filled below from the bookmarks; the order of these Add calls is
  // the order of the view.
  ComPtr<IBookmarkItem> all = SyntheticLabel(kAllItemsLabelId, u"ALLITEMS", bltAll, lang);
  FLabelBookmark->Add(all.Get());
  if ((FFavoiteLabel = labelOf(kRibbonLabelId))) {
    FFavoiteLabel->Set_LabelType(bltRibbon);
    FLabelBookmark->Add(FFavoiteLabel.Get());
  }
  ComPtr<IBookmarkItem> none = SyntheticLabel(kNoLabelsLabelId, u"NOLABELS", bltNoLabels, lang);
  FLabelBookmark->Add(none.Get());
  for (const auto& item : ordered) {
    ComPtr<IBookmark> bookmark = item->AsBookmark();
    if (!bookmark) continue;
    bool labelled = false;
    for (const std::u16string& id : bookmark->Get_Labels()) {
      ComPtr<IBookmarkLabel> label = labelOf(id);
      // An id without a label item does not count: a bookmark with only such ids goes to the
      // no-label list, while one with a known and an unknown id goes to the known label alone.
      // Either way it also joins the all-bookmarks list.
      if (!label) continue;
      labelled = true;
      ComPtr<IBookmarkItemList> members = label->Get_Items();
      StoppedUpdates quietLabel(members.Get());
      Append(members.Get(), item.Get());
    }
    ComPtr<IBookmarkItemList> noneMembers = none->AsContainer()->Get_Items(), allMembers = all->AsContainer()->Get_Items();
    if (!labelled) Append(noneMembers.Get(), item.Get());
    Append(allMembers.Get(), item.Get());
  }
  // Comes last, so the tree's labels and groups follow the fixed entries, and the bookmarks have
  // already been put into their labels.
  if (ComPtr<IJSONArray> tree = trees->GetArray(kRootLabelId)) BuildLabelGroupItems(FLabelBookmark.Get(), tree.Get(), items);
}

void TBookmarkDataImpl::BuildLabelGroupItems(IBookmarkItemList* list, IJSONArray* array, ItemMap& items) {
  for (int i = 0; array && i < array->Count(); ++i) {
    ComPtr<IJSONValue> element = array->GetItem(i);
    std::u16string id;
    ComPtr<IJSONArray> groupArray;
    if (FirstMember(element.Get(), &id, &groupArray)) {
      if (ComPtr<IBookmarkItem> group = BuildLabelGroup(id, groupArray.Get(), items)) list->Add(group.Get());
    } else if (element->IsString() && IsGuidText(element->AsString())) {
      // Uses Find, not Take as the folder tree does, so a label stays in the map after it is
      // placed, and Load can then test it against the listed ones.
      if (ComPtr<IBookmarkItem> item = Find(items, element->AsString())) list->Add(item.Get());
    }
  }
}

ComPtr<IBookmarkItem> TBookmarkDataImpl::BuildLabelGroup(const std::u16string& id, IJSONArray* array, ItemMap& items) {
  ComPtr<IBookmarkItem> group = Find(items, id);
  if (!group || !group->IsLabelGroup()) return {};
  // As with folders, the group leaves the map before its content is built, so it cannot contain
  // itself.
  Take(items, id);
  BuildLabelGroupItems(group->AsContainer()->Get_Items().Get(), array, items);
  return group;
}

std::vector<ComPtr<IBookmarkItem>> TBookmarkDataImpl::SerializableItems() {
  const auto tagClear = [&] {
    bool stop = false;
    const TBookmarkItemProc clear = [](IBookmarkItem* item, bool&) { item->Set_Tag(0); };
    if (FRootFolder) FRootFolder->ForEach(clear, stop);
    FLabelBookmark->ForEach(clear, stop);
  };
  // The tag is a public field that may hold another user's value; a leftover other than 0 would
  // make the collector skip the item and lose it from the save.
  tagClear();
  ComPtr<IBookmarkItemList> collected = TBookmarkItemFactory::CreateItemList();
  const TBookmarkItemProc collect = [&](IBookmarkItem* item, bool&) {
    // The tag drops repeats without a search, since a bookmark can be met in its folder, in
    // several labels and in the all-bookmarks label. Returning does not set stop, so the walk goes
    // on to the bookmarks inside a label that is itself not saved.
    if (item->Get_Tag() != 0 || item->Get_DontSerialize()) return;
    item->Set_Tag(1);
    Append(collected.Get(), item);
  };
  bool stop = false;
  if (FRootFolder) FRootFolder->ForEach(collect, stop);
  FLabelBookmark->ForEach(collect, stop);
  // Labels the label tree does not list stay as long as a written bookmark still carries them.
  for (INT i = 0, count = collected->Count(); i < count; ++i) {
    ComPtr<IBookmark> bookmark = collected->Get_Item(i)->AsBookmark();
    if (!bookmark) continue;
    for (const std::u16string& id : bookmark->Get_Labels())
      if (auto found = FUnlistedLabels.find(id); found != FUnlistedLabels.end()) collect(found->second.Get(), stop);
  }
  tagClear();
  // The walks in tagClear do not reach these labels through the label view. A tag left at 1 would
  // leave the label out of the next save.
  for (const auto& [id, label] : FUnlistedLabels) label->Set_Tag(0);
  collected->SortById();
  std::vector<ComPtr<IBookmarkItem>> items;
  for (INT i = 0; i < collected->Count(); ++i) items.push_back(collected->Get_Item(i));
  return items;
}

ComPtr<IJSONObject> TBookmarkDataImpl::SaveToJSONObject() {
  ComPtr<IJSONObject> root = TJSONObjectFactory::CreateValue(), items = TJSONObjectFactory::CreateValue();
  const auto write = [&](IBookmarkItem* item) {
    // The first write of an id wins, so the fixed items below lead the object and their repeats
    // from SerializableItems are passed over.
    if (item && !items->Contains(item->Get_GuidStr())) items->SetObject(item->Get_GuidStr(), item->GetJSON().Get());
  };
  write(FRootFolder.Get());
  write(FUnClassifiedFolder.Get());
  write(FBookmarkBarFolder.Get());
  if (FLabelBookmarkRootJson && !items->Contains(kRootLabelId)) items->SetValue(kRootLabelId, FLabelBookmarkRootJson.Get());
  write(FFavoiteLabel.Get());
  write(FWorkTrayLabel.Get());
  for (const auto& item : SerializableItems()) write(item.Get());
  root->SetObject(u"Items", items.Get());
  if (FMetaJson) root->SetValue(u"META", FMetaJson.Get());
  ComPtr<IJSONObject> trees = TJSONObjectFactory::CreateValue();
  // Without a root folder no folder tree is written; the label tree is written even when it is
  // empty.
  if (FRootFolder) WriteTreeStructure(trees.Get(), true, true, FRootFolder->Get_Items().Get(), kRootFolderId);
  WriteTreeStructure(trees.Get(), false, false, FLabelBookmark.Get(), kRootLabelId);
  root->SetObject(u"TreeStructures", trees.Get());
  return root;
}

void TBookmarkDataImpl::WriteTreeStructure(IJSONObject* target, bool pin, bool folderMode, IBookmarkItemList* list,
                                           const std::u16string& id) {
  if (!list || SameTextIgnoringCase(id, kWorkTrayLabelId)) return;
  ComPtr<IJSONArray> array = TJSONArrayFactory::CreateValue();
  // The array goes into the target before it is filled, so the loop below relies on the target
  // holding this same array.
  target->SetArray(id, array.Get());
  for (INT i = 0; i < list->Count(); ++i) {
    ComPtr<IBookmarkItem> entry = list->Get_Item(i);
    // The permanent labels are not part of the stored tree: BuildLabelBookmark puts them into the
    // view from "Items" or makes them itself.
    if (!folderMode && IsPermanentLabelId(entry->Get_GuidStr())) continue;
    // A folder F holding a bookmark B is written as {"F": ["B"]}, and an empty one as {"F": []}. A
    // label is written as a bare id although it has children, because each bookmark stores its own
    // label ids.
    const bool nested = folderMode ? entry->IsFolder() : entry->IsLabelGroup();
    if (nested) {
      ComPtr<IJSONObject> holder = TJSONObjectFactory::CreateValue();
      WriteTreeStructure(holder.Get(), false, folderMode, entry->AsContainer()->Get_Items().Get(), entry->Get_GuidStr());
      array->Add(holder.Get());
    } else {
      array->Add(TJSONStringFactory::CreateValue(entry->Get_GuidStr()).Get());
    }
  }
  // Only the root folder's array is pinned. The unclassified folder goes first in the stored form:
  // Bar, U, A is written as U, Bar, A, and BuildFolderTree restores Bar, U, A on the next load.
  if (!pin) return;
  for (int i = 0; i < array->Count(); ++i) {
    ComPtr<IJSONObject> object = array->GetItem(i)->QueryObject();
    if (!object || object->Count() == 0 || object->NameAt(0) != kUnclassifiedFolderId) continue;
    // Holds the element across Delete, so that it can be inserted again.
    ComPtr<IJSONValue> element = array->GetItem(i);
    array->Delete(i);
    array->Insert(0, element.Get());
    break;
  }
}

}  // namespace

ComPtr<IBookmarkData> TBookmarkItemFactory::CreateBookmarkData(IJSONValue* json, IBookmarkItemLang* lang) {
  ComPtr<IJSONObject> object = json ? json->QueryObject() : ComPtr<IJSONObject>();
  if (!object) return {};
  auto data = TBookmarkDataImpl::Make();
  if (!data) return {};
  // An object without "Items" or "TreeStructures" still gives a document, one with empty trees.
  data->LoadFromJSONObject(object.Get(), lang);
  return ComPtr<IBookmarkData>(std::move(data));
}

ComPtr<IBookmarkData> CreateBookmarkDataFromText(const std::u16string& text, IBookmarkItemLang* lang) {
  try {
    std::u16string error;
    ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(text, error);
    // A value that comes with an error text is refused too, so partly parsed input never becomes a
    // document.
    if (!value || !error.empty()) return {};
    return TBookmarkItemFactory::CreateBookmarkData(value.Get(), lang);
  } catch (const std::exception&) {
    return {};
  }
}
