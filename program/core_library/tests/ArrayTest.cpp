/*
 * Checks the object, string and number arrays through their public calls: growth, index limits,
 * searching, visiting and copying, and the references that the object array holds. Each test
 * builds its own arrays, so no state passes between tests. Ownership is checked from outside, by
 * reading the count of a CountedObject that outlives the array or the step in question. Results
 * are compared as exact HRESULTs, since S_FALSE (nothing changed or found) and the different
 * failures are part of what callers rely on.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "ValueTestSupport.h"

namespace {

// The results of Add are dropped, and Add refuses null, so a null in the list would silently give
// a shorter array.
auto NewStrings(std::initializer_list<const char16_t*> texts) {
  auto a = YziStringArray::Create();
  for (auto t : texts) a->Add(t);
  return a;
}

std::vector<INT> NumbersOf(YzINumberArray* a) {
  std::vector<INT> out;
  VisitNumberArray(a, [&](INT v) { out.push_back(v); });
  return out;
}

TEST(YziArray, SparseSetAtFillsWithNullAndHoldsAReference) {
  // Outlives the inner scope, so the last check sees what the array's destruction released.
  CountedObject x;
  {
    auto a = YziArray::Create();
    // Index 5 on an empty array grows it to 6 slots, 0 to 4 null. The count of x becomes 2: the
    // test's own reference and the array's.
    ASSERT_EQ(a->SetAt(5, &x), S_OK);
    UINT count = 0;
    a->GetCount(&count);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(x.RefCount(), 2u);
    for (UINT i = 0; i < 5; ++i) {
      UnknownPtr item;
      EXPECT_EQ(a->GetAt(i, item.Put()), S_OK);
      EXPECT_FALSE(item);
    }
    UnknownPtr last;
    EXPECT_EQ(a->GetAt(6, last.Put()), E_FAIL);
    EXPECT_EQ(a->GetAt(5, nullptr), E_POINTER);
    // Null slots arise only from growing here; storing null explicitly is refused.
    EXPECT_EQ(a->SetAt(0, nullptr), E_INVALIDARG);
    // Cutting 6 slots to 2 drops slot 5 and its reference. The Add that follows takes a new one,
    // for the destructor to give back.
    a->SetCount(2);
    EXPECT_EQ(x.RefCount(), 1u);
    a->Add(&x);
  }
  EXPECT_EQ(x.RefCount(), 1u);
}

// An element that, when the array lets it go, adds many items to that array, as an object
// that registers a successor on its way out would; the array's storage moves under the call.
class GrowOnRelease final : public tw::OwnedComObject<IUnknown> {
 public:
  explicit GrowOnRelease(YziArray* array) : array_(array) {}
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = OwnedComObject::Release();
    // One reference left means the array's has gone and only the test's own remains, so the
    // additions run inside the array's call.
    if (left == 1)
      for (int i = 0; i < 64; ++i) array_->Add(&filler);
    return left;
  }
  CountedObject filler;

 private:
  YziArray* array_;
};

TEST(YziArray, AnElementThatReachesTheArrayWhenReleasedLeavesItWhole) {
  CountedObject replacement;
  const struct {
    const char* operation;
    HRESULT (*run)(YziArray*, IUnknown*);
  } cases[] = {
      {"SetAt", [](YziArray* a, IUnknown* next) { return a->SetAt(0, next); }},
      {"SetCount", [](YziArray* a, IUnknown*) { return a->SetCount(0); }},
      {"RemoveAt", [](YziArray* a, IUnknown*) { return a->RemoveAt(0); }},
  };
  for (const auto& c : cases) {
    auto a = YziArray::Create();
    GrowOnRelease old(a.Get());
    ASSERT_EQ(a->Add(&old), S_OK);
    ASSERT_EQ(c.run(a.Get(), &replacement), S_OK) << c.operation;
    // A count of 1 shows that the array released the element exactly once.
    EXPECT_EQ(old.RefCount(), 1u) << c.operation;
    UINT count = 0;
    a->GetCount(&count);
    // The fillers must survive the operation: one that wrote back an old count or storage pointer
    // after the release would lose them.
    ASSERT_GE(count, 64u) << c.operation;
    UnknownPtr first;
    ASSERT_EQ(a->GetAt(0, first.Put()), S_OK);
    if (std::string_view(c.operation) == "SetAt") {
      EXPECT_EQ(first.Get(), &replacement);
    }
    // After SetCount and RemoveAt this may point to the filler, and holding it would spoil the
    // count checked below.
    first.Reset();
    // Needed before the scope ends: old is destroyed before the array, which would otherwise still
    // hold pointers to old's filler.
    a->SetCount(0);
    EXPECT_EQ(old.filler.RefCount(), 1u) << c.operation;
  }
  EXPECT_EQ(replacement.RefCount(), 1u);
}

TEST(ValueArrays, IndexesAtTheEndOfTheRangeChangeNothing) {
  // Growing to index + 1 past the largest array would wrap; such writes fail and change nothing.
  CountedObject x;
  auto values = YziArray::Create();
  auto texts = YziStringArray::Create();
  auto numbers = YziNumberArray::Create();
  // An index equal to kYziArrayMaxCount is already one too far, as it needs kYziArrayMaxCount + 1
  // slots.
  for (UINT index : {0xFFFFFFFFu, kYziArrayMaxCount}) {
    EXPECT_EQ(values->SetAt(index, &x), E_FAIL);
    EXPECT_EQ(texts->SetAt(index, u"x"), E_FAIL);
    EXPECT_EQ(numbers->SetAt(index, 1), E_FAIL);
  }
  EXPECT_EQ(values->SetCount(kYziArrayMaxCount + 1), E_OUTOFMEMORY);
  EXPECT_EQ(values->Reserve(0xFFFFFFFFu), E_OUTOFMEMORY);
  EXPECT_EQ(texts->SetCount(0xFFFFFFFFu), E_OUTOFMEMORY);
  EXPECT_EQ(numbers->SetCount(0xFFFFFFFFu), E_OUTOFMEMORY);
  UINT count = 1;
  values->GetCount(&count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(x.RefCount(), 1u);
}

TEST(ValueArrays, InsertMoveAndSwapKeepTheirIndexRules) {
  // For move, b is the final position: taking a out of a,b,c leaves b,c, and placing it at 2 gives
  // b,c,a. Insert accepts 3, the count, as an append; the other operations reject it. Insert and
  // remove ignore b.
  const struct {
    const char* op;
    UINT a, b;
    HRESULT hr;
    std::u16string result;
  } cases[] = {
      {"move", 0, 2, S_OK, u"b,c,a"},  {"move", 2, 0, S_OK, u"c,a,b"},   {"move", 1, 1, S_FALSE, u"a,b,c"},
      {"move", 0, 3, E_FAIL, u"a,b,c"}, {"swap", 0, 2, S_OK, u"c,b,a"},   {"swap", 1, 1, S_FALSE, u"a,b,c"},
      {"swap", 3, 0, E_FAIL, u"a,b,c"}, {"insert", 3, 0, S_OK, u"a,b,c,x"}, {"insert", 4, 0, E_FAIL, u"a,b,c"},
      {"insert", 0, 0, S_OK, u"x,a,b,c"}, {"remove", 1, 0, S_OK, u"a,c"},  {"remove", 3, 0, E_FAIL, u"a,b,c"},
  };
  for (const auto& c : cases) {
    auto a = NewStrings({u"a", u"b", u"c"});
    // A std::string, so that == compares text and not pointers.
    std::string op = c.op;
    HRESULT hr = op == "move"     ? a->Move(c.a, c.b)
                 : op == "swap"   ? a->Swap(c.a, c.b)
                 : op == "insert" ? a->Insert(c.a, u"x")
                                  : a->RemoveAt(c.a);
    EXPECT_EQ(hr, c.hr) << c.op << " " << c.a << " " << c.b;
    EXPECT_EQ(Joined(a.Get()), c.result) << c.op << " " << c.a << " " << c.b;
  }
}

TEST(YziStringArray, FindsTextsOrdinally) {
  auto a = NewStrings({u"x", u"y", u"x"});
  ComPtr<YzIStringArray> found;
  // The matches come back as indexes written as text, hence "0,2".
  ASSERT_EQ(a->FindAll(u"x", found.Put()), S_OK);
  EXPECT_EQ(Joined(found.Get()), u"0,2");
  ComPtr<YzIStringArray> none;
  EXPECT_EQ(a->FindAll(u"X", none.Put()), S_FALSE);
  EXPECT_FALSE(none);
  // The 7 is a marker: a search without a match must leave it alone.
  UINT index = 7;
  EXPECT_EQ(a->IndexOf(u"X", &index), S_FALSE);
  EXPECT_EQ(index, 7u);
  EXPECT_EQ(a->IndexOf(u"y", &index), S_OK);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(a->IndexOf(u"y", nullptr), S_OK);
  EXPECT_EQ(a->IndexOf(nullptr, &index), E_INVALIDARG);
  EXPECT_EQ(a->FindAll(u"x", nullptr), E_POINTER);
  EXPECT_EQ(a->Add(nullptr), E_INVALIDARG);
}

TEST(YziNumberArray, GrowsWithZerosAndFindsNumbers) {
  auto a = YziNumberArray::Create();
  // Growing to index 2 gives 0,0,-4, and Add puts the second -4 at 3. IndexOf then answers 2, the
  // first match.
  a->SetAt(2, -4);
  a->Add(-4);
  EXPECT_EQ(NumbersOf(a.Get()), (std::vector<INT>{0, 0, -4, -4}));
  ComPtr<YzINumberArray> found;
  ASSERT_EQ(a->FindAll(-4, found.Put()), S_OK);
  EXPECT_EQ(NumbersOf(found.Get()), (std::vector<INT>{2, 3}));
  EXPECT_EQ(a->FindAll(9, found.Put()), S_FALSE);
  UINT index = 0;
  EXPECT_EQ(a->IndexOf(-4, &index), S_OK);
  EXPECT_EQ(index, 2u);
}

TEST(ArrayVisitors, PassEveryElementAndReportEmptyAndMissingArrays) {
  auto texts = NewStrings({u"p", u"q"});
  std::u16string seen;
  EXPECT_EQ(CollectAndVisitStrings(texts.Get(), [&](const CStringW& t) { seen += Std(t); }), S_OK);
  EXPECT_EQ(seen, u"pq");
  EXPECT_EQ(VisitStringArray(NewStrings({}).Get(), [](const CStringW&) {}), S_FALSE);
  EXPECT_EQ(VisitStringArray(nullptr, [](const CStringW&) {}), E_INVALIDARG);

  auto values = YziArray::Create();
  // Slots made by SetCount are null, and the visitor must still be called for each, with its
  // index.
  values->SetCount(2);
  std::vector<UINT> indexes;
  EXPECT_EQ(VisitArray(values.Get(), [&](IUnknown* item, UINT i) {
              EXPECT_EQ(item, nullptr);
              indexes.push_back(i);
            }),
            S_OK);
  EXPECT_EQ(indexes, (std::vector<UINT>{0, 1}));

  auto copy = YziStringArray::CreateCopy(texts.Get());
  EXPECT_EQ(Joined(copy.Get()), u"p,q");
}

}  // namespace
