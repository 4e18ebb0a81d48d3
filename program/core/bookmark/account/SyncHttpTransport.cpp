/*
 * Sends one request over WinINet and turns the reply into text. Both public calls end in the same
 * routine, which splits the address, opens session, connection and request in that order, sends
 * the encoded form, checks the status and only then reads the body. A step that fails after the
 * split writes its own message to the result and returns at once, so the caller's body keeps its
 * old content.
 */
#include "account/SyncHttpTransport.h"

#include <cstring>

#include "core_library/FormEncoding.h"
#include "platform/net.h"
#include "platform/utf16.h"

namespace bookmark {
namespace {

// Closes the handles opened so far, request first, whichever way the exchange ends.
struct ExchangeHandles {
  // A handle stays null until its open call has succeeded, and the destructor passes over nulls:
  // after a failed InternetConnectW just the root is closed.
  HINTERNET root = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  ~ExchangeHandles() {
    for (HINTERNET handle : {request, connection, root})
      if (handle) InternetCloseHandle(handle);
  }
};

// The limit holds for each phase, not for the exchange as a whole: with 30000 the connect and the
// send may each wait that long.
void SetTimeouts(HINTERNET handle, DWORD millis) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(handle, option, &millis, sizeof millis);
}

struct CrackedAddress {
  bool secure = false;
  std::u16string host;
  INTERNET_PORT port = 0;
  std::u16string path;
};

// Each part has a buffer of 256 characters, terminator included; a longer part makes
// InternetCrackUrlW fail. ICU_ESCAPE turns escapes into their characters, so "%20" in the path
// comes out as a space.
bool CrackAddress(const std::u16string& address, CrackedAddress& cracked) {
  WCHAR scheme[256] = {}, host[256] = {}, user[256] = {}, password[256] = {}, path[256] = {}, extra[256] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 256;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 256;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 256;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 256;
  if (!InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), ICU_ESCAPE, &parts)) return false;
  cracked.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  cracked.host = host;
  // Without a port in the address WinINet fills in the scheme's default: 443 for https, 80 for
  // http.
  cracked.port = parts.nPort;
  // The query part (extra information) is not sent.
  cracked.path = path;
  return true;
}

// The status text of the reply: empty for 2xx.
std::u16string StatusText(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return u"HttpQueryInfo failed.";
  // 204 passes as success; 404 gives "Status Code Error: 404", to which the caller adds its
  // prefix.
  if (status < 200 || status >= 300) return u"Status Code Error: " + tw::Utf8ToUtf16(std::to_string(status));
  return {};
}

std::u16string ReadBody(HINTERNET request) {
  // The bytes are gathered first and decoded in one go, since a UTF-8 character may be split
  // between two pieces of 1024 bytes.
  std::string bytes;
  char piece[1024];
  DWORD read = 0;
  while (InternetReadFile(request, piece, sizeof piece, &read) && read > 0) bytes.append(piece, read);
  // The text ends at the first zero byte; whatever follows it is dropped.
  bytes.resize(std::strlen(bytes.c_str()));
  std::u16string text;
  for (const char16_t c : tw::Utf8ToUtf16(bytes)) {
    // Each line feed gets a carriage return in front: "a\nb" becomes "a\r\nb".
    if (c == u'\n') text += u'\r';
    text += c;
  }
  return text;
}

}  // namespace

// The fields a = "x" and b = "1 2" give "a=x&b=1%202". Names are written without escaping, so they
// must not need any. An empty form gives an empty body.
std::string EncodeSyncForm(const SyncForm& form) {
  std::string body;
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    body += tw::Utf16ToUtf8(name) + "=" + UrlEncodeFormValue(tw::Utf16ToUtf8(value));
  }
  return body;
}

void SyncHttpTransport::Get(std::u16string& result, const std::u16string& address, const std::u16string& userAgent,
                            const std::u16string& language, std::u16string& body) {
  PostSyncForm(result, u"GET", address, {}, userAgent, language, body);
}

void SyncHttpTransport::Post(std::u16string& result, const std::u16string& address, const SyncForm& form,
                             const std::u16string& userAgent, const std::u16string& language, std::u16string& body) {
  PostSyncForm(result, u"POST", address, form, userAgent, language, body);
}

void SyncHttpTransport::PostSyncForm(std::u16string& result, const char16_t* verb, const std::u16string& address,
                                     const SyncForm& form, const std::u16string& userAgent,
                                     const std::u16string& language, std::u16string& body) {
  CrackedAddress target;
  CrackAddress(address, target);
  ExchangeHandles handles;
  handles.root = InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!handles.root) {
    result = u"Qwyn: [post_http] InternetOpen failed.";
    return;
  }
  SetTimeouts(handles.root, timeoutMillis_);
  handles.connection = InternetConnectW(handles.root, target.host.c_str(), target.port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
  if (!handles.connection) {
    result = u"Qwyn: [post_http] InternetConnect failed.";
    return;
  }
  SetTimeouts(handles.connection, timeoutMillis_);
  // RELOAD fetches from the server instead of the cache, so that an old reply cannot answer a new
  // request. TLS comes from the SECURE flag; port 443 alone would not switch it on.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI | (target.secure ? INTERNET_FLAG_SECURE : 0);
  handles.request = HttpOpenRequestW(handles.connection, verb, target.path.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!handles.request) {
    result = u"Qwyn: [post_http] HttpOpenRequest failed.";
    return;
  }
  SetTimeouts(handles.request, timeoutMillis_);
  // The content type is sent with a GET as well. A line break separates the headers, and none
  // follows the last one.
  std::u16string headers = u"Content-Type: application/x-www-form-urlencoded";
  if (!language.empty()) headers += u"\r\nAccept-Language:" + language;
  std::string encoded = EncodeSyncForm(form);
  // The header length counts characters, the body length bytes. `encoded` is a named variable
  // because its buffer must outlive this call.
  if (!HttpSendRequestW(handles.request, headers.c_str(), static_cast<DWORD>(headers.size()),
                        encoded.empty() ? nullptr : encoded.data(), static_cast<DWORD>(encoded.size()))) {
    result = u"Qwyn: [post_http] HttpSendRequest failed.";
    return;
  }
  // HttpSendRequestW also succeeds when the server answers with an error page, so the status has
  // to be checked before the body is taken.
  if (const std::u16string status = StatusText(handles.request); !status.empty()) {
    result = u"Qwyn: [post_http] " + status;
    return;
  }
  body = ReadBody(handles.request);
  // Clears any text the caller's string held before, as an empty result is what signals success.
  result.clear();
}

}  // namespace bookmark
