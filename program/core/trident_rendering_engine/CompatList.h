// The per-site compatibility list: the sites whose pages are shown as Internet Explorer 7 would
// show them, the union of the user's list (stored by YTridentDatabase) and, when wanted, the
// list Microsoft ships, plus the Local-intranet pages the user took out of that view in this
// run. One per process (CompatList::Instance); the UI thread toggles and reloads, browser
// threads query. One re-entrant lock guards both sets.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CompatList {
 public:
  // Where the list's parts come from; the process's own are set by the module, tests give theirs.
  struct Sources {
    // The domain of an address as CreateUri's IUri answers it; nullopt where CreateUri is not
    // loaded or refuses the address.
    std::function<std::optional<std::u16string>(const std::u16string&)> uriDomain;
    // The URL security zone of an address, -1 when it cannot be told; 1 is the Local intranet.
    std::function<int(const std::u16string&)> urlZone;
    // The user's stored sites, and the user's list kept in step with a toggle.
    std::function<std::vector<std::u16string>()> storedDomains;
    std::function<void(const std::u16string&)> storeDomain;
    std::function<void(const std::u16string&)> unstoreDomain;
    // Microsoft's list; empty when it cannot be read.
    std::function<std::vector<std::u16string>()> microsoftDomains;
  };

  static CompatList& Instance();

  // enabled: Internet Explorer 8.0 or later is installed; without it the list stays empty.
  void Configure(bool enabled, Sources sources);
  void SetIntranetFlag(bool on);
  void SetSwitchingFlag(bool on);
  void SetFixUserAgentFlag(bool on);
  bool SwitchingFlag() const;
  bool FixUserAgentFlag() const;

  // The site key of an address: CreateUri's domain, else the host InternetCrackUrlW finds, else
  // SplitUrl's host, else the address itself. Takes no lock.
  std::u16string GetDomainOfUrl(const std::u16string& url) const;
  bool IsCompatibleUrl(const std::u16string& url) const;
  bool ContainsDomain(const std::u16string& site) const;
  bool IsIntranetException(const std::u16string& url) const;
  // Puts the page's site into the list or takes it out; an intranet page under the intranet
  // flag is taken out of (or put back into) the view for this run only.
  void Toggle(const std::u16string& url);
  void Reload(bool includeMicrosoftList);
  // Back to a list that knows nothing, for the platform's reset between tests.
  void Clear();

 private:
  mutable std::recursive_mutex lock_;
  bool enabled_ = false;
  bool intranet_ = false;
  bool switching_ = false;
  bool fixUserAgent_ = false;
  Sources sources_;
  std::set<std::u16string> domains_;
  std::set<std::u16string> intranetExceptions_;
};
