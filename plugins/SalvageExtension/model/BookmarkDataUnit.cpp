/*
 * Implements the in-memory bookmark tree: folders, labels, label groups and bookmarks as COM
 * objects, each backed by a JSON object it is loaded from and later written back into. The factory
 * functions at the end choose a class by the JSON's type name and run Build, which loads without
 * marking anything. Later changes made through Mark set a dirty flag and stamp the update time,
 * and GetJSON rewrites the object only while that flag is set. A container keeps its children in
 * an item list, which tells its owner of arrivals and departures, then runs its update hook, and
 * calls its listeners when the outermost batch ends. References are counted downward only; the
 * links to a parent or to a list's owner are plain pointers that must be cut before their target
 * goes.
 */
#include "model/BookmarkDataUnit.h"

#include <algorithm>
#include <utility>

#include "model/SalvageHelpers.h"
#include "platform/codepage.h"

namespace {

// A member of the wrong kind reads as empty text or 0.
std::u16string TextOf(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object->TryGetValue(name, value) || !value || !value->IsString()) return {};
  return value->AsString();
}

LONGLONG NumberOf(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object->TryGetValue(name, value) || !value || !value->IsNumber()) return 0;
  return value->AsInt64();
}

// COM promises that asking one object for IUnknown gives the same pointer whichever interface is
// asked, so two of these results can be compared to tell whether two pointers mean one object.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IID_IUnknown, identity.PutVoid());
  return identity;
}

// A deep copy through the text form; null when it does not come back as an object.
ComPtr<IJSONObject> CloneJSONObject(IJSONObject* object) {
  if (!object) return {};
  std::u16string error;
  ComPtr<IJSONValue> copy = TJSONParser::ParseJSONText(object->ToJSONText(), error);
  return copy && error.empty() ? copy->QueryObject() : ComPtr<IJSONObject>();
}

// --- lists ---

class TBookmarkItemListChangeEventListenerImpl final
    : public tw::ComObject<TBookmarkItemListChangeEventListenerImpl, IBookmarkItemListChangeEventListener> {
 public:
  explicit TBookmarkItemListChangeEventListenerImpl(TBookmarkItemListEvent onChange) : FOnChange(std::move(onChange)) {}
  STDMETHODIMP_(void) DoChange(IBookmarkItemList* list) override {
    if (FOnChange) FOnChange(list);
  }
  STDMETHODIMP_(void) Set_OnChange(TBookmarkItemListEvent handler) override { FOnChange = std::move(handler); }
  STDMETHODIMP_(TBookmarkItemListEvent) Get_OnChange() override { return FOnChange; }

 private:
  TBookmarkItemListEvent FOnChange;
};

// An ordered list of items that holds a counted reference to each. It reports a change in three
// ways: AttachChild on the owner during the change, FOnUpdate near its end, and the listeners
// after the outermost batch closes. With no owner it is a plain collection and leaves the items'
// parents alone.
class TBookmarkItemListImpl final : public tw::ComObject<TBookmarkItemListImpl, IBookmarkItemList> {
 public:
  explicit TBookmarkItemListImpl(IBookmarkContainer* owner) : FOwnerItem(owner) {}
  ~TBookmarkItemListImpl() override {
    // Set first, so that nothing that follows can hand the listeners a list whose last reference
    // is already gone.
    FDestroying = true;
    ReleaseOwner();
  }

