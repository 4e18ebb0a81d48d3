/*
 * Checks how COM calls cross threads: a proxy carries a call to the thread that owns the object
 * and brings its answers back. The fixture puts the test thread in a single-threaded apartment,
 * and ApartmentThread supplies a second one with a message loop. In most tests CalleeFrom makes a
 * Callee there and unmarshals an interface of it here; the Callee notes the thread a call ran on,
 * which the test compares with the owner's id. Message filters decide what happens when a call is
 * refused or takes long. Both sides must keep pumping messages, since calls and results travel
 * while the other thread waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "platform/com.h"
#include "platform/kernel/object.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_host.h"

namespace {

using tw::testing::PumpUntil;
using tw::testing::WaitUntil;

// One reference of an interface, taken through an out-pointer.
template <class I>
class Held {
 public:
  Held() = default;
  // Moving empties the source, so the one reference still gets one Release.
  Held(Held&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Held& operator=(Held&& other) noexcept {
    Reset();
    p_ = std::exchange(other.p_, nullptr);
    return *this;
  }
  ~Held() { Reset(); }
  // Drops the held reference before lending the slot; the same Held can therefore be filled again
  // without leaking the earlier interface.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  // The member is cleared before Release runs, so a second Reset, or the destructor after it,
  // finds null and does nothing.
  void Reset() {
    if (I* p = std::exchange(p_, nullptr)) p->Release();
  }
  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

constexpr UINT kRunTask = WM_APP + 0x40;
// Posted to a thread, not to a window. No loop here acts on it: its arrival is what matters,
// because it wakes a caller that waits in a call.
constexpr UINT kCalleeTook = 0xB000;

// A thread in a single-threaded apartment with a message loop; Run hands it work and waits,
// pumping the calling thread meanwhile (so that calls into the caller's apartment are served).
class ApartmentThread {
 public:
  // Returns once the new thread is inside its apartment and has a message queue. Without that
  // wait, the first PostThreadMessageW from Run could fail for want of a queue.
  ApartmentThread() {
    std::promise<DWORD> started;
    auto id = started.get_future();
    thread_ = std::thread([&started] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
      started.set_value(GetCurrentThreadId());
      // GetMessageW gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
      while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message == kRunTask) {
          // Takes over the heap-allocated function that Run posted and deletes it once it has run.
          std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(m.lParam));
          (*work)();
          continue;
        }
        // Calls from other apartments are served while this loop gets and dispatches messages, so
        // a long task handed to Run holds them up.
        DispatchMessageW(&m);
      }
      CoUninitialize();
    });
    tid_ = id.get();
  }
  // Work posted earlier is still taken first, then WM_QUIT ends the loop, the thread leaves its
  // apartment, and join waits for that. References to objects of this apartment should be gone by
  // then.
  ~ApartmentThread() {
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DWORD id() const { return tid_; }

  // Posts the work as a thread message and pumps until `done` is set. A failed ASSERT inside
  // `work` returns from that lambda alone, so `done` is still set and the test goes on; results
  // that matter have to be checked again after Run.
  void Run(std::function<void()> work) {
    std::atomic<bool> done{false};
    auto* task = new std::function<void()>([&] {
      work();
      done = true;
    });
    PostThreadMessageW(tid_, kRunTask, 0, reinterpret_cast<LPARAM>(task));
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  }

 private:
  std::thread thread_;
  DWORD tid_ = 0;
};

// An object of one apartment that records the thread of each call; Invoke runs `onInvoke`.
class Callee final : public tw::ComObject<Callee, IDispatch, IDropTarget, IOleCommandTarget> {
 public:
  // Runs on the thread that serves the call. When unset, Invoke answers S_OK and leaves the result
  // as it was.
  std::function<HRESULT(DISPPARAMS*, VARIANT*)> onInvoke;
  // Atomic because the owner's thread writes it while the test thread reads it; 0 means no
  // recorded call yet.
  std::atomic<DWORD> lastThread{0};
  // Optional place where the destructor leaves its thread id. It must outlive the object, as the
  // last release may come from a proxy much later.
  std::atomic<DWORD>* releasedOn = nullptr;

  ~Callee() override {
    if (releasedOn) *releasedOn = GetCurrentThreadId();
  }

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Answers 7 whatever name is asked for, which lets a test tell a value that came back from its
  // own initial 0.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    lastThread = GetCurrentThreadId();
    *ids = 7;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    lastThread = GetCurrentThreadId();
    return onInvoke ? onInvoke(params, result) : S_OK;
  }
  // The effect depends on the key state, so one call shows both directions: MK_CONTROL has to
  // arrive for DROPEFFECT_COPY to come back.
  STDMETHODIMP DragEnter(IDataObject*, DWORD keyState, POINTL, DWORD* effect) override {
    lastThread = GetCurrentThreadId();
    *effect = keyState == MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*) override {
    lastThread = GetCurrentThreadId();
    for (ULONG i = 0; i < count; ++i) commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return S_OK;
  }
  // Adds the command number to the integer passed in, so the answer proves both arrived: command
  // 12 with 30 gives 42. An absent `in`, or one of another type, counts as 0; `out` has to be
  // given.
  STDMETHODIMP Exec(const GUID*, DWORD command, DWORD, VARIANT* in, VARIANT* out) override {
    lastThread = GetCurrentThreadId();
    out->vt = VT_I4;
    out->lVal = LONG(command) + (in && in->vt == VT_I4 ? in->lVal : 0);
    return S_OK;
  }
};

// The filter a caller registers for one call: it gives the call up once the callee has said it
// took it, and counts what it was asked.
class CallFilter final : public tw::ComObject<CallFilter, IMessageFilter> {
 public:
  std::atomic<bool> done{false};
  std::atomic<int> pendingAsked{0};
  std::atomic<int> retriesAsked{0};
  // As an answer to RetryRejectedCall this value gives the call up, while 0 asks for an immediate
  // retry.
  DWORD retryAnswer = 0xFFFFFFFF;
  DWORD incomingAnswer = SERVERCALL_ISHANDLED;
  std::atomic<DWORD> lastIncomingType{0};

  // Asked on the thread that registered the filter, before an incoming call is let through.
  STDMETHODIMP_(DWORD) HandleInComingCall(DWORD type, HTASK, DWORD, LPINTERFACEINFO) override {
    lastIncomingType = type;
    return incomingAnswer;
  }
  STDMETHODIMP_(DWORD) RetryRejectedCall(HTASK, DWORD, DWORD) override {
    ++retriesAsked;
    return retryAnswer;
  }
  // Asked when a message arrives while the thread waits for a reply. Until `done` is set the wait
  // continues; afterwards the call is cancelled and its caller gets RPC_E_CALL_CANCELED.
  STDMETHODIMP_(DWORD) MessagePending(HTASK, DWORD, DWORD) override {
    ++pendingAsked;
    return done ? PENDINGMSG_CANCELCALL : PENDINGMSG_WAITNOPROCESS;
  }
};

class ComApartments : public ::testing::Test {
 protected:
  // S_OK exactly: S_FALSE would mean the thread was still in an apartment left over from an
  // earlier test.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  // Empties the queue before leaving the apartment, so that messages a test left behind, such as
  // kCalleeTook, don't reach the next test on this thread.
  void TearDown() override {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    CoUninitialize();
  }

  // A Callee made on `owner`, marshalled there and unmarshalled here as `riid`.
  template <class I>
  Held<I> CalleeFrom(ApartmentThread& owner, tw::ComRef<Callee>* keep) {
    IStream* stream = nullptr;
    // Run returns after the work is done, so `stream` and `*keep` are set when the next line reads
    // them. `keep` is the object itself, not a proxy; the tests reset it on the owner's thread.
    owner.Run([&] {
      *keep = Callee::Make();
      EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(__uuidof(I), static_cast<I*>(keep->Get()), &stream), S_OK);
    });
    Held<I> here;
    // Consumes the stream whether or not a proxy comes out of it, so there is nothing left to
    // release here.
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, __uuidof(I), here.Out()), S_OK);
    return here;
  }
};

// Invokes with positional arguments alone. The dispatch id is of no account to Callee, which
// ignores it. `args` may be null when `count` is 0, and `result` may be null when no answer is
// wanted.
HRESULT CallMethod(IDispatch* object, VARIANT* args, UINT count, VARIANT* result) {
  DISPPARAMS params{args, nullptr, count, 0};
  return object->Invoke(1, IID_NULL, 0x400, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

TEST_F(ComApartments, AnInterfaceHandedToAnotherThreadIsCalledOnItsOwnWithCopiedArguments) {
  ApartmentThread owner;
  tw::ComRef<Callee> callee;
  Held<IDispatch> proxy = CalleeFrom<IDispatch>(owner, &callee);
  ASSERT_TRUE(proxy);
  // A pointer different from the object's own shows that a proxy was handed out.
  EXPECT_NE(static_cast<IDispatch*>(proxy.Get()), static_cast<IDispatch*>(callee.Get()));
  // Runs on the owner's thread and returns a new string made from the argument it sees there.
  callee->onInvoke = [](DISPPARAMS* params, VARIANT* result) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocString(params->rgvarg[0].bstrVal);
    return S_OK;
  };
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"見出し");
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(CallMethod(proxy.Get(), &arg, 1, &result), S_OK);
  EXPECT_EQ(callee->lastThread.load(), owner.id());
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(result.bstrVal), u"見出し");
  // Equal text at another address: the answer is a string of its own, so both variants are cleared
  // separately.
  EXPECT_NE(result.bstrVal, arg.bstrVal);
  VariantClear(&result);
  VariantClear(&arg);

  // The proxy carries only what the object answers, and the object goes on its own thread.
  Held<IDropTarget> drop;
  EXPECT_EQ(proxy->QueryInterface(__uuidof(IDropTarget), drop.Out()), S_OK);
  std::atomic<DWORD> releasedOn{0};
  callee->releasedOn = &releasedOn;
  // Gives up the test's direct reference on the object's thread. From here on the two proxies keep
  // the object alive.
  owner.Run([&] { callee.Reset(); });
  drop.Reset();
  proxy.Reset();
  // The final release has to travel to the owner's thread, so the destructor may run after Reset
  // has returned. The test pumps until the recorded id is no longer 0.
  ASSERT_TRUE(PumpUntil([&] { return releasedOn.load() != 0; }));
  EXPECT_EQ(releasedOn.load(), owner.id());
}

TEST_F(ComApartments, WhatTheCalleeWritesThroughByReferenceArgumentsReachesTheCaller) {
  ApartmentThread owner;
  tw::ComRef<Callee> callee;
  Held<IDispatch> proxy = CalleeFrom<IDispatch>(owner, &callee);
  // As an event handler cancels a navigation and rewrites its address (arguments come last first).
  callee->onInvoke = [](DISPPARAMS* params, VARIANT*) {
    *params->rgvarg[0].pboolVal = VARIANT_TRUE;
    // The by-reference variant still holds the caller's string, so it is cleared before the new
    // one goes in; overwriting it directly would leak the old text.
    VARIANT* address = params->rgvarg[1].pvarVal;
    VariantClear(address);
    address->vt = VT_BSTR;
    address->bstrVal = SysAllocString(u"about:blank");
    return S_OK;
  };
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT address;
  address.vt = VT_BSTR;
  address.bstrVal = SysAllocString(u"http://a.test/");
  VARIANT args[2];
  // Passes the address of a variable on this thread's stack. Whatever the callee stores must have
  // been copied back by the time Invoke returns, as the checks follow at once.
  args[0].vt = VT_BYREF | VT_BOOL;
  args[0].pboolVal = &cancel;
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = &address;
  EXPECT_EQ(CallMethod(proxy.Get(), args, 2, nullptr), S_OK);
  EXPECT_EQ(cancel, VARIANT_TRUE);
  ASSERT_EQ(address.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(address.bstrVal), u"about:blank");
  // Frees the string the callee put there; the caller's first one was replaced during the call.
  VariantClear(&address);
  owner.Run([&] { callee.Reset(); });
}

TEST_F(ComApartments, DropTargetAndCommandTargetProxiesCopyTheirAnswersBack) {
  ApartmentThread owner;
  tw::ComRef<Callee> callee;
  Held<IDropTarget> drop = CalleeFrom<IDropTarget>(owner, &callee);
  ASSERT_TRUE(drop);
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(drop->DragEnter(nullptr, MK_CONTROL, POINTL{3, 4}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(callee->lastThread.load(), owner.id());

  Held<IOleCommandTarget> commands;
  // Asks a proxy of one interface for another interface of the same object, and the answer again
  // works across the threads.
  ASSERT_EQ(drop->QueryInterface(__uuidof(IOleCommandTarget), commands.Out()), S_OK);
  OLECMD status[2] = {{1, 0}, {2, 0}};
  EXPECT_EQ(commands->QueryStatus(nullptr, 2, status, nullptr), S_OK);
  // The second entry is checked because it shows that the whole array came back, not just its
  // first element.
  EXPECT_EQ(status[1].cmdf, DWORD(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
  VARIANT in;
  in.vt = VT_I4;
  in.lVal = 30;
  VARIANT out;
  VariantInit(&out);
  // 12 from the command and 30 from the input make the 42 expected below.
  EXPECT_EQ(commands->Exec(&CGID_DocHostCommandHandler, 12, 0, &in, &out), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 42);
  owner.Run([&] { callee.Reset(); });
}

TEST_F(ComApartments, TheGlobalInterfaceTableGivesTheObjectOnItsThreadAndAProxyElsewhere) {
  ApartmentThread owner;
  Held<IGlobalInterfaceTable> table;
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                             table.Out()),
            S_OK);
  tw::ComRef<Callee> callee;
  DWORD cookie = 0;
  // Registers on the thread that owns the object, as the table ties the cookie to the apartment it
  // was registered from.
  owner.Run([&] {
    callee = Callee::Make();
    ASSERT_EQ(table->RegisterInterfaceInGlobal(static_cast<IDispatch*>(callee.Get()), IID_IDispatch, &cookie), S_OK);
    Held<IDispatch> there;
    ASSERT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, there.Out()), S_OK);
    // Inside its own apartment the cookie leads back to the very same pointer, without a proxy.
    EXPECT_EQ(there.Get(), static_cast<IDispatch*>(callee.Get()));
  });
  Held<IDispatch> here;
  // The same cookie read from another apartment yields a proxy; the GetIDsOfNames call below
  // proves it by running on the owner's thread.
  ASSERT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, here.Out()), S_OK);
  EXPECT_NE(here.Get(), static_cast<IDispatch*>(callee.Get()));
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(u"Navigate");
  EXPECT_EQ(here->GetIDsOfNames(IID_NULL, &name, 1, 0x400, &id), S_OK);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(callee->lastThread.load(), owner.id());
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  // Out() first drops the proxy fetched before; then the revoked cookie is refused.
  EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, here.Out()),
            E_INVALIDARG);
  owner.Run([&] { callee.Reset(); });
}

TEST_F(ComApartments, ACalleeThatSaysItTookTheCallReleasesItsCallerWhileItWorks) {
  ApartmentThread owner;
  tw::ComRef<Callee> callee;
  Held<IDispatch> proxy = CalleeFrom<IDispatch>(owner, &callee);
  auto filter = CallFilter::Make();
  // Manual-reset and unsignalled: it holds the callee inside its call until the test lets it go.
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished{false};
  const DWORD caller = GetCurrentThreadId();
  callee->onInvoke = [&](DISPPARAMS*, VARIANT*) {
    // Set before the message is posted. The message is what makes the waiting caller ask its
    // filter, and a filter that still saw `done` as false would go on waiting.
    filter->done = true;
    PostThreadMessageW(caller, kCalleeTook, 0, 0);
    WaitForSingleObject(finish, INFINITE);  // the work goes on after the caller has left
    finished = true;
    return S_OK;
  };
  IMessageFilter* previous = nullptr;
  ASSERT_EQ(CoRegisterMessageFilter(filter.Get(), &previous), S_OK);
  EXPECT_EQ(previous, nullptr);
  // The caller gets its answer while the callee is still blocked on `finish`, so the call can't
  // have ended by itself.
  EXPECT_EQ(CallMethod(proxy.Get(), nullptr, 0, nullptr), RPC_E_CALL_CANCELED);
  EXPECT_GE(filter->pendingAsked.load(), 1);
  // Certain to be false at this point, since the event is signalled further down.
  EXPECT_FALSE(finished.load());
  // Passing null removes the filter and hands the old one back with a reference, which the Release
  // below gives up.
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, &previous), S_OK);
  EXPECT_EQ(previous, static_cast<IMessageFilter*>(filter.Get()));
  previous->Release();
  SetEvent(finish);
  // Waits for the callee to get past the event before the handle is closed and before the locals
  // its lambda uses go away.
  ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
  CloseHandle(finish);
  owner.Run([&] { callee.Reset(); });
}

TEST_F(ComApartments, ACallBackIntoTheWaitingCallerIsServedDuringItsCall) {
  ApartmentThread owner;
  tw::ComRef<Callee> callee;
  Held<IDispatch> proxy = CalleeFrom<IDispatch>(owner, &callee);
  auto back = Callee::Make();  // of this thread's apartment
  back->onInvoke = [](DISPPARAMS*, VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = 5;
    return S_OK;
  };
  std::atomic<bool> argumentWasProxy{false};
  // Runs on the owner's thread and calls back through its argument while the test thread is still
  // waiting in the outer call. The inner call gives 5, doubled to the 10 checked below.
  callee->onInvoke = [&](DISPPARAMS* params, VARIANT* result) {
    IDispatch* callback = params->rgvarg[0].pdispVal;
    // `back` belongs to the test's apartment, so the owner must receive a proxy for it and not the
    // raw pointer.
    argumentWasProxy = callback != static_cast<IDispatch*>(back.Get());
    VARIANT inner;
    VariantInit(&inner);
    HRESULT hr = CallMethod(callback, nullptr, 0, &inner);
    result->vt = VT_I4;
    result->lVal = inner.lVal * 2;
    return hr;
  };
  // Registered to see how the call back is announced: it comes in while this thread has a call of
  // its own under way, hence CALLTYPE_NESTED.
  auto filter = CallFilter::Make();
  ASSERT_EQ(CoRegisterMessageFilter(filter.Get(), nullptr), S_OK);
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  // Lent without AddRef, so `arg` is not cleared afterwards; VariantClear would release a
  // reference it doesn't own.
  arg.pdispVal = back.Get();
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(CallMethod(proxy.Get(), &arg, 1, &result), S_OK);
  EXPECT_EQ(result.lVal, 10);
  EXPECT_TRUE(argumentWasProxy.load());
  EXPECT_EQ(back->lastThread.load(), GetCurrentThreadId());
  EXPECT_EQ(filter->lastIncomingType.load(), DWORD(CALLTYPE_NESTED));
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, nullptr), S_OK);
  owner.Run([&] { callee.Reset(); });
}

TEST_F(ComApartments, ARejectedCallIsRetriedOrGivenUpAsTheCallersFilterSays) {
  struct Case {
    bool callerFilter;
    DWORD retryAnswer;
    HRESULT expected;
    int retriesAsked;
  };
  const Case cases[] = {
      {false, 0, RPC_E_CALL_REJECTED, 0},          // no filter: rejected at once
      {true, 0xFFFFFFFF, RPC_E_CALL_REJECTED, 1},  // the filter gives up
      {true, 0, S_OK, 1},                          // retried at once, and taken the second time
  };
  // Turns the first call away and takes the next.
  struct RejectsOnce final : public tw::ComObject<RejectsOnce, IMessageFilter> {
    // Counts arrivals: the first sees 0 and is rejected, later ones see 1 or more and are taken.
    std::atomic<int> arrivals{0};
    STDMETHODIMP_(DWORD) HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
      return arrivals++ == 0 ? SERVERCALL_REJECTED : SERVERCALL_ISHANDLED;
    }
    STDMETHODIMP_(DWORD) RetryRejectedCall(HTASK, DWORD, DWORD) override { return 0xFFFFFFFF; }
    STDMETHODIMP_(DWORD) MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITNOPROCESS; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << c.callerFilter << " answer " << c.retryAnswer);
    ApartmentThread owner;
    tw::ComRef<Callee> callee;
    Held<IDispatch> proxy = CalleeFrom<IDispatch>(owner, &callee);
    auto calleeFilter = RejectsOnce::Make();
    // A filter belongs to the thread that registers it, so this has to happen on the owner's. It
    // comes after the proxy is made, and Run itself posts a plain message, not a COM call, so the
    // call made below is the one turned away.
    owner.Run([&] { ASSERT_EQ(CoRegisterMessageFilter(calleeFilter.Get(), nullptr), S_OK); });
    auto callerFilter = CallFilter::Make();
    callerFilter->retryAnswer = c.retryAnswer;
    if (c.callerFilter) {
      ASSERT_EQ(CoRegisterMessageFilter(callerFilter.Get(), nullptr), S_OK);
    }
    EXPECT_EQ(CallMethod(proxy.Get(), nullptr, 0, nullptr), c.expected);
    // In the last case the first arrival is rejected, the filter is asked once and answers 0, and
    // the second arrival succeeds: S_OK with one question. Without a registered filter the count
    // stays 0.
    EXPECT_EQ(callerFilter->retriesAsked.load(), c.retriesAsked);
    if (c.callerFilter) {
      // The cases share this thread, so a filter left registered would answer for the next one.
      ASSERT_EQ(CoRegisterMessageFilter(nullptr, nullptr), S_OK);
    }
    owner.Run([&] { callee.Reset(); });
  }
}

// A single-threaded apartment's thread has its queue from CoInitializeEx on: what another thread
// posts to it before it has touched a window or a message reaches it (a callee telling its caller
// that it took the call does so while the caller may not yet have looked at its queue).
TEST_F(ComApartments, AThreadJustMadeASingleThreadedApartmentTakesWhatIsPostedToIt) {
  // The two promises fix the order: enter the apartment, post the message, then look at the queue
  // for the first time.
  std::promise<DWORD> initialized;
  std::promise<void> posted;
  std::atomic<UINT> received{0};
  std::thread apartment([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    initialized.set_value(GetCurrentThreadId());
    // Waits without any message function, which could create the queue by itself and spoil the
    // test.
    posted.get_future().wait();
    MSG m;
    // Looks once and does not wait. If the message was lost, `received` stays 0 and the check at
    // the end fails.
    if (PeekMessageW(&m, nullptr, kCalleeTook, kCalleeTook, PM_REMOVE)) received = m.message;
    CoUninitialize();
  });
  const DWORD thread = initialized.get_future().get();
  EXPECT_TRUE(PostThreadMessageW(thread, kCalleeTook, 0, 0));
  posted.set_value();
  apartment.join();
  EXPECT_EQ(received.load(), kCalleeTook);
}

TEST_F(ComApartments, CallsIntoAnEndedApartmentFailAndFiltersNeedASingleThreadedOne) {
  // Declared outside the block so that the proxy outlives the apartment it leads to.
  Held<IDispatch> proxy;
  {
    ApartmentThread owner;
    tw::ComRef<Callee> callee;
    proxy = CalleeFrom<IDispatch>(owner, &callee);
    owner.Run([&] { callee.Reset(); });
  }
  // The owner's thread has left its apartment and been joined, so the call has nowhere to go and
  // must fail, not hang.
  EXPECT_EQ(CallMethod(proxy.Get(), nullptr, 0, nullptr), RPC_E_DISCONNECTED);
  proxy.Reset();

  // A thread that ends without leaving its apartment takes the calls queued for it along: their
  // callers are told, not left waiting.
  tw::ComRef<Callee> stranded;
  Held<IDispatch> toStranded;
  std::atomic<bool> proxied{false};
  // A bare thread and not an ApartmentThread, because it has to end without calling
  // CoUninitialize.
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    stranded = Callee::Make();
    IStream* stream = nullptr;
    CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(stranded.Get()), &stream);
    std::thread([&, stream] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, toStranded.Out());
      CoUninitialize();
    }).join();
    // Set after the helper thread has been joined, so the caller thread sees a filled
    // `toStranded`.
    proxied = true;
    // Leaves once the call has arrived, without taking it.
    EXPECT_TRUE(WaitUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; }));
  });
  std::atomic<HRESULT> answer{S_OK};
  std::thread caller([&] {
    EXPECT_TRUE(WaitUntil([&] { return proxied.load(); }));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Blocks until the owner's thread ends. QS_SENDMESSAGE there tells of the waiting call without
    // dispatching it, so the call is still unserved when the thread goes.
    answer = CallMethod(toStranded.Get(), nullptr, 0, nullptr);
    CoUninitialize();
  });
  owner.join();
  caller.join();
  EXPECT_EQ(answer.load(), RPC_E_DISCONNECTED);
  toStranded.Reset();
  stranded.Reset();

  // A new thread starts without an apartment, which gives the first error; joining the
  // multithreaded apartment then gives the second. The test thread couldn't show either, being
  // single-threaded already.
  std::thread([] {
    auto filter = CallFilter::Make();
    EXPECT_EQ(CoRegisterMessageFilter(filter.Get(), nullptr), CO_E_NOTINITIALIZED);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(CoRegisterMessageFilter(filter.Get(), nullptr), CO_E_NOT_SUPPORTED);
    CoUninitialize();
  }).join();
}

TEST_F(ComApartments, AnAgileObjectAndAStreamReadTwiceAreHandledAsTheirOwnKind) {
  // Carries IAgileObject, which says the object may be called from any apartment. Unmarshalling
  // then yields the object's own pointer, as the comparison below checks.
  class Agile final : public tw::ComObject<Agile, IDispatch, IAgileObject> {
   public:
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return S_OK;
    }
  };
  ApartmentThread owner;
  tw::ComRef<Agile> agile;
  IStream* stream = nullptr;
  owner.Run([&] {
    agile = Agile::Make();
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(agile.Get()), &stream), S_OK);
  });
  stream->AddRef();  // read once more after the first unmarshalling
  Held<IDispatch> here;
  ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, here.Out()), S_OK);
  EXPECT_EQ(here.Get(), static_cast<IDispatch*>(agile.Get()));
  // Goes back to the start so that the same marshalled data is read again.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  Held<IDispatch> again;
  // The data stood for one reference and the first reading used it up, so the second finds
  // nothing. The call still releases the stream, which balances the AddRef above.
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, again.Out()),
            CO_E_OBJNOTCONNECTED);
  here.Reset();
  owner.Run([&] { agile.Reset(); });
}

// The web area's control is used from other threads as itself: each call runs on the thread
// that made it, which owns its windows and its page, and its end comes on that thread too.
TEST_F(ComApartments, TheWebControlOfAnotherThreadRunsEachCallOnItsOwnThread) {
  char16_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string path = tw::Utf16ToUtf8(folder) + "/across.html";
  // The temporary stream is closed at the end of this statement, so the page is completely on disk
  // before the control loads it.
  std::ofstream(path, std::ios::binary) << "<html><head><title>Across threads</title></head><body>x</body></html>";
  ApartmentThread owner;
  HWND parent = nullptr, server = nullptr;
  IStream* stream = nullptr;
  owner.Run([&] {
    // Made on the owner's thread because a window belongs to the thread that creates it.
    parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    IWebBrowser2* made = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&made)), S_OK);
    ASSERT_EQ(tw::web::AttachWebBrowser(made, parent, RECT{0, 0, 300, 200}, nullptr), S_OK);
    server = tw::web::WebBrowserServerWindow(made);
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IWebBrowser2, made, &stream), S_OK);
    made->Release();  // the stream holds it
  });
  // An ASSERT that failed inside Run ended just that lambda, so its results are checked again
  // here.
  ASSERT_TRUE(stream);
  ASSERT_TRUE(IsWindow(server));
  Held<IWebBrowser2> browser;
  ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IWebBrowser2, browser.Out()), S_OK);
  EXPECT_EQ(tw::web::WebBrowserServerWindow(browser.Get()), server);  // the control itself, not a proxy

  // A sink of this thread advised from here hears the control's events here.
  auto sink = Callee::Make();
  Held<IConnectionPointContainer> container;
  ASSERT_EQ(browser->QueryInterface(IID_IConnectionPointContainer, container.Out()), S_OK);
  Held<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, reinterpret_cast<IConnectionPoint**>(point.Out())),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);

  const std::u16string address = tw::Utf8ToUtf16("file://" + path);
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(address.c_str());
  EXPECT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&url);
  // Loading goes on in the background, so the title is polled. Pumping also lets the control's
  // events reach the sink on this thread. The name may be missing at first, hence the null test
  // before the string is built; SysFreeString accepts null.
  ASSERT_TRUE(PumpUntil([&] {
    BSTR name = nullptr;
    const bool named = SUCCEEDED(browser->get_LocationName(&name)) && name && std::u16string(name) == u"Across threads";
    SysFreeString(name);
    return named;
  }));
  // The id starts at 0, so a match also proves that at least one event arrived.
  EXPECT_EQ(sink->lastThread.load(), GetCurrentThreadId());
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // These references, like the document's below, would otherwise count against the control's end,
  // which the test is about to watch.
  point.Reset();
  container.Reset();
  Held<IDispatch> document;
  ASSERT_EQ(browser->get_Document(reinterpret_cast<IDispatch**>(document.Out())), S_OK);
  Held<IHTMLDocument2> html;
  ASSERT_EQ(document->QueryInterface(IID_IHTMLDocument2, html.Out()), S_OK);
  BSTR title = nullptr;
  ASSERT_EQ(html->get_title(&title), S_OK);
  EXPECT_EQ(std::u16string(title), u"Across threads");
  SysFreeString(title);

  // The last references go here; the control ends on its own thread, with its windows.
  html.Reset();
  document.Reset();
  browser.Reset();
  // The release has to reach the other thread before the window goes, so the test pumps until the
  // handle is no longer valid.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(server); }));
  // DestroyWindow works only on the thread that created the window.
  owner.Run([&] { DestroyWindow(parent); });
  std::remove(path.c_str());
}

}  // namespace
