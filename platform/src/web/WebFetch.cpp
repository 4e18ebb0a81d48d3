#include "web/WebFetch.h"

#include <strings.h>

#include <cctype>

#include <fstream>
#include <iterator>

#include "platform/utf16.h"

namespace tw::web {

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

std::string ContentType(HINTERNET request) {
  char16_t buffer[256] = {};
  DWORD size = sizeof(buffer);
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, buffer, &size, nullptr)) return {};
  return Utf16ToUtf8(std::u16string(buffer, size / sizeof(char16_t)));
}

// A local file ("file:///path", escapes undone): its bytes, or ERROR_FILE_NOT_FOUND.
FetchResult FetchFile(const std::string& url) {
  FetchResult result;
  std::string rest = url.substr(url.rfind("file://", 0) == 0 ? 7 : 5);
  std::string path = PercentDecoded(rest.substr(0, rest.find_first_of("?#")));
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = ERROR_FILE_NOT_FOUND;
    return result;
  }
  result.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  result.status = 200;
  return result;
}

}  // namespace

// The request of an HTTP address sent as POST with its body; null when the address is not one.
HINTERNET OpenPost(HINTERNET session, const std::u16string& url, const FetchSend& send, HINTERNET* connection) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName) return nullptr;
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  std::u16string path = parts.lpszUrlPath ? std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength) : u"/";
  if (parts.lpszExtraInfo) path += std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = u"/";
  *connection = InternetConnectW(session, host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!*connection) return nullptr;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestW(*connection, u"POST", path.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!request) return nullptr;
  void* body = send.body.empty() ? nullptr : const_cast<char*>(send.body.data());
  if (!HttpSendRequestW(request, send.headers.empty() ? nullptr : send.headers.c_str(),
                        static_cast<DWORD>(send.headers.size()), body, static_cast<DWORD>(send.body.size()))) {
    const DWORD error = GetLastError();
    InternetCloseHandle(request);
    SetLastError(error);
    return nullptr;
  }
  return request;
}

FetchResult FetchUrl(HINTERNET session, const std::string& url, const FetchSend& send) {
  if (url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0) return FetchFile(url);
  FetchResult result;
  std::u16string wide = Utf8ToUtf16(url);
  HINTERNET connection = nullptr;
  HINTERNET request =
      send.post ? OpenPost(session, wide, send, &connection)
                : InternetOpenUrlW(session, reinterpret_cast<LPCWSTR>(wide.c_str()),
                                   send.headers.empty() ? nullptr : send.headers.c_str(),
                                   static_cast<DWORD>(send.headers.size()),
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (!request) {
    result.error = GetLastError();
    if (result.error == 0) result.error = ERROR_INTERNET_CANNOT_CONNECT;
    if (connection) InternetCloseHandle(connection);
    return result;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    result.status = status;
  } else {
    result.status = 200;  // an address without HTTP (a file) that answered
  }
  result.contentType = ContentType(request);
  char buffer[16384];
  DWORD read = 0;
  while (InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) result.body.append(buffer, read);
  InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  return result;
}

}  // namespace tw::web