  // Silences FOnUpdate only; the listeners are still told, and AttachChild still runs.
  STDMETHODIMP_(void) Set_StopUpdate(bool value) override { FStopUpdate = value; }
  STDMETHODIMP_(bool) Get_StopUpdate() override { return FStopUpdate; }
  STDMETHODIMP_(TBookmarkItemListEvent) Get_OnUpdate() override { return FOnUpdate; }
  STDMETHODIMP_(void) Set_OnUpdate(TBookmarkItemListEvent handler) override { FOnUpdate = std::move(handler); }
  STDMETHODIMP_(INT) Count() override { return INT(FList.size()); }
  STDMETHODIMP_(ComPtr<IBookmarkItem>) Get_Item(INT index) override {
    if (index < 0 || index >= Count()) return {};
    return FList[std::size_t(index)];
  }
  STDMETHODIMP_(INT) Add(IBookmarkItem* item) override {
    Batch batch(this);
    // An item the list already holds is not added a second time: its present index is the answer.
    // A null item gives -1.
    INT index = item ? IndexOf(item) : -1;
    if (item && index < 0) {
      FList.emplace_back(item);
      index = Count() - 1;
      Notify(item, true);
    }
    DoUpdate();
    return index;
  }
  STDMETHODIMP_(INT) Remove(IBookmarkItem* item) override {
    Batch batch(this);
    const INT index = IndexOf(item);
    if (index >= 0) TakeOut(index);
    DoUpdate();
    return index;
  }
  STDMETHODIMP_(void) Delete(INT index) override {
    // An index out of range leaves before the batch is opened, so neither the hook nor the
    // listeners hear of it.
    if (index < 0 || index >= Count()) return;
    Batch batch(this);
    TakeOut(index);
    DoUpdate();
  }
  STDMETHODIMP_(void) Insert(INT index, IBookmarkItem* item) override {
    Batch batch(this);
    // An index equal to Count() is accepted and appends; with three items, 0 to 3 are valid
    // places.
    if (item && index >= 0 && index <= Count()) {
      FList.emplace(FList.begin() + index, item);
      Notify(item, true);
    }
    DoUpdate();
  }
  STDMETHODIMP_(void) Clear() override {
    if (FList.empty()) return;
    // The batch spans the whole loop: emptying a list of five items calls AttachChild five times,
    // but the hook and each listener once.
    Batch batch(this);
    while (!FList.empty()) TakeOut(Count() - 1);
    DoUpdate();
  }
  STDMETHODIMP_(INT) IndexOf(IBookmarkItem* item) override {
    for (std::size_t i = 0; i < FList.size(); ++i)
      if (FList[i].Get() == item) return INT(i);
    return -1;
  }
  STDMETHODIMP_(ComPtr<IBookmarkItem>) Extract(IBookmarkItem* item) override {
    Batch batch(this);
    const INT index = IndexOf(item);
    if (index < 0) return {};
    // The local pointer takes over the list's reference, so the item survives even when the list
    // was its last holder.
    ComPtr<IBookmarkItem> taken = TakeOut(index);
    DoUpdate();
    return taken;
  }
  STDMETHODIMP_(IBookmarkContainer*) Get_OwnerItem() override { return FOwnerItem; }
  STDMETHODIMP_(void) Set_OwnerItem(IBookmarkContainer* owner) override { FOwnerItem = owner; }
  STDMETHODIMP_(void) Sort(const TBookmarkItemCompare& compare) override {
    Batch batch(this);
    // The sort is stable, so items that compare as equal keep their present order. The callback
    // answers below zero when its first argument belongs in front.
    std::stable_sort(FList.begin(), FList.end(), [&](const ComPtr<IBookmarkItem>& a, const ComPtr<IBookmarkItem>& b) {
      return compare(a.Get(), b.Get()) < 0;
    });
  }
  STDMETHODIMP_(void) ForEach(const TBookmarkItemProc& callback, bool& stop) override {
    // The copy also holds references, so an item that a callback removes from the list stays alive
    // until the walk is done with it.
    const std::vector<ComPtr<IBookmarkItem>> entries = FList;  // a callback may change the list
    for (const auto& entry : entries) {
      entry->ForEach(callback, stop);
      if (stop) return;
    }
  }
  STDMETHODIMP_(void) SortById() override {
    Sort([](IBookmarkItem* a, IBookmarkItem* b) {
      const std::u16string left = a->Get_GuidStr(), right = b->Get_GuidStr();
      // CompareStringW answers 1, 2 or 3 for less, equal and greater, and CSTR_EQUAL is 2, so the
      // subtraction gives the -1, 0 or 1 that Sort expects.
      return CompareStringW(LOCALE_USER_DEFAULT, 0, left.c_str(), int(left.size()), right.c_str(), int(right.size())) -
             CSTR_EQUAL;
    });
  }
  STDMETHODIMP_(void) AddListener(IBookmarkItemListChangeEventListener* listener) override {
    // Duplicates are not looked for: a listener added twice is called twice for a change, and
    // needs two calls of RemoveListener, which drops one entry at a time.
    if (listener) FListenerList.emplace_back(listener);
  }
  STDMETHODIMP_(void) RemoveListener(IBookmarkItemListChangeEventListener* listener) override {
    auto found = std::find_if(FListenerList.begin(), FListenerList.end(), [&](const auto& l) { return l.Get() == listener; });
    if (found != FListenerList.end()) FListenerList.erase(found);
  }
  STDMETHODIMP_(void) BeginUpdate() override { ++FUpdateCount; }
  STDMETHODIMP_(void) EndUpdate() override {
    // A surplus EndUpdate cannot take the count below zero, where NotifyListeners would stay
    // silent because it asks for exactly 0.
    if (FUpdateCount > 0) --FUpdateCount;
    NotifyListeners();
  }
  STDMETHODIMP_(void) ReleaseOwner() override {
    // A list without an owner, or one already released, stops here, so a second release of the
    // same tree does no work.
    if (!FOwnerItem) return;
    FOwnerItem = nullptr;
    // Cuts the upward links through the whole subtree: a container answers ReleaseTree by calling
    // ReleaseOwner on its own list. The items stay in their lists; the copy keeps them alive
    // during the walk.
    const std::vector<ComPtr<IBookmarkItem>> entries = FList;
    for (const auto& entry : entries) entry->ReleaseTree();
  }

 private:
  // Every change is a batch of its own; the listeners hear of it once the outermost one ends.
  struct Batch {
    // Batches nest by counting. When a caller has called BeginUpdate, the count is 1; an Add
    // raises it to 2 and drops it back to 1, which is silent, and the caller's EndUpdate brings it
    // to 0 and makes the one report.
    explicit Batch(TBookmarkItemListImpl* list) : list_(list) { list_->BeginUpdate(); }
    // Ending a batch can run listeners, and a destructor is noexcept unless told otherwise, so
    // without this an exception from one of them would end the program.
    ~Batch() noexcept(false) { list_->EndUpdate(); }
    TBookmarkItemListImpl* list_;
  };

  ComPtr<IBookmarkItem> TakeOut(INT index) {
    // The reference is moved out before the slot is erased, so the item is still alive when the
    // owner's AttachChild is called and the list no longer contains it.
    ComPtr<IBookmarkItem> taken = std::move(FList[std::size_t(index)]);
    FList.erase(FList.begin() + index);
    Notify(taken.Get(), false);
    return taken;
  }
  void Notify(IBookmarkItem* item, bool attach) {
    // The owner is told at once, even inside a batch, so parent links are right before the hook or
    // a listener runs.
    if (FOwnerItem && item) FOwnerItem->AttachChild(item, attach);
    FUpdated = true;
    // Inside a batch the count is above zero and this call does nothing; the report then comes
    // from EndUpdate.
    NotifyListeners();
  }
  void DoUpdate() {
    if (!FStopUpdate && FOnUpdate) FOnUpdate(this);
  }
  void NotifyListeners() {
    if (FDestroying || !FUpdated || FUpdateCount != 0) return;
    // Clears the flag on the way out of the function, also when a listener throws; until then it
    // stays set while the listeners run.
    struct ClearUpdated {
      bool& updated;
      ~ClearUpdated() { updated = false; }
    } clear{FUpdated};
    // Listeners may add or remove themselves while being called, which would upset a loop over
    // FListenerList itself. One removed during the round is still called in it.
    const std::vector<ComPtr<IBookmarkItemListChangeEventListener>> listeners = FListenerList;
    for (const auto& listener : listeners) listener->DoChange(this);
  }

