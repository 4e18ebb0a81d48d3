// The built-in plug-in "UriAction": the per-site page-engine rules, a table from a site's
// registrable domain to the GUID of the engine that shows it. Loaded from "uri-action.json" of
// the user's settings, saved by a one-second thread timer at most every five seconds and at
// "Client.Finalize", listed for the option dialog at "Option.Open" and taken back at
// "Option.Closed", with the Trident engine's compatibility list merged into the listing. UI
// thread; owns the table (under its lock, as the interface allows other callers) and its save
// timer, which finds the object through the timer's id.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIUriAction.h"
#include "platform/com/object.h"

namespace portal_field {

inline constexpr char16_t kTridentGuid[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
inline constexpr char16_t kChromiumGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

class UriAction final : public tw::ComObject<UriAction, YzIUriAction, CorePluginPart, YzIEventListener> {
 public:
  static constexpr DWORD kSaveTick = 1000, kSaveSpacing = 5000;

  UriAction();

  STDMETHODIMP ReservedOperation(IUnknown* value) override;
  STDMETHODIMP GetReservedValue(LONG* value) override;
  STDMETHODIMP RemoveRuleForUri(LPCWSTR uri) override;
  STDMETHODIMP GetRuleForUri(LPCWSTR uri, YzIStringDictionary** rule) override;
  STDMETHODIMP RecordRule(LPCWSTR uri, LPCWSTR browserGuid) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  // The site key: the address's registrable domain, else its host, else the text itself.
  static std::u16string SiteKey(const std::u16string& uri);
  std::map<std::u16string, std::u16string> Rules() const;
  bool SavePending() const { return timer_ != 0; }

 private:
  ~UriAction() override;
  void Load();
  // A timer tick saves only five seconds after the last timed save; the shut-down save always.
  void SaveRules(bool fromTimer);
  void StartSaveTimer();
  void StopSaveTimer();
  void WriteListing();
  void TakeListingBack();
  static void SaveTimerProc(HWND, UINT, UINT_PTR, DWORD);

  mutable std::recursive_mutex lock_;
  std::unordered_map<std::u16string, std::u16string> rules_;
  bool loaded_ = false;
  bool saving_ = false;
  UINT_PTR timer_ = 0;
  DWORD lastTimedSave_ = 0;
  std::u16string path_;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The Trident engine's list of sites shown in its IE7-compatible mode.
std::vector<std::u16string> GetCompatibilityList();
void SetCompatibilityList(const std::vector<std::u16string>& sites);

}  // namespace portal_field

IUnknown* CreateUriAction();
