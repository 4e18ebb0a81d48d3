#include <gtest/gtest.h>

#include <functional>

#include "core_library/CallableAdapters.h"

namespace {

TEST(CallableAdapters, ListenerPassesItsArgumentsAndGivesBackTheFunctionsResult) {
  LPCWSTR seenId = nullptr;
  YzIEventListener* listener = MakeEventListener([&](LPCWSTR eventId, YzIEvent*) {
    seenId = eventId;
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

TEST(CallableAdapters, EmptyFunctionObjectsThrowWhenInvoked) {
  YzIEventListener* listener = MakeEventListener(EventListenerFunction());
  YzIAction* action = MakeAction(ActionFunction());
  EXPECT_THROW(listener->OnEvent(u"x", nullptr), std::bad_function_call);
  EXPECT_THROW(action->Execute(nullptr), std::bad_function_call);
  listener->Release();
  action->Release();
}

}  // namespace
