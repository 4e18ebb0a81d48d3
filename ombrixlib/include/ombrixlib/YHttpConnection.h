// YHttpConnection: one GET or POST request over the platform's Internet client, with the whole
// response body kept in memory. An object performs one request and is not reused; it owns the
// copy of the request body and the received body. One thread at a time; Connect blocks it.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

enum EHttpMethod : int { kHttpGet = 0, kHttpPost = 1 };

class YYX_API YHttpConnection {
 public:
  // Without a limit a server could hold the thread for ever or fill the memory: every request
  // has time-outs and a body cap, which a caller may lower or raise before Connect.
  static constexpr unsigned kDefaultTimeoutMillis = 60000;
  static constexpr unsigned kDefaultBodyLimit = 512u * 1024u * 1024u;

  YHttpConnection();
  virtual ~YHttpConnection();
  // Two objects would free the same buffers: a connection is not copied.
  YHttpConnection(const YHttpConnection&) = delete;
  YHttpConnection& operator=(const YHttpConnection&) = delete;

  bool SetMethod(EHttpMethod method);
  bool SetUserAgent(const WCHAR* agent);
  bool SetRequestHeader(const WCHAR* header);
  bool SetRequestBody(const unsigned char* data, unsigned int length);
  // The connect, send and receive time-outs; false once used or for 0.
  bool SetTimeout(unsigned millis);
  // The largest body accepted; a longer one fails the request. False once used or for 0.
  bool SetBodyLimit(unsigned bytes);
  bool Connect(const WCHAR* url);
  bool GetResponseHeader(const unsigned char** data, unsigned int& length);
  bool GetResponseBody(const unsigned char** data, unsigned int& length);

 protected:
  bool DivUrl(const WCHAR* url, YString& scheme, YString& host, YString& path);
  bool HttpRequest(const WCHAR* scheme, const WCHAR* host, const WCHAR* path);

  int m_nState = 0;
  EHttpMethod m_eMethod = kHttpGet;
  YString m_strUserAgent;
  YString m_strRequestHeader;
  unsigned char* m_pRequestBody = nullptr;
  unsigned int m_nRequestBodyLength = 0;
  unsigned char* m_pResponseHeader = nullptr;
  unsigned int m_nResponseHeaderLength = 0;
  unsigned char* m_pResponseBody = nullptr;
  unsigned int m_nResponseBodyLength = 0;
  unsigned m_nTimeoutMillis = kDefaultTimeoutMillis;
  unsigned m_nBodyLimit = kDefaultBodyLimit;
};
