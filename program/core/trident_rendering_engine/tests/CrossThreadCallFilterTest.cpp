// Calls from the UI thread to a page's browser thread under the call filter: the caller goes on
// once the callee has taken the call, and calls back into the waiting caller are served.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "CrossThreadCallFilter.h"
#include "YInnerFrameMultiThread.h"
#include "platform/kernel/object.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::PumpUntil;
using tw::testing::WaitUntil;

// The browser thread's side: an object whose Invoke runs the test's handler.
class BrowserSide final : public tw::ComObject<BrowserSide, IDispatch> {
 public:
  // Set by the test before it makes the call, and run on whichever thread receives Invoke. Left
  // empty, Invoke answers S_OK and does not touch the result.
  std::function<HRESULT(DISPPARAMS*, VARIANT*)> onInvoke;
  // Atomic because the browser thread writes it while the test's thread reads it.
  std::atomic<DWORD> thread{0};

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are never looked up here: the tests call by number, and Invoke ignores that number.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    thread = GetCurrentThreadId();
    return onInvoke ? onInvoke(params, result) : S_OK;
  }
};

// A page on a pooled browser thread that offers a BrowserSide to this thread until it ends.
class ThreadedPage {
 public:
  // Returns only once the browser thread has published its object and this thread has asked for a
  // proxy to it, so a test can use side() and proxy() at once.
  explicit ThreadedPage(YInnerFrameMultiThread& pool) {
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = pool.StartPage([this](uint8_t*) {
      auto side = BrowserSide::Make();
      // A plain pointer without a reference of its own; the local smart pointer keeps the object
      // alive until the loop below ends.
      side_ = side.Get();
      // An interface pointer may not simply be handed to another apartment, so it travels
      // marshalled in a stream.
      CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(side.Get()), &stream_);
      // Must come after side_ and stream_ are set: stream_ is not atomic, and the constructor
      // reads it only after seeing this flag.
      ready_ = true;
      // Wakes for the quit event or for any message. Dispatching messages is what lets calls
      // marshalled to this thread run while it waits.
      while (MsgWaitForMultipleObjects(1, &quit_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      }
      // The thread's last use of the page's members. The destructor waits for this null before it
      // closes the event and lets the page go.
      side_ = nullptr;
    });
    EXPECT_TRUE(thread);
    EXPECT_TRUE(WaitUntil([&] { return ready_.load(); }));
    // Also releases the stream, so nothing else has to. If it fails, proxy_ stays null, which the
    // tests check first.
    CoGetInterfaceAndReleaseStream(stream_, IID_IDispatch, reinterpret_cast<void**>(&proxy_));
  }
  // The order matters: the proxy is released while the browser thread still handles messages, then
  // the thread is told to quit, and the event it waits on is closed only after it has left the
  // loop. This thread keeps pumping messages meanwhile.
  ~ThreadedPage() {
    if (proxy_) proxy_->Release();
    SetEvent(quit_);
    EXPECT_TRUE(PumpUntil([&] { return side_.load() == nullptr; }));
    CloseHandle(quit_);
  }
  BrowserSide& side() { return *side_; }
  IDispatch* proxy() { return proxy_; }

 private:
  HANDLE quit_ = nullptr;
  std::atomic<bool> ready_{false};
  std::atomic<BrowserSide*> side_{nullptr};
  IStream* stream_ = nullptr;
  IDispatch* proxy_ = nullptr;
};

class CrossThreadCallFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    CoUninitialize();
  }
  // Belongs to the fixture, so it outlives the ThreadedPage that each test keeps as a local.
  YInnerFrameMultiThread pool_{4, 10};
};

TEST_F(CrossThreadCallFilterTest, ACalleeThatTakesTheCallFirstReleasesItsCallerWithSuccessWhileItWorks) {
  ThreadedPage page(pool_);
  ASSERT_TRUE(page.proxy());
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished{false};
  page.side().onInvoke = [&](DISPPARAMS* params, VARIANT*) {
    CrossThreadCallFilter* filter = CrossThreadCallFilter::FromArgument(params->rgvarg[0]);
    filter->TakeCall();
    // Holds the callee in the middle of its work. The caller can then return only because of
    // TakeCall, not because Invoke has finished.
    WaitForSingleObject(finish, INFINITE);
    finished = true;
    filter->Release();  // the caller's first reference came with the call
    return S_OK;
  };
  auto* filter = new CrossThreadCallFilter(GetCurrentThreadId());
  filter->AddRef();  // the test reads the filter after the callee has let it go
  VARIANT argument = CrossThreadCallFilter::AsArgument(filter);
  // This S_OK cannot be the handler's own return value, since the handler is still waiting for the
  // event.
  EXPECT_EQ(filter->CallWithMessageLoop(page.proxy(), 18, &argument, 1, nullptr), S_OK);
  EXPECT_FALSE(finished.load());
  EXPECT_TRUE(filter->IsCompleted());
  EXPECT_TRUE(filter->IsDone());
  EXPECT_NE(page.side().thread.load(), GetCurrentThreadId());
  // Has to be set before the page is destroyed, or the browser thread would stay in the handler
  // and never see the quit event.
  SetEvent(finish);
  // The handler refers to this test's locals, so they must not go before it has finished with
  // them.
  ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
  filter->Release();
  CloseHandle(finish);
}

TEST_F(CrossThreadCallFilterTest, ACallThatIsNeverTakenEndsWithItsOwnResultAndServesCallsBack) {
  ThreadedPage page(pool_);
  auto uiSide = BrowserSide::Make();  // an object of this (the UI) thread
  uiSide->onInvoke = [](DISPPARAMS*, VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = 21;
    return S_OK;
  };
  page.side().onInvoke = [](DISPPARAMS* params, VARIANT* result) {
    // DISPPARAMS holds arguments in reverse, so index 0 is the UI object and index 1 the filter,
    // matching how the test fills its array.
    IDispatch* back = params->rgvarg[0].pdispVal;  // last argument first
    VARIANT inner;
    VariantInit(&inner);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Blocks the browser thread until the UI thread serves the call. Were the waiting caller not
    // to serve incoming calls, each thread would wait for the other.
    HRESULT hr = back->Invoke(4, IID_NULL, 0x400, DISPATCH_METHOD, &none, &inner, nullptr, nullptr);
    result->vt = VT_I4;
    result->lVal = inner.lVal * 2;
    CrossThreadCallFilter::FromArgument(params->rgvarg[1])->Release();
    // S_FALSE differs from the S_OK that a taken call gives, so the test can see that the callee's
    // own result came through.
    return FAILED(hr) ? hr : S_FALSE;
  };
  auto* filter = new CrossThreadCallFilter(GetCurrentThreadId());
  filter->AddRef();
  VARIANT arguments[2];
  arguments[1] = CrossThreadCallFilter::AsArgument(filter);
  arguments[0].vt = VT_DISPATCH;
  arguments[0].pdispVal = uiSide.Get();
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(filter->CallWithMessageLoop(page.proxy(), 4, arguments, 2, &result), S_FALSE);
  // The UI object answers 21 and the browser side doubles it, so 42 proves the full round trip.
  EXPECT_EQ(result.lVal, 42);
  EXPECT_EQ(uiSide->thread.load(), GetCurrentThreadId());
  // Finishing without TakeCall does not count as completed, although the call itself succeeded.
  EXPECT_FALSE(filter->IsCompleted());
  filter->Release();
}

}  // namespace
