/*
 * Drives function objects wrapped as COM event listeners and actions through the interfaces their
 * callers see. Each wrapper starts with one reference owned by the caller, so the tests end by
 * releasing it and, where the count matters, compare what Release returns. Results and exceptions
 * of the function come back as HRESULTs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "core_library/CallableAdapters.h"

namespace {

TEST(CallableAdapters, ListenerPassesItsArgumentsAndGivesBackTheFunctionsResult) {
  LPCWSTR seenId = nullptr;
  YzIEventListener* listener = MakeEventListener([&](LPCWSTR eventId, YzIEvent*) {
    seenId = eventId;
    // S_FALSE differs from a plain S_OK, so the check shows that the function's own result comes
    // back.
    return S_FALSE;
  });
  ASSERT_NE(nullptr, listener);
  EXPECT_EQ(S_FALSE, listener->OnEvent(u"Tab.Closed", nullptr));
  EXPECT_EQ(std::u16string_view(u"Tab.Closed"), seenId);

  void* out = nullptr;
  EXPECT_EQ(S_OK, listener->QueryInterface(__uuidof(YzIEventListener), &out));
  EXPECT_EQ(static_cast<void*>(listener), out);
  EXPECT_EQ(S_OK, listener->QueryInterface(__uuidof(IUnknown), &out));
  EXPECT_EQ(E_NOINTERFACE, listener->QueryInterface(__uuidof(YzIAction), &out));
  EXPECT_EQ(nullptr, out);
  // One reference from creation and two from the successful queries make three; the refused query
  // added none.
  EXPECT_EQ(2u, listener->Release());
  EXPECT_EQ(1u, listener->Release());
  EXPECT_EQ(0u, listener->Release());
}

TEST(CallableAdapters, ActionRunsTheFunctionAndAnswersOk) {
  int runs = 0;
  YzIAction* action = MakeAction([&](YzIStringDictionary*) { ++runs; });
  ASSERT_NE(nullptr, action);
  EXPECT_EQ(S_OK, action->Execute(nullptr));
  EXPECT_EQ(1, runs);
  void* out = nullptr;
  EXPECT_EQ(E_NOINTERFACE, action->QueryInterface(__uuidof(YzIEventListener), &out));
  EXPECT_EQ(0u, action->Release());
}

TEST(CallableAdapters, WhatTheFunctionObjectThrowsEndsAsAFailure) {
  // No exception leaves an interface call: an empty function object, or one that throws,
  // answers a failure to whoever fired the event or ran the action.
  YzIEventListener* listener = MakeEventListener(EventListenerFunction());
  YzIAction* action = MakeAction(ActionFunction());
  EXPECT_EQ(listener->OnEvent(u"x", nullptr), E_FAIL);
  EXPECT_EQ(action->Execute(nullptr), E_FAIL);
  // bad_alloc has a code of its own, while the empty function objects above end as E_FAIL.
  YzIAction* throwing = MakeAction([](YzIStringDictionary*) { throw std::bad_alloc(); });
  EXPECT_EQ(throwing->Execute(nullptr), E_OUTOFMEMORY);
  throwing->Release();
  listener->Release();
  action->Release();
}

}  // namespace
