// WinINet's handle functions: the internet, connection and request handles, opening a URL in
// one call, the status callback and closing a handle with its children.
#include <algorithm>
#include <mutex>
#include <string>

#include "net/InternetHandles.h"

using namespace tw::net;

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags) {
  EnsureCurl();
  auto internet = std::make_shared<InternetObject>();
  internet->kind = HandleKind::kInternet;
  internet->agent = Narrow(agent);
  internet->accessType = accessType;
  internet->proxy = Narrow(proxy);
  internet->bypass = Narrow(proxyBypass);
  internet->flags = flags;
  {
    std::lock_guard<std::mutex> guard(Options().lock);
    internet->timeouts = Options().timeouts;
  }
  HINTERNET handle = InsertInternetHandle(std::move(internet));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
  std::shared_ptr<InternetObject> object = LookupInternetHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  std::lock_guard<std::mutex> guard(object->lock);
  INTERNET_STATUS_CALLBACK previous = object->callback;
  object->callback = callback;
  return previous;
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(internet, HandleKind::kInternet);
  if (!parent) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!serverName || !*serverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connect = MakeChild(*parent, HandleKind::kConnect, flags, context);
  connect->host = Narrow(serverName);
  connect->port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
  connect->userName = Narrow(userName);
  connect->password = Narrow(password);
  HINTERNET handle = Register(parent, std::move(connect));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR referrer,
                           LPCWSTR*, DWORD flags, DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(connect, HandleKind::kConnect);
  if (!parent) return nullptr;
  auto request = MakeChild(*parent, HandleKind::kRequest, flags, context);
  request->transfer = std::make_shared<RequestTransfer>();
  RequestTransfer& t = *request->transfer;
  t.verb = verb && *verb ? Narrow(verb) : "GET";
  t.object = objectName && *objectName ? Narrow(objectName) : "/";
  t.flags = flags;
  if (referrer && *referrer) t.headers.emplace_back("Referer", Narrow(referrer));
  HINTERNET handle = Register(parent, std::move(request));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context) {
  std::shared_ptr<InternetObject> parent = LookupKind(internet, HandleKind::kInternet);
  if (!parent) return nullptr;
  const std::string address = Narrow(url);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    SetLastError(address.find("://") == std::string::npos ? ERROR_INTERNET_INVALID_URL
                                                          : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  auto request = MakeChild(*parent, HandleKind::kRequest, flags, context);
  request->transfer = std::make_shared<RequestTransfer>();
  request->transfer->object = address;
  request->transfer->flags = flags;
  std::shared_ptr<InternetObject> keep = request;

  request->parent = parent;
  HINTERNET handle = InsertInternetHandle(request);
  request->transfer->completionResult = reinterpret_cast<DWORD_PTR>(handle);
  {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.push_back(handle);
  }
  const BOOL started = StartRequest(keep, Narrow(headers, headersLength), nullptr, 0);
  if (started) return handle;
  if (GetLastError() == ERROR_IO_PENDING) return nullptr;  // the handle comes with the completion
  const DWORD error = GetLastError();
  InternetCloseHandle(handle);
  SetLastError(error);
  return nullptr;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> closed = RemoveInternetHandleTree(handle);
  if (closed.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (std::shared_ptr<InternetObject> parent = closed.front()->parent.lock()) {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), handle),
                           parent->children.end());
  }
  for (auto& object : closed) {
    if (object->transfer) {
      {
        std::lock_guard<std::mutex> guard(object->transfer->lock);
        object->transfer->closed = true;
        object->transfer->pending = RequestTransfer::Pending::kNone;
      }
      object->transfer->changed.notify_all();
    }
    HINTERNET own = object->handle;
    NotifyStatus(*object, INTERNET_STATUS_HANDLE_CLOSING, &own, sizeof own);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
