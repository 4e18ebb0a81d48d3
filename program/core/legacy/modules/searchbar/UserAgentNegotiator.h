// UserAgentNegotiator: wraps the HTTP negotiation object of a download that the Internet
// Explorer engine starts, so that the request carries the user agent chosen for the engine's
// thread, or, without one, the patched "MSIE " version. The engine's per-thread table, its
// version patch and its response observer come in as hooks. Used on the one thread of its
// download. Owns one reference of the wrapped negotiator.
#pragma once

#include <functional>
#include <string>

#include "platform/com/object.h"
#include "platform/net/protocol.h"

// What the engine gives the negotiator.
struct UserAgentHooks {
  // The user agent chosen for the calling thread; empty for none.
  std::function<std::u16string()> threadUserAgent;
  // Patches the "MSIE " version inside the headers in place, in the given mode.
  std::function<void(std::u16string& headers, bool mode)> patchMsieVersion;
  // Told of each response before the wrapped negotiator is.
  std::function<void()> onResponse;
};

// The additional headers of a request with every line that starts exactly "User-Agent:"
// carrying the user agent; each line ends in "\n" afterwards.
std::u16string WithUserAgent(const std::u16string& headers, const std::u16string& userAgent);

class UserAgentNegotiator final : public tw::ComObject<UserAgentNegotiator, IHttpNegotiate> {
 public:
  // Null when the negotiator is.
  static ComPtr<IHttpNegotiate> Create(IHttpNegotiate* negotiator, bool patchMode, bool patchVersion, UserAgentHooks hooks);
  UserAgentNegotiator(IHttpNegotiate* negotiator, bool patchMode, bool patchVersion, UserAgentHooks hooks);

  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                 LPWSTR* additionalHeaders) override;
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                                       LPWSTR* additionalRequestHeaders) override;

  // The address and the final additional headers of the last request.
  const std::u16string& LastRequest() const { return lastRequest_; }

 private:
  ComPtr<IHttpNegotiate> wrapped_;
  bool patchMode_;
  bool patchVersion_;
  UserAgentHooks hooks_;
  std::u16string lastRequest_;
};