  std::vector<ComPtr<IBookmarkItem>> FList;
  bool FStopUpdate = false;
  TBookmarkItemListEvent FOnUpdate;
  // Not counted: the container owns this list, and a counted pointer back would keep both alive
  // for good. The container's destructor sets it to null.
  IBookmarkContainer* FOwnerItem = nullptr;
  std::vector<ComPtr<IBookmarkItemListChangeEventListener>> FListenerList;
  INT FUpdateCount = 0;
  // Set by Notify when an item comes or goes, and kept until the listeners have run, so that a
  // batch that changed nothing reports nothing.
  bool FUpdated = false;
  bool FDestroying = false;
};

// --- items ---

template <class Self, class Interface, IID... Extra>
class TBookmarkItemImpl : public tw::ComObject<Self, tw::AlsoAnswers<Interface, tw::kInterfaceId<IBookmarkItem>, Extra...>> {
 public:
  // The members common to the kinds of item start here. Those stored in the JSON report their
  // changes through Mark; the id, the tag, the sort positions, the selection slots and the cached
  // icons are working state that SaveToJSON does not write.
  STDMETHODIMP_(std::u16string) Get_GuidStr() override { return FGuidStr; }
  STDMETHODIMP_(void) Set_GuidStr(const std::u16string& value) override { FGuidStr = value; }
  STDMETHODIMP_(std::u16string) Get_Name() override {
    // The built-in items show a name in the user's language, looked up by id at each call, so it
    // follows the language object. A permanent item whose id is not in the table falls through to
    // its stored name.
    if (FPermanent && FLang) {
      const std::pair<const char16_t*, std::u16string (IBookmarkItemLang::*)()> texts[] = {
          {kRootFolderId, &IBookmarkItemLang::Get_BOOKMARK_OMBRIXFOLDER},
          {kUnclassifiedFolderId, &IBookmarkItemLang::Get_BOOKMARK_UNCLASSIFIED},
          {kBookmarkBarFolderId, &IBookmarkItemLang::Get_BOOKMARK_BOOKMARKBAR},
          {kRibbonLabelId, &IBookmarkItemLang::Get_BOOKMARK_RIBBON},
          {kWorkTrayLabelId, &IBookmarkItemLang::Get_BOOKMARK_WORKTRAY},
          {kAllItemsLabelId, &IBookmarkItemLang::Get_BOOKMARK_ALLITEMS},
          {kNoLabelsLabelId, &IBookmarkItemLang::Get_BOOKMARK_NOLABELS},
      };
      for (const auto& [id, text] : texts)
        if (SameTextIgnoringCase(FGuidStr, id)) return (FLang.Get()->*text)();
    }
    return FName;
  }
  STDMETHODIMP_(void) Set_Name(const std::u16string& value) override {
    // A permanent item cannot be renamed. LoadFromJSON depends on this check seeing the old state,
    // so it sets the name before the permanent flag.
    if (!FPermanent) Mark(FName, value);
  }
  STDMETHODIMP_(TBookmarkItemType) Get_ItemType() override { return FItemType; }
  STDMETHODIMP_(void) Set_ItemType(TBookmarkItemType value) override { Mark(FItemType, value); }
  STDMETHODIMP_(LONGLONG) Get_LastUpdateTime() override { return FLastUpdateTime; }
  STDMETHODIMP_(void) Set_LastUpdateTime(LONGLONG value) override {
    // Does not use Mark, because Changed stamps the current time through this very setter: a
    // loaded time of 1000 would at once be overwritten with now.
    if (FLastUpdateTime == value) return;
    FLastUpdateTime = value;
    if (!FStopPropertyUpdate) FIsDirty = true;
  }
  STDMETHODIMP_(bool) Get_Permanent() override { return FPermanent; }
  STDMETHODIMP_(void) Set_Permanent(bool value) override { Mark(FPermanent, value); }
  STDMETHODIMP_(INT) Get_StableSortIndex() override { return FStableSortIndex; }
  STDMETHODIMP_(void) Set_StableSortIndex(INT value) override { FStableSortIndex = value; }
  STDMETHODIMP_(INT) Get_GlobalItemOrder() override { return FGlobalItemOrder; }
  STDMETHODIMP_(void) Set_GlobalItemOrder(INT value) override { FGlobalItemOrder = value; }
  STDMETHODIMP_(ComPtr<IJSONObject>) GetJSON() override {
    // The caller receives the item's own object, not a copy; Clone therefore copies it before
    // building another item on it.
    UpdateJSON();
    return FJson;
  }
  STDMETHODIMP_(bool) Contains(IBookmarkItem* item) override {
    ComPtr<IBookmarkContainer> container = AsContainer();
    if (!item || !container) return false;
    ComPtr<IBookmarkItemList> items = container->Get_Items();
    for (INT i = 0; i < items->Count(); ++i) {
      ComPtr<IBookmarkItem> child = items->Get_Item(i);
      // Searches the whole subtree depth first, a child itself before what it contains. The item
      // asked does not count as containing itself.
      if (child->IsSame(item) || child->Contains(item)) return true;
    }
    return false;
  }
  STDMETHODIMP_(bool) IsSame(IBookmarkItem* other) override {
    // Compares COM identities, because pointers to different interfaces of one object need not be
    // equal.
    return other && IdentityOf(other).Get() == IdentityOf(static_cast<Interface*>(this)).Get();
  }
  STDMETHODIMP_(ComPtr<IUnknown>) Get_FaviconCache(bool expanded) override { return FFaviconCache[expanded]; }
  // Two slots, indexed by the bool: 0 for the collapsed icon and 1 for the expanded one. The
  // holder is kept as a counted reference.
  STDMETHODIMP_(void) Set_FaviconCache(bool expanded, IUnknown* holder) override {
    FFaviconCache[expanded] = ComPtr<IUnknown>(holder);
  }
  STDMETHODIMP_(bool) Get_IsBookmark() override { return IsBookmark(); }
  STDMETHODIMP_(bool) IsFolder() override { return false; }
  STDMETHODIMP_(bool) IsLabel() override { return false; }
  STDMETHODIMP_(bool) IsLabelGroup() override { return false; }
  STDMETHODIMP_(bool) IsBookmark() override { return false; }
  STDMETHODIMP_(bool) IsContainer() override { return false; }
  STDMETHODIMP_(ComPtr<IBookmarkFolder>) AsFolder() override { return {}; }
  STDMETHODIMP_(ComPtr<IBookmarkLabel>) AsLabel() override { return {}; }
  STDMETHODIMP_(ComPtr<IBookmarkLabelGroup>) AsLabelGroup() override { return {}; }
  STDMETHODIMP_(ComPtr<IBookmark>) AsBookmark() override { return {}; }
  STDMETHODIMP_(ComPtr<IBookmarkContainer>) AsContainer() override { return {}; }
  STDMETHODIMP_(bool) IsSeparator() override { return false; }
  STDMETHODIMP_(std::u16string) GetJSONText() override {
    ComPtr<IJSONObject> json = GetJSON();
    return json ? JSONToText(json.Get(), u"\n", true) : std::u16string();
  }
  STDMETHODIMP_(void) SetJSONText(const std::u16string& text) override {
    std::u16string error;
    ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(text, error);
    // Text that does not parse, or whose root is not an object, leaves the item as it was.
    if (!value || !error.empty()) return;
    if (ComPtr<IJSONObject> object = value->QueryObject()) LoadFromJSON(object.Get());
  }
  STDMETHODIMP_(void) ForEach(const TBookmarkItemProc& callback, bool& stop) override {
    // The item comes first and its children after it, so a callback sees a container before its
    // contents.
    callback(static_cast<Interface*>(this), stop);
    if (ComPtr<IBookmarkContainer> container = AsContainer()) container->Get_Items()->ForEach(callback, stop);
  }
  STDMETHODIMP_(std::u16string) GetIconPath(bool expanded) override { return {}; }
  STDMETHODIMP_(INT) Get_Tag() override { return FTag; }
  STDMETHODIMP_(void) Set_Tag(INT value) override { FTag = value; }
  STDMETHODIMP_(std::u16string) Get_Comment() override { return FComment; }
  STDMETHODIMP_(void) Set_Comment(const std::u16string& value) override { Mark(FComment, value); }
  STDMETHODIMP_(bool) Get_ExistComment() override { return FExistComment; }
  STDMETHODIMP_(void) Set_ExistComment(bool value) override { Mark(FExistComment, value); }
  STDMETHODIMP_(LONGLONG) Get_AddTime() override { return FAddTime; }
  STDMETHODIMP_(void) Set_AddTime(LONGLONG value) override { Mark(FAddTime, value); }
  STDMETHODIMP_(IBookmarkContainer*) Get_Parent() override { return FParent; }
  STDMETHODIMP_(void) Set_Parent(IBookmarkContainer* value) override { FParent = value; }
  STDMETHODIMP_(bool) Get_DontSerialize() override { return FDontSerialize; }
  STDMETHODIMP_(void) Set_DontSerialize(bool value) override { FDontSerialize = value; }
  STDMETHODIMP_(std::u16string) Get_Individual() override { return FIndividual; }
  STDMETHODIMP_(void) Set_Individual(const std::u16string& value) override { Mark(FIndividual, value); }
  STDMETHODIMP_(bool) Get_ExistIndividual() override { return FExistIndividual; }
  STDMETHODIMP_(void) Set_ExistIndividual(bool value) override { Mark(FExistIndividual, value); }
  STDMETHODIMP_(void) UpdateJSON() override {
    if (!FJson) {
      FJson = TJSONObjectFactory::CreateValue();
      // A new object is empty, so the item must count as changed or the early return below would
      // leave it that way.
      FIsDirty = true;
    }
    // A clean item's object is already up to date and is left untouched, member order included.
    if (!FIsDirty || !FJson) return;
    // Saving must not count as a change: while this is set, Changed returns without touching the
    // flag or the update time.
    FStopPropertyUpdate = true;
    SaveToJSON();
    FJson->SortMembersByName();
    FStopPropertyUpdate = false;
    FIsDirty = false;
  }
  STDMETHODIMP_(void) LoadFromJSON(IJSONObject* object) override {
    if (!object) return;
    // The order matters: once the item is permanent, Set_Name ignores what it is given, so the
    // name must be read before the permanent flag.
    Set_Name(TextOf(object, u"name"));
    Set_AddTime(NumberOf(object, u"addtime"));
    Set_LastUpdateTime(NumberOf(object, u"lastupdatetime"));
    Set_Permanent(NumberOf(object, u"permanent") != 0);
    Set_Comment(TextOf(object, u"comment"));
    // Keeps an empty comment apart from a missing one. A "comment" of "" sets the flag and is
    // written back as "", while an object without the member is saved without it.
    Set_ExistComment(object->Contains(u"comment"));
    Set_Individual(TextOf(object, u"individual"));
    Set_ExistIndividual(object->Contains(u"individual"));
    // Comes last because a kind may build on the base values; a folder takes its colour from the
    // individual text loaded above.
    LoadOwnMembers(object);
  }
  STDMETHODIMP_(void) AssignTo(IBookmarkItem* destination) override {}
  STDMETHODIMP_(ComPtr<IBookmarkItem>) Clone() override {
    // The JSON carries the item's own values but not its children, so a container's children are
    // copied separately by AssignTo. The copy gets a new id, and no parent until it is added
    // somewhere.
    ComPtr<IJSONObject> copy = CloneJSONObject(GetJSON().Get());
    if (!copy) return {};
    auto clone = Self::Make(NewGuidText(), FItemType, FLang.Get());
    if (!clone) return {};
    clone->Build(copy.Get());
    ComPtr<IBookmarkItem> made(static_cast<Interface*>(clone.Get()));
    AssignTo(made.Get());
    // The JSON copy brought the permanent flag along. Without it the copy shows its stored name
    // instead of the translated one and can be renamed.
    made->Set_Permanent(false);
    return made;
  }
  STDMETHODIMP_(void) ReleaseTree() override { FParent = nullptr; }
  STDMETHODIMP_(bool) Get_Selected(INT index) override { return InSlots(index) && FSelected[std::size_t(index)]; }
  STDMETHODIMP_(void) Set_Selected(INT index, bool value) override {
    if (InSlots(index)) FSelected[std::size_t(index)] = value;
  }
  STDMETHODIMP_(bool) Get_SaveSelected(INT index) override { return InSlots(index) && FSaveSelected[std::size_t(index)]; }
  STDMETHODIMP_(void) Set_SaveSelected(INT index, bool value) override {
    if (InSlots(index)) FSaveSelected[std::size_t(index)] = value;
  }

