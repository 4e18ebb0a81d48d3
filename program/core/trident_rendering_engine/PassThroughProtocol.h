// The pass-through handler of the Trident pages' "http" and "https" requests: a protocol object
// that wraps the system's own protocol (the target), decides per request whether the page gets
// the IE7 compatibility view, answers the engine's "X-UA-Compatible" question by it, blanks a
// page's own meta tag of that name, and hands the request's header negotiation to the
// user-agent rewrite through a wrapped sink. Objects are made by the factory registered in the
// URL moniker session and driven on the thread of their request.
#pragma once

#include "platform/com/object.h"
#include "platform/net/protocol.h"

// The protocol object's own attach interface.
class IPassThroughAttach : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE AttachTarget(IUnknown* target) = 0;
};
TW_DECLARE_INTERFACE_ID(IPassThroughAttach, "F0236306-10D9-4457-834F-44AA446B72A9")

// The factory of one scheme's pass-through objects over the class of the wrapped protocol
// (CLSID_HttpProtocol or CLSID_HttpSProtocol); null when that class has no factory.
IClassFactory* CreatePassThroughFactory(REFCLSID wrapped);

// Registers the factories for "http" and "https" in the session; only the first call (per
// process) does anything.
void RegisterIe7ProtocolHandlers();

// A new unattached protocol object, with one reference.
IInternetProtocolEx* CreatePassThroughProtocol();
