// HttpNetworkService's interface and the HTTP session it hands out. A session serves one
// request: configured, sent (synchronously on the caller's thread, or on a thread of its own with
// the callbacks delivered on the UI thread), then read. The service is called on the UI thread,
// its shared-session registry from any thread.
#pragma once

#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"

class YzIHttpSession : public IUnknown {
 public:
  STDMETHOD(SetUserAgent)(LPCWSTR userAgent) = 0;
  // A first value of -1 only switches the network layer's time-out options off.
  STDMETHOD(SetTimeouts)(INT requestHandleWait, INT connect, INT send, INT receive) = 0;
  STDMETHOD(SetErrorCallback)(YzITask* callback) = 0;
  STDMETHOD(SetRequestHeaders)(YzIStringDictionary* headers) = 0;
  STDMETHOD(SetFormData)(YzIStringDictionary* form) = 0;
  // Send, then Receive; the completion runs on the calling thread before it returns.
  STDMETHOD(Request)(LPCWSTR url, LPCWSTR verb, YzITask* completion) = 0;
  STDMETHOD(Send)(LPCWSTR url, LPCWSTR verb) = 0;
  STDMETHOD(Receive)(YzITask* completion) = 0;
  // Runs the request on a thread of its own; the completion or error callback runs on the UI
  // thread through TaskService.
  STDMETHOD(RequestAsync)(LPCWSTR url, LPCWSTR verb, YzITask* completion) = 0;
  STDMETHOD(GetStatusCode)(YzIString** status) = 0;
  STDMETHOD(GetContentType)(YzIString** contentType) = 0;
  STDMETHOD(GetResponseBody)(YzIMemory** body) = 0;
  // Only between Send and Receive: reading the body closes the request.
  STDMETHOD(GetResponseHeader)(LPCWSTR name, YzIString** value) = 0;
  // The Last-Modified header as RFC 822 text in the local time zone, with its offset.
  STDMETHOD(GetLastModified)(YzIString** value) = 0;
  STDMETHOD(Cancel)() = 0;
  // The most body bytes the session reads (0: no limit); a longer body takes the error path.
  STDMETHOD(SetReceiveLimit)(ULONG maxBytes) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHttpSession, "64076442-6050-44C2-8404-819A8762A61C")

class YzIHttpNetworkService : public IUnknown {
 public:
  STDMETHOD(CreateSession)(YzIHttpSession** session) = 0;
  // S_FALSE with the session registered under the name; S_OK with a new one registered now.
  STDMETHOD(GetSharedSession)(LPCWSTR name, YzIHttpSession** session) = 0;
  STDMETHOD(RemoveSharedSession)(LPCWSTR name) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHttpNetworkService, "56F32428-7101-471E-BBF1-D2A1313A9ECC")