  // Keeps the object and loads the item from it without marking anything: a freshly built
  // item is clean.
  void Build(IJSONObject* object) {
    // Stops the setters called by LoadFromJSON from stamping the current time over the loaded one
    // and from marking the item as changed.
    FStopPropertyUpdate = true;
    // The object is shared with the caller, and later saves write into it. Members this code does
    // not know therefore survive a load and a save.
    FJson = ComPtr<IJSONObject>(object);
    LoadFromJSON(object);
    FStopPropertyUpdate = false;
    FIsDirty = false;
  }

 protected:
  TBookmarkItemImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang)
      : FGuidStr(std::move(guid)), FLang(lang), FItemType(type) {}

  // Stores a differing value and marks the change.
  template <class T>
  void Mark(T& field, const T& value) {
    // Storing an equal value is no change: giving an item the name it already has leaves its
    // update time and its JSON alone.
    if (field == value) return;
    field = value;
    Changed();
  }
  // Also called directly by a container's list hook, where no field of the container itself has
  // changed.
  void Changed() {
    if (FStopPropertyUpdate) return;
    FIsDirty = true;
    Set_LastUpdateTime(NowUnixTime());
  }
  // The members of the kind, after the base item's.
  virtual void LoadOwnMembers(IJSONObject* object) {}
  virtual void SaveToJSON() {
    FJson->SetInt64(u"addtime", FAddTime);
    FJson->SetInt64(u"lastupdatetime", FLastUpdateTime);
    // Writes the stored name and not Get_Name, so that a translated text does not end up in the
    // data.
    FJson->SetString(u"name", FName);
    FJson->SetInt64(u"permanent", FPermanent ? 1 : 0);
    FJson->SetString(u"type", TBookmarkItemFactory::GetBookmarkTypeName(FItemType));
    if (!FComment.empty() || FExistComment)
      FJson->SetString(u"comment", FComment);
    else
      FJson->Remove(u"comment");
    if (!FIndividual.empty() || FExistIndividual)
      FJson->SetString(u"individual", FIndividual);
    else
      FJson->Remove(u"individual");
  }
  // An index outside the slots reads as not selected and is ignored when set.
  static bool InSlots(INT index) { return index >= 0 && index < kSelectionSlots; }

  // The object as of the last save or load; it may lag behind the fields while FIsDirty is set, so
  // read it through GetJSON.
  ComPtr<IJSONObject> FJson;
  std::u16string FName;
  std::u16string FGuidStr;
  ComPtr<IBookmarkItemLang> FLang;
  LONGLONG FAddTime = 0;
  LONGLONG FLastUpdateTime = 0;
  bool FPermanent = false;
  TBookmarkItemType FItemType;
  std::u16string FComment;
  bool FExistComment = false;
  ComPtr<IUnknown> FFaviconCache[2];
  INT FTag = 0;
  INT FStableSortIndex = 0;
  INT FGlobalItemOrder = 0;
  bool FDontSerialize = false;
  // Not counted, as the parent already holds this item through its list. The parent's destructor
  // or ReleaseTree sets it to null.
  IBookmarkContainer* FParent = nullptr;
  std::u16string FIndividual;
  bool FExistIndividual = false;
  bool FIsDirty = false;
  bool FStopPropertyUpdate = false;
  std::array<bool, kSelectionSlots> FSelected{};
  std::array<bool, kSelectionSlots> FSaveSelected{};
};

