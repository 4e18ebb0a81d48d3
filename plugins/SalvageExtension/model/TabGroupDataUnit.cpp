/*
 * Reads tab groups from a JSON value into an editable in-memory model. CreateTabManager walks the
 * "TabManager" array and makes one group per object in it; each group's constructor flattens its
 * sections into one list of tabs, and each tab copies its four texts. Nothing keeps a link to the
 * JSON afterwards, so later edits through the setters stay in the model. Malformed parts are
 * skipped or read as empty instead of failing the whole load.
 */
#include "model/TabGroupDataUnit.h"

#include <utility>

namespace {

// The member's text; a missing member, or one that is not a string, reads as empty.
std::u16string StringMember(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object || !object->TryGetValue(name, value) || !value || !value->IsString()) return {};
  return value->AsString();
}

// Null stands for a missing member as well as one that yields no array; both callers test for it
// before looping.
ComPtr<IJSONArray> ArrayMember(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object || !object->TryGetValue(name, value) || !value) return {};
  return value->QueryArray();
}

// An index outside the list, negative ones included, gives null, so callers must test the result.
template <class Item>
ComPtr<Item> ItemAt(const std::vector<ComPtr<Item>>& items, INT index) {
  if (index < 0 || std::size_t(index) >= items.size()) return {};
  return items[std::size_t(index)];
}

// Replaces an existing entry and ignores any other index. It never grows the list, which is what
// Add is for.
template <class Item>
void SetItemAt(std::vector<ComPtr<Item>>& items, INT index, Item* item) {
  if (index >= 0 && std::size_t(index) < items.size()) items[std::size_t(index)] = ComPtr<Item>(item);
}

class TTabImpl final : public tw::ComObject<TTabImpl, ITab> {
 public:
  STDMETHODIMP_(std::u16string) GetTitle() override { return FTitle; }
  STDMETHODIMP_(void) SetTitle(const std::u16string& value) override { FTitle = value; }
  STDMETHODIMP_(std::u16string) GetFaviconURI() override { return FFaviconURI; }
  STDMETHODIMP_(std::u16string) GetTabId() override { return FTabId; }
  STDMETHODIMP_(std::u16string) GetURI() override { return FURI; }
  STDMETHODIMP_(void) SetFaviconURI(const std::u16string& value) override { FFaviconURI = value; }
  STDMETHODIMP_(void) SetTabId(const std::u16string& value) override { FTabId = value; }
  STDMETHODIMP_(void) SetURI(const std::u16string& value) override { FURI = value; }

 private:
  // The constructor is private and Make belongs to the ComObject base, which therefore needs this
  // access; the group and manager classes do the same.
  friend ComObject;
  // Without an object every text stays empty.
  explicit TTabImpl(IJSONObject* tab)
      : FTitle(StringMember(tab, u"title")),
        FFaviconURI(StringMember(tab, u"favicon-uri")),
        FTabId(StringMember(tab, u"tab-id")),
        FURI(StringMember(tab, u"uri")) {}
  std::u16string FTitle, FFaviconURI, FTabId, FURI;
};

class TTabGroupImpl final : public tw::ComObject<TTabGroupImpl, ITabGroup> {
 public:
  // "{default}" (exactly) stands for the language's default group title.
  STDMETHODIMP_(std::u16string) GetTitle() override {
    // The placeholder is resolved at each read and stays in FTitle, so the title follows what the
    // language object returns at that moment. Without a language object the caller gets the raw
    // "{default}".
    if (FTitle == u"{default}" && FLang) return FLang->GetDEFAULT_TAB_TITLE();
    return FTitle;
  }
  STDMETHODIMP_(void) SetTitle(const std::u16string& value) override { FTitle = value; }
  STDMETHODIMP_(INT) GetColorIndex() override { return FColorIndex; }
  STDMETHODIMP_(INT) GetCount() override { return INT(FTabs.size()); }
  STDMETHODIMP_(ComPtr<ITab>) GetItem(INT index) override { return ItemAt(FTabs, index); }
  STDMETHODIMP_(std::u16string) GetGroupId() override { return FGroupId; }
  STDMETHODIMP_(void) SetColorIndex(INT value) override { FColorIndex = value; }
  STDMETHODIMP_(void) SetItem(INT index, ITab* tab) override { SetItemAt(FTabs, index, tab); }
  STDMETHODIMP_(void) SetGroupId(const std::u16string& value) override { FGroupId = value; }
  STDMETHODIMP_(void) Add(ITab* tab) override { FTabs.emplace_back(tab); }

