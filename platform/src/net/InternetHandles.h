// The objects behind HINTERNET handles: the internet (session) handle, the connection handle
// and the request handle with the transfer that a worker thread runs through libcurl. The
// handle table maps our own handle values to the objects; a closed handle leaves the table at
// once, while a worker that still runs keeps its request object alive. Any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/wininet.h"

namespace tw::net {

struct Timeouts {
  DWORD connect = 60000;
  DWORD send = 30000;
  DWORD receive = 30000;
};

enum class HandleKind { kInternet, kConnect, kRequest };

struct RequestTransfer;

struct InternetObject {
  HandleKind kind = HandleKind::kInternet;
  HINTERNET handle = nullptr;
  std::weak_ptr<InternetObject> parent;
  std::mutex lock;  // guards the fields below
  INTERNET_STATUS_CALLBACK callback = nullptr;
  DWORD_PTR context = 0;
  DWORD flags = 0;  // INTERNET_FLAG_ASYNC comes from the internet handle
  Timeouts timeouts;
  std::vector<HINTERNET> children;
  // internet handle
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  // connection handle
  std::string host;
  INTERNET_PORT port = 0;
  std::string userName;
  std::string password;
  // request handle
  std::shared_ptr<RequestTransfer> transfer;

  bool async() {
    std::lock_guard<std::mutex> guard(lock);
    return (flags & INTERNET_FLAG_ASYNC) != 0;
  }
};

// Registers the object and answers its new handle.
HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object);
std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle);
// Takes the handle and its children out of the table; answers every object taken, the handle's
// own first.
std::vector<std::shared_ptr<InternetObject>> RemoveInternetHandleTree(HINTERNET handle);

// Reports a notification through the object's callback (none without a context).
void NotifyStatus(InternetObject& object, DWORD status, LPVOID information, DWORD length);

}  // namespace tw::net
