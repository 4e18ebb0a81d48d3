// The drop target of a page on a browser thread, resolved from the UI thread's providers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "BrowserThreadDropTarget.h"
#include "YInnerFrameMultiThread.h"
#include "core_library/RefHolder.h"
#include "platform/kernel/object.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::PumpUntil;

constexpr UINT kRunWork = WM_APP + 0x51;

// Pumps the calling thread until a thread timer set now for `millis` has fired: every timer due
// before it has fired by then.
std::atomic<bool> g_markerFired{false};
void PumpPastTimersDueWithin(UINT millis) {
  g_markerFired = false;
  UINT_PTR marker = SetTimer(nullptr, 0, millis, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_markerFired = true;
  });
  ASSERT_TRUE(marker);
  ASSERT_TRUE(PumpUntil([] { return g_markerFired.load(); }));
}

// A drop target that notes the thread of each drag and answers copy.
class RecordingTarget final : public tw::ComObject<RecordingTarget, IDropTarget> {
 public:
  std::atomic<DWORD> thread{0};
  std::atomic<int> drags{0};
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Note(effect); }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override { return Note(effect); }
  STDMETHODIMP DragLeave() override { return Note(nullptr); }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Note(effect); }

 private:
  HRESULT Note(DWORD* effect) {
    thread = GetCurrentThreadId();
    ++drags;
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
};

// A page's browser thread from the pool that runs the test's work between its messages.
class BrowserThread {
 public:
  explicit BrowserThread(YInnerFrameMultiThread& pool) {
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    pool.StartPage([this](uint8_t*) {
      id_ = GetCurrentThreadId();
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
      running_ = true;
      while (MsgWaitForMultipleObjects(1, &quit_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
      ended_ = true;
    });
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return running_.load(); }));
  }
  ~BrowserThread() {
    SetEvent(quit_);
    EXPECT_TRUE(PumpUntil([&] { return ended_.load(); }));
    CloseHandle(quit_);
  }
  // Runs `work` there and waits, serving the calls that reach this thread meanwhile.
  void Run(std::function<void()> work) {
    std::atomic<bool> done{false};
    auto* task = new std::function<void()>([&] {
      work();
      done = true;
    });
    PostThreadMessageW(id_, kRunWork, 0, reinterpret_cast<LPARAM>(task));
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  }
  // Lets the thread's timers fire.
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == kRunWork) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(m.lParam));
        (*work)();
        continue;
      }
      DispatchMessageW(&m);
    }
  }

 private:
  HANDLE quit_ = nullptr;
  std::atomic<DWORD> id_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
};

class BrowserThreadDropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     table_.PutVoid());
    requests_ = MainThreadRequestDispatch::Make([this](DWORD ownerValue, IDropTarget* controlTarget) -> IDropTarget* {
      ++asked_;
      lastOwner_ = ownerValue;
      controlTargetGiven_ = controlTarget != nullptr;
      uiTarget_->AddRef();
      return uiTarget_.Get();
    });
    ASSERT_EQ(S_OK, table_->RegisterInterfaceInGlobal(static_cast<IDispatch*>(requests_.Get()), IID_IDispatch, &cookie_));
  }
  void TearDown() override {
    table_->RevokeInterfaceFromGlobal(cookie_);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    requests_.Reset();
    table_.Reset();
    CoUninitialize();
  }

  // On the browser thread: a proxy over a control target of that thread.
  BrowserThreadDropTarget* MakeProxy(tw::ComRef<RecordingTarget>* controlTarget) {
    *controlTarget = RecordingTarget::Make();
    IStream* stream = nullptr;
    CoMarshalInterThreadInterfaceInStream(__uuidof(IDropTarget), controlTarget->Get(), &stream);
    auto* proxy = new BrowserThreadDropTarget(7, stream, cookie_);
    stream->Release();
    return proxy;
  }

  YInnerFrameMultiThread pool_{2, 10};
  ComPtr<IGlobalInterfaceTable> table_;
  tw::ComRef<MainThreadRequestDispatch> requests_;
  DWORD cookie_ = 0;
  tw::ComRef<RecordingTarget> uiTarget_ = RecordingTarget::Make();
  std::atomic<int> asked_{0};
  std::atomic<DWORD> lastOwner_{0};
  std::atomic<bool> controlTargetGiven_{false};
};

TEST_F(BrowserThreadDropTargetTest, ADragBeforeTheTimerResolvesAtOnceAndReachesTheProvidersTarget) {
  BrowserThread browser(pool_);
  tw::ComRef<RecordingTarget> controlTarget;
  browser.Run([&] {
    BrowserThreadDropTarget* proxy = MakeProxy(&controlTarget);
    DWORD effect = DROPEFFECT_NONE;
    EXPECT_EQ(S_OK, proxy->DragEnter(nullptr, 0, POINTL{1, 2}, &effect));  // the timer has not fired
    EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
    EXPECT_TRUE(proxy->IsResolved());
    PumpPastTimersDueWithin(30);  // the timer finds the proxy resolved and asks nobody again
    EXPECT_EQ(S_OK, proxy->Drop(nullptr, 0, POINTL{1, 2}, &effect));
    EXPECT_EQ(nullptr, BrowserThreadDropTarget::PendingOnThisThread());
    proxy->Release();
    controlTarget.Reset();
  });
  EXPECT_EQ(1, asked_.load());
  EXPECT_EQ(7u, lastOwner_.load());
  EXPECT_TRUE(controlTargetGiven_.load());
  EXPECT_EQ(2, uiTarget_->drags.load());
  EXPECT_EQ(GetCurrentThreadId(), uiTarget_->thread.load());
}

TEST_F(BrowserThreadDropTargetTest, OfTwoProxiesOnOneThreadOnlyTheLaterIsPendingAndTheEarlierTakesTheEntryAlong) {
  BrowserThread browser(pool_);
  tw::ComRef<RecordingTarget> firstControl, secondControl;
  browser.Run([&] {
    BrowserThreadDropTarget* first = MakeProxy(&firstControl);
    BrowserThreadDropTarget* second = MakeProxy(&secondControl);
    EXPECT_EQ(second, BrowserThreadDropTarget::PendingOnThisThread());
    DWORD effect = 0;
    EXPECT_EQ(S_OK, first->DragOver(0, POINTL{}, &effect));  // resolved by its drag
    first->Release();                                       // the control lets it go
    EXPECT_EQ(nullptr, BrowserThreadDropTarget::PendingOnThisThread());
    PumpPastTimersDueWithin(30);
    EXPECT_FALSE(second->IsResolved());  // no timer resolves it now: its first drag does
    EXPECT_EQ(S_OK, second->DragLeave());
    EXPECT_TRUE(second->IsResolved());
    second->Release();
  });
  EXPECT_EQ(2, asked_.load());
}

TEST_F(BrowserThreadDropTargetTest, TheTimerResolvesAProxyNobodyDragsOver) {
  BrowserThread browser(pool_);
  tw::ComRef<RecordingTarget> controlTarget;
  BrowserThreadDropTarget* proxy = nullptr;
  browser.Run([&] { proxy = MakeProxy(&controlTarget); });
  ASSERT_TRUE(PumpUntil([&] {
    bool resolved = false;
    browser.Run([&] { resolved = proxy->IsResolved(); });
    return resolved;
  }));
  EXPECT_EQ(1, asked_.load());
  browser.Run([&] {
    proxy->Release();
    controlTarget.Reset();
  });
}

}  // namespace
