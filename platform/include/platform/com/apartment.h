// Calls between apartments. An object made on a thread of a single-threaded apartment is called
// on that thread only: handed to another thread (through a marshalled stream or the Global
// Interface Table) it arrives there as a standard proxy, and each call through the proxy runs as
// a task on the owner thread's queue while the caller waits. A waiting caller keeps serving the
// calls that reach its own apartment meanwhile, and a message filter registered on it decides
// what becomes of the messages that arrive during the wait (IMessageFilter::MessagePending).
//
// Standard proxies exist for IUnknown, IDispatch (arguments and results copied as VARIANTs, so
// that a call its caller gave up on never reads the caller's memory), IDropTarget and
// IOleCommandTarget; an object that answers IAgileObject marshals as itself and is called
// directly from every thread. Objects of a multithreaded apartment are called directly too.
#pragma once

#include "platform/com/stream.h"
#include "platform/com/unknown.h"

// --- results of calls between apartments ---
#define RPC_E_CALL_REJECTED ((HRESULT)0x80010001L)
#define RPC_E_CALL_CANCELED ((HRESULT)0x80010002L)
#define RPC_E_CANTCALLOUT_INASYNCCALL ((HRESULT)0x80010004L)
#define RPC_E_SERVER_DIED_DNE ((HRESULT)0x80010012L)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define RPC_E_WRONG_THREAD ((HRESULT)0x8001010EL)
#define RPC_E_SERVERFAULT ((HRESULT)0x80010105L)
#define CO_E_NOT_SUPPORTED ((HRESULT)0x80004021L)
#define CO_E_OBJNOTCONNECTED ((HRESULT)0x800401FDL)

// An object safe to call from any thread: it is handed over as itself, never through a proxy.
class IAgileObject : public IUnknown {};
TW_DECLARE_INTERFACE_ID(IAgileObject, "94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90")

// --- message filters ---
// Kinds of incoming call (HandleInComingCall's callType).
#define CALLTYPE_TOPLEVEL 1
#define CALLTYPE_NESTED 2
#define CALLTYPE_ASYNC 3
#define CALLTYPE_TOPLEVEL_CALLPENDING 4
#define CALLTYPE_ASYNC_CALLPENDING 5
// HandleInComingCall's answers, and RetryRejectedCall's rejectType.
#define SERVERCALL_ISHANDLED 0
#define SERVERCALL_REJECTED 1
#define SERVERCALL_RETRYLATER 2
// MessagePending's pendingType and answers.
#define PENDINGTYPE_TOPLEVEL 1
#define PENDINGTYPE_NESTED 2
#define PENDINGMSG_CANCELCALL 0
#define PENDINGMSG_WAITNOPROCESS 1
#define PENDINGMSG_WAITDEFPROCESS 2

struct INTERFACEINFO {
  IUnknown* pUnk;
  IID iid;
  WORD wMethod;
};
using LPINTERFACEINFO = INTERFACEINFO*;
using HTASK = DWORD;  // the calling thread's id

class IMessageFilter : public IUnknown {
 public:
  // On the called thread, before an incoming call runs: SERVERCALL_ISHANDLED runs it, the other
  // answers hand the call back to its caller's RetryRejectedCall.
  STDMETHOD_(DWORD, HandleInComingCall)(DWORD callType, HTASK caller, DWORD tickCount, LPINTERFACEINFO info) = 0;
  // On the caller, for a rejected call: -1 (0xFFFFFFFF) or more than 0xFFFF gives the call up
  // with RPC_E_CALL_REJECTED, 0 to 99 retries at once, 100 to 0xFFFF after that many ms.
  STDMETHOD_(DWORD, RetryRejectedCall)(HTASK callee, DWORD elapsed, DWORD rejectType) = 0;
  // On the caller, when messages wait in its queue during the call: PENDINGMSG_CANCELCALL ends
  // the caller's wait with RPC_E_CALL_CANCELED while the callee goes on; the other answers leave
  // the messages queued and keep waiting (the filter is asked again within about 10 ms while
  // messages remain, and at once when new ones arrive).
  STDMETHOD_(DWORD, MessagePending)(HTASK callee, DWORD elapsed, DWORD pendingType) = 0;
};
using LPMESSAGEFILTER = IMessageFilter*;
TW_DECLARE_INTERFACE_ID(IMessageFilter, "00000016-0000-0000-C000-000000000046")

// Registers `filter` (null for none) for the calling thread's single-threaded apartment and hands
// the one registered before to *previous with its reference (the caller releases it); previous
// may be null, the old filter is then released. CO_E_NOT_SUPPORTED in a multithreaded apartment,
// CO_E_NOTINITIALIZED without COM.
STDAPI CoRegisterMessageFilter(LPMESSAGEFILTER filter, LPMESSAGEFILTER* previous);

// --- handing interfaces to other threads ---
// Writes `object`'s `riid` into a new stream for one unmarshalling on another thread. Called on
// the object's thread; the object is held until the stream is unmarshalled (or, when it never
// is, until the platform is reset).
STDAPI CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object, LPSTREAM* stream);
// Unmarshals what the stream holds as `riid` on the calling thread and releases the stream, on
// success and on failure alike: the object itself on its own thread, else a proxy.
STDAPI CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object);

// The lower-level pair over any stream, one marshalling each, read from the stream's position.
STDAPI CoMarshalInterface(LPSTREAM stream, REFIID riid, LPUNKNOWN object, DWORD destContext, LPVOID reserved,
                          DWORD flags);
STDAPI CoUnmarshalInterface(LPSTREAM stream, REFIID riid, LPVOID* object);
STDAPI CoReleaseMarshalData(LPSTREAM stream);
#define MSHCTX_INPROC 3
#define MSHLFLAGS_NORMAL 0

// The process's table of interfaces usable from every thread: a registered interface is taken out
// on any thread as the object itself on its own thread, else as a proxy.
class IGlobalInterfaceTable : public IUnknown {
 public:
  STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* object, REFIID riid, DWORD* cookie) = 0;
  STDMETHOD(RevokeInterfaceFromGlobal)(DWORD cookie) = 0;
  STDMETHOD(GetInterfaceFromGlobal)(DWORD cookie, REFIID riid, void** object) = 0;
};
TW_DECLARE_INTERFACE_ID(IGlobalInterfaceTable, "00000146-0000-0000-C000-000000000046")
inline constexpr IID IID_IGlobalInterfaceTable = tw::GuidFromText("00000146-0000-0000-C000-000000000046");
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = tw::GuidFromText("00000323-0000-0000-C000-000000000046");
