// The thread that owns the area's automation objects: the one the control was made on, which
// also owns the control's windows, its page and every document and element of it. The objects
// are handed to other threads as themselves (they answer IAgileObject); a call that arrives on
// another thread runs on the owner thread while the caller waits for its end, so that the
// caller's arguments stay valid throughout and the page is only ever touched by its own thread.
#pragma once

#include <functional>

#include "com/Apartment.h"
#include "platform/kernel/object.h"

namespace tw::web {

class WebOwnerThread {
 public:
  WebOwnerThread() : thread_(GetCurrentThreadId()) {}
  explicit WebOwnerThread(DWORD thread) : thread_(thread) {}

  DWORD Id() const { return thread_; }
  bool IsHere() const { return thread_ == GetCurrentThreadId(); }
  // Opens the owner thread's channel for calls from elsewhere; on the owner thread. Nothing in a
  // thread without a single-threaded apartment, whose objects other threads never reach.
  static void OpenChannel() { com_detail::EnsureChannel(); }
  // On the owner thread: `work` at once; elsewhere as a call into the owner's apartment.
  // RPC_E_DISCONNECTED when the owner thread has ended its apartment.
  HRESULT Run(std::function<HRESULT()> work) const {
    return com_detail::CallInApartmentToEnd(thread_, std::move(work));
  }

 private:
  DWORD thread_;
};

// The last reference of an object that belongs to `owner` goes on the owner thread, since its
// end touches the page (a posted release when it is let go elsewhere).
template <class Object>
ULONG ReleaseOnOwnerThread(Object* object, const WebOwnerThread& owner, ULONG left) {
  if (left != 0) return left;
  if (owner.IsHere() || !com_detail::PostToApartment(owner.Id(), [object] { delete object; })) delete object;
  return 0;
}

}  // namespace tw::web

// At the top of a method of an object owned by `owner`: a call from another thread goes on
// there as the same call, with the same arguments.
#define TW_WEB_ON_OWNER_THREAD(owner, call) \
  if (!(owner).IsHere()) return (owner).Run([&]() -> HRESULT { return call; })
