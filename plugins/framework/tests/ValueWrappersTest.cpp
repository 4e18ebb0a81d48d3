// The tab-model views: the plain one, the one without tabs whose close is pending, and the one
// that also leaves out sections without a visible tab; and the string readers around nil.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/testing/NullTabModel.h"
#include "FrameworkTestCore.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/Utilities.h"
#include "framework/ValueWrappers.h"

namespace {

// Needs no behaviour of its own, since the tests only compare which tab they were given.
class Tab final : public tw::UncountedComObject<core_library::testing::NullTab> {};

// Only the tab count and access by index work. The other calls answer E_NOTIMPL, so a view that
// relied on one of them would show up in these tests.
class Section final : public tw::UncountedComObject<YzITabSection> {
 public:
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  // The tab is handed out with a reference for the caller. A bad index fails without touching the
  // out parameter, and negative values are tested before the cast would turn them into huge ones.
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_FAIL;
    *tab = tabs[std::size_t(index)];
    (*tab)->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP AddTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP InsertTab(INT, YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabIndex(YzITab*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedOperation(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP GetLiveTabCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP ContainsTab(YzITab*, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP Serialize(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetSectionData(YzIStringDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP SetSectionData(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // Plain pointers: the tabs belong to the test and must outlive the section.
  std::vector<YzITab*> tabs;
};

class Group final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = 0;
    // The group keeps no tab list of its own; its count is the sum over its sections.
    for (Section* section : sections) *count += INT(section->tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    // Turns an index over the whole group into one within a section by taking off the size of each
    // section passed. With sections of 2, 1 and 1 tabs, index 3 becomes 1, then 0, and so reaches
    // the only tab of the third.
    for (Section* section : sections) {
      if (std::size_t(index) < section->tabs.size()) return section->GetTab(index, tab);
      index -= INT(section->tabs.size());
    }
    return E_FAIL;
  }
  STDMETHODIMP GetSectionCount(INT* count) override {
    *count = INT(sections.size());
    return S_OK;
  }
  STDMETHODIMP GetSection(INT index, YzITabSection** section) override {
    if (index < 0 || std::size_t(index) >= sections.size()) return E_FAIL;
    *section = sections[std::size_t(index)];
    return S_OK;
  }
  std::vector<Section*> sections;
};

// The answer is carried in the result code itself. Both 0 and 1 are success codes, so a caller
// must compare the value; a SUCCEEDED test would not tell them apart.
class Controller final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  // 0: not closing, 1: a close is pending.
  STDMETHODIMP IsTabClosing(YzITab* tab) override { return closing.count(tab) ? 1 : 0; }
  std::set<YzITab*> closing;
};

class Manager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // The controller is a member, so the pointer is good only as long as the manager lives.
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = &controller;
    return S_OK;
  }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** out) override {
    *out = group;
    // Without a group the call fails and the out parameter is null, which the last check of the
    // view test uses.
    return group ? S_OK : E_FAIL;
  }
  Controller controller;
  YzITabGroup* group = nullptr;
};

TEST(TabModelViews, TheFilteredViewsLeaveOutClosingTabsAndEmptySections) {
  Tab a, b, c, d;
  Section first, second, third;
  first.tabs = {&a, &b};
  second.tabs = {&c};
  third.tabs = {&d};
  Group group;
  group.sections = {&first, &second, &third};
  Manager tabs;
  tabs.group = &group;
  // With b and c closing, the first section keeps a, the second keeps nothing and the third keeps
  // d.
  tabs.controller.closing = {&b, &c};

  ComPtr<IYzITabGroupWrap> plain = CreateTabManagerWrap(&tabs)->GetCurrentGroup();
  ASSERT_TRUE(plain);
  // The plain view ignores the controller: all four tabs and three sections are there.
  EXPECT_EQ(plain->GetTabCount(), 4);
  EXPECT_EQ(plain->GetSectionCount(), 3);

  ComPtr<IYzITabGroupWrap> filtered = CreateFilteredTabManagerWrap(&tabs)->GetCurrentGroup();
  ASSERT_EQ(filtered->GetTabCount(), 2);
  EXPECT_EQ(filtered->GetTab(0).Get(), static_cast<YzITab*>(&a));
  // Indexes are counted after filtering, so index 1 skips both closing tabs and lands on d.
  EXPECT_EQ(filtered->GetTab(1).Get(), static_cast<YzITab*>(&d));
  EXPECT_EQ(filtered->GetSectionCount(), 3);  // every section, each filtered
  // The emptied section is still listed by this view, with a count of 0.
  EXPECT_EQ(filtered->GetSection(1)->GetTabCount(), 0);

  ComPtr<IYzITabGroupWrap> sections = CreateFilteredTabManagerWrapEx(&tabs)->GetCurrentGroup();
  ASSERT_EQ(sections->GetSectionCount(), 2);  // the second shows no tab
  // Section indexes close up too: with the second left out, index 1 is the third section.
  EXPECT_EQ(sections->GetSection(1)->GetSection().Get(), static_cast<YzITabSection*>(&third));
  EXPECT_EQ(sections->GetTabCount(), 2);
  EXPECT_FALSE(sections->GetTab(2));

  // A nil manager gives no view at all, whereas a manager without a group gives a view whose
  // current group is nil.
  EXPECT_FALSE(CreateTabManagerWrap(nullptr));
  tabs.group = nullptr;
  EXPECT_FALSE(CreateFilteredTabManagerWrapEx(&tabs)->GetCurrentGroup());
}

TEST(ValueWrappers, StringReadersAroundNilGiveEmptyResults) {
  // The two wrappers treat nil differently: a nil dictionary gives a nil wrapper, a nil array
  // gives a usable one that reads as empty.
  EXPECT_FALSE(WrapStringDictionary(nullptr));
  ComPtr<IYzIStringArrayWrap> none = WrapStringArray(nullptr);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_EQ(none->GetString(0), u"");
  // Writing to the wrapper around nil must simply do nothing.
  none->Add(u"ignored");

  ComPtr<YziStringDictionary> dictionary = YziStringDictionary::Create();
  ComPtr<IYzIStringDictionaryWrap> wrap = WrapStringDictionary(dictionary.Get());
  wrap->SetValue(u"b", u"2");
  wrap->SetValue(u"a", u"1");
  EXPECT_EQ(wrap->GetValue(u"a"), u"1");
  EXPECT_EQ(wrap->GetValue(u"missing"), u"");
  EXPECT_TRUE(wrap->ContainsKey(u"b"));
  // Keys are compared with their letter case.
  EXPECT_FALSE(wrap->ContainsKey(u"B"));
  ComPtr<IYzIStringArrayWrap> keys, values;
  ASSERT_TRUE(wrap->GetKeysAndValues(keys, values));
  ASSERT_EQ(keys->GetCount(), 2);
  // Keys and values come as two parallel arrays. The value is looked up at the index of its key,
  // so the test does not depend on the order of the keys.
  EXPECT_EQ(values->GetString(keys->IndexOf(u"b")), u"2");
  EXPECT_EQ(keys->IndexOf(u"z"), -1);
}

TEST(ValueWrappers, StringArrayWrapFollowsTheArraysRules) {
  ComPtr<YziStringArray> array = YziStringArray::Create();
  ComPtr<IYzIStringArrayWrap> wrap = WrapStringArray(array.Get());
  // Setting past the end makes the array grow: index 3 on an empty array gives 4 entries, the
  // skipped ones empty.
  wrap->SetString(3, u"d");
  ASSERT_EQ(wrap->GetCount(), 4);
  EXPECT_EQ(wrap->GetString(0), u"");
  wrap->SetString(0, u"b");
  wrap->SetString(1, u"a");
  wrap->SetString(2, u"a");
  // Of two equal entries the first one is found, and the search is case-sensitive.
  EXPECT_EQ(wrap->IndexOf(u"a"), 1);
  EXPECT_EQ(wrap->IndexOf(u"A"), -1);
  EXPECT_EQ(wrap->GetString(9), u"");
}

TEST(ValueWrappers, ArrayWrapRefusesNilAndReadsEmptyOutOfRange) {
  ComPtr<YziArray> array = YziArray::Create();
  ComPtr<IYzIArrayWrap> wrap = WrapArray(array.Get());
  ComPtr<YziStringArray> first = YziStringArray::Create(), second = YziStringArray::Create();
  wrap->Add(static_cast<YzIStringArray*>(first.Get()));
  // A nil item is not stored, so two items remain after the three calls. The insert puts the
  // second object in front and the exchange brings the first one back to index 0.
  wrap->Add(nullptr);
  wrap->Insert(0, static_cast<YzIStringArray*>(second.Get()));
  ASSERT_EQ(wrap->GetCount(), 2);
  wrap->Exchange(0, 1);
  // Compared by object identity, as the item comes back through another interface than the one it
  // was added with.
  EXPECT_TRUE(IsSameObject(wrap->GetItem(0).Get(), static_cast<YzIStringArray*>(first.Get())));
  EXPECT_FALSE(wrap->GetItem(2));
  EXPECT_FALSE(wrap->GetItem(-1));

  ComPtr<IYzIArrayWrap> none = WrapArray(nullptr);
  none->Add(static_cast<YzIStringArray*>(first.Get()));
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_FALSE(none->GetItem(0));
}

TEST(ValueWrappers, DictionaryWrapReadsOnlyVariantsOfTheAskedKind) {
  // Declared before the wrappers, so it is destroyed after them; they use its factory to build the
  // variants they store.
  FrameworkTestCore core;
  // Has to be set before the first write, because SetInt64, SetString and SetBool need a variant
  // builder.
  core.factory.makesVariantBuilders = true;
  ComPtr<IServiceCoreWrap> serviceCore = CreateServiceCoreWrap(&core.core, false);
  ComPtr<YziDictionary> dictionary = YziDictionary::Create();
  ComPtr<IYzIDictionaryWrap> wrap = WrapDictionary(dictionary.Get(), serviceCore.Get());
  // 1 << 40 does not fit in 32 bits; cut down to its low half it would read back as 0.
  wrap->SetInt64(u"big", 1LL << 40);
  wrap->SetString(u"text", u"5");
  wrap->SetBool(u"flag", true);
  EXPECT_EQ(wrap->GetInt64(u"big"), 1LL << 40);
  // Nothing is converted between kinds: the text "5" does not read as a number, nor the number as
  // a text. Each reader gives its empty value instead.
  EXPECT_EQ(wrap->GetInt64(u"text"), 0);
  EXPECT_EQ(wrap->GetString(u"text"), u"5");
  EXPECT_EQ(wrap->GetString(u"big"), u"");
  EXPECT_TRUE(wrap->GetBool(u"flag"));
  EXPECT_FALSE(wrap->GetBool(u"missing"));
  EXPECT_FALSE(wrap->GetValue(u"missing"));

  ComPtr<YziStringArray> notVariant = YziStringArray::Create();
  // The key now holds an object that is no variant. The typed reader gives an empty text, while
  // GetValue still returns the object.
  wrap->SetValue(u"text", static_cast<YzIStringArray*>(notVariant.Get()));
  EXPECT_EQ(wrap->GetString(u"text"), u"");
  EXPECT_TRUE(wrap->GetValue(u"text"));

  ComPtr<IYzIDictionaryWrap> none = WrapDictionary(nullptr, serviceCore.Get());
  // Around a nil dictionary the write is dropped, even though the service core could build the
  // variant.
  none->SetString(u"a", u"b");
  EXPECT_EQ(none->GetString(u"a"), u"");

  // Here no dictionary is passed in; the wrapper comes with a new one of its own, ready to be
  // written and read.
  ComPtr<IYzIStringDictionaryWrap> made = CreateStringDictionaryWrap(serviceCore.Get());
  ASSERT_TRUE(made);
  made->SetValue(u"k", u"v");
  EXPECT_EQ(made->GetValue(u"k"), u"v");
}

}  // namespace
