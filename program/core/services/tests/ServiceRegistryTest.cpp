#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServiceRegistry.h"
#include "ServiceTestSupport.h"
#include "platform/com/object.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<bool> g_firstMakerRunning{false};

class CountedService final : public tw::ComObject<CountedService, YzIService> {
 public:
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
};

YzIService* MakeCounted() {
  ++g_made;
  return CountedService::Make().Detach();
}

// Holds the start open until a lookup on another thread is waiting for it.
YzIService* MakeCountedOnceAnotherLookupWaits() {
  g_firstMakerRunning = true;
  EXPECT_TRUE(WaitUntil([] { return ServiceRegistry::LookupsWaitingForStart() > 0; }));
  return MakeCounted();
}

constexpr ServiceRegistry::ServiceRow kRows[] = {
    {"StartFirst", &MakeCountedOnceAnotherLookupWaits},
    {"StartSecond", &MakeCounted},
};

// The services start on the first lookup from any thread; without a start state, a second
// thread's first lookup found the table still empty and made every service again.
// The rows stay the registry's until replaced: this program's other tests meet none.
struct TestRows {
  TestRows() { ServiceRegistry::SetServiceRows(kRows, std::size(kRows)); }
  ~TestRows() {
    ServiceRegistry::ResetForTesting();
    ServiceRegistry::SetServiceRows(nullptr, 0);
  }
};

TEST(ServiceRegistryStart, FirstLookupsOnTwoThreadsMakeEachServiceOnce) {
  TestRows rows;
  HRESULT first = E_FAIL;
  HRESULT second = E_FAIL;
  std::thread starter([&] {
    UnknownPtr service;
    first = ServiceRegistry::GetService(MakeContract("StartSecond").c_str(), nullptr, service.Put());
  });
  ASSERT_TRUE(WaitUntil([] { return g_firstMakerRunning.load(); }));
  std::thread waiter([&] {
    UnknownPtr service;
    second = ServiceRegistry::GetService(MakeContract("StartFirst").c_str(), nullptr, service.Put());
  });
  starter.join();
  waiter.join();
  EXPECT_EQ(first, S_OK);
  EXPECT_EQ(second, S_OK);
  EXPECT_EQ(g_made, 2);
  EXPECT_EQ(ServiceRegistry::LookupsWaitingForStart(), 0);
  EXPECT_EQ(ServiceRegistry::TerminateServices(), S_OK);
}

}  // namespace
