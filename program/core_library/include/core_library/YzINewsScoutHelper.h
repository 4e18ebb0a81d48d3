// The worker behind the site-updates page (plug-in "NewsScoutHelperPlugin", a module of its
// own): every request becomes a task on the plug-in's threads, and its result comes back as the
// event "NewsScoutHelper." + the operation's name + "Done", posted to the UI thread. A request
// answers E_PENDING, queuing nothing, while more than 3000 tasks wait. service: 1 Twitter,
// 2 Facebook. The site-updates callers keep working without it when the module is not loaded.
//
// The site-updates manager knows three operations by other names: IsSocialAuthorized as
// IsSocialLoggedIn (slot 5), GetPresetSites as GetRecommendedSites (slot 9) and LogoutSocial as
// Logout (slot 10). UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzINewsScoutHelper : public IUnknown {
 public:
  // lastModified: the Last-Modified text of the previous fetch, may be empty.
  STDMETHOD(UpdateRssEntry)(LPCWSTR feedUri, LPCWSTR lastModified) = 0;
  // since: the id of the newest entry already seen.
  STDMETHOD(UpdateSocialEntry)(INT service, LPCWSTR since) = 0;
  STDMETHOD(IsSocialAuthorized)(INT service, bool* authorized) = 0;
  STDMETHOD(AuthSocial)(INT service) = 0;
  STDMETHOD(AnalyzeUrl)(LPCWSTR pageUri, LPCWSTR imageUri, LPCWSTR feedUri) = 0;
  STDMETHOD(FindRss)(LPCWSTR pageUri) = 0;
  // One YzIStringDictionary per site: "title", "site", "feed", "point".
  STDMETHOD(GetPresetSites)(YzIArray** sites) = 0;
  STDMETHOD(LogoutSocial)(INT service) = 0;
};
TW_DECLARE_INTERFACE_ID(YzINewsScoutHelper, "E8358E66-6909-4178-980E-5E70635F57F9")
