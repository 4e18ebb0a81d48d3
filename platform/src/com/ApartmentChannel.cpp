// The channel of each single-threaded apartment: a hidden message-only window on the apartment's
// thread, to which a call from another thread is sent as a notification naming the call. The
// notification is handled wherever that thread handles sent messages (its message loop, its
// waits, its own outgoing calls), so a thread that waits on a call it made still serves the
// calls made to it. The calls themselves wait in one process-wide table until their thread takes
// them; a call whose caller gave up still runs, and nobody reads its result.
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/Apartment.h"
#include "platform/kernel/object.h"
#include "platform/kernel/time.h"
#include "platform/root.h"
#include "platform/user.h"

namespace tw::com_detail {
namespace {

constexpr UINT kCallArrived = WM_USER + 0x0C0D;
constexpr WCHAR kChannelClass[] = u"OleMainThreadWndClass";
// While messages the filter chose to leave queued wait, it is asked again this often.
constexpr DWORD kPendingRecheckMillis = 10;

struct Call {
  std::function<HRESULT()> work;
  DWORD caller = 0;
  DWORD apartment = 0;
  INTERFACEINFO info{};
  HANDLE done = nullptr;  // null for a queued call nobody waits for
  HRESULT result = S_OK;
  DWORD rejected = SERVERCALL_ISHANDLED;
  ~Call() {
    if (done) CloseHandle(done);
  }
};

void FinishCall(Call& call, HRESULT result) {
  call.result = result;
  if (call.done) SetEvent(call.done);
}

HRESULT RunGuarded(const std::function<HRESULT()>& work) {
  try {
    return work();
  } catch (...) {
    return RPC_E_SERVERFAULT;  // as a server that faulted: nothing leaves the channel
  }
}

struct Channels {
  std::mutex lock;
  std::unordered_map<DWORD, HWND> windows;                           // apartment thread → channel
  std::unordered_map<ULONG_PTR, std::shared_ptr<Call>> queued;       // calls not yet taken
  ULONG_PTR nextCall = 1;
};

Channels& ChannelState() {
  static Channels* state = [] {
    RegisterPlatformResetHandler([] {
      std::unordered_map<ULONG_PTR, std::shared_ptr<Call>> queued;
      {
        std::lock_guard<std::mutex> guard(ChannelState().lock);
        ChannelState().windows.clear();
        queued.swap(ChannelState().queued);
      }
      for (auto& [id, call] : queued) {
        if (call->done)
          FinishCall(*call, RPC_E_DISCONNECTED);
        else
          RunGuarded(call->work);
      }
    });
    return new Channels;
  }();
  return *state;
}

// The calling thread's side of the calls it makes and serves.
struct ThreadCalls {
  IMessageFilter* filter = nullptr;  // one reference
  int outgoing = 0;                  // depth of outgoing calls being waited on
  DWORD calledApartment = 0;         // the apartment of the innermost outgoing call
};
thread_local ThreadCalls t_calls;

HWND ChannelOf(DWORD apartment) {
  std::lock_guard<std::mutex> guard(ChannelState().lock);
  auto it = ChannelState().windows.find(apartment);
  return it == ChannelState().windows.end() ? nullptr : it->second;
}

DWORD IncomingCallType(const Call& call) {
  if (!call.done) return CALLTYPE_ASYNC;
  if (t_calls.outgoing == 0) return CALLTYPE_TOPLEVEL;
  return call.caller == t_calls.calledApartment ? CALLTYPE_NESTED : CALLTYPE_TOPLEVEL_CALLPENDING;
}

void ServeCall(ULONG_PTR id) {
  std::shared_ptr<Call> call;
  {
    std::lock_guard<std::mutex> guard(ChannelState().lock);
    auto it = ChannelState().queued.find(id);
    if (it == ChannelState().queued.end()) return;
    call = std::move(it->second);
    ChannelState().queued.erase(it);
  }
  if (IMessageFilter* filter = t_calls.filter) {
    INTERFACEINFO info = call->info;
    const DWORD answer = filter->HandleInComingCall(IncomingCallType(*call), call->caller, GetTickCount(), &info);
    if (answer != SERVERCALL_ISHANDLED && call->done) {
      call->rejected = answer == SERVERCALL_RETRYLATER ? SERVERCALL_RETRYLATER : SERVERCALL_REJECTED;
      FinishCall(*call, RPC_E_CALL_REJECTED);
      return;
    }
  }
  FinishCall(*call, RunGuarded(call->work));
}

LRESULT ChannelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kCallArrived) {
    ServeCall(static_cast<ULONG_PTR>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Queue(const std::shared_ptr<Call>& call) {
  HWND channel = ChannelOf(call->apartment);
  if (!channel) return false;
  ULONG_PTR id;
  {
    std::lock_guard<std::mutex> guard(ChannelState().lock);
    id = ChannelState().nextCall++;
    ChannelState().queued.emplace(id, call);
  }
  if (SendNotifyMessageW(channel, kCallArrived, 0, static_cast<LPARAM>(id))) return true;
  std::lock_guard<std::mutex> guard(ChannelState().lock);
  ChannelState().queued.erase(id);
  return false;
}

bool OtherMessagesWaiting() { return (GetQueueStatus(QS_ALLINPUT) & ~DWORD(QS_SENDMESSAGE)) & 0xFFFF; }

// Waits for `call` while serving sent messages (the calls made to this apartment among them);
// with a message filter, asks it about the other messages that arrive. RPC_E_CALL_CANCELED
// when the filter gives the call up.
HRESULT AwaitCall(const std::shared_ptr<Call>& call, DWORD started, bool mayCancel = true) {
  bool filterAsked = false;
  for (;;) {
    IMessageFilter* filter = mayCancel ? t_calls.filter : nullptr;
    const bool watchMessages = filter && !filterAsked;
    const DWORD r = MsgWaitForMultipleObjectsEx(1, &call->done, filter && filterAsked ? kPendingRecheckMillis : INFINITE,
                                                watchMessages ? QS_ALLINPUT | QS_ALLPOSTMESSAGE : QS_SENDMESSAGE, 0);
    if (r == WAIT_OBJECT_0) return call->result;
    if (r == WAIT_FAILED) return RPC_E_DISCONNECTED;
    if (r == WAIT_TIMEOUT) {
      filterAsked = false;  // ask again about what is still queued
      continue;
    }
    filter = mayCancel ? t_calls.filter : nullptr;  // a call served during the wait may have changed it
    if (!filter || !OtherMessagesWaiting()) continue;
    const DWORD pendingType = t_calls.outgoing > 1 ? PENDINGTYPE_NESTED : PENDINGTYPE_TOPLEVEL;
    if (filter->MessagePending(call->apartment, GetTickCount() - started, pendingType) == PENDINGMSG_CANCELCALL)
      return RPC_E_CALL_CANCELED;
    filterAsked = true;
  }
}

// The caller's filter on a rejected call: true to try again (after a pause it has waited out).
bool RetryRejected(const Call& call, DWORD started) {
  IMessageFilter* filter = t_calls.filter;
  if (!filter) return false;
  const DWORD answer = filter->RetryRejectedCall(call.apartment, GetTickCount() - started, call.rejected);
  if (answer == 0xFFFFFFFF || answer > 0xFFFF) return false;
  if (answer >= 100) MsgWaitForMultipleObjectsEx(0, nullptr, answer, QS_SENDMESSAGE, 0);
  return true;
}

class OutgoingScope {
 public:
  explicit OutgoingScope(DWORD apartment) : saved_(t_calls.calledApartment) {
    ++t_calls.outgoing;
    t_calls.calledApartment = apartment;
  }
  ~OutgoingScope() {
    --t_calls.outgoing;
    t_calls.calledApartment = saved_;
  }
  OutgoingScope(const OutgoingScope&) = delete;
  OutgoingScope& operator=(const OutgoingScope&) = delete;

 private:
  DWORD saved_;
};

}  // namespace

namespace {

// Takes the channel and the queued calls of the apartment out of the tables: waited calls fail
// with RPC_E_DISCONNECTED, and the others (queued releases) still run, here on their own thread.
// The channel window, when there is one and `destroyWindow` says so, goes too.
void CloseApartment(DWORD apartment, bool destroyWindow) {
  HWND channel = nullptr;
  std::vector<std::shared_ptr<Call>> orphans;
  {
    std::lock_guard<std::mutex> guard(ChannelState().lock);
    auto it = ChannelState().windows.find(apartment);
    if (it != ChannelState().windows.end()) {
      channel = it->second;
      ChannelState().windows.erase(it);
    }
    for (auto q = ChannelState().queued.begin(); q != ChannelState().queued.end();) {
      if (q->second->apartment == apartment) {
        orphans.push_back(std::move(q->second));
        q = ChannelState().queued.erase(q);
      } else {
        ++q;
      }
    }
  }
  for (auto& call : orphans) {
    if (call->done)
      FinishCall(*call, RPC_E_DISCONNECTED);
    else
      RunGuarded(call->work);
  }
  if (channel && destroyWindow) DestroyWindow(channel);
}

// A thread that ends with its apartment still open (no last CoUninitialize) leaves no caller
// waiting for a call it will never take. Its windows go with its queue.
struct ChannelOwner {
  bool open = false;
  ~ChannelOwner() {
    if (open) CloseApartment(GetCurrentThreadId(), false);
  }
};
thread_local ChannelOwner t_channelOwner;

}  // namespace

bool EnsureChannel() {
  const DWORD apartment = CurrentApartment();
  if (!apartment) return false;
  HWND existing = ChannelOf(apartment);
  if (existing && IsWindow(existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ChannelProc;
  wc.lpszClassName = kChannelClass;
  RegisterClassExW(&wc);  // already there after the first apartment
  HWND channel = CreateWindowExW(0, kChannelClass, u"OleMainThreadWndName", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
  if (!channel) return false;
  t_channelOwner.open = true;
  std::lock_guard<std::mutex> guard(ChannelState().lock);
  ChannelState().windows[apartment] = channel;
  return true;
}

void EndApartment() {
  CloseApartment(GetCurrentThreadId(), true);
  t_channelOwner.open = false;
  if (IMessageFilter* filter = std::exchange(t_calls.filter, nullptr)) filter->Release();
}

HRESULT CallInApartment(DWORD apartment, std::function<HRESULT()> work, const INTERFACEINFO& info) {
  if (!apartment || apartment == GetCurrentThreadId()) return RunGuarded(work);
  const DWORD started = GetTickCount();
  OutgoingScope scope(apartment);
  for (;;) {
    auto call = std::make_shared<Call>();
    call->work = work;
    call->caller = GetCurrentThreadId();
    call->apartment = apartment;
    call->info = info;
    call->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!call->done) return E_OUTOFMEMORY;
    if (!Queue(call)) return RPC_E_DISCONNECTED;
    const HRESULT result = AwaitCall(call, started);
    if (result != RPC_E_CALL_REJECTED || call->rejected == SERVERCALL_ISHANDLED) return result;
    if (!RetryRejected(*call, started)) return RPC_E_CALL_REJECTED;
  }
}

HRESULT CallInApartmentToEnd(DWORD apartment, std::function<HRESULT()> work) {
  if (!apartment || apartment == GetCurrentThreadId()) return RunGuarded(work);
  OutgoingScope scope(apartment);
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  call->caller = GetCurrentThreadId();
  call->apartment = apartment;
  call->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!call->done) return E_OUTOFMEMORY;
  if (!Queue(call)) return RPC_E_DISCONNECTED;
  return AwaitCall(call, GetTickCount(), false);
}

bool PostToApartment(DWORD apartment, std::function<void()> work) {
  auto call = std::make_shared<Call>();
  call->work = [work = std::move(work)] {
    work();
    return S_OK;
  };
  call->caller = GetCurrentThreadId();
  call->apartment = apartment;
  return Queue(call);
}

}  // namespace tw::com_detail

using namespace tw::com_detail;

HRESULT CoRegisterMessageFilter(LPMESSAGEFILTER filter, LPMESSAGEFILTER* previous) {
  if (previous) *previous = nullptr;
  if (!ComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
  if (!CurrentApartment()) return CO_E_NOT_SUPPORTED;
  if (filter) filter->AddRef();
  IMessageFilter* old = std::exchange(t_calls.filter, filter);
  if (previous)
    *previous = old;
  else if (old)
    old->Release();
  return S_OK;
}