// Adds a child list to the base item. The list is a separate counted object that others may hold
// longer than the container lives, which is why the destructor unhooks itself from it.
template <class Self, class Interface, IID... Extra>
class TBookmarkContainerImpl : public TBookmarkItemImpl<Self, Interface, tw::kInterfaceId<IBookmarkContainer>, Extra...> {
  using Base = TBookmarkItemImpl<Self, Interface, tw::kInterfaceId<IBookmarkContainer>, Extra...>;

 public:
  STDMETHODIMP_(bool) IsContainer() override { return true; }
  STDMETHODIMP_(ComPtr<IBookmarkContainer>) AsContainer() override {
    return ComPtr<IBookmarkContainer>(static_cast<Interface*>(this));
  }
  // Labels and label groups keep this empty version: holding an item does not make them its
  // parent, so a bookmark can be listed under several labels while its folder stays its parent.
  // Folders override it.
  STDMETHODIMP_(void) AttachChild(IBookmarkItem* item, bool attach) override {}
  STDMETHODIMP_(ComPtr<IBookmarkItemList>) Get_Items() override { return FItems; }
  STDMETHODIMP_(void) AssignTo(IBookmarkItem* destination) override {
    ComPtr<IBookmarkContainer> target = destination ? destination->AsContainer() : ComPtr<IBookmarkContainer>();
    if (!target) return;
    ComPtr<IBookmarkItemList> items = target->Get_Items();
    // The destination's own children are replaced, not added to. Each child is cloned with its
    // subtree, so source and copy share no items, and one that cannot be cloned is left out.
    items->Clear();
    for (INT i = 0; i < FItems->Count(); ++i)
      if (ComPtr<IBookmarkItem> clone = FItems->Get_Item(i)->Clone()) items->Add(clone.Get());
  }
  STDMETHODIMP_(void) ReleaseTree() override {
    Base::ReleaseTree();
    FItems->ReleaseOwner();
  }

