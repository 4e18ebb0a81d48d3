// The apartment crossing inside the com area: which apartment the calling thread is in, the
// channel through which calls reach a single-threaded apartment's thread, and the standard
// proxies made over it. Internal to the platform library.
#pragma once

#include <functional>

#include "platform/com/apartment.h"
#include "platform/com/automation.h"

namespace tw::com_detail {

// The calling thread's apartment as the crossing sees it: its thread id when the thread is in a
// single-threaded apartment, 0 in the multithreaded one or without COM (objects made there are
// called directly from every thread).
DWORD CurrentApartment();
bool ComInitializedOnThisThread();

// Gives the calling single-threaded apartment its channel (the hidden "OleMainThreadWndClass"
// window that incoming calls arrive at) when it has none yet. False when it cannot be made.
bool EnsureChannel();
// The calling thread's apartment ends (its last CoUninitialize): the channel goes, calls still
// queued for it fail with RPC_E_DISCONNECTED and its message filter is released.
void EndApartment();

// Runs `work` on the thread of `apartment` and answers its result; the caller waits as in an
// outgoing call (serving the calls that reach its own apartment, asking its message filter about
// the messages that arrive). `work` owns everything it touches: a call the caller gives up on
// (RPC_E_CALL_CANCELED) still runs to its end on the other thread. On the apartment's own
// thread `work` runs at once. RPC_E_DISCONNECTED when the apartment has no channel.
HRESULT CallInApartment(DWORD apartment, std::function<HRESULT()> work, const INTERFACEINFO& info);
// The same for a call whose work reads and writes the caller's own memory: the caller waits for
// its end whatever its message filter says (serving the calls that reach its apartment
// meanwhile), so that the work never outlives what it points into.
HRESULT CallInApartmentToEnd(DWORD apartment, std::function<HRESULT()> work);
// Queues `work` for the thread of `apartment` without waiting; false when it cannot be queued
// (the apartment has ended).
bool PostToApartment(DWORD apartment, std::function<void()> work);

// On the calling thread, the one `object` belongs to: `riid` of it in the form other threads may
// hold, with one reference for the caller: the object itself when it is agile, lives in the
// multithreaded apartment (or no apartment), or is a proxy already; else a standard proxy.
// E_NOINTERFACE when the object does not answer `riid` or no standard proxy carries it.
HRESULT WrapForOtherThreads(IUnknown* object, REFIID riid, IUnknown** out);
// On any thread: `riid` of what WrapForOtherThreads made, as the calling thread uses it: the
// object itself when the calling thread is its own, else the proxy's answer.
HRESULT UnwrapOnThisThread(IUnknown* wrapped, REFIID riid, void** out);

// The size of one value of the type as an array element holds it; 0 for a type arrays cannot hold.
ULONG ElementSize(VARTYPE vt);

// The process's one Global Interface Table (CoCreateInstance of CLSID_StdGlobalInterfaceTable).
HRESULT GlobalInterfaceTable(REFIID riid, void** out);

// A pointer the crossing holds for an object of another apartment: its last Release is run on the
// object's own thread, or here when that thread's apartment has ended.
void ReleaseInApartment(DWORD apartment, IUnknown* object);

}  // namespace tw::com_detail
