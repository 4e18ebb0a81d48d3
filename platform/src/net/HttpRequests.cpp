// The request functions: headers to send, sending, the response's status and headers through
// HttpQueryInfo, and reading the body (blocking, without waiting, or completed through the
// status callback).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "net/InternetHandles.h"
#include "platform/utf16.h"

namespace tw::net {
namespace {

// The body read shared by InternetReadFile and InternetReadFileEx.
BOOL ReadBody(HINTERNET handle, void* buffer, DWORD capacity, DWORD* count, bool noWait) {
  // The shared pointer keeps the request and its transfer alive for the whole call, even when
  // another thread closes the handle during the wait below. On null, LookupKind has already set
  // the error.
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!buffer && capacity) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // async() takes the object's own lock, so it is asked before the transfer's lock is taken and
  // the two are not held together.
  const bool async = request->async();
  RequestTransfer& t = *request->transfer;
  std::unique_lock<std::mutex> guard(t.lock);
  // A transfer that ended before its headers came passes this check on `finished`, so that its own
  // error can be reported further down.
  if (!t.sent || (!t.headersDone && !t.finished)) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // A synchronous read waits for the first bytes, not for a full buffer: a caller asking for 4096
  // may get 100. The end of the transfer and a close also end the wait, and the lock is released
  // meanwhile.
  if (!async && !noWait) t.changed.wait(guard, [&] { return !t.bodyBuffer.empty() || t.finished || t.closed; });
  // Tested after the wait because a close may be what ended it. Bytes still buffered are not
  // handed out once the handle is closed.
  if (t.closed) {
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return FALSE;
  }
  // With noWait an empty buffer succeeds with a count of 0 while the transfer still runs, so 0
  // bytes marks the end of the body only for the other reads.
  if (!t.bodyBuffer.empty() || t.finished || noWait) {
    // Bytes that arrived before a failure are delivered first; the error shows only once the
    // buffer is drained.
    if (t.bodyBuffer.empty() && t.finished && t.error != 0) {
      SetLastError(t.error);
      return FALSE;
    }
    // With 1000 bytes buffered, a capacity of 4096 takes 1000, while a capacity of 300 takes 300
    // and leaves 700 for the next read. A finished transfer without an error and with nothing left
    // gives 0.
    const DWORD taken = static_cast<DWORD>(std::min<std::size_t>(capacity, t.bodyBuffer.size()));
    std::copy_n(t.bodyBuffer.begin(), taken, static_cast<char*>(buffer));
    t.bodyBuffer.erase(t.bodyBuffer.begin(), t.bodyBuffer.begin() + taken);
    if (count) *count = taken;
    // Unlocking first keeps the threads woken by the notification from running straight into a
    // held mutex.
    guard.unlock();
    t.changed.notify_all();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // Only an asynchronous handle gets here, with nothing buffered and the transfer still running.
  // There is one pending slot, so a second call is refused instead of replacing the first caller's
  // pointers.
  if (t.pending != RequestTransfer::Pending::kNone) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Recorded under the same lock that found the buffer empty, so no bytes can arrive unnoticed in
  // between. The caller's pointers themselves are stored: buffer and count must stay valid until
  // the read completes.
  t.pending = RequestTransfer::Pending::kRead;
  t.readBuffer = static_cast<char*>(buffer);
  t.readCapacity = capacity;
  t.readCount = count;
  if (count) *count = 0;
  // FALSE with ERROR_IO_PENDING means the read was accepted, not that it failed.
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

// A header's value as HttpQueryInfo hands it out.
BOOL AnswerText(const std::string& value, LPVOID buffer, LPDWORD bufferLength) {
  const std::u16string wide = Utf8ToUtf16(value);
  // Sizes are in bytes. "OK" needs (2 + 1) * 2 = 6, which is the length answered when the buffer
  // is too small; on success the length is 4, without the terminator.
  const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  if (!buffer || *bufferLength < needed) {
    *bufferLength = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  *bufferLength = needed - sizeof(WCHAR);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A header's value as a number, for HTTP_QUERY_FLAG_NUMBER.
BOOL AnswerNumber(const std::string& value, LPVOID buffer, LPDWORD bufferLength) {
  if (!buffer || *bufferLength < sizeof(DWORD)) {
    *bufferLength = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Conversion stops at the first character that is not a digit: "200" gives 200, "12; x" gives
  // 12, and text without a number gives 0 rather than an error.
  const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
  std::memcpy(buffer, &number, sizeof number);
  *bufferLength = sizeof number;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A header's value as a time, for HTTP_QUERY_FLAG_SYSTEMTIME.
BOOL AnswerTime(const std::string& value, LPVOID buffer, LPDWORD bufferLength) {
  if (!buffer || *bufferLength < sizeof(SYSTEMTIME)) {
    *bufferLength = sizeof(SYSTEMTIME);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Parsed into a local first, so a value that is not a time leaves the caller's buffer and length
  // untouched.
  SYSTEMTIME time{};
  if (!InternetTimeToSystemTimeW(tw::Utf8ToUtf16(value).c_str(), &time, 0)) {
    SetLastError(ERROR_HTTP_INVALID_HEADER);
    return FALSE;
  }
  std::memcpy(buffer, &time, sizeof time);
  *bufferLength = sizeof time;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Null makes HttpQueryInfoW refuse the level. A level answered by a plain response header needs no
// more than a case here.
const char* HeaderNameOfLevel(DWORD level) {
  switch (level) {
    case HTTP_QUERY_MIME_VERSION: return "Mime-Version";
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_EXPIRES: return "Expires";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SET_COOKIE: return "Set-Cookie";
    default: return nullptr;
  }
}

}  // namespace
}  // namespace tw::net

using namespace tw::net;

BOOL HttpAddRequestHeadersW(HINTERNET handle, LPCWSTR headers, DWORD length, DWORD modifiers) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!headers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The parser drops lines without a name or colon, so the call fails only when no usable line
  // remains.
  const auto lines = ParseHeaderLines(Narrow(headers, length));
  if (lines.empty()) {
    SetLastError(ERROR_HTTP_INVALID_HEADER);
    return FALSE;
  }
  RequestTransfer& t = *request->transfer;
  std::lock_guard<std::mutex> guard(t.lock);
  for (const auto& [name, value] : lines) {
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // by its name.
    auto same = [&name = name](const std::pair<std::string, std::string>& h) { return EqualNoCase(h.first, name); };
    auto existing = std::find_if(t.headers.begin(), t.headers.end(), same);
    if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (existing != t.headers.end()) {
        SetLastError(ERROR_HTTP_HEADER_ALREADY_EXISTS);
        return FALSE;
      }
      t.headers.emplace_back(name, value);
    } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      // Must be noted before the erase, which invalidates `existing`.
      const bool found = existing != t.headers.end();
      t.headers.erase(std::remove_if(t.headers.begin(), t.headers.end(), same), t.headers.end());
      // Every header of that name is gone by now, so an empty value amounts to a removal. A name
      // that was not there is added only when HTTP_ADDREQ_FLAG_ADD is given too; otherwise the
      // line changes nothing.
      if (!value.empty() && (found || (modifiers & HTTP_ADDREQ_FLAG_ADD))) t.headers.emplace_back(name, value);
    } else if ((modifiers & HTTP_ADDREQ_FLAG_COALESCE) && existing != t.headers.end()) {
      // Joins onto the first match: "text/html" and "text/plain" become "text/html, text/plain".
      existing->second += ", " + value;
    } else {
      t.headers.emplace_back(name, value);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL HttpSendRequestW(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  return StartRequest(request, Narrow(headers, headersLength), optional, optionalLength);
}

BOOL HttpQueryInfoW(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!bufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
  const DWORD modifiers = infoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK;
  RequestTransfer& t = *request->transfer;
  // Filled under the lock and answered after it is released, so converting and copying to the
  // caller do not hold up the transfer.
  std::string value;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (modifiers & HTTP_QUERY_FLAG_REQUEST_HEADERS) {
      SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
      return FALSE;
    }
    if (!t.headersDone || t.status == 0) {
      SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    // Stays empty for the levels answered directly; a name set here is what starts the header
    // search after the switch.
    std::string name;
    switch (level) {
      case HTTP_QUERY_STATUS_CODE: value = std::to_string(t.status); break;
      case HTTP_QUERY_STATUS_TEXT: value = t.reason; break;
      case HTTP_QUERY_VERSION: value = t.version; break;
      case HTTP_QUERY_RAW_HEADERS_CRLF: value = t.rawHeaders; break;
      // "A: 1\r\nB: 2\r\n\r\n" becomes two zero-terminated strings. Blank lines are skipped
      // because an empty string would read as the end of the list; the terminator AnswerText adds
      // is that end.
      case HTTP_QUERY_RAW_HEADERS: {
        for (std::size_t start = 0; start < t.rawHeaders.size();) {
          const std::size_t end = t.rawHeaders.find("\r\n", start);
          const std::string line = t.rawHeaders.substr(start, end - start);
          if (!line.empty()) value += line + '\0';
          if (end == std::string::npos) break;
          start = end + 2;
        }
        break;
      }
      case HTTP_QUERY_CUSTOM:
        // The buffer works both ways for this level: it brings the header's name in and takes the
        // value out, so the name is copied first.
        if (!buffer) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        name = Narrow(static_cast<LPCWSTR>(buffer));
        break;
      default:
        if (const char* known = HeaderNameOfLevel(level)) {
          name = known;
        } else {
          SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
          return FALSE;
        }
    }
    if (!name.empty()) {
      // The index counts from 0 among headers of the same name. With three Set-Cookie headers and
      // an index of 1, the second is answered and the index becomes 2; a caller can loop until
      // ERROR_HTTP_HEADER_NOT_FOUND.
      const DWORD wanted = index ? *index : 0;
      DWORD seen = 0;
      bool found = false;
      for (const auto& header : t.responseHeaders) {
        if (!EqualNoCase(header.first, name)) continue;
        if (seen++ == wanted) {
          value = header.second;
          found = true;
          break;
        }
      }
      if (!found) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
      }
      if (index) ++*index;
    }
  }
  if (modifiers & HTTP_QUERY_FLAG_NUMBER) return AnswerNumber(value, buffer, bufferLength);
  if (modifiers & HTTP_QUERY_FLAG_SYSTEMTIME) return AnswerTime(value, buffer, bufferLength);
  return AnswerText(value, buffer, bufferLength);
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  if (!bytesRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytesRead = 0;
  return ReadBody(handle, buffer, bytesToRead, bytesRead, false);
}

BOOL InternetReadFileExW(HINTERNET handle, LPINTERNET_BUFFERSW buffers, DWORD flags, DWORD_PTR) {
  if (!buffers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The field is both input and output, so the capacity is saved before it is zeroed. A pending
  // read keeps the field's address, so the caller's structure must outlive the call.
  const DWORD capacity = buffers->dwBufferLength;
  buffers->dwBufferLength = 0;
  return ReadBody(handle, buffers->lpvBuffer, capacity, &buffers->dwBufferLength, (flags & IRF_NO_WAIT) != 0);
}

BOOL InternetQueryDataAvailable(HINTERNET handle, LPDWORD bytesAvailable, DWORD, DWORD_PTR) {
  std::shared_ptr<InternetObject> request = LookupKind(handle, HandleKind::kRequest);
  if (!request) return FALSE;
  if (!bytesAvailable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool async = request->async();
  RequestTransfer& t = *request->transfer;
  std::unique_lock<std::mutex> guard(t.lock);
  if (!t.sent || (!t.headersDone && !t.finished)) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (!async) t.changed.wait(guard, [&] { return !t.bodyBuffer.empty() || t.finished || t.closed; });
  if (t.closed) {
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return FALSE;
  }
  // Nothing is consumed here. TRUE with 0 bytes means the body has ended.
  if (!t.bodyBuffer.empty() || t.finished) {
    if (t.bodyBuffer.empty() && t.error != 0) {
      SetLastError(t.error);
      return FALSE;
    }
    *bytesAvailable = static_cast<DWORD>(t.bodyBuffer.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  t.pending = RequestTransfer::Pending::kQuery;
  // Kept past the return, so the caller's variable must stay valid until the query completes.
  t.available = bytesAvailable;
  *bytesAvailable = 0;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}