 protected:
  TBookmarkContainerImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang, bool hookUpdates)
      : Base(std::move(guid), type, lang) {
    FItems = ComPtr<IBookmarkItemList>(TBookmarkItemListImpl::Make(static_cast<Interface*>(this)));
    // The hook captures a plain pointer to this container, so the destructor must take it off the
    // list. It makes adding or removing a child count as a change of the container.
    if (FItems && hookUpdates) FItems->Set_OnUpdate([this](IBookmarkItemList*) { this->Changed(); });
  }
  // The items it held no longer lead back to it, and its list, which a view may still hold,
  // reports nothing more to it.
  ~TBookmarkContainerImpl() override {
    if (!FItems) return;
    IBookmarkContainer* self = static_cast<Interface*>(this);
    for (INT i = 0; i < FItems->Count(); ++i) {
      ComPtr<IBookmarkItem> child = FItems->Get_Item(i);
      // An item listed here may belong to another container, as with labels and the temporary
      // folder, so only links that lead to this one are cut.
      if (child->Get_Parent() == self) child->Set_Parent(nullptr);
    }
    FItems->Set_OwnerItem(nullptr);
    FItems->Set_OnUpdate(nullptr);
  }

  ComPtr<IBookmarkItemList> FItems;
};

// A container that is the parent of its items, so that an item sits in one folder at a time,
// except for the temporary folder, which only lists items that live elsewhere.
class TBookmarkFolderImpl final : public TBookmarkContainerImpl<TBookmarkFolderImpl, IBookmarkFolder> {
 public:
  TBookmarkFolderImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang, bool temporary = false)
      : TBookmarkContainerImpl(std::move(guid), type, lang, true), FTemporary(temporary) {
    // The two special folders are known by their id alone; the kind is not written to the JSON.
    if (SameTextIgnoringCase(FGuidStr, kBookmarkBarFolderId))
      FFolderType = bftBookmarkBar;
    else if (SameTextIgnoringCase(FGuidStr, kUnclassifiedFolderId))
      FFolderType = bftUnClassified;
  }
  STDMETHODIMP_(bool) IsFolder() override { return true; }
  STDMETHODIMP_(ComPtr<IBookmarkFolder>) AsFolder() override { return ComPtr<IBookmarkFolder>(this); }
  STDMETHODIMP_(bool) IsSeparator() override { return FName == u"-"; }
  STDMETHODIMP_(TBookmarkFolderType) Get_FolderType() override { return FFolderType; }
  STDMETHODIMP_(bool) IsTemporary() override { return FTemporary; }
  STDMETHODIMP_(std::u16string) GetIconPath(bool expanded) override {
    if (FFolderType == bftBookmarkBar) return u"skin://widget/Panel/BookmarkBar.png";
    if (FFolderType == bftUnClassified) return u"skin://widget/module/LabelBookmark/Unclassified.png";
    // A folder without a colour uses the yellow picture. With the colour "Red" the file name
    // becomes FolderRed.png, or ExpandedFolderRed.png when the folder is open.
    const std::u16string color = FFolderColor.empty() ? u"Yellow" : FFolderColor;
    return (expanded ? u"skin://widget/common/ExpandedFolder" : u"skin://widget/common/Folder") + color + u".png";
  }
  // Adding an item to a folder moves it out of the folder that held it; the search results'
  // folder leaves its items' parents alone.
  STDMETHODIMP_(void) AttachChild(IBookmarkItem* item, bool attach) override {
    if (FTemporary) return;
    if (!attach) {
      item->Set_Parent(nullptr);
      return;
    }
    IBookmarkContainer* previous = item->Get_Parent();
    item->Set_Parent(nullptr);
    // This folder's list already holds a reference by now, so leaving the old folder cannot
    // destroy the item. An item that is already this folder's child is not removed, since that
    // would take it out of the list it was just put in.
    if (previous && previous != static_cast<IBookmarkContainer*>(this)) previous->Get_Items()->Remove(item);
    // Must follow the removal, because the old folder's list calls AttachChild with false, which
    // sets the parent to null.
    item->Set_Parent(this);
  }
  // The copy keeps the folder's kind, whatever its new id says.
  STDMETHODIMP_(void) AssignTo(IBookmarkItem* destination) override {
    TBookmarkContainerImpl::AssignTo(destination);
    // A clone is built with a new id, from which the constructor concludes that it is a normal
    // folder. The interface has no setter for the kind, hence the cast to the class.
    if (ComPtr<IBookmarkFolder> folder = destination ? destination->AsFolder() : ComPtr<IBookmarkFolder>())
      if (auto* same = dynamic_cast<TBookmarkFolderImpl*>(folder.Get())) same->FFolderType = FFolderType;
  }

 private:
  void LoadOwnMembers(IJSONObject*) override {
    // Reset first, so that a reload from an object without a colour goes back to the default
    // picture.
    FFolderColor.clear();
    if (Get_Individual().empty()) return;
    const auto pairs = ParseKeyValueText(Get_Individual(), u',', u':', true);
    if (auto found = pairs.find(u"foldercolor"); found != pairs.end()) FFolderColor = found->second;
  }

  TBookmarkFolderType FFolderType = bftNormal;
  std::u16string FFolderColor;
  bool FTemporary;
};

