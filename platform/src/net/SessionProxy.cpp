// The URL moniker session's options (its proxy and user agent), an internet handle's
// INTERNET_OPTION_PROXY, and which proxy (if any) a request of a given address goes through.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "net/InternetHandles.h"
#include "platform/net/proxy.h"
#include "platform/net/urlmon.h"
#include "platform/root.h"

namespace tw::net {
namespace {

// Internet Explorer 10 on Windows 7, the version the platform registers.
constexpr char kPlatformUserAgent[] = "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)";

// The proxy strings are owned copies, so a setting outlives the buffer it came from. The default
// access type makes ProxyForRequest return nullopt, so an untouched session names no proxy.
struct SessionProxy {
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::string bypass;
};

// The lock guards both fields. Readers copy what they need while holding it and build their answer
// after releasing it.
struct SessionState {
  std::mutex lock;
  SessionProxy proxy;
  std::string userAgent;  // empty: the platform's own
};

// The state is made on first use and never deleted, so it stays usable while the process shuts
// down. The reset handler reaches it through Session() again, so it must not run until this
// initializer has returned.
SessionState& Session() {
  static SessionState* state = [] {
    RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(Session().lock);
      Session().proxy = SessionProxy{};
      Session().userAgent.clear();
    });
    return new SessionState;
  }();
  return *state;
}

bool IsListSeparator(char c) { return c == ';' || c == ' ' || c == '\t' || c == ','; }

// Calls back once per non-empty entry, in list order, so "a;; b" yields "a" and then "b". There is
// no early stop; a callback that wants the first match has to remember that it has one.
template <class Each>
void ForEachListEntry(const std::string& list, Each each) {
  for (std::size_t at = 0; at < list.size();) {
    while (at < list.size() && IsListSeparator(list[at])) ++at;
    std::size_t end = at;
    while (end < list.size() && !IsListSeparator(list[end])) ++end;
    if (end > at) each(list.substr(at, end - at));
    at = end;
  }
}

// Folds ASCII letters only, whatever the locale; other bytes pass through unchanged.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// A bypass entry matches the host itself or, written "*.domain", the hosts under the domain;
// "<local>" matches every host without a dot.
bool Bypassed(const std::string& bypass, const std::string& host) {
  bool found = false;
  // Only the entry is lowercased here, so the host must already arrive in lower case, as
  // ProxyForRequest passes it.
  ForEachListEntry(bypass, [&](const std::string& entry) {
    const std::string pattern = Lower(entry);
    if (pattern == host || (pattern == "<local>" && host.find('.') == std::string::npos)) found = true;
    if (pattern.size() > 1 && pattern[0] == '*') {
      const std::string suffix = pattern.substr(1);
      if (host.size() >= suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0)
        found = true;
    }
  });
  return found;
}

}  // namespace

// Replaces all three settings under the object's lock, so code that holds the lock never sees a
// new access type beside an old list. Null strings are stored as empty ones.
void SetHandleProxy(InternetObject& internet, const INTERNET_PROXY_INFO& info) {
  std::lock_guard<std::mutex> guard(internet.lock);
  internet.accessType = info.dwAccessType;
  internet.proxy = info.lpszProxy ? info.lpszProxy : "";
  internet.bypass = info.lpszProxyBypass ? info.lpszProxyBypass : "";
}

// Copies the session's settings and releases its lock before SetHandleProxy takes the handle's, so
// the two are never held together. The local copy must live through that call because the info
// struct only points into it.
void FollowSessionProxy(HINTERNET internet) {
  SessionProxy proxy;
  {
    std::lock_guard<std::mutex> guard(Session().lock);
    proxy = Session().proxy;
  }
  std::shared_ptr<InternetObject> object = LookupKind(internet, HandleKind::kInternet);
  if (!object) return;
  SetHandleProxy(*object, INTERNET_PROXY_INFO{proxy.accessType, proxy.proxy.c_str(), proxy.bypass.c_str()});
}

// Gives one of three answers: nullopt when the access type is not a named proxy, an empty string
// to go direct, or the proxy to use. With "http=a:80;https=b:81", https gets "b:81" and ftp goes
// direct; with plain "p:8080", every scheme gets "p:8080".
std::optional<std::string> ProxyForRequest(DWORD accessType, const std::string& proxyList, const std::string& bypass,
                                           const std::string& scheme, const std::string& host) {
  if (accessType != INTERNET_OPEN_TYPE_PROXY) return std::nullopt;
  if (Bypassed(bypass, Lower(host))) return std::string();
  std::string chosen, common;
  bool named = false;
  ForEachListEntry(proxyList, [&](const std::string& entry) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (common.empty()) common = entry;
      return;
    }
    named = true;
    if (chosen.empty() && Lower(entry.substr(0, equals)) == Lower(scheme)) chosen = entry.substr(equals + 1);
  });
  // A list of named entries sends the other schemes direct.
  return chosen.empty() && !named ? common : chosen;
}

}  // namespace tw::net

