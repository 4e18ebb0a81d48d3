/*
 * Turns tab, string array and string dictionary interfaces that answer through an HRESULT and an
 * out parameter into wraps that return the value itself; a failed read becomes an empty pointer,
 * an empty string, zero or false. A factory at the end picks a View, the manager wrap passes it to
 * each group wrap it makes, and the group wrap decides from it how its sections are wrapped.
 * Filtered lists are built once, in the constructors, so they are snapshots, while plain wraps ask
 * the wrapped object on each call. To see tabs that opened or closed since, a caller has to fetch
 * the group wrap again.
 */
#include "framework/ValueWrappers.h"

#include <vector>

#include "platform/com/object.h"

namespace {

// Plain passes tabs and sections through. Filtered lists the visible tabs but keeps the group's
// own section numbering, so a section may turn out empty. FilteredEx also drops sections without a
// visible tab and numbers the rest anew.
enum class View { Plain, Filtered, FilteredEx };

// Copies the text up to its first null character. A null object, a failed call and a null buffer
// all read as an empty string, so callers can't tell these from a text that is empty.
std::u16string TextOf(YzIString* text) {
  LPCWSTR buffer = nullptr;
  return text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer ? std::u16string(buffer) : std::u16string();
}

// The pointer comes in by reference because the call that fills it is an argument of the same
// expression. Arguments are evaluated in no fixed order, so a copy could be taken while the
// pointer was still empty; the reference is read only in the body, after the call.
template <class T>
ComPtr<T> Made(HRESULT result, ComPtr<T>& made) {
  return SUCCEEDED(result) ? made : ComPtr<T>();
}

// A tab is visible when the controller reports no pending close for it: only exactly 0 is "not
// closing"; without a controller no tab is.
bool IsVisible(YzITabController* controller, YzITab* tab) { return controller && tab && controller->IsTabClosing(tab) == 0; }

// The reset on failure drops whatever the call may have left behind. The null result makes
// IsVisible refuse each tab, so a manager without a controller shows none rather than all.
ComPtr<YzITabController> ControllerOf(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

class TSectionWrap final : public tw::ComObject<TSectionWrap, IYzITabSectionWrap> {
 public:
  // With a tab manager, only the visible tabs are listed.
  TSectionWrap(YzITabSection* section, YzITabManager* filterBy) : section_(section), filtered_(filterBy != nullptr) {
    // A plain wrap leaves list_ empty, and its methods ask the section directly instead.
    if (!filtered_) return;
    ComPtr<YzITabController> controller = ControllerOf(filterBy);
    // With tabs A, B, C and B closing, list_ holds A and C, so index 1 is C here but B in the
    // section itself. A tab that can't be fetched comes back null and is left out too.
    for (INT i = 0, count = PlainCount(); i < count; ++i)
      if (ComPtr<YzITab> tab = PlainTab(i); IsVisible(controller.Get(), tab.Get())) list_.push_back(tab);
  }
  STDMETHODIMP_(INT) GetTabCount() override { return filtered_ ? INT(list_.size()) : PlainCount(); }
  STDMETHODIMP_(ComPtr<YzITab>) GetTab(INT index) override {
    if (!filtered_) return PlainTab(index);
    return index >= 0 && std::size_t(index) < list_.size() ? list_[std::size_t(index)] : ComPtr<YzITab>();
  }
  STDMETHODIMP_(ComPtr<YzITabSection>) GetSection() override { return section_; }

 private:
  INT PlainCount() {
    INT count = 0;
    return section_ && SUCCEEDED(section_->GetTabCount(&count)) ? count : 0;
  }
  ComPtr<YzITab> PlainTab(INT index) {
    ComPtr<YzITab> tab;
    return section_ ? Made(section_->GetTab(index, tab.Put()), tab) : ComPtr<YzITab>();
  }

  const ComPtr<YzITabSection> section_;
  // Kept apart from list_, since an empty list can also mean that each tab of the section is
  // hidden.
  const bool filtered_;
  std::vector<ComPtr<YzITab>> list_;
};

class TGroupWrap final : public tw::ComObject<TGroupWrap, IYzITabGroupWrap> {
 public:
  TGroupWrap(YzITabGroup* group, YzITabManager* tabs, View view);

  // Asks the group whatever the view, so in a filtered view the active tab may be one that is
  // closing and that GetTab doesn't list.
  STDMETHODIMP_(ComPtr<YzITab>) GetActiveTab() override {
    ComPtr<YzITab> tab;
    return group_ ? Made(group_->GetActivatedTab(tab.Put()), tab) : ComPtr<YzITab>();
  }
  STDMETHODIMP_(INT) GetTabCount() override { return view_ == View::Plain ? PlainCount() : INT(tabs_.size()); }
  STDMETHODIMP_(ComPtr<YzITab>) GetTab(INT index) override {
    if (view_ == View::Plain) return PlainTab(index);
    return index >= 0 && std::size_t(index) < tabs_.size() ? tabs_[std::size_t(index)] : ComPtr<YzITab>();
  }
  STDMETHODIMP_(ComPtr<YzITabGroup>) GetTabGroup() override { return group_; }
  // Filtered counts the group's own sections, including those without a visible tab, so that the
  // indexes given to GetSection still match the group. Only FilteredEx counts the kept ones.
  STDMETHODIMP_(INT) GetSectionCount() override {
    if (view_ == View::FilteredEx) return INT(sections_.size());
    INT count = 0;
    return group_ && SUCCEEDED(group_->GetSectionCount(&count)) ? count : 0;
  }
  // FilteredEx hands out the wraps stored by the constructor. The other views make a new wrap per
  // call, so in Filtered a section's tabs are checked at that moment and can differ from the
  // earlier snapshot in tabs_.
  STDMETHODIMP_(ComPtr<IYzITabSectionWrap>) GetSection(INT index) override {
    if (view_ == View::FilteredEx)
      return index >= 0 && std::size_t(index) < sections_.size() ? sections_[std::size_t(index)]
                                                                  : ComPtr<IYzITabSectionWrap>();
    return PlainSection(index);
  }

 private:
  INT PlainCount() {
    INT count = 0;
    return group_ && SUCCEEDED(group_->GetTabCount(&count)) ? count : 0;
  }
  ComPtr<YzITab> PlainTab(INT index) {
    ComPtr<YzITab> tab;
    return group_ ? Made(group_->GetTab(index, tab.Put()), tab) : ComPtr<YzITab>();
  }
  // The null manager given in the plain view is what makes the section wrap list its tabs
  // unfiltered.
  ComPtr<IYzITabSectionWrap> PlainSection(INT index) {
    ComPtr<YzITabSection> section;
    if (!group_ || FAILED(group_->GetSection(index, section.Put())) || !section) return {};
    return ComPtr<IYzITabSectionWrap>(TSectionWrap::Make(section.Get(), view_ == View::Plain ? nullptr : tabManager_.Get()));
  }

  const ComPtr<YzITabGroup> group_;
  // Kept beyond the constructor because PlainSection filters sections long after it.
  const ComPtr<YzITabManager> tabManager_;
  const View view_;
  std::vector<ComPtr<YzITab>> tabs_;
  std::vector<ComPtr<IYzITabSectionWrap>> sections_;
};

// The three constant members are initialized before this body runs, as PlainCount, PlainTab and
// PlainSection read them.
TGroupWrap::TGroupWrap(YzITabGroup* group, YzITabManager* tabs, View view)
    : group_(group), tabManager_(tabs), view_(view) {
  // In a filtered view without a manager both lists stay empty and the group reports no tabs.
  if (view_ == View::Plain || !tabs) return;
  if (view_ == View::Filtered) {
    ComPtr<YzITabController> controller = ControllerOf(tabs);
    for (INT i = 0, count = PlainCount(); i < count; ++i)
      if (ComPtr<YzITab> tab = PlainTab(i); IsVisible(controller.Get(), tab.Get())) tabs_.push_back(tab);
    return;
  }
  // Only sections that show a tab, and their visible tabs in section order.
  INT count = 0;
  if (!group_ || FAILED(group_->GetSectionCount(&count))) return;
  for (INT i = 0; i < count; ++i) {
    ComPtr<IYzITabSectionWrap> section = PlainSection(i);
    // If the group's sections show 2, 0 and 1 tabs, sections_ gets two entries and tabs_ three,
    // and GetSection(1) is the group's third section.
    if (!section || section->GetTabCount() == 0) continue;
    sections_.push_back(section);
    // The section wrap is a filtered one here, so its list is fixed and the count can't change
    // during the loop.
    for (INT t = 0; t < section->GetTabCount(); ++t) tabs_.push_back(section->GetTab(t));
  }
}

// The methods use tabs_ without a null test and rely on MakeManagerWrap to refuse a null manager.
// Each group request builds a new wrap and so filters afresh.
class TManagerWrap final : public tw::ComObject<TManagerWrap, IYzITabManagerWrap> {
 public:
  TManagerWrap(YzITabManager* tabs, View view) : tabs_(tabs), view_(view) {}
  STDMETHODIMP_(ComPtr<IYzITabGroupWrap>) GetCurrentGroup() override {
    ComPtr<YzITabGroup> group;
    // WrapGroup also covers a call that succeeds but delivers no group.
    return SUCCEEDED(tabs_->GetCurrentGroupOrFirst(group.Put())) ? WrapGroup(group.Get()) : ComPtr<IYzITabGroupWrap>();
  }
  STDMETHODIMP_(INT) GetGroupCount() override {
    INT count = 0;
    return SUCCEEDED(tabs_->GetGroupCount(&count)) ? count : 0;
  }
  STDMETHODIMP_(ComPtr<IYzITabGroupWrap>) GetGroup(INT index) override {
    ComPtr<YzITabGroup> group;
    return SUCCEEDED(tabs_->GetGroup(index, group.Put())) ? WrapGroup(group.Get()) : ComPtr<IYzITabGroupWrap>();
  }

 private:
  ComPtr<IYzITabGroupWrap> WrapGroup(YzITabGroup* group) {
    return group ? ComPtr<IYzITabGroupWrap>(TGroupWrap::Make(group, tabs_.Get(), view_)) : ComPtr<IYzITabGroupWrap>();
  }
  const ComPtr<YzITabManager> tabs_;
  const View view_;
};

// Accepts a null array and then acts as an empty one that ignores writes. Negative indexes are
// stopped here because the cast to UINT would turn -1 into 4294967295; the upper bound is left to
// the array. Results of the changing calls are dropped, so a caller that must know whether one
// worked has to read back.
class TStringArrayWrap final : public tw::ComObject<TStringArrayWrap, IYzIStringArrayWrap> {
 public:
  explicit TStringArrayWrap(YzIStringArray* array) : array_(array) {}
  STDMETHODIMP_(std::u16string) GetString(INT index) override {
    ComPtr<YzIString> text;
    return array_ && index >= 0 && SUCCEEDED(array_->GetAt(UINT(index), text.Put())) ? TextOf(text.Get()) : std::u16string();
  }
  STDMETHODIMP_(INT) GetCount() override {
    UINT count = 0;
    return array_ && SUCCEEDED(array_->GetCount(&count)) ? INT(count) : 0;
  }
  STDMETHODIMP_(void) SetString(INT index, const std::u16string& text) override {
    if (array_ && index >= 0) array_->SetAt(UINT(index), text.c_str());
  }
  STDMETHODIMP_(void) Add(const std::u16string& text) override {
    if (array_) array_->Add(text.c_str());
  }
  STDMETHODIMP_(void) Delete(INT index) override {
    if (array_ && index >= 0) array_->RemoveAt(UINT(index));
  }
  STDMETHODIMP_(void) Exchange(INT first, INT second) override {
    if (array_ && first >= 0 && second >= 0) array_->Swap(UINT(first), UINT(second));
  }
  // Compares exactly, case included, and returns the first of equal entries. An entry that can't
  // be read counts as an empty string, so a search for an empty text can stop at it.
  STDMETHODIMP_(INT) IndexOf(const std::u16string& text) override {
    for (INT i = 0, count = GetCount(); i < count; ++i)
      if (GetString(i) == text) return i;
    return -1;
  }
  STDMETHODIMP_(void) Insert(INT index, const std::u16string& text) override {
    if (array_ && index >= 0) array_->Insert(UINT(index), text.c_str());
  }
  STDMETHODIMP_(void) Move(INT from, INT to) override {
    if (array_ && from >= 0 && to >= 0) array_->Move(UINT(from), UINT(to));
  }

 private:
  const ComPtr<YzIStringArray> array_;
};

class TStringDictionaryWrap final : public tw::ComObject<TStringDictionaryWrap, IYzIStringDictionaryWrap> {
 public:
  explicit TStringDictionaryWrap(YzIStringDictionary* dictionary) : dictionary_(dictionary) {}
  // A missing key and an empty value look the same here; ContainsKey tells them apart.
  STDMETHODIMP_(std::u16string) GetValue(const std::u16string& key) override {
    ComPtr<YzIString> text;
    return SUCCEEDED(dictionary_->GetValue(key.c_str(), text.Put())) ? TextOf(text.Get()) : std::u16string();
  }
  STDMETHODIMP_(void) SetValue(const std::u16string& key, const std::u16string& text) override {
    dictionary_->SetValue(key.c_str(), text.c_str());
  }
  STDMETHODIMP_(ComPtr<IYzIStringArrayWrap>) GetKeys() override {
    ComPtr<YzIStringArray> keys;
    return SUCCEEDED(dictionary_->GetKeys(keys.Put())) && keys ? WrapStringArray(keys.Get()) : ComPtr<IYzIStringArrayWrap>();
  }
  // Both results are cleared first and set only once both arrays have arrived, so on false the
  // caller never holds keys without values.
  STDMETHODIMP_(bool) GetKeysAndValues(ComPtr<IYzIStringArrayWrap>& keys, ComPtr<IYzIStringArrayWrap>& values) override {
    ComPtr<YzIStringArray> names, texts;
    keys.Reset();
    values.Reset();
    if (FAILED(dictionary_->GetKeysAndValues(names.Put(), texts.Put())) || !names || !texts) return false;
    keys = WrapStringArray(names.Get());
    values = WrapStringArray(texts.Get());
    return true;
  }
  // Fetches the value and looks only at the success of the call, so a key with an empty text
  // counts as present.
  STDMETHODIMP_(bool) ContainsKey(const std::u16string& key) override {
    ComPtr<YzIString> text;
    return SUCCEEDED(dictionary_->GetValue(key.c_str(), text.Put()));
  }
  STDMETHODIMP_(ComPtr<YzIStringDictionary>) GetDictionary() override { return dictionary_; }

 private:
  const ComPtr<YzIStringDictionary> dictionary_;
};

ComPtr<IYzITabManagerWrap> MakeManagerWrap(YzITabManager* tabs, View view) {
  return tabs ? ComPtr<IYzITabManagerWrap>(TManagerWrap::Make(tabs, view)) : ComPtr<IYzITabManagerWrap>();
}

}  // namespace

ComPtr<IYzITabManagerWrap> CreateTabManagerWrap(YzITabManager* tabs) { return MakeManagerWrap(tabs, View::Plain); }
ComPtr<IYzITabManagerWrap> CreateFilteredTabManagerWrap(YzITabManager* tabs) {
  return MakeManagerWrap(tabs, View::Filtered);
}
ComPtr<IYzITabManagerWrap> CreateFilteredTabManagerWrapEx(YzITabManager* tabs) {
  return MakeManagerWrap(tabs, View::FilteredEx);
}

// A null dictionary gives no wrap at all, since the wrap's methods call it without a test.
ComPtr<IYzIStringDictionaryWrap> WrapStringDictionary(YzIStringDictionary* dictionary) {
  return dictionary ? ComPtr<IYzIStringDictionaryWrap>(TStringDictionaryWrap::Make(dictionary))
                    : ComPtr<IYzIStringDictionaryWrap>();
}

// A null array still gives a wrap, one with a count of zero, so callers needn't test the result
// for a null input.
ComPtr<IYzIStringArrayWrap> WrapStringArray(YzIStringArray* array) {
  return ComPtr<IYzIStringArrayWrap>(TStringArrayWrap::Make(array));
}
