// MSXML's XMLHTTP request object (class CLSID_XMLHTTP, made with CoCreateInstance), over the
// platform's WinINet: one request at a time, synchronous only (an asynchronous open answers
// E_NOTIMPL). The body goes as it is given: a stream (read whole from its current place), a
// text (sent as UTF-8) or nothing. The reply is read whole before send returns; the ready-state
// handler is called (DISPID 0, no arguments) as the state reaches 1 and 4. The object also
// answers IServerXMLHTTPRequest for its time-outs (each in milliseconds, 0 or less for the
// platform's default), which run on the platform's replaceable clock. abort may come from any
// thread: a send in progress ends at once with E_ABORT. Otherwise the thread that opened it.
#pragma once

#include "platform/base.h"
#include "platform/com/automation.h"

class IXMLHTTPRequest : public IDispatch {
 public:
  // `async` false (VT_BOOL) or absent; `user` and `password` texts or absent.
  STDMETHOD(open)(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) = 0;
  STDMETHOD(setRequestHeader)(BSTR header, BSTR value) = 0;
  // S_FALSE and an empty text for a header the reply did not carry.
  STDMETHOD(getResponseHeader)(BSTR header, BSTR* value) = 0;
  STDMETHOD(getAllResponseHeaders)(BSTR* headers) = 0;
  // VT_EMPTY, VT_NULL or VT_ERROR: no body; VT_BSTR: the text; VT_UNKNOWN or VT_DISPATCH: an
  // IStream, lent for the call. A failed transfer answers an HRESULT of the WinINet error.
  STDMETHOD(send)(VARIANT body) = 0;
  STDMETHOD(abort)() = 0;
  // E_FAIL before a reply.
  STDMETHOD(get_status)(LONG* status) = 0;
  STDMETHOD(get_statusText)(BSTR* status) = 0;
  STDMETHOD(get_responseXML)(IDispatch** body) = 0;  // E_NOTIMPL
  // The body decoded as UTF-8 (a byte-order mark of UTF-16 or UTF-8 followed); E_PENDING before
  // the reply.
  STDMETHOD(get_responseText)(BSTR* body) = 0;
  STDMETHOD(get_responseBody)(VARIANT* body) = 0;  // E_NOTIMPL
  // A new memory IStream of the body's bytes (VT_UNKNOWN); E_PENDING before the reply.
  STDMETHOD(get_responseStream)(VARIANT* body) = 0;
  // 0 unsent, 1 opened, 4 done.
  STDMETHOD(get_readyState)(LONG* state) = 0;
  STDMETHOD(put_onreadystatechange)(IDispatch* handler) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLHTTPRequest, "ED8C108D-4349-11D2-91A4-00C04F7969E8")

class IServerXMLHTTPRequest : public IXMLHTTPRequest {
 public:
  STDMETHOD(setTimeouts)(LONG resolveTimeout, LONG connectTimeout, LONG sendTimeout, LONG receiveTimeout) = 0;
};
TW_DECLARE_INTERFACE_ID(IServerXMLHTTPRequest, "2E9196BF-13BA-4DD4-91CA-6C571F281495")

inline constexpr CLSID CLSID_XMLHTTP = tw::GuidFromText("F6D90F16-9C73-11D3-B32E-00C04F990BB4");