// A container that only refers to its items, with a colour and a kind that choose its icon.
class TBookmarkLabelImpl final : public TBookmarkContainerImpl<TBookmarkLabelImpl, IBookmarkLabel> {
 public:
  TBookmarkLabelImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang)
      : TBookmarkContainerImpl(std::move(guid), type, lang, true) {}
  STDMETHODIMP_(bool) IsLabel() override { return true; }
  STDMETHODIMP_(ComPtr<IBookmarkLabel>) AsLabel() override { return ComPtr<IBookmarkLabel>(this); }
  STDMETHODIMP_(INT) Get_Color() override { return FColor; }
  STDMETHODIMP_(void) Set_Color(INT value) override { Mark(FColor, value); }
  STDMETHODIMP_(TBookmarkLabelType) Get_LabelType() override { return FLabelType; }
  // The kind is neither read from the JSON nor written to it: it starts as bltNormal, the code
  // that creates the special labels has to set it, and setting it does not mark the label as
  // changed.
  STDMETHODIMP_(void) Set_LabelType(TBookmarkLabelType value) override { FLabelType = value; }
  STDMETHODIMP_(std::u16string) GetIconPath(bool) override {
    switch (FLabelType) {
      case bltWorkTray: return u"skin://widget/module/LabelBookmark/Tray.png";
      case bltAll: return u"skin://widget/module/LabelBookmark/All.png";
      case bltRibbon: return u"skin://widget/module/LabelBookmark/FavoriteLabel.png";
      case bltNoLabels: return u"skin://widget/module/LabelBookmark/Unclassified.png";
      // Only an ordinary label shows its colour; the special kinds above have fixed pictures.
      default: return u"skin://widget/module/LabelBookmark/" + GetLabelColorImageName(FColor);
    }
  }
  // The copy keeps the label's colour and kind.
  STDMETHODIMP_(void) AssignTo(IBookmarkItem* destination) override {
    TBookmarkContainerImpl::AssignTo(destination);
    if (ComPtr<IBookmarkLabel> label = destination ? destination->AsLabel() : ComPtr<IBookmarkLabel>()) {
      label->Set_Color(FColor);
      label->Set_LabelType(FLabelType);
    }
  }

 private:
  void LoadOwnMembers(IJSONObject* object) override { Set_Color(INT(NumberOf(object, u"color"))); }

  INT FColor = 0;
  TBookmarkLabelType FLabelType = bltNormal;
};

// Its children's changes do not stamp the group: its list has no update hook.
class TBookmarkLabelGroupImpl final : public TBookmarkContainerImpl<TBookmarkLabelGroupImpl, IBookmarkLabelGroup> {
 public:
  TBookmarkLabelGroupImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang)
      : TBookmarkContainerImpl(std::move(guid), type, lang, false) {}
  STDMETHODIMP_(bool) IsLabelGroup() override { return true; }
  STDMETHODIMP_(ComPtr<IBookmarkLabelGroup>) AsLabelGroup() override { return ComPtr<IBookmarkLabelGroup>(this); }
  STDMETHODIMP_(std::u16string) GetIconPath(bool) override { return u"skin://widget/toolbar/BookmarkBar/LabelGroup.png"; }
};

// A leaf of the tree: an address with its icon and the ids of its labels. It has no child list, so
// AsContainer stays null and walks end here.
class TBookmarkImpl final : public TBookmarkItemImpl<TBookmarkImpl, IBookmark> {
 public:
  TBookmarkImpl(std::u16string guid, TBookmarkItemType type, IBookmarkItemLang* lang)
      : TBookmarkItemImpl(std::move(guid), type, lang) {}
  STDMETHODIMP_(bool) IsBookmark() override { return true; }
  STDMETHODIMP_(ComPtr<IBookmark>) AsBookmark() override { return ComPtr<IBookmark>(this); }
  STDMETHODIMP_(bool) IsSeparator() override { return FName == u"-"; }
  STDMETHODIMP_(std::u16string) GetIconPath(bool) override { return u"favicon://" + FURL; }
  STDMETHODIMP_(std::u16string) Get_URL() override { return FURL; }
  STDMETHODIMP_(void) Set_URL(const std::u16string& value) override { Mark(FURL, value); }
  STDMETHODIMP_(std::u16string) Get_Favicon() override { return FFavicon; }
  STDMETHODIMP_(void) Set_Favicon(const std::u16string& value) override { Mark(FFavicon, value); }
  // Gives access to the vector itself; a change made through the reference bypasses Mark, while
  // SetLabels records it.
  STDMETHODIMP_(std::vector<std::u16string>&) Get_Labels() override { return FLabels_; }
  STDMETHODIMP_(void) SetLabels(IJSONArray* labels) override {
    std::vector<std::u16string> next;
    for (int i = 0; labels && i < labels->Count(); ++i) {
      const std::u16string id = labels->GetItem(i)->ValueText();
      // Ids that differ only in case count as one, and the first spelling is kept: "A", "a", "B"
      // becomes "A", "B". A null array gives an empty list.
      if (std::none_of(next.begin(), next.end(), [&](const std::u16string& kept) { return SameTextIgnoringCase(kept, id); }))
        next.push_back(id);
    }
    Mark(FLabels_, next);
  }
  STDMETHODIMP_(LONGLONG) Get_CacheLastVisited() override { return FCacheLastVisited; }
  STDMETHODIMP_(void) Set_CacheLastVisited(LONGLONG value) override {
    FCacheLastVisited = value;
    // Tells a stored time of 0 from one that was never looked up. Neither field goes into the JSON
    // or marks the bookmark as changed.
    FHasLastVisitedCache = true;
  }
  STDMETHODIMP_(bool) Get_HasLastVisitedCache() override { return FHasLastVisitedCache; }

