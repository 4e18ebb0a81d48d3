// The tab controller's opening of saved tab records (a restored session, reopened tabs): each
// record in a reused blank tab or a new one, with its per-site settings, its browser brought in
// line with the record or left to the delayed loader up to eco mode's count. UI thread.
#pragma once

#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class SavedTabOpener {
 public:
  explicit SavedTabOpener(TabController& controller) : controller_(controller) {}
  SavedTabOpener(const SavedTabOpener&) = delete;
  SavedTabOpener& operator=(const SavedTabOpener&) = delete;

  HRESULT OpenTabs(YzITabGroup* group, YzIArray* tabs, INT index, BOOL quiet);

  // What OpenTabs hands to each of its steps.
  struct SavedTabContext {
    ComPtr<YzITabGroup> group;
    ComPtr<YzITabSection> section;
    std::u16string targetTabId;
    INT index = -1;
    bool reuse = false;
    std::u16string blankTabId;
    // The eco mode's tab count, read when a delayed tab first asks for it: a session restores
    // a section at a time, most of them without such a tab.
    std::optional<UINT> limit;
    UINT browsers = 0;
  };
  void OpenSavedTab(YzIDictionary* record, UINT position, SavedTabContext& context);

 private:
  HRESULT OpenTabsUnguarded(YzITabGroup* givenGroup, YzIArray* tabs, INT index, BOOL quiet);
  // The blank tab the record goes into, moved to the new section; null when it is not blank.
  ComPtr<YzITab> ReuseBlankTab(YzIDictionary* record, SavedTabContext& context);
  // The tab's browser follows the record's engine and settings, or is queued for loading.
  void BringBrowserInLine(YzITab* tab, const std::u16string& wantedEngine, bool delayLoader, SavedTabContext& context);

  TabController& controller_;
};

}  // namespace tab
