#include "CompatList.h"

#include "core_library/UrlHelpers.h"
#include "platform/net/wininet.h"
#include "platform/root.h"

namespace {

// The host InternetCrackUrlW finds, with the part sizes of the list's own buffers.
std::u16string CrackedHost(const std::u16string& url) {
  WCHAR scheme[32], host[256], user[128], password[128], path[2048], extra[1000];
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 32;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 128;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 128;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 1000;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return {};
  return std::u16string(host, parts.dwHostNameLength);
}

void ResetCompatList() { CompatList::Instance().Clear(); }

}  // namespace

CompatList& CompatList::Instance() {
  static CompatList* list = [] {
    tw::RegisterPlatformResetHandler(&ResetCompatList);
    return new CompatList;
  }();
  return *list;
}

void CompatList::Configure(bool enabled, Sources sources) {
  std::lock_guard hold(lock_);
  enabled_ = enabled;
  sources_ = std::move(sources);
}

void CompatList::SetIntranetFlag(bool on) {
  std::lock_guard hold(lock_);
  intranet_ = on;
}
void CompatList::SetSwitchingFlag(bool on) {
  std::lock_guard hold(lock_);
  switching_ = on;
}
void CompatList::SetFixUserAgentFlag(bool on) {
  std::lock_guard hold(lock_);
  fixUserAgent_ = on;
}
bool CompatList::SwitchingFlag() const {
  std::lock_guard hold(lock_);
  return enabled_ && switching_;
}
bool CompatList::FixUserAgentFlag() const {
  std::lock_guard hold(lock_);
  return enabled_ && fixUserAgent_;
}

std::u16string CompatList::GetDomainOfUrl(const std::u16string& url) const {
  std::u16string site;
  if (sources_.uriDomain) {
    if (std::optional<std::u16string> domain = sources_.uriDomain(url))
      site = *domain;
    else
      site = CrackedHost(url);
  }
  if (site.empty()) {
    std::u16string scheme, host, path;
    LONG port = 0;
    // An address without a host ("about:blank") is its own key.
    if (FAILED(SplitUrl(url, scheme, host, port, path)) || host.empty()) return url;
    site = host;
  }
  return site;
}

bool CompatList::IsCompatibleUrl(const std::u16string& url) const {
  std::lock_guard hold(lock_);
  if (!enabled_) return false;
  bool listed = domains_.count(GetDomainOfUrl(url)) != 0;
  if (!listed && intranet_ && !IsIntranetException(url) && sources_.urlZone) listed = sources_.urlZone(url) == 1;
  return listed;
}

bool CompatList::ContainsDomain(const std::u16string& site) const {
  std::lock_guard hold(lock_);
  return enabled_ && domains_.count(site) != 0;
}

bool CompatList::IsIntranetException(const std::u16string& url) const {
  std::lock_guard hold(lock_);
  return enabled_ && intranetExceptions_.count(url) != 0;
}

void CompatList::Toggle(const std::u16string& url) {
  std::lock_guard hold(lock_);
  if (!enabled_) return;
  if (intranet_ && sources_.urlZone && sources_.urlZone(url) == 1) {
    if (!intranetExceptions_.erase(url)) intranetExceptions_.insert(url);
    return;
  }
  const std::u16string site = GetDomainOfUrl(url);
  if (domains_.erase(site)) {
    if (sources_.unstoreDomain) sources_.unstoreDomain(site);
  } else {
    domains_.insert(site);
    if (sources_.storeDomain) sources_.storeDomain(site);
  }
}

void CompatList::Reload(bool includeMicrosoftList) {
  std::lock_guard hold(lock_);
  if (!enabled_) return;
  domains_.clear();
  if (sources_.storedDomains)
    for (std::u16string& site : sources_.storedDomains()) domains_.insert(std::move(site));
  if (includeMicrosoftList && sources_.microsoftDomains)
    for (std::u16string& site : sources_.microsoftDomains()) domains_.insert(std::move(site));
}

void CompatList::Clear() {
  std::lock_guard hold(lock_);
  enabled_ = intranet_ = switching_ = fixUserAgent_ = false;
  sources_ = Sources();
  domains_.clear();
  intranetExceptions_.clear();
}
