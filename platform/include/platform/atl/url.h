// ATL's URL helpers: escaping and unescaping of 8-bit URL text, and CUrl, which cracks a URL
// into its parts and builds one from them. Any thread; a CUrl belongs to one thread at a time.
#pragma once

#include "platform/base.h"

#define ATL_URL_ESCAPE 1
#define ATL_URL_NO_ENCODE 2
#define ATL_URL_DECODE 4
#define ATL_URL_NO_META 8
#define ATL_URL_ENCODE_SPACES_ONLY 16
#define ATL_URL_BROWSER_MODE 32
#define ATL_URL_ENCODE_PERCENT 64
#define ATL_URL_CANONICALIZE 128
#define ATL_URL_COMBINE 256

#define ATL_URL_MAX_HOST_NAME_LENGTH 256
#define ATL_URL_MAX_USER_NAME_LENGTH 128
#define ATL_URL_MAX_PASSWORD_LENGTH 128
#define ATL_URL_MAX_PATH_LENGTH 2048
#define ATL_URL_MAX_SCHEME_LENGTH 32
#define ATL_URL_MAX_URL_LENGTH (ATL_URL_MAX_SCHEME_LENGTH + sizeof("://") + ATL_URL_MAX_PATH_LENGTH)

#define ATL_URL_INVALID_PORT_NUMBER 0
#define ATL_URL_DEFAULT_FTP_PORT 21
#define ATL_URL_DEFAULT_GOPHER_PORT 70
#define ATL_URL_DEFAULT_HTTP_PORT 80
#define ATL_URL_DEFAULT_HTTPS_PORT 443
#define ATL_URL_DEFAULT_SOCKS_PORT 1080

namespace ATL {

using ATL_URL_PORT = WORD;

enum ATL_URL_SCHEME {
  ATL_URL_SCHEME_UNKNOWN = -1,
  ATL_URL_SCHEME_FTP = 0,
  ATL_URL_SCHEME_GOPHER = 1,
  ATL_URL_SCHEME_HTTP = 2,
  ATL_URL_SCHEME_HTTPS = 3,
  ATL_URL_SCHEME_FILE = 4,
  ATL_URL_SCHEME_NEWS = 5,
  ATL_URL_SCHEME_MAILTO = 6,
  ATL_URL_SCHEME_SOCKS = 7,
};

// Escapes unsafe bytes as '%' and two lower-case hexadecimal digits: bytes below 0x20, 0x7F and
// above, and the characters  " ` # $ & + , ; < = > ? @ [ \ ] ^ { | } ; '%' too with
// ATL_URL_ENCODE_PERCENT. With ATL_URL_BROWSER_MODE nothing is escaped from the first '#' or
// '?' on. `length` receives the characters written with the terminator; when `maxLength`
// (with the terminator) is too small it receives the size needed and the answer is FALSE.
TW_PLATFORM_API BOOL AtlEscapeUrl(LPCSTR in, LPSTR out, DWORD* length, DWORD maxLength, DWORD flags = 0);
// Turns every '%' with two hexadecimal digits into its byte. A '%' without them, or an escape
// of the byte 0, fails (FALSE). Sizes as AtlEscapeUrl.
TW_PLATFORM_API BOOL AtlUnescapeUrl(LPCSTR in, LPSTR out, LPDWORD length, DWORD maxLength);
TW_PLATFORM_API ATL_URL_PORT AtlGetDefaultUrlPort(ATL_URL_SCHEME scheme);

// A URL in parts: scheme, user name, password, host, port, path and extra information (the
// query or fragment, with its '?' or '#'). Parts longer than the ATL_URL_MAX_* limits are
// refused.
class TW_PLATFORM_API CUrl {
 public:
  CUrl() noexcept;

  // Needs "scheme:"; after "//" come the user name, password, host and port. A missing port is
  // the scheme's default. FALSE for text that is no URL (the parts are then cleared). With
  // ATL_URL_DECODE or ATL_URL_ESCAPE the user name, password, path and extra part are unescaped.
  BOOL CrackUrl(LPCWSTR url, DWORD flags = 0) noexcept;
  // "scheme://user:password@host:port/path?extra"; the port only when it is not the scheme's
  // default, and a "/" between the host and a path that starts with neither "/" nor "\".
  // `maxLength` holds the buffer's size with the terminator; it receives the length written
  // without it, or the size needed (FALSE) when the buffer is too small. With ATL_URL_ESCAPE
  // the path and extra part are escaped.
  BOOL CreateUrl(LPWSTR url, DWORD* maxLength, DWORD flags = 0) const noexcept;
  DWORD GetUrlLength() const noexcept;
  void Clear() noexcept;

  BOOL SetSchemeName(LPCWSTR name) noexcept;
  BOOL SetScheme(ATL_URL_SCHEME scheme) noexcept;
  BOOL SetHostName(LPCWSTR name) noexcept;
  BOOL SetPortNumber(ATL_URL_PORT port) noexcept;
  BOOL SetUserName(LPCWSTR name) noexcept;
  BOOL SetPassword(LPCWSTR password) noexcept;
  BOOL SetUrlPath(LPCWSTR path) noexcept;
  BOOL SetExtraInfo(LPCWSTR extra) noexcept;

  LPCWSTR GetSchemeName() const noexcept { return scheme_; }
  ATL_URL_SCHEME GetScheme() const noexcept { return schemeNumber_; }
  LPCWSTR GetHostName() const noexcept { return host_; }
  ATL_URL_PORT GetPortNumber() const noexcept { return port_; }
  LPCWSTR GetUserName() const noexcept { return user_; }
  LPCWSTR GetPassword() const noexcept { return password_; }
  LPCWSTR GetUrlPath() const noexcept { return path_; }
  LPCWSTR GetExtraInfo() const noexcept { return extra_; }
  DWORD GetSchemeNameLength() const noexcept;
  DWORD GetHostNameLength() const noexcept;
  DWORD GetUserNameLength() const noexcept;
  DWORD GetPasswordLength() const noexcept;
  DWORD GetUrlPathLength() const noexcept;
  DWORD GetExtraInfoLength() const noexcept;

 private:
  WCHAR scheme_[ATL_URL_MAX_SCHEME_LENGTH + 1];
  WCHAR host_[ATL_URL_MAX_HOST_NAME_LENGTH + 1];
  WCHAR user_[ATL_URL_MAX_USER_NAME_LENGTH + 1];
  WCHAR password_[ATL_URL_MAX_PASSWORD_LENGTH + 1];
  WCHAR path_[ATL_URL_MAX_PATH_LENGTH + 1];
  WCHAR extra_[ATL_URL_MAX_PATH_LENGTH + 1];
  ATL_URL_PORT port_;
  ATL_URL_SCHEME schemeNumber_;
};

}  // namespace ATL

using ATL::AtlEscapeUrl;
using ATL::AtlGetDefaultUrlPort;
using ATL::AtlUnescapeUrl;
using ATL::ATL_URL_PORT;
using ATL::ATL_URL_SCHEME;
using enum ATL::ATL_URL_SCHEME;
using ATL::CUrl;
