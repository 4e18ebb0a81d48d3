/*
 * Exercises the reference counting and interface lookup that the tw templates add to a class.
 * Small interfaces with their own ids are combined in classes that delete themselves at the last
 * Release, that leave their lifetime to a scope, or that keep a count of their own and borrow just
 * the lookup. A successful QueryInterface takes a reference, so the tests follow the count from
 * query to query. An int shared with the heap object goes up in its constructor and down in its
 * destructor, which makes deletion visible once the pointer is gone.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/com/object.h"

namespace {

class IFirst : public IUnknown {
 public:
  virtual int First() = 0;
};
TW_DECLARE_INTERFACE_ID(IFirst, "5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D01")
class ISecond : public IUnknown {
 public:
  virtual int Second() = 0;
};
TW_DECLARE_INTERFACE_ID(ISecond, "5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D02")
class IShared : public IUnknown {
 public:
  virtual int Shared() = 0;
};
TW_DECLARE_INTERFACE_ID(IShared, "5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D03")
constexpr IID kFirstOldId = tw::GuidFromText("5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D04");
// Like the id above, this is bound to no interface type of its own; Sample lists both as further
// ids for IFirst.
constexpr IID kFirstPrivateId = tw::GuidFromText("5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D05");
// Listed by no class here, so a query for it has to be refused.
constexpr IID kUnknownId = tw::GuidFromText("5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D06");

// One implementation of IShared for several classes.
class SharedPart : public IShared {
 public:
  using ComInterface = IShared;
  int Shared() override { return 3; }
};

// IFirst is listed first, so its pointer also serves as the object's IUnknown.
class Sample final : public tw::ComObject<Sample, tw::AlsoAnswers<IFirst, kFirstOldId, kFirstPrivateId>, ISecond,
                                          SharedPart> {
 public:
  explicit Sample(int* live) : live_(live) { ++*live_; }
  int First() override { return 1; }
  int Second() override { return 2; }
  ULONG Count() const { return RefCount(); }

 private:
  // Being private, this stops outside code from deleting a Sample directly or putting one on the
  // stack; the last Release has to end it.
  ~Sample() override { --*live_; }
  int* live_;
};

TEST(ComObject, AnswersEachListedIdWithItsInterfaceAndAReference) {
  int live = 0;
  tw::ComRef<Sample> sample = Sample::Make(&live);
  ASSERT_TRUE(sample);
  IFirst* first = sample.Get();
  ISecond* second = sample.Get();
  IShared* shared = sample.Get();
  ASSERT_NE(static_cast<void*>(first), static_cast<void*>(second));  // a real second interface

  const struct {
    IID iid;
    void* expected;
  } cases[] = {
      {IID_IUnknown, first},         {tw::kInterfaceId<IFirst>, first},   {kFirstOldId, first},
      {kFirstPrivateId, first},      {tw::kInterfaceId<ISecond>, second}, {tw::kInterfaceId<IShared>, shared},
  };
  // Starts at one for the reference held by sample; six successful queries raise it to 7.
  ULONG count = 1;
  for (const auto& c : cases) {
    void* out = nullptr;
    ASSERT_EQ(sample->QueryInterface(c.iid, &out), S_OK);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(sample->Count(), ++count);
  }
  EXPECT_EQ(second->Second(), 2);
  EXPECT_EQ(shared->Shared(), 3);

  // Starts non-null, so the null afterwards proves that a refused query overwrites the output.
  void* out = first;
  EXPECT_EQ(sample->QueryInterface(kUnknownId, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sample->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(sample->Count(), count);

  // Every answer is released through a different interface; the object goes with the last.
  for (ULONG i = 1; i < count; ++i) (i % 2 ? static_cast<IUnknown*>(second) : shared)->Release();
  // i ran from 1 to 6: odd turns released through ISecond, even ones through IShared, taking 7
  // back to 1.
  EXPECT_EQ(sample->Count(), 1u);
  EXPECT_EQ(live, 1);
  sample.Reset();
  EXPECT_EQ(live, 0);
}

TEST(ComObject, MakeHandsTheOnlyReferenceToAHolderThatMovesIt) {
  int live = 0;
  tw::ComRef<ISecond> held = Sample::Make(&live);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Second(), 2);
  tw::ComRef<ISecond> moved = std::move(held);
  EXPECT_FALSE(held);
  EXPECT_EQ(live, 1);
  ISecond* raw = moved.Detach();
  EXPECT_FALSE(moved);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(live, 0);

  // A holder emptied by Detach can be filled again; assigning nullptr then releases what it holds.
  moved = tw::ComRef<ISecond>(Sample::Make(&live));
  moved = nullptr;
  EXPECT_EQ(live, 0);
}

// A stack object: counted, never deleted.
class Watched final : public tw::OwnedComObject<ISecond> {
 public:
  int Second() override { return 2; }
};

TEST(OwnedComObject, CountsButLeavesTheObjectToItsOwner) {
  Watched watched;
  EXPECT_EQ(watched.RefCount(), 1u);
  ISecond* second = nullptr;
  ASSERT_EQ(watched.QueryInterface(tw::kInterfaceId<ISecond>, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(second, &watched);
  EXPECT_EQ(watched.RefCount(), 2u);
  EXPECT_EQ(second->Release(), 1u);
  // This gives back the count the object began with. At zero it still exists, as the calls below
  // show, and it goes with its scope.
  EXPECT_EQ(watched.Release(), 0u);
  EXPECT_EQ(watched.RefCount(), 0u);
  EXPECT_EQ(watched.Second(), 2);
}

// A stand-in that lives as long as its test and may be handed out without a reference.
class Free final : public tw::UncountedComObject<IFirst, ISecond> {
 public:
  int First() override { return 1; }
  int Second() override { return 2; }
};

TEST(UncountedComObject, AnswersWithoutEverReachingALastRelease) {
  Free free;
  void* out = nullptr;
  ASSERT_EQ(free.QueryInterface(tw::kInterfaceId<ISecond>, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISecond*>(&free));
  // Three releases against one query would exhaust a real count, yet each reports 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<ISecond*>(out)->Release(), 1u);
  EXPECT_EQ(free.AddRef(), 2u);
  EXPECT_EQ(free.First(), 1);
}

// A class whose count is a field of its own answers through the same list.
class OwnCount final : public IFirst, public ISecond {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // ISecond leads this list though IFirst is the first base, so the list and not the base order
    // decides which pointer answers for IUnknown.
    return tw::ComInterfaces<ISecond, tw::AlsoAnswers<IFirst, kFirstOldId>>::Query(this, iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
  int First() override { return 1; }
  int Second() override { return 2; }
  // Begins at zero, so without a Release it equals the number of successful queries.
  long refs = 0;
};

// Two interfaces over one virtual IUnknown: the object's IUnknown is not where its second
// interface is.
class IVirtualA : public virtual IUnknown {
 public:
  virtual int A() = 0;
};
class IVirtualB : public virtual IUnknown {
 public:
  virtual int B() = 0;
};
TW_DECLARE_INTERFACE_ID(IVirtualB, "5B0E6C1A-3F77-4C2E-9D41-0A8E3B5C7D07")

class VirtualUnknown final : public IVirtualA, public IVirtualB {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // The IUnknown entry matters: without it the first listed interface, IVirtualB, would answer
    // for that id.
    return tw::ComInterfaces<IVirtualB, IUnknown>::Query(this, iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
  int A() override { return 1; }
  int B() override { return 2; }
  long refs = 0;
};

TEST(ComInterfaces, AnswerForAClassThatCountsItself) {
  OwnCount object;
  void* out = nullptr;
  ASSERT_EQ(object.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISecond*>(&object));
  ASSERT_EQ(object.QueryInterface(kFirstOldId, &out), S_OK);
  EXPECT_EQ(out, static_cast<IFirst*>(&object));
  EXPECT_EQ(object.refs, 2);
  EXPECT_EQ(object.QueryInterface(kFirstPrivateId, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object.refs, 2);

  // IUnknown listed as an entry answers as itself, not as the first interface.
  VirtualUnknown shared;
  // Were these addresses equal, the checks below could not tell the two answers apart.
  ASSERT_NE(static_cast<void*>(static_cast<IUnknown*>(&shared)), static_cast<void*>(static_cast<IVirtualB*>(&shared)));
  ASSERT_EQ(shared.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IUnknown*>(&shared));
  ASSERT_EQ(shared.QueryInterface(tw::kInterfaceId<IVirtualB>, &out), S_OK);
  EXPECT_EQ(out, static_cast<IVirtualB*>(&shared));
  EXPECT_EQ(shared.refs, 2);
}

}  // namespace
