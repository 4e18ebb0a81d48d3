/*
 * Checks the string dictionary, the object dictionary and the free functions that visit or copy
 * them, through their interfaces. Small helpers turn a dictionary into text, so one comparison
 * covers both which keys are present and their order. The string tests cover lookup, the three
 * ways of taking entries from another dictionary, and clones; the object tests add reference
 * counts and a comparison with a std::map. Each test builds its own dictionaries, so the tests
 * share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ValueTestSupport.h"

namespace {

auto NewStrings() { return YziStringDictionary::Create(); }
auto NewDictionary() { return YziDictionary::Create(); }

// Joined puts a comma between keys, so an empty key shows up only as a leading comma.
std::u16string KeysOf(YzIStringDictionary* d) {
  ComPtr<YzIStringArray> keys;
  d->GetKeys(keys.Put());
  return Joined(keys.Get());
}
std::u16string KeysOf(YzIDictionary* d) {
  ComPtr<YzIStringArray> keys;
  d->GetKeys(keys.Put());
  return Joined(keys.Get());
}
// Any failed lookup becomes a marker text, which lets a table of expected values state absence
// like any other value.
std::u16string ValueOf(YzIStringDictionary* d, const char16_t* key) {
  StringPtr value;
  if (FAILED(d->GetValue(key, value.Put()))) return u"<absent>";
  return TextOf(value.Get());
}

// Ordinal order compares code units: the empty key comes first, then B (0x42) before a (0x61) and
// b (0x62), whatever the order of insertion.
TEST(YziStringDictionary, ListsKeysInOrdinalOrder) {
  auto d = NewStrings();
  for (auto key : {u"b", u"B", u"a", u""}) d->SetValue(key, u"v");
  EXPECT_EQ(KeysOf(d.Get()), u",B,a,b");
}

TEST(YziStringDictionary, AnswersAbsentKeysAndNullsAsCallersExpect) {
  auto d = NewStrings();
  ASSERT_EQ(d->SetValue(u"key", u"one"), S_OK);
  StringPtr value;
  // Keys are case-sensitive, so "Key" does not find "key", and the failed lookup leaves the output
  // pointer empty.
  EXPECT_EQ(d->GetValue(u"Key", value.Put()), E_INVALIDARG);
  EXPECT_FALSE(value);
  EXPECT_EQ(d->GetValue(nullptr, value.Put()), E_INVALIDARG);
  EXPECT_EQ(d->GetValue(u"key", nullptr), E_POINTER);
  // A null value is refused and does not act as a removal: the next check still finds the earlier
  // text.
  EXPECT_EQ(d->SetValue(u"key", nullptr), E_INVALIDARG);
  EXPECT_EQ(ValueOf(d.Get(), u"key"), u"one");
  // S_FALSE is a success code, so a caller testing with FAILED does not see the removal of an
  // absent key as an error.
  EXPECT_EQ(d->Remove(u"none"), S_FALSE);
  EXPECT_EQ(d->Remove(u"key"), S_OK);
  // Starting at -1 proves that GetCount writes the zero itself.
  INT count = -1;
  d->GetCount(&count);
  EXPECT_EQ(count, 0);
}

// The two dictionaries overlap in b only, which separates the three operations: Merge overwrites b
// and adds c, UpdateExisting overwrites b but leaves c out, and AddMissing adds c but keeps the
// old b.
TEST(YziStringDictionary, MergesUpdatesAndAddsFromAnother) {
  auto make = [] {
    auto d = NewStrings();
    d->SetValue(u"a", u"1");
    d->SetValue(u"b", u"2");
    return d;
  };
  auto other = NewStrings();
  other->SetValue(u"b", u"X");
  other->SetValue(u"c", u"Y");

  auto merged = make();
  merged->Merge(other.Get());
  auto updated = make();
  updated->UpdateExisting(other.Get());
  auto added = make();
  added->AddMissing(other.Get());
  const struct {
    YzIStringDictionary* d;
    std::u16string a, b, c;
  } cases[] = {
      {merged.Get(), u"1", u"X", u"Y"},
      {updated.Get(), u"1", u"X", u"<absent>"},
      {added.Get(), u"1", u"2", u"Y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueOf(c.d, u"a"), c.a);
    EXPECT_EQ(ValueOf(c.d, u"b"), c.b);
    EXPECT_EQ(ValueOf(c.d, u"c"), c.c);
  }
  EXPECT_EQ(merged->Merge(nullptr), E_INVALIDARG);

  // Merging a dictionary into itself reads and writes the same entries; it must succeed and change
  // nothing.
  auto self = make();
  EXPECT_EQ(self->Merge(self.Get()), S_OK);
  EXPECT_EQ(KeysOf(self.Get()), u"a,b");
  EXPECT_EQ(ValueOf(self.Get(), u"b"), u"2");
}

TEST(YziStringDictionary, CloneSharesValuesAndEmptyListsAreEmptyArrays) {
  auto d = NewStrings();
  ComPtr<YzIStringArray> keys, values;
  // An empty dictionary still hands out array objects, not null pointers, so callers may use the
  // results without a check. Both outputs are required: leaving one out gives E_POINTER.
  ASSERT_EQ(d->GetKeysAndValues(keys.Put(), values.Put()), S_OK);
  UINT count = 9;
  keys->GetCount(&count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(d->GetKeysAndValues(keys.Put(), nullptr), E_POINTER);

  d->SetValue(u"k", u"v");
  ComPtr<YzIStringDictionary> clone;
  ASSERT_EQ(d->Clone(clone.Put()), S_OK);
  StringPtr mine, theirs;
  d->GetValue(u"k", mine.Put());
  clone->GetValue(u"k", theirs.Put());
  // This compares addresses, not characters: the clone holds the same string object as its source.
  EXPECT_EQ(mine.Get(), theirs.Get());
  // Setting a key puts another string in the clone's entry and does not alter the shared one, so
  // the source still reads v.
  clone->SetValue(u"k", u"changed");
  EXPECT_EQ(ValueOf(d.Get(), u"k"), u"v");
}

// A clone shares its entries with its source until one of them changes: every way of changing
// either side must leave the other as it was, also when the shared entries outlive the source.
TEST(YziStringDictionary, ClonesAndTheirSourceChangeApart) {
  // Flattens the entries in visiting order, so a difference in keys, values or order shows in one
  // comparison.
  auto contents = [](YzIStringDictionary* dictionary) {
    std::u16string text;
    ForEachStringDictionaryEntry(dictionary, [&](const CStringW& k, const CStringW& v) { text += Std(k) + u"=" + Std(v) + u";"; });
    return text;
  };
  // Holds one key that the sources have (a) and one that they lack (m), so Merge, UpdateExisting
  // and AddMissing each have something to change.
  auto other = NewStrings();
  other->SetValue(u"m", u"merged");
  other->SetValue(u"a", u"other");
  const std::function<void(YzIStringDictionary*)> changes[] = {
      [](YzIStringDictionary* d) { d->SetValue(u"a", u"changed"); },
      [](YzIStringDictionary* d) { d->SetValue(u"new", u"1"); },
      [](YzIStringDictionary* d) { d->Remove(u"a"); },
      [&](YzIStringDictionary* d) { d->Merge(other.Get()); },
      [&](YzIStringDictionary* d) { d->UpdateExisting(other.Get()); },
      [&](YzIStringDictionary* d) { d->AddMissing(other.Get()); },
  };
  for (const auto& change : changes) {
    for (const bool changeTheClone : {false, true}) {
      auto source = NewStrings();
      source->SetValue(u"a", u"1");
      source->SetValue(u"b", u"2");
      ComPtr<YzIStringDictionary> clone, second;
      ASSERT_EQ(source->Clone(clone.Put()), S_OK);
      // Cloning the clone makes three dictionaries with the same entries, so a change to one has
      // to leave two others intact.
      ASSERT_EQ(clone->Clone(second.Put()), S_OK);
      YzIStringDictionary* changed = changeTheClone ? clone.Get() : source.Get();
      YzIStringDictionary* kept = changeTheClone ? source.Get() : clone.Get();
      change(changed);
      EXPECT_EQ(contents(kept), u"a=1;b=2;");
      EXPECT_EQ(contents(second.Get()), u"a=1;b=2;");
      const std::u16string after = contents(changed);
      // changed or kept may point at the source without owning it, so neither is used after this
      // line, and the changed contents were read before it. What is checked next is the changed
      // clone in one round and the untouched second clone in the other.
      source = nullptr;  // the others keep their texts without it
      EXPECT_EQ(contents(changeTheClone ? clone.Get() : second.Get()), changeTheClone ? after : u"a=1;b=2;");
    }
  }
  // A clone of an empty dictionary is filled on its own.
  auto empty = NewStrings();
  ComPtr<YzIStringDictionary> clone;
  ASSERT_EQ(empty->Clone(clone.Put()), S_OK);
  clone->SetValue(u"k", u"v");
  EXPECT_EQ(contents(empty.Get()), u"");
  EXPECT_EQ(contents(clone.Get()), u"k=v;");
}

TEST(StringDictionaryVisitors, WalkInKeyOrderAndSkipEmptyDictionaries) {
  auto d = NewStrings();
  int calls = 0;
  auto count = [&](const CStringW&, const CStringW&) { ++calls; };
  // An empty dictionary gives S_FALSE without a call to the visitor, while a null one is an error.
  EXPECT_EQ(ForEachStringDictionaryEntry(d.Get(), count), S_FALSE);
  EXPECT_EQ(CollectAndVisitStringDictionary(d.Get(), count), S_FALSE);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ForEachStringDictionaryEntry(nullptr, count), E_INVALIDARG);

  // The keys go in as z, then a, so the expected text can only come from visiting in key order.
  d->SetValue(u"z", u"26");
  d->SetValue(u"a", u"1");
  std::u16string seen;
  EXPECT_EQ(CollectAndVisitStringDictionary(d.Get(), [&](const CStringW& k, const CStringW& v) {
              seen += Std(k) + u"=" + Std(v) + u";";
            }),
            S_OK);
  EXPECT_EQ(seen, u"a=1;z=26;");
  auto copy = CopyStringDictionary(d.Get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(ValueOf(copy.Get(), u"z"), u"26");
  EXPECT_FALSE(CopyStringDictionary(nullptr));
}

TEST(YziDictionary, HoldsOneReferencePerValueAndReleasesReplacedOnes) {
  // Both objects are declared outside the inner scope, so they outlive the dictionary and their
  // counts can be read after it is gone. The test's own reference accounts for 1, and an entry
  // adds 1.
  CountedObject first, second;
  {
    auto d = NewDictionary();
    EXPECT_EQ(d->SetValue(u"k", nullptr), E_INVALIDARG);
    ASSERT_EQ(d->SetValue(u"k", &first), S_OK);
    EXPECT_EQ(first.RefCount(), 2u);
    // Storing the same object under the same key again must take one reference and give one back,
    // leaving the count at 2.
    d->SetValue(u"k", &first);
    EXPECT_EQ(first.RefCount(), 2u);
    d->SetValue(u"k", &second);
    EXPECT_EQ(first.RefCount(), 1u);
    EXPECT_EQ(second.RefCount(), 2u);
    UnknownPtr value;
    // An absent key gives E_FAIL here, unlike the string dictionary, which answers E_INVALIDARG.
    EXPECT_EQ(d->GetValue(u"none", value.Put()), E_FAIL);
    EXPECT_EQ(d->Remove(u"none"), S_FALSE);
  }
  // Destroying the dictionary gives back the reference of the entry still in it.
  EXPECT_EQ(second.RefCount(), 1u);
}

TEST(YziDictionary, ListsParallelKeysAndValues) {
  auto d = NewDictionary();
  ComPtr<YzIStringArray> keys;
  ComPtr<YzIArray> values;
  ASSERT_EQ(d->GetKeysAndValues(keys.Put(), values.Put()), S_OK);
  UINT count = 9;
  values->GetCount(&count);
  EXPECT_EQ(count, 0u);

  auto one = StringPtr::Adopt(YziString::FromChars(u"1"));
  auto two = StringPtr::Adopt(YziString::FromChars(u"2"));
  // Sorted, the keys are A, B, a, so index 1 of the values must be the object stored under B. That
  // shows the two arrays run in parallel.
  d->SetValue(u"B", two.Get());
  d->SetValue(u"a", one.Get());
  d->SetValue(u"A", one.Get());
  ASSERT_EQ(d->GetKeysAndValues(keys.Put(), values.Put()), S_OK);
  EXPECT_EQ(Joined(keys.Get()), u"A,B,a");
  UnknownPtr at1;
  values->GetAt(1, at1.Put());
  EXPECT_EQ(at1.Get(), static_cast<IUnknown*>(two.Get()));

  std::u16string seen;
  EXPECT_EQ(VisitDictionary(d.Get(), [&](const CStringW& key, IUnknown*) { seen += Std(key); }), S_OK);
  EXPECT_EQ(seen, u"ABa");
  EXPECT_EQ(VisitDictionary(NewDictionary().Get(), [](const CStringW&, IUnknown*) {}), S_FALSE);
}

TEST(YziDictionary, TakesTheEntriesOfEitherKindOfDictionary) {
  auto d = NewDictionary();
  auto kept = StringPtr::Adopt(YziString::FromChars(u"kept"));
  d->SetValue(u"a", kept.Get());
  auto strings = NewStrings();
  strings->SetValue(u"a", u"over");
  strings->SetValue(u"b", u"new");
  // The source is a string dictionary, yet its values arrive as objects that answer for YzIString.
  // Key a is already present and keeps its object; only b is added.
  ASSERT_EQ(d->AddMissing(strings.Get()), S_OK);
  EXPECT_EQ(KeysOf(d.Get()), u"a,b");
  UnknownPtr a, b;
  d->GetValue(u"a", a.Put());
  d->GetValue(u"b", b.Put());
  EXPECT_EQ(TextOf(a.As<YzIString>().Get()), u"kept");
  EXPECT_EQ(TextOf(b.As<YzIString>().Get()), u"new");

  EXPECT_EQ(d->Merge(d.Get()), S_OK);
  EXPECT_EQ(KeysOf(d.Get()), u"a,b");
  auto other = NewDictionary();
  other->SetValue(u"c", kept.Get());
  // Stores the object held under b as the new value for a. UpdateExisting must take over that very
  // object and ignore c, which the target lacks.
  other->SetValue(u"a", b.Get());
  ASSERT_EQ(d->UpdateExisting(other.Get()), S_OK);
  EXPECT_EQ(KeysOf(d.Get()), u"a,b");
  d->GetValue(u"a", a.Put());
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(d->Merge(nullptr), E_INVALIDARG);
}

// Keys set, replaced, removed and taken over in no particular order, against an ordered map of
// the same changes: the keys stay in ordinal order and each finds its own value, also keys that
// are a prefix of others and keys read up to their first NUL.
TEST(YziDictionary, StaysInKeyOrderWhateverTheOrderOfChanges) {
  auto d = NewDictionary();
  std::map<std::u16string, std::u16string> model;
  auto text = [](const std::u16string& value) { return StringPtr::Adopt(YziString::FromStdString(value)); };
  // The list ends with a second a, so one step replaces a value: a#3 from step 3 gives way to a#9.
  // Ten keys use up the digits 0 to 9 that mark the steps.
  const std::u16string keys[] = {u"m", u"b", u"ab", u"a", u"z", u"abc", u"B", u"", u"mm", u"a"};
  int step = 0;
  for (const std::u16string& key : keys) {
    const std::u16string value = key + u"#" + std::u16string(1, char16_t(u'0' + step++));
    ASSERT_EQ(d->SetValue(key.c_str(), text(value).Get()), S_OK);
    model[key] = value;
  }
  // AdoptValue takes over the reference that Detach gives up, so no release follows here. The
  // first call adds a new key, the second replaces the value of m.
  ASSERT_EQ(d->AdoptValue(CStringW(u"aa"), text(u"adopted").Detach()), S_OK);
  model[u"aa"] = u"adopted";
  ASSERT_EQ(d->AdoptValue(CStringW(u"m"), text(u"replaced").Detach()), S_OK);
  model[u"m"] = u"replaced";
  EXPECT_EQ(d->Remove(u"ab"), S_OK);
  EXPECT_EQ(d->Remove(u"z"), S_OK);
  EXPECT_EQ(d->Remove(u"zz"), S_FALSE);
  model.erase(u"ab");
  model.erase(u"z");
  // The explicit length keeps the NUL and the tail in the string. c_str then passes a pointer that
  // is read only up to the NUL, so the entry changed is b.
  const std::u16string withNul(u"b\0tail", 6);
  ASSERT_EQ(d->SetValue(withNul.c_str(), text(u"b again").Get()), S_OK);
  model[u"b"] = u"b again";

  std::u16string expected, seen;
  // std::map orders u16string keys by code unit, which is the ordinal order the dictionary must
  // match.
  for (const auto& [key, value] : model) expected += key + u"=" + value + u";";
  VisitDictionary(d.Get(), [&](const CStringW& key, IUnknown* value) {
    seen += Std(key) + u"=" + TextOf(UnknownPtr(value).As<YzIString>().Get()) + u";";
  });
  EXPECT_EQ(seen, expected);
  INT count = 0;
  d->GetCount(&count);
  EXPECT_EQ(std::size_t(count), model.size());
  for (const auto& [key, value] : model) {
    UnknownPtr held;
    ASSERT_EQ(d->GetValue(key.c_str(), held.Put()), S_OK) << std::string(key.begin(), key.end());
    EXPECT_EQ(TextOf(held.As<YzIString>().Get()), value);
  }
  UnknownPtr absent;
  // The removed ab would sit between aa and abc, and 0 between the empty key and B, so both
  // lookups end among existing neighbours.
  EXPECT_EQ(d->GetValue(u"ab", absent.Put()), E_FAIL);
  EXPECT_EQ(d->GetValue(u"0", absent.Put()), E_FAIL);
}

}  // namespace
