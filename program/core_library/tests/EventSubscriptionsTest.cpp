#include "core_library/EventSubscriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_library/CallableAdapters.h"
#include "core_library/RefHolder.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"

namespace {

// Notes what it is asked to add and remove.
class NotingEvents final : public tw::UncountedComObject<YzIEventService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP AddEventListener(LPCWSTR id, YzIEventListener* listener, bool synchronous) override {
    added.push_back({id, listener, synchronous});
    return S_OK;
  }
  STDMETHODIMP RemoveEventListener(LPCWSTR id, YzIEventListener* listener) override {
    // A removal carries no synchronous flag, so false only fills the field.
    removed.push_back({id, listener, false});
    return S_OK;
  }
  STDMETHODIMP AddEventListenerEx(LPCWSTR, LPCWSTR, YzIEventListener*, bool) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEventListenersOf(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FireEventNow(LPCWSTR, YzIStringDictionary*, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP FireEvent(LPCWSTR, LPCWSTR, YzIStringDictionary*, bool, bool, YzIEventListener*) override {
    return E_NOTIMPL;
  }
  // The id is copied, so it can be compared after the call has returned; the listener is a plain
  // pointer that holds no reference.
  struct Call {
    std::u16string id;
    YzIEventListener* listener;
    bool synchronous;
  };
  std::vector<Call> added, removed;
};

ComPtr<YzIEventListener> Listener() {
  // Adopt takes over the reference that comes with the new listener instead of adding another.
  return ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent*) { return S_OK; }));
}

TEST(EventSubscriptionsTest, RecordsEachPairOnceAndRemovesThemInIdOrder) {
  NotingEvents events;
  TestServiceCore core;
  core.Add("EventService", static_cast<YzIEventService*>(&events));
  ComPtr<YzIEventListener> a = Listener(), b = Listener();
  auto subscriptions = ComPtr<EventSubscriptions>(EventSubscriptions::Make());
  EXPECT_EQ(subscriptions->Add(u"Z.Event", a.Get(), 0), S_OK);
  EXPECT_EQ(subscriptions->Add(u"A.Event", b.Get(), 1), S_OK);
  EXPECT_EQ(subscriptions->Add(u"Z.Event", a.Get(), 0), S_OK);  // asked of EventService again
  EXPECT_EQ(events.added.size(), 3u);
  // The last argument of Add reaches the service as the synchronous flag: the second call passed
  // 1.
  EXPECT_TRUE(events.added[1].synchronous);
  EXPECT_EQ(subscriptions->Count(), 2u);
  EXPECT_EQ(subscriptions->Add(nullptr, a.Get(), 0), E_INVALIDARG);

  // Z.Event was added first but goes last, because removal follows the ids and not the order of
  // adding.
  EXPECT_EQ(subscriptions->RemoveAll(), S_OK);
  ASSERT_EQ(events.removed.size(), 2u);  // the pair added twice goes once
  EXPECT_EQ(events.removed[0].id, u"A.Event");
  EXPECT_EQ(events.removed[1].id, u"Z.Event");
  EXPECT_EQ(subscriptions->Count(), 0u);

  // Going away removes what is left.
  subscriptions->Add(u"B.Event", b.Get(), 0);
  subscriptions.Reset();
  ASSERT_EQ(events.removed.size(), 3u);
  EXPECT_EQ(events.removed[2].id, u"B.Event");
}

TEST(EventSubscriptionsTest, WithoutEventServiceNothingIsRecordedOrForgotten) {
  NotingEvents events;
  TestServiceCore core;
  core.Add("EventService", static_cast<YzIEventService*>(&events));
  ComPtr<YzIEventListener> a = Listener();
  auto subscriptions = ComPtr<EventSubscriptions>(EventSubscriptions::Make());
  subscriptions->Add(u"A.Event", a.Get(), 0);
  // Only the registration goes away; the noting object lives on, so its lists can still be read at
  // the end.
  core.Remove("EventService");
  EXPECT_EQ(subscriptions->Add(u"B.Event", a.Get(), 0), E_FAIL);
  EXPECT_EQ(subscriptions->RemoveAll(), E_FAIL);
  // A failed RemoveAll keeps its pair, and the failed Add before it left none, so the count is 1.
  EXPECT_EQ(subscriptions->Count(), 1u);
  subscriptions.Reset();  // frees the set all the same
  EXPECT_TRUE(events.removed.empty());
}

}  // namespace