using namespace tw::net;

namespace {

// The needed size, terminator included, is stored even on failure, so a caller can ask with a null
// buffer first and then allocate: "abc" reports 4.
HRESULT CopySessionText(const std::string& text, LPVOID buffer, DWORD bufferLength, DWORD* length) {
  *length = DWORD(text.size() + 1);
  if (!buffer || bufferLength < *length) return E_OUTOFMEMORY;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return S_OK;
}

}  // namespace

HRESULT ObtainUserAgentString(DWORD, LPSTR userAgent, DWORD* size) {
  if (!size) return E_INVALIDARG;
  // The size serves as both input and output; its old value is passed by value as the capacity
  // before the callee overwrites it.
  return CopySessionText(kPlatformUserAgent, userAgent, *size, size);
}

HRESULT UrlMkSetSessionOption(DWORD option, LPVOID buffer, DWORD length, DWORD) {
  if (option == URLMON_OPTION_USERAGENT_REFRESH) {
    std::lock_guard<std::mutex> guard(Session().lock);
    // Empty means unset, so UrlMkGetSessionOption reports the platform's string again.
    Session().userAgent.clear();
    return S_OK;
  }
  if (option == URLMON_OPTION_USERAGENT) {
    if (!buffer || length == 0) return E_INVALIDARG;
    // The length may or may not count a terminator; the text ends at the first NUL either way.
    const char* text = static_cast<const char*>(buffer);
    const std::string userAgent(text, strnlen(text, length));
    if (userAgent.empty()) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(Session().lock);
    Session().userAgent = userAgent;
    return S_OK;
  }
  if (option != INTERNET_OPTION_PROXY) return E_INVALIDARG;
  if (!buffer || length < sizeof(INTERNET_PROXY_INFO)) return E_INVALIDARG;
  INTERNET_PROXY_INFO info{};
  std::memcpy(&info, buffer, sizeof info);
  std::lock_guard<std::mutex> guard(Session().lock);
  // The texts are copied here, so the caller may free its strings once the call returns.
  Session().proxy = SessionProxy{info.dwAccessType, info.lpszProxy ? info.lpszProxy : "",
                                 info.lpszProxyBypass ? info.lpszProxyBypass : ""};
  return S_OK;
}

HRESULT UrlMkGetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD* length, DWORD) {
  if (!length) return E_INVALIDARG;
  if (option == URLMON_OPTION_USERAGENT) {
    std::string userAgent;
    {
      std::lock_guard<std::mutex> guard(Session().lock);
      userAgent = Session().userAgent;
    }
    return CopySessionText(userAgent.empty() ? kPlatformUserAgent : userAgent, buffer, bufferLength, length);
  }
  if (option != INTERNET_OPTION_PROXY) return E_INVALIDARG;
  SessionProxy proxy;
  {
    std::lock_guard<std::mutex> guard(Session().lock);
    proxy = Session().proxy;
  }
  // One block holds the struct, the proxy text and the bypass text, each text with its terminator.
  // For "p:80" and an empty bypass that is the struct's size plus 5 plus 1.
  const DWORD needed = DWORD(sizeof(INTERNET_PROXY_INFO) + proxy.proxy.size() + 1 + proxy.bypass.size() + 1);
  *length = needed;
  if (!buffer || bufferLength < needed) return E_OUTOFMEMORY;
  char* texts = static_cast<char*>(buffer) + sizeof(INTERNET_PROXY_INFO);
  std::memcpy(texts, proxy.proxy.c_str(), proxy.proxy.size() + 1);
  std::memcpy(texts + proxy.proxy.size() + 1, proxy.bypass.c_str(), proxy.bypass.size() + 1);
  // Both pointers lead into the caller's own buffer, so they hold only while that buffer stays
  // where it is; a byte copy of it elsewhere would still point here.
  const INTERNET_PROXY_INFO info{proxy.accessType, texts, texts + proxy.proxy.size() + 1};
  std::memcpy(buffer, &info, sizeof info);
  return S_OK;
}
