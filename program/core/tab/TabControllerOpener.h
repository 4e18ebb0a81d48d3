// The tab controller's opening of addresses: a tab made on request, an address opened in a
// reused blank tab, the active one or a new one, with the per-site settings it was asked for,
// and the tab dock settings that decide where and how. UI thread.
#pragma once

#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabOpener {
 public:
  explicit TabOpener(TabController& controller);
  TabOpener(const TabOpener&) = delete;
  TabOpener& operator=(const TabOpener&) = delete;

  HRESULT CreateTab(YzIStringDictionary* options, YzITab** tab);
  HRESULT OpenUri(LPCWSTR uri, YzITabGroup* group, YzIStringDictionary* options, YzITab** tab);

  void ReadTabDockSettings();
  INT TabAddPosition() const { return tabAddPosition_; }
  static INT ParseTabAddPosition(const std::u16string& word, INT current);
  static std::u16string BuildSecurityValue(const std::map<std::u16string, std::u16string>& individual);
  static std::u16string EngineGuidFromIndividual(const std::map<std::u16string, std::u16string>& individual);
  // The per-site settings PageDataManager keeps for the tab's page; empty without them.
  static std::u16string GetTabSecurity(YzITab* tab);
  static std::u16string GetTabZoomRatio(YzITab* tab);
  bool IsBlankReusable(YzITab* tab);
  static bool IsOldEnoughToReuse(YzITab* tab, YzITabGroup* group);
  static bool IsSiteUpdatesPage(const std::u16string& uri);

 private:
  // One OpenUri call: its address, its options and the group it goes to.
  struct Request;
  HRESULT CreateTabUnguarded(YzIStringDictionary* options, YzITab** tab);
  HRESULT OpenUriUnguarded(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out);
  Request ReadRequest(const std::u16string& uri, YzIStringDictionary* options) const;
  HRESULT ChooseGroup(Request& request, YzITabGroup* givenGroup);
  ComPtr<YzITab> ReusableTab(const Request& request);
  HRESULT MakeTab(const Request& request, ComPtr<YzITab>& tab);
  void ApplySiteSettings(const Request& request, YzITab* tab);
  void ShowTab(const Request& request, YzITab* tab);
  HRESULT Navigate(const Request& request, ComPtr<YzITab>& tab, YzITab** out);

  TabController& controller_;
  INT tabAddPosition_ = 3;
  INT nextActiveRule_ = 4;
  bool openInNewTab_ = true;
  bool activateNewTab_ = true;
};

}  // namespace tab
