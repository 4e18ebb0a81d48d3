// HttpNetworkService: hands out HTTP sessions, new ones or shared ones registered under a name
// so that a component can tell whether its request is still running. A named session takes its
// name out of the registry after its callback, on whichever thread delivered it, so the registry
// is guarded by a lock of its own; the service is otherwise called on the UI thread.
#pragma once

#include <mutex>

#include "ServiceParts.h"
#include "core_library/YzIHttpNetworkService.h"
#include "platform/com/object.h"

class HttpNetworkService final : public tw::ComObject<HttpNetworkService, YzIHttpNetworkService, CoreServicePart> {
 public:
  static ComPtr<HttpNetworkService> Create();

  STDMETHODIMP CreateSession(YzIHttpSession** session) override;
  // Any thread.
  STDMETHODIMP GetSharedSession(LPCWSTR name, YzIHttpSession** session) override;
  // Any thread.
  STDMETHODIMP RemoveSharedSession(LPCWSTR name) override;
  // The named sessions still registered, those whose callback has not come yet; any thread.
  // Lets a caller know that every answer it asked for has been delivered.
  int SharedSessionCount();

 private:
  friend ComObject;
  HttpNetworkService() = default;
  ~HttpNetworkService() override;

  std::mutex lock_;
  ComPtr<YzIDictionary> sessions_;  // session name to session, one reference each
};
