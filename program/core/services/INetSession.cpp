#include "INetSession.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core_library/Contract.h"
#include "core_library/FormEncoding.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

// What one request is made of, fixed when it starts.
struct HttpRequestRecord {
  bool async = false;
  bool ie8OrLater = false;
  ComPtr<YzITaskService> taskService;
  ComPtr<YzITask> completeTask;
  ComPtr<YzITask> errorTask;
  std::u16string userAgent;
  std::u16string verb;
  std::u16string url;
  std::u16string headerText = u"Content-Type: application/x-www-form-urlencoded\r\n";
  std::string formBody;
  std::vector<std::u16string> extraHeaders;
};

namespace {

constexpr DWORD kReadBufferSize = 5120;

// The status callback outlives no session: it finds its session by key under this lock, and a
// session withdraws its key before it is destroyed, so a late notification of a closed handle
// finds nothing.
struct SessionContexts {
  std::mutex lock;
  std::unordered_map<DWORD_PTR, INetSession*> sessions;
  DWORD_PTR next = 1;
};
SessionContexts& Contexts() {
  static SessionContexts* contexts = new SessionContexts;
  return *contexts;
}

HRESULT NewString(const std::u16string& text, YzIString** out) {
  YziString* string = YziString::FromStdString(text);
  if (!string) return E_OUTOFMEMORY;
  *out = string;
  return S_OK;
}

}  // namespace

ComPtr<INetSession> INetSession::Create(const std::u16string& name) {
  ComPtr<INetSession> session = Make(name);
  if (!session) return nullptr;
  for (EventPair* pair : {&session->connection_, &session->requestHandle_, &session->completion_}) {
    if (!pair->complete || !pair->cancel) return nullptr;
  }
  return session;
}

