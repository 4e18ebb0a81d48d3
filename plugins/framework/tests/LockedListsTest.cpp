/*
 * Checks the lists and the dictionary that the framework searches and shares between threads.
 * Search lists are tested for key order, duplicates and ownership of their objects, and string
 * lists for reading and writing delimited text and for sorted insertion. The locked string list
 * wraps such a string list, which a caller may walk directly while holding the lock. The tests
 * share no state: each builds its own lists, and only the last one starts threads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/LockedStringList.h"
#include "framework/SearchLists.h"
#include "framework/StringList.h"
#include "framework/ThreadDictionary.h"
#include "platform/utf16.h"

namespace {

// Makes a key out of a number. These pointers are only compared, never followed.
const void* At(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

// Adds one to the caller's counter when destroyed, so that counter has to outlive the object.
struct Counted {
  explicit Counted(int& gone) : gone_(gone) {}
  ~Counted() { ++gone_; }
  int& gone_;
};

TEST(PointerSearchList, KeysOrderAtFullPointerWidth) {
  // Above 2^31 a 32-bit signed comparison would put these before the small ones.
  const std::vector<std::uintptr_t> added = {0x9000'0000u, 0x10u, 0xFFFF'FFFF'0000'0000u, 0x8000'0000u, 0x2000u};
  int a = 1, b = 2;
  TPointerSearchList<int> list;
  // Just one key gets a and the others get b, so finding a below proves that the lookup matched
  // the right key.
  for (std::uintptr_t address : added) list.Add(At(address), address == 0x8000'0000u ? &a : &b);
  std::vector<std::uintptr_t> order;
  for (int i = 0; i < list.Count(); ++i) order.push_back(reinterpret_cast<std::uintptr_t>(list.Items(i)));
  EXPECT_EQ(order, (std::vector<std::uintptr_t>{0x10u, 0x2000u, 0x8000'0000u, 0x9000'0000u, 0xFFFF'FFFF'0000'0000u}));
  EXPECT_EQ(list.FindObject(At(0x8000'0000u)), &a);
  EXPECT_EQ(list.FindObject(At(0x8000'0001u)), nullptr);
  int index = -1;
  EXPECT_FALSE(list.Find(At(0x3000u), index));
  // 0x10 and 0x2000 are smaller than 0x3000, so a failed search reports index 2.
  EXPECT_EQ(index, 2);  // where it would go
}

TEST(PointerSearchList, DuplicatesAreIgnoredAcceptedOrRefused) {
  struct Case {
    TDuplicates duplicates;
    int countAfter;
    bool throws;
  };
  // Two distinct keys go in first, so a third add leaves 2 entries when it is ignored or refused
  // and 3 when it is accepted.
  for (const Case& c : {Case{TDuplicates::Ignore, 2, false}, Case{TDuplicates::Accept, 3, false},
                        Case{TDuplicates::Error, 2, true}}) {
    TIntegerSearchList<int> list;
    list.Duplicates = c.duplicates;
    list.Add(5, nullptr);
    list.Add(-7, nullptr);
    if (c.throws) {
      try {
        list.Add(5, nullptr);
        ADD_FAILURE() << "a duplicated key was added";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot add duplicated pointer.");
      }
    } else {
      // Signed order puts -7 at 0 and 5 at 1. The result is 1 whether the key was ignored or added
      // again next to its equal.
      EXPECT_EQ(list.Add(5, nullptr), 1);
    }
    EXPECT_EQ(list.Count(), c.countAfter);
    EXPECT_EQ(list.Items(0), -7);
  }
}

TEST(PointerSearchList, AnUnsortedListKeepsCallOrderAndAnOwningOneFreesItsObjects) {
  int gone = 0;
  {
    TIntegerSearchList<Counted> list;
    // Sorting is on by default, so it is switched off before the first key is added to keep the
    // order 3, 1, 2.
    list.SetSorted(false);
    list.OwnsObject = true;
    for (int key : {3, 1, 2}) list.Add(key, new Counted(gone));
    EXPECT_EQ(list.Items(0), 3);
    EXPECT_EQ(list.Items(2), 2);
    // Removes key 3 and destroys its object at once, which the counter shows.
    list.Delete(0);
    EXPECT_EQ(gone, 1);
    list.SetSorted(true);
    EXPECT_EQ(list.Items(0), 1);
  }
  // The list freed the two remaining objects when its scope ended, so all three are gone, each
  // destroyed once.
  EXPECT_EQ(gone, 3);
}

TEST(ThreadDictionary, AbsentKeysGiveAnEmptyValueAndAddKeepsTheFirst) {
  TThreadDictionary<std::u16string, std::u16string> dict;
  // Starts with a value so that the failed lookup can be seen to clear it, not leave it alone.
  std::u16string value = u"stale";
  EXPECT_FALSE(dict.TryGetValue(u"a", value));
  EXPECT_EQ(value, u"");
  EXPECT_TRUE(dict.Add(u"a", u"1"));
  EXPECT_FALSE(dict.Add(u"a", u"2"));
  dict.AddOrSetValue(u"b", u"3");
  ASSERT_TRUE(dict.TryGetValue(u"a", value));
  EXPECT_EQ(value, u"1");
  EXPECT_TRUE(dict.ContainsValue(u"3"));
  // Takes the entry out and returns it in one step, leaving only "a" behind.
  auto pair = dict.ExtractPair(u"b");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->second, u"3");
  EXPECT_FALSE(dict.ContainsKey(u"b"));
  EXPECT_EQ(dict.ToArray().size(), 1u);
}

std::vector<std::u16string> Strings(const TStringList& list) {
  std::vector<std::u16string> strings;
  for (int i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  return strings;
}

TEST(StringList, DelimitedTextQuotesWhatWouldSplitAndReadsBackTheSameStrings) {
  // A part is quoted when it holds a blank, a comma or a quote, and quotes inside it are doubled.
  // A single empty string is written as "" because empty text already means an empty list; between
  // other parts it needs no quotes, as in a,,b.
  struct Case {
    std::vector<std::u16string> strings;
    std::u16string comma;
  } cases[] = {
      {{u"a", u"b"}, u"a,b"},
      {{u"a b", u"c"}, u"\"a b\",c"},
      {{u"say \"hi\"", u"x,y"}, u"\"say \"\"hi\"\"\",\"x,y\""},
      {{u""}, u"\"\""},
      {{u"a", u"", u"b"}, u"a,,b"},
      {{}, u""},
  };
  for (const Case& c : cases) {
    TStringList list;
    for (const auto& text : c.strings) list.Add(text);
    EXPECT_EQ(list.GetCommaText(), c.comma);
    TStringList read;
    read.SetCommaText(c.comma);
    EXPECT_EQ(Strings(read), c.strings) << tw::Utf16ToUtf8(c.comma);
  }
  // Read as people write it: blanks split and surround parts unless the delimiter is strict, and
  // a delimiter at the end stands before an empty string.
  struct Read {
    // Without strictness "a b" makes two strings; with it only the delimiter splits, and the
    // blanks in " a b " are kept. A quote that is never closed runs to the end of the text.
    bool strict;
    std::u16string text;
    std::vector<std::u16string> strings;
  } reads[] = {
      {false, u"  a b ,c,", {u"a", u"b", u"c", u""}},
      {true, u" a b ;c", {u" a b ", u"c"}},
      {false, u"\"open", {u"open"}},
  };
  for (const Read& r : reads) {
    TStringList list;
    list.StrictDelimiter = r.strict;
    if (r.strict) list.Delimiter = u';';
    list.SetDelimitedText(r.text);
    EXPECT_EQ(Strings(list), r.strings) << tw::Utf16ToUtf8(r.text);
  }
  TStringList lines;
  // Each kind of line end is accepted, and the CR at the end does not start a fourth, empty line.
  // Writing puts CRLF after every line, the last one included.
  lines.SetText(u"one\r\ntwo\nthree\r");
  EXPECT_EQ(Strings(lines), (std::vector<std::u16string>{u"one", u"two", u"three"}));
  EXPECT_EQ(lines.GetText(), u"one\r\ntwo\r\nthree\r\n");
}

TEST(StringList, NamesAndValuesAndTheSortedListsOrder) {
  TStringList pairs;
  pairs.SetValue(u"Width", u"10");
  pairs.Add(u"plain");
  pairs.SetValue(u"width", u"12");  // names compare without case by default, and the new one stays
  EXPECT_EQ(Strings(pairs), (std::vector<std::u16string>{u"width=12", u"plain"}));
  EXPECT_EQ(pairs.GetValue(u"WIDTH"), u"12");
  EXPECT_EQ(pairs.GetName(1), u"");
  EXPECT_EQ(pairs.GetValueFromIndex(1), u"") << "a string without the separator has no value";
  // Setting an empty value removes the whole entry, it does not leave "width=" behind.
  pairs.SetValue(u"Width", u"");
  EXPECT_EQ(Strings(pairs), (std::vector<std::u16string>{u"plain"}));

  TStringList sorted;
  for (const char16_t* text : {u"pear", u"Apple", u"fig"}) sorted.Add(text);
  sorted.SetSorted(true);
  EXPECT_EQ(Strings(sorted), (std::vector<std::u16string>{u"Apple", u"fig", u"pear"}));
  // The result is the index of the string already there, and the count does not change.
  EXPECT_EQ(sorted.Add(u"APPLE"), 0) << "an equal string is ignored";
  EXPECT_EQ(sorted.Count(), 3);
  int index = -1;
  EXPECT_FALSE(sorted.Find(u"grape", index));
  // Apple and fig come before grape, so 2 is both the reported place and the index the next add
  // returns.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(sorted.Add(u"grape"), 2);
  // A sorted list refuses to have a string replaced by index, since that could break its order.
  EXPECT_THROW(sorted.Put(0, u"x"), std::logic_error);
  sorted.Duplicates = TDuplicates::Error;
  EXPECT_THROW(sorted.Add(u"fig"), std::logic_error);
  sorted.Duplicates = TDuplicates::Accept;
  sorted.Add(u"fig");
  // Apple, fig, grape and pear plus the second fig. The refused add above left nothing behind.
  EXPECT_EQ(sorted.Count(), 5);
  sorted.SetCaseSensitive(true);
  // With case made to count, "apple" no longer matches the stored "Apple".
  EXPECT_EQ(sorted.IndexOf(u"apple"), -1);
  EXPECT_THROW(sorted.Get(5), std::out_of_range);
}

TEST(LockedStringList, RemoveIntersectAndAssignKeepEachListsOrder) {
  ComPtr<ILockedStringList> list = CreateLockedStringList();
  list->SetCommaText(u"c,a,b");
  list->Remove(u"absent");
  EXPECT_EQ(list->GetCount(), 3);
  ComPtr<ILockedStringList> empty = CreateLockedStringList();
  EXPECT_EQ(list->Intersect(empty.Get())->GetCount(), 0);
  // The list is passed to its own method, so this call also has to cope with both operands being
  // the same list.
  EXPECT_EQ(list->Intersect(list.Get())->GetCommaText(), u"c,a,b");
  ComPtr<ILockedStringList> other = CreateLockedStringList();
  other->SetCommaText(u"B,x,C");
  // The result takes order and spelling from the list the method is called on, while matching
  // ignores case: B and C in the other list select c and b.
  EXPECT_EQ(list->Intersect(other.Get())->GetCommaText(), u"c,b");
  other->Assign(list.Get());
  EXPECT_EQ(other->GetCommaText(), u"c,a,b");
}

TEST(LockedStringList, ThreadsAddingAtOnceLoseNothing) {
  ComPtr<ILockedStringList> list = CreateLockedStringList();
  auto add = [&](char16_t prefix) {
    // The prefix differs per thread, so the 4000 strings are all distinct.
    for (int i = 0; i < 2000; ++i) list->Add(std::u16string(1, prefix) + tw::Utf8ToUtf16(std::to_string(i)));
  };
  std::thread first(add, u'a'), second(add, u'b');
  list->Lock();  // a walk of its own under the list's lock, while the threads wait for it
  const int during = list->GetList()->Count();
  // GetCount is called by the thread that already holds the lock, so the lock must allow its owner
  // in again. Equal counts show that neither thread added anything in between.
  EXPECT_EQ(list->GetCount(), during);
  // Has to come before the joins: a thread still waiting for the lock could never finish.
  list->Unlock();
  first.join();
  second.join();
  EXPECT_EQ(list->GetCount(), 4000);
}

}  // namespace