 private:
  friend ComObject;
  // Sections leave no trace in the model: [[a, b], [c]] becomes tabs 0, 1 and 2. A group without a
  // "sections" array is valid and has no tabs.
  TTabGroupImpl(IJSONObject* group, ITabItemLang* lang)
      : FTitle(StringMember(group, u"title")), FLang(lang), FGroupId(StringMember(group, u"group-id")) {
    ComPtr<IJSONArray> sections = ArrayMember(group, u"sections");
    if (!sections) return;
    for (int s = 0; s < sections->Count(); ++s) {
      ComPtr<IJSONArray> section = sections->GetItem(s)->QueryArray();
      // A section that is not an array is passed over, and the tabs of the next one follow on
      // directly.
      if (!section) continue;
      for (int t = 0; t < section->Count(); ++t) {
        // An element that is not an object gives null here and still becomes a tab, with all its
        // texts empty, so the tabs after it keep their positions.
        ComPtr<IJSONObject> tab = section->GetItem(t)->QueryObject();
        auto made = TTabImpl::Make(tab.Get());
        if (made) FTabs.emplace_back(made.Get());
      }
    }
  }
  std::u16string FTitle;
  // Held for the group's lifetime because GetTitle asks it long after construction.
  ComPtr<ITabItemLang> FLang;
  std::vector<ComPtr<ITab>> FTabs;
  // -1 means that no colour has been set; CreateTabManager replaces it right after making the
  // group.
  INT FColorIndex = -1;
  std::u16string FGroupId;
};

class TTabManager final : public tw::ComObject<TTabManager, ITabManager> {
 public:
  STDMETHODIMP_(INT) GetCount() override { return INT(FTabGroups.size()); }
  STDMETHODIMP_(ComPtr<ITabGroup>) GetItem(INT index) override { return ItemAt(FTabGroups, index); }
  STDMETHODIMP_(void) SetItem(INT index, ITabGroup* group) override { SetItemAt(FTabGroups, index, group); }
  STDMETHODIMP_(void) Add(ITabGroup* group) override { FTabGroups.emplace_back(group); }

 private:
  friend ComObject;
  TTabManager() = default;
  std::vector<ComPtr<ITabGroup>> FTabGroups;
};

}  // namespace

// Null means the value has no "TabManager" array, whereas an empty array gives a manager with no
// groups. The default colour index is not used, since colours come from the positions.
ComPtr<ITabManager> TTabItemFactory::CreateTabManager(IJSONValue* value, ITabItemLang* lang, INT /*defaultColorIndex*/) {
  ComPtr<IJSONObject> root = value ? value->QueryObject() : ComPtr<IJSONObject>();
  ComPtr<IJSONArray> groups = ArrayMember(root.Get(), u"TabManager");
  if (!groups) return {};
  auto manager = TTabManager::Make();
  if (!manager) return {};
  // A group's colour is its place in the file: an element that is not a group still takes its
  // index.
  for (int i = 0; i < groups->Count(); ++i) {
    ComPtr<IJSONObject> group = groups->GetItem(i)->QueryObject();
    if (!group) continue;
    auto made = TTabGroupImpl::Make(group.Get(), lang);
    if (!made) continue;
    // With a non-group at index 1, the groups at 0 and 2 get colours 0 and 2 but sit at 0 and 1 in
    // the manager, so a colour can't be derived from GetItem's index.
    made->SetColorIndex(i);
    manager->Add(made.Get());
  }
  return ComPtr<ITabManager>(manager.Get());
}