INetSession::INetSession(std::u16string name) : name_(std::move(name)) {
  for (EventPair* pair : {&connection_, &requestHandle_, &completion_}) {
    pair->complete = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    pair->cancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  SessionContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  context_ = contexts.next++;
  contexts.sessions.emplace(context_, this);
}

INetSession::~INetSession() {
  {
    SessionContexts& contexts = Contexts();
    std::lock_guard<std::mutex> guard(contexts.lock);
    contexts.sessions.erase(context_);
  }
  ReleaseHandles();
  for (EventPair* pair : {&connection_, &requestHandle_, &completion_}) {
    if (pair->complete) CloseHandle(pair->complete);
    if (pair->cancel) CloseHandle(pair->cancel);
  }
}

STDMETHODIMP INetSession::SetUserAgent(LPCWSTR userAgent) {
  if (!userAgent || !*userAgent) return E_INVALIDARG;
  return GuardHResult([&] {
    userAgent_ = userAgent;
    return S_OK;
  });
}

STDMETHODIMP INetSession::SetTimeouts(INT requestHandleWait, INT connect, INT send, INT receive) {
  if (requestHandleWait == -1) {
    timeoutsOn_ = false;
    return S_OK;
  }
  requestHandleWait_ = static_cast<DWORD>(requestHandleWait);
  connectTimeout_ = static_cast<DWORD>(connect);
  sendTimeout_ = static_cast<DWORD>(send);
  receiveTimeout_ = static_cast<DWORD>(receive);
  timeoutsOn_ = true;
  return S_OK;
}

STDMETHODIMP INetSession::SetErrorCallback(YzITask* callback) {
  errorCallback_ = ComPtr<YzITask>(callback);
  return S_OK;
}

STDMETHODIMP INetSession::SetRequestHeaders(YzIStringDictionary* headers) {
  if (!headers) return E_INVALIDARG;
  headers_ = ComPtr<YzIStringDictionary>(headers);
  return S_OK;
}

STDMETHODIMP INetSession::SetFormData(YzIStringDictionary* form) {
  if (!form) return E_INVALIDARG;
  form_ = ComPtr<YzIStringDictionary>(form);
  return S_OK;
}

std::string INetSession::BuildFormBody(YzIStringDictionary* form) {
  std::string body;
  if (!form) return body;
  // Keys and values are form-encoded, so that "&", "=" or "+" in them stay part of their field.
  ForEachStringDictionaryEntry(form, [&](const CStringW& key, const CStringW& value) {
    if (!body.empty()) body += '&';
    body += FormUrlEncode(tw::Utf16ToUtf8(std::u16string_view(key.GetString(), key.GetLength())));
    body += '=';
    body += FormUrlEncode(tw::Utf16ToUtf8(std::u16string_view(value.GetString(), value.GetLength())));
  });
  return body;
}

std::unique_ptr<HttpRequestRecord> INetSession::MakeRecord(LPCWSTR url, LPCWSTR verb, bool async) {
  auto record = std::make_unique<HttpRequestRecord>();
  record->async = async;
  record->ie8OrLater = IsInternetExplorerVersionAtLeast(8, 0, 0);
  record->userAgent = userAgent_;
  record->url = url;
  record->verb = verb;
  if (headers_) {
    ForEachStringDictionaryEntry(headers_.Get(), [&](const CStringW& key, const CStringW& value) {
      if (key.IsEmpty() || value.IsEmpty()) return;
      record->extraHeaders.push_back(std::u16string(key.GetString(), key.GetLength()) + u": " +
                                     std::u16string(value.GetString(), value.GetLength()) + u"\r\n");
    });
  }
  record->formBody = BuildFormBody(form_.Get());
  return record;
}

void INetSession::ApplyTimeouts(HINTERNET handle) const {
  if (!timeoutsOn_ || !handle) return;
  DWORD connect = connectTimeout_;
  DWORD send = sendTimeout_;
  DWORD receive = receiveTimeout_;
  InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(handle, INTERNET_OPTION_CONTROL_SEND_TIMEOUT, &send, sizeof send);
  InternetSetOptionW(handle, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

bool INetSession::WaitStage(EventPair& pair, DWORD timeoutMillis) {
  HANDLE events[2] = {pair.complete, pair.cancel};
  WaitForMultipleObjects(2, events, FALSE, timeoutMillis);
  // The completion must be there; a cancel or a time-out leaves it unsignalled.
  if (WaitForMultipleObjects(2, events, FALSE, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(pair.complete);
  return asyncError_.exchange(0) == 0;
}

bool INetSession::Perform(const HttpRequestRecord& record) {
  // 1. The parts of the URL.
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(record.url.c_str(), 0, 0, &parts)) return false;
  const std::u16string scheme = parts.lpszScheme && parts.dwSchemeLength
                                    ? std::u16string(parts.lpszScheme, parts.dwSchemeLength)
                                    : std::u16string(u"http");
  const std::u16string host = parts.lpszHostName ? std::u16string(parts.lpszHostName, parts.dwHostNameLength) : u"";
  if (host.empty()) return false;
  INTERNET_PORT port = parts.nPort;
  if (port == INTERNET_INVALID_PORT_NUMBER)
    port = scheme == u"https" ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  std::u16string object;
  if (parts.lpszUrlPath) object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (scheme == u"https") flags |= INTERNET_FLAG_SECURE;

  // 2, 3. The internet handle in asynchronous mode, with the status callback.
  if (!internet_.Accept(InternetOpenW(record.userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                      INTERNET_FLAG_ASYNC)))
    return false;
  ApplyTimeouts(internet_.Get());
  InternetSetStatusCallbackW(internet_.Get(), &INetSession::StatusCallback);

  // 4. The connection; its handle may also arrive through the callback.
  stage_ = kConnecting;
  HINTERNET connect = InternetConnectW(internet_.Get(), host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                       0, context_);
  if (connect) {
    if (!connect_.Accept(connect) && connect_.Get() != connect) InternetCloseHandle(connect);
  } else if (GetLastError() != ERROR_IO_PENDING || !WaitStage(connection_, connectTimeout_)) {
    return false;
  }
  if (!connect_.Get()) return false;
  ApplyTimeouts(connect_.Get());

  // 5. The request handle.
  stage_ = kRequesting;
  HINTERNET request = HttpOpenRequestW(connect_.Get(), record.verb.c_str(), object.c_str(), nullptr, nullptr, nullptr,
                                       flags, context_);
  if (request) {
    if (!request_.Accept(request) && request_.Get() != request) InternetCloseHandle(request);
  } else if (GetLastError() != ERROR_IO_PENDING || !WaitStage(requestHandle_, requestHandleWait_)) {
    return false;
  }
  if (!request_.Get()) return false;
  ApplyTimeouts(request_.Get());

  // 6, 7. Headers and the request itself.
  for (const std::u16string& line : record.extraHeaders)
    HttpAddRequestHeadersW(request_.Get(), line.c_str(), static_cast<DWORD>(line.size()),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  void* body = record.formBody.empty() ? nullptr : const_cast<char*>(record.formBody.data());
  asyncError_ = 0;
  if (!HttpSendRequestW(request_.Get(), record.headerText.c_str(), static_cast<DWORD>(record.headerText.size()), body,
                        static_cast<DWORD>(record.formBody.size()))) {
    if (GetLastError() != ERROR_IO_PENDING || !WaitStage(completion_, sendTimeout_)) return false;
  }

  // 8, 9. Status and content type; a status that cannot be read is no answer at all.
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(request_.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    status = 0;
  WCHAR type[2048] = {};
  size = sizeof type - sizeof(WCHAR);
  if (!HttpQueryInfoW(request_.Get(), HTTP_QUERY_CONTENT_TYPE, type, &size, nullptr)) type[0] = 0;
  NewString(tw::WideFormat(u"%d", static_cast<int>(status)), statusCode_.Put());
  NewString(type, contentType_.Put());
  return status >= 200 && status <= 299;
}

bool INetSession::ReadBody(bool ie8OrLater) {
  std::vector<std::unique_ptr<char[]>> chunks;
  std::vector<DWORD> lengths;
  ULONG total = 0;
  bool ok = false;
  HINTERNET request = request_.Get();
  for (;;) {
    if (!request) break;
    Sleep(0);
    auto buffer = std::unique_ptr<char[]>(new (std::nothrow) char[kReadBufferSize]);
    if (!buffer) break;
    DWORD read = 0;
    INTERNET_BUFFERSW buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpvBuffer = buffer.get();
    buffers.dwBufferLength = kReadBufferSize - 1;
    asyncError_ = 0;
    BOOL done = ie8OrLater ? InternetReadFileExW(request, &buffers, IRF_ASYNC, context_)
                           : InternetReadFile(request, buffer.get(), kReadBufferSize - 1, &read);
    if (!done && (GetLastError() != ERROR_IO_PENDING || !WaitStage(completion_, receiveTimeout_))) {
      // Closed first: a read that is still pending must not fill a buffer that is gone.
      ReleaseHandles();
      return false;
    }
    if (ie8OrLater) read = buffers.dwBufferLength;
    if (read > 0) {
      if (total + read < total) break;
      // Past the caller's limit the rest is never read: a server cannot fill memory.
      if (receiveLimit_ && total + read > receiveLimit_) break;
      chunks.push_back(std::move(buffer));
      lengths.push_back(read);
      total += read;
    }
    if (read == 0 || endOfData_) {
      ok = true;
      break;
    }
  }
  ReleaseHandles();
  if (!ok) return false;
  // The value object copies what it is given, so the chunks are joined in one block first.
  std::unique_ptr<char[]> joined(new (std::nothrow) char[std::size_t(total) + 1]);
  if (!joined) return false;
  char* out = joined.get();
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::memcpy(out, chunks[i].get(), lengths[i]);
    out += lengths[i];
  }
  *out = 0;
  ComPtr<YziMemory> memory = YziMemory::Create(total + 1, joined.get());
  LPVOID data = nullptr;
  if (!memory || FAILED(memory->GetData(&data)) || !data) return false;
  body_ = std::move(memory);
  return true;
}

void INetSession::ReleaseHandles() {
  request_.Release();
  connect_.Release();
  internet_.Release();
}

STDMETHODIMP INetSession::Request(LPCWSTR url, LPCWSTR verb, YzITask* completion) {
  if (!url || !verb || !completion) return E_INVALIDARG;
  const HRESULT sent = Send(url, verb);
  // A session in use is left alone: its handles belong to the request that is running.
  if (sent == E_ACCESSDENIED) return sent;
  if (FAILED(sent)) {
    ReleaseHandles();
    // No callback runs, and a finished request must not keep its name from the next caller.
    Unregister();
    return sent;
  }
  return Receive(completion);
}

STDMETHODIMP INetSession::Send(LPCWSTR url, LPCWSTR verb) {
  if (!url || !verb) return E_INVALIDARG;
  if (used_.exchange(true)) return E_ACCESSDENIED;
  return GuardHResult([&] {
    std::unique_ptr<HttpRequestRecord> record = MakeRecord(url, verb, false);
    return Perform(*record) ? S_OK : E_FAIL;
  });
}

STDMETHODIMP INetSession::Receive(YzITask* completion) {
  if (!completion) return E_INVALIDARG;
  if (!request_.Get()) return E_FAIL;
  ComPtr<INetSession> self(this);  // the callback may drop the last outside reference
  completionCallback_ = ComPtr<YzITask>(completion);
  endOfData_ = false;
  bool ok = false;
  const HRESULT hr = GuardHResult([&] {
    ok = ReadBody(IsInternetExplorerVersionAtLeast(8, 0, 0));
    return S_OK;
  });
  if (SUCCEEDED(hr) && ok) {
    CompletionPath();
    return S_OK;
  }
  ErrorPath();
  return S_FALSE;
}

void INetSession::CompletionPath() {
  if (completionCallback_) completionCallback_->Execute();
  Unregister();
}

void INetSession::ErrorPath() {
  if (errorCallback_) errorCallback_->Execute();
  Unregister();
}

void INetSession::Unregister() {
  if (name_.empty()) return;
  UnknownPtr service;
  if (FAILED(GetServiceByContract(service.Put(), MakeContract("HttpNetworkService").c_str()))) return;
  if (ComPtr<YzIHttpNetworkService> network = service.As<YzIHttpNetworkService>())
    network->RemoveSharedSession(name_.c_str());
}

STDMETHODIMP INetSession::RequestAsync(LPCWSTR url, LPCWSTR verb, YzITask* completion) {
  if (!url || !verb || !completion) return E_INVALIDARG;
  if (used_.exchange(true)) return E_ACCESSDENIED;
  return GuardHResult([&]() -> HRESULT {
    completionCallback_ = ComPtr<YzITask>(completion);
    std::unique_ptr<HttpRequestRecord> record = MakeRecord(url, verb, true);
    ComPtr<INetSession> self(this);
    record->completeTask = ComPtr<YzITask>::Adopt(MakeTask([self] { self->CompletionPath(); }));
    record->errorTask = ComPtr<YzITask>::Adopt(MakeTask([self] { self->ErrorPath(); }));
    if (!record->completeTask || !record->errorTask) return E_FAIL;
    UnknownPtr service;
    if (SUCCEEDED(GetServiceByContract(service.Put(), MakeContract("TaskService").c_str())))
      record->taskService = service.As<YzITaskService>();
    std::thread([self, record = std::move(record)]() mutable {
      if (!record->taskService) return;
      ComPtr<YzITaskService> tasks = record->taskService;
      bool ok = false;
      try {
        ok = self->Perform(*record) && self->ReadBody(record->ie8OrLater);
      } catch (...) {
        ReportCurrentException("INetSession: a request");
        ok = false;  // nothing may leave the thread; the caller hears of it as an error
      }
      // A failed request keeps no connection open for as long as its caller holds the session:
      // an answer whose body nobody reads would otherwise hold the transfer and its socket.
      if (!ok) self->ReleaseHandles();
      if (ok) tasks->PostTask(record->completeTask.Get(), u"INetSession::RequestAsync.OnComplete", kYzTaskUiThread);
      else tasks->PostTask(record->errorTask.Get(), u"INetSession::RequestAsync.OnError", kYzTaskUiThread);
      // The record, with its tasks, is freed on the UI thread, after the callback.
      HttpRequestRecord* owned = record.release();
      ComPtr<YzITask> free = ComPtr<YzITask>::Adopt(MakeTask([owned] { delete owned; }));
      if (!free || FAILED(tasks->PostTask(free.Get(), u"INetSession.RequestAsyncImpl", kYzTaskUiThread)))
        delete owned;
    }).detach();
    return S_OK;
  });
}

STDMETHODIMP INetSession::GetStatusCode(YzIString** status) {
  if (!status) return E_POINTER;
  if (!statusCode_) return E_FAIL;
  *status = ComPtr<YzIString>(statusCode_).Detach();
  return S_OK;
}

STDMETHODIMP INetSession::GetContentType(YzIString** contentType) {
  if (!contentType) return E_POINTER;
  if (!contentType_) return E_FAIL;
  *contentType = ComPtr<YzIString>(contentType_).Detach();
  return S_OK;
}

STDMETHODIMP INetSession::GetResponseBody(YzIMemory** body) {
  if (!body) return E_POINTER;
  if (!body_) return E_FAIL;
  *body = ComPtr<YzIMemory>(body_).Detach();
  return S_OK;
}

STDMETHODIMP INetSession::GetResponseHeader(LPCWSTR name, YzIString** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  if (!request_.Get()) return E_FAIL;
  WCHAR buffer[2048] = {};
  std::size_t length = 0;
  while (name[length] && length < 2047) ++length;
  std::copy(name, name + length, buffer);
  DWORD size = sizeof buffer - sizeof(WCHAR);
  if (!HttpQueryInfoW(request_.Get(), HTTP_QUERY_CUSTOM, buffer, &size, nullptr)) return E_FAIL;
  return GuardHResult([&] { return NewString(std::u16string(buffer, size / sizeof(WCHAR)), value); });
}

STDMETHODIMP INetSession::GetLastModified(YzIString** value) {
  if (!value) return E_POINTER;
  if (!request_.Get()) return E_FAIL;
  SYSTEMTIME time{};
  DWORD size = sizeof time;
  if (!HttpQueryInfoW(request_.Get(), HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time, &size, nullptr))
    return E_FAIL;
  // The header's time is UTC and the text carries the local offset: the time goes local first,
  // so that the text names the server's moment.
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &time, &local)) return E_FAIL;
  return GuardHResult([&] { return NewString(FormatRfc822DateTime(local), value); });
}

STDMETHODIMP INetSession::SetReceiveLimit(ULONG maxBytes) {
  receiveLimit_ = maxBytes;
  return S_OK;
}

STDMETHODIMP INetSession::Cancel() {
  for (EventPair* pair : {&connection_, &requestHandle_, &completion_}) SetEvent(pair->cancel);
  return S_OK;
}

void INetSession::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                                 DWORD informationLength) {
  SessionContexts& contexts = Contexts();
  std::lock_guard<std::mutex> guard(contexts.lock);
  auto it = contexts.sessions.find(context);
  if (it != contexts.sessions.end()) it->second->OnStatus(status, information, informationLength);
}

void INetSession::OnStatus(DWORD status, LPVOID information, DWORD informationLength) {
  const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
  const bool hasResult = result && informationLength >= sizeof(INTERNET_ASYNC_RESULT);
  switch (stage_.load()) {
    case kConnecting:
      if (status == INTERNET_STATUS_HANDLE_CREATED && hasResult) {
        connect_.Accept(reinterpret_cast<HINTERNET>(result->dwResult));
        SetEvent(connection_.complete);
      }
      break;
    case kRequesting:
      if (status == INTERNET_STATUS_HANDLE_CREATED && hasResult) {
        request_.Accept(reinterpret_cast<HINTERNET>(result->dwResult));
        SetEvent(requestHandle_.complete);
      } else if (status == INTERNET_STATUS_RESPONSE_RECEIVED && information && informationLength >= sizeof(DWORD)) {
        if (*static_cast<const DWORD*>(information) == 0) endOfData_ = true;
      } else if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
        // A failed send or read must not pass for a finished one.
        asyncError_ = hasResult && !result->dwResult ? (result->dwError ? result->dwError : ERROR_INTERNET_INTERNAL_ERROR) : 0;
        SetEvent(completion_.complete);
      }
      break;
    default:
      break;
  }
}
