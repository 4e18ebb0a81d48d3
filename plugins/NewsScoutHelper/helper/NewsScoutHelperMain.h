// The site-updates worker's plug-in object ("NewsScoutHelperPlugin"): every request of the
// site-updates manager becomes a task on the plug-in's pool, and every finished task comes back
// to the core as a "NewsScoutHelper.*Done" event. It also reads the preset sites of the
// language, keeps the social tokens protected in the settings, and keeps the keyboard in the
// address field while a tab opened from the tab strip loads. Lives on the UI thread and owns
// the pool.
#pragma once

#include <memory>
#include <string>

#include "core_library/YzINewsScoutHelper.h"
#include "framework/PluginImpl.h"
#include "framework/ThreadTimer.h"
#include "helper/TaskThreadMgr.h"

class TUpdateRSSEntryTask;

inline constexpr char16_t kNewsScoutHelperGuid[] = u"{4BA50DA9-382B-4C62-81B5-EAB00A7EFCDE}";
// A request is refused (E_PENDING) while more tasks than this wait.
inline constexpr int kMaxWaitingTasks = 3000;

class TNewsScoutHelperImpl : public TYzIPluginImpl, public YzINewsScoutHelper {
 public:
  explicit TNewsScoutHelperImpl(YzIServiceCore* serviceCore);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return TYzIPluginImpl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TYzIPluginImpl::Release(); }

  STDMETHODIMP UpdateRssEntry(LPCWSTR feedUri, LPCWSTR lastModified) override;
  STDMETHODIMP UpdateSocialEntry(INT service, LPCWSTR since) override;
  STDMETHODIMP IsSocialAuthorized(INT service, bool* authorized) override;
  STDMETHODIMP AuthSocial(INT service) override;
  STDMETHODIMP AnalyzeUrl(LPCWSTR pageUri, LPCWSTR imageUri, LPCWSTR feedUri) override;
  STDMETHODIMP FindRss(LPCWSTR pageUri) override;
  STDMETHODIMP GetPresetSites(YzIArray** sites) override;
  STDMETHODIMP LogoutSocial(INT service) override;

  // The pool, made on first use; for tests.
  TTaskThreadMgr& GetThreadMgr();
  // The user agent of discovery and analysis: the web area's with "; TarnwickSiteUpdates/" and
  // the product version's first three parts before its last ")"; empty when it has no "(...)".
  std::u16string GetUserAgent();
  // "siteupdates_image" under the user setting folder, with a separator; made when missing.
  const std::u16string& ImageCacheDir();

 protected:
  ~TNewsScoutHelperImpl() override;
  std::u16string GetVersionText() override { return u"0.1.0"; }
  std::u16string GetGUIDText() override { return kNewsScoutHelperGuid; }
  void HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) override;
  void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) override;
  void RegisterClientEvents() override;
  void UnregisterClientEvents() override;

 private:
  bool PoolFull();
  void Fire(const std::u16string& eventId, const std::vector<std::pair<std::u16string, std::u16string>>& parameters);
  void OnUpdateRssEntryDone(TThreadTask& task, bool success);
  void OnFindRssDone(TThreadTask& task, bool success);
  void OnAnalyzeUrlDone(TThreadTask& task, bool success);
  void OnSocialDone(TThreadTask& task, bool success);
  std::u16string GetToken(const char16_t* key);
  std::u16string Translated(const char16_t* text);
  void SetToken(const char16_t* key, const std::u16string& token);
  // The focus watch of new tabs.
  void OnNewTabCreated(const std::u16string& eventId, YzIEvent* event);
  void OnBrowserChanged(const std::u16string& eventId, YzIEvent* event);
  void OnTabGroupChanged(const std::u16string& eventId, YzIEvent* event);
  void OnFocusTimer();
  void FocusPortalFieldEdit();
  bool IsActiveTab(const std::u16string& tabId);

  std::u16string imageCacheDir_;
  std::unique_ptr<TTaskThreadMgr> threadMgr_;
  TThreadTimer newTabFocusTimer_;
  DWORD focusTimerStarted_ = 0;
  HWND portalFieldWindow_ = nullptr;
  std::u16string newTabId_;
  ComPtr<YzIEventListener> newTabCreatedListener_, tabGroupChangedListener_, browserChangedListener_;
  std::u16string userAgent_;
};

// "items" of an UpdateRssEntryDone: the entries as the JSON writer writes them.
std::u16string EntriesToJson(const TUpdateRSSEntryTask& task);