 private:
  void LoadOwnMembers(IJSONObject* object) override {
    Set_URL(TextOf(object, u"uri"));
    Set_Favicon(TextOf(object, u"favicon"));
    ComPtr<IJSONValue> labels;
    // The temporary array pointer lives until the end of this statement, so the raw pointer is
    // valid throughout the call. A missing label member, or one that is not an array, clears the
    // labels.
    SetLabels(object->TryGetValue(u"label", labels) && labels ? labels->QueryArray().Get() : nullptr);
  }
  void SaveToJSON() override {
    TBookmarkItemImpl::SaveToJSON();
    FJson->SetString(u"favicon", FFavicon);
    FJson->SetString(u"uri", FURL);
    // Written even when there are no labels, so an empty array replaces whatever an earlier save
    // left there.
    ComPtr<IJSONArray> labels = TJSONArrayFactory::CreateValue();
    for (const std::u16string& id : FLabels_) labels->Add(TJSONStringFactory::CreateValue(id).Get());
    FJson->SetArray(u"label", labels.Get());
  }

  std::u16string FFavicon;
  std::u16string FURL;
  std::vector<std::u16string> FLabels_;
  LONGLONG FCacheLastVisited = 0;
  bool FHasLastVisitedCache = false;
};

template <class Item>
ComPtr<IBookmarkItem> Made(tw::ComRef<Item> item, IJSONObject* object) {
  // Loads a newly made item from its JSON before anyone else sees it, then passes the reference
  // on. A failed creation comes out as null.
  if (!item) return {};
  item->Build(object);
  return ComPtr<IBookmarkItem>(std::move(item));
}

}  // namespace

bool IsPermanentLabelId(const std::u16string& id) {
  // An exact comparison, letter case included.
  return id == kWorkTrayLabelId || id == kAllItemsLabelId || id == kRibbonLabelId || id == kNoLabelsLabelId;
}

// Tests the length only: a GUID in braces has 32 hexadecimal digits, four hyphens and two braces,
// 38 characters. The characters themselves are not looked at.
bool IsGuidText(const std::u16string& text) { return text.size() == 38; }

// These names are the "type" member in the stored JSON, so changing one would make existing data
// unreadable. A bookmark is stored as "item".
std::u16string TBookmarkItemFactory::GetBookmarkTypeName(TBookmarkItemType type) {
  switch (type) {
    case bdtFolder: return u"folder";
    case bdtLabel: return u"label";
    case bdtGroup: return u"group";
    case bdtBookmark: return u"item";
    default: return {};
  }
}

TBookmarkItemType TBookmarkItemFactory::GetTypeFromTypeName(const std::u16string& name) {
  // Searches through GetBookmarkTypeName, so both directions share one set of names. A new type
  // must be added to this list as well as to that switch.
  for (TBookmarkItemType type : {bdtFolder, bdtLabel, bdtGroup, bdtBookmark})
    if (SameTextIgnoringCase(name, GetBookmarkTypeName(type))) return type;
  return bdtUnknown;
}

ComPtr<IBookmarkItem> TBookmarkItemFactory::CreateItemFromJSONObject(IJSONObject* object, const std::u16string& guid,
                                                                   IBookmarkItemLang* lang) {
  if (!object) return {};
  // A missing, non-text or unknown type gives null instead of a default kind. The object is not
  // copied: the new item keeps it and writes its later changes into it.
  const TBookmarkItemType type = GetTypeFromTypeName(TextOf(object, u"type"));
  switch (type) {
    case bdtFolder: return Made(TBookmarkFolderImpl::Make(guid, type, lang), object);
    case bdtLabel: return Made(TBookmarkLabelImpl::Make(guid, type, lang), object);
    case bdtGroup: return Made(TBookmarkLabelGroupImpl::Make(guid, type, lang), object);
    case bdtBookmark: return Made(TBookmarkImpl::Make(guid, type, lang), object);
    default: return {};
  }
}

ComPtr<IBookmarkItem> TBookmarkItemFactory::CreateItem(TBookmarkItemType type, const std::u16string& guid,
                                                       IBookmarkItemLang* lang) {
  ComPtr<IJSONObject> object = TJSONObjectFactory::CreateValue();
  if (!object) return {};
  // Goes through the JSON route so that items are created in one way only. The item counts as
  // clean afterwards, so until something changes its JSON holds nothing but this type.
  object->SetString(u"type", GetBookmarkTypeName(type));
  return CreateItemFromJSONObject(object.Get(), guid, lang);
}

ComPtr<IBookmarkFolder> TBookmarkItemFactory::CreateTemporaryFolder(IBookmarkItemLang* lang) {
  // The last argument makes AttachChild do nothing: items added here keep their real folder as
  // parent and are not taken out of it.
  auto folder = TBookmarkFolderImpl::Make(kTemporaryFolderId, bdtFolder, lang, true);
  if (!folder) return {};
  folder->Build(TJSONObjectFactory::CreateValue().Get());
  return ComPtr<IBookmarkFolder>(std::move(folder));
}

ComPtr<IBookmarkItemList> TBookmarkItemFactory::CreateItemList() {
  // With no owner there is nobody to attach items to, so adding one here changes neither its
  // parent nor the folder that holds it.
  return ComPtr<IBookmarkItemList>(TBookmarkItemListImpl::Make(nullptr));
}

ComPtr<IBookmarkItemListChangeEventListener> TBookmarkItemFactory::CreateListener(TBookmarkItemListEvent onChange) {
  // Wraps a plain function as a listener object. Whoever wants to unsubscribe must keep the
  // returned pointer, since RemoveListener finds the entry by it.
  return ComPtr<IBookmarkItemListChangeEventListener>(TBookmarkItemListChangeEventListenerImpl::Make(std::move(onChange)));
}
