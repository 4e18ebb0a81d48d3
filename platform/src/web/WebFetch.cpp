#include "web/WebFetch.h"

#include "platform/utf16.h"

namespace tw::web {

namespace {

std::string ContentType(HINTERNET request) {
  char16_t buffer[256] = {};
  DWORD size = sizeof(buffer);
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, buffer, &size, nullptr)) return {};
  return Utf16ToUtf8(std::u16string(buffer, size / sizeof(char16_t)));
}

}  // namespace

FetchResult FetchUrl(HINTERNET session, const std::string& url) {
  FetchResult result;
  std::u16string wide = Utf8ToUtf16(url);
  HINTERNET request = InternetOpenUrlW(session, reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (!request) {
    result.error = GetLastError();
    if (result.error == 0) result.error = ERROR_INTERNET_CANNOT_CONNECT;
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
  return result;
}

}  // namespace tw::web
