#include "HttpNetworkService.h"

#include "INetSession.h"
#include "core_library/HResultGuard.h"

ComPtr<HttpNetworkService> HttpNetworkService::Create() {
  ComPtr<HttpNetworkService> service = Make();
  if (!service) return nullptr;
  service->sessions_ = YziDictionary::Create();
  if (!service->sessions_) return nullptr;
  return service;
}

// A session that is still running keeps itself alive through its worker's reference.
HttpNetworkService::~HttpNetworkService() = default;

STDMETHODIMP HttpNetworkService::CreateSession(YzIHttpSession** session) {
  if (!session) return E_POINTER;
  return GuardHResult([&] {
    ComPtr<INetSession> created = INetSession::Create(u"");
    if (!created) return E_OUTOFMEMORY;
    *session = created.Detach();
    return S_OK;
  });
}

STDMETHODIMP HttpNetworkService::GetSharedSession(LPCWSTR name, YzIHttpSession** session) {
  if (!name) return E_INVALIDARG;
  if (!session) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    std::lock_guard<std::mutex> guard(lock_);
    UnknownPtr registered;
    if (SUCCEEDED(sessions_->GetValue(name, registered.Put())) && registered) {
      if (ComPtr<YzIHttpSession> shared = registered.As<YzIHttpSession>()) {
        *session = shared.Detach();
        return S_FALSE;
      }
    }
    ComPtr<INetSession> created = INetSession::Create(name);
    if (!created) return E_OUTOFMEMORY;
    const HRESULT stored = sessions_->SetValue(name, static_cast<YzIHttpSession*>(created.Get()));
    if (FAILED(stored)) return stored;
    *session = created.Detach();
    return S_OK;
  });
}

STDMETHODIMP HttpNetworkService::RemoveSharedSession(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  UnknownPtr removed;  // released outside the lock: it may be the session's last reference
  std::lock_guard<std::mutex> guard(lock_);
  if (FAILED(sessions_->GetValue(name, removed.Put()))) removed.Reset();
  return sessions_->Remove(name);
}

int HttpNetworkService::SharedSessionCount() {
  std::lock_guard<std::mutex> guard(lock_);
  INT count = 0;
  return SUCCEEDED(sessions_->GetCount(&count)) ? count : 0;
}
