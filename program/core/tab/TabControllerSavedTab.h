// The tab controller's opening of saved tab records (a restored session, reopened tabs): each
// record in a reused blank tab or a new one, with its per-site settings, its browser brought in
// line with the record or left to the delayed loader up to eco mode's count. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;
class SavedTabRecord;
class SharedTextVariants;
class TabGroup;

class SavedTabOpener {
 public:
  explicit SavedTabOpener(TabController& controller) : controller_(controller) {}
  SavedTabOpener(const SavedTabOpener&) = delete;
  SavedTabOpener& operator=(const SavedTabOpener&) = delete;

  HRESULT OpenTabs(YzITabGroup* group, YzIArray* tabs, INT index, BOOL quiet);
  // The same for a section of the session file's parsed tree, read in place, at the group's end
  // and without announcement.
  HRESULT OpenSessionTabs(TabGroup* group, WideJsonArray& tabs, SharedTextVariants& shared);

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
  void OpenSavedTab(SavedTabRecord& record, UINT position, SavedTabContext& context);

 private:
  // Calls its argument with each record to open and its position among them.
  using RecordVisit = std::function<void(const std::function<void(SavedTabRecord&, UINT)>&)>;
  // `count` is the number of records, asked for only when an index is given.
  // `own` is the given group's own object when the caller has it.
  HRESULT OpenRecords(YzITabGroup* givenGroup, const RecordVisit& records, const std::function<UINT()>& count,
                      INT index, BOOL quiet, TabGroup* own = nullptr);
  // The blank tab the record goes into, moved to the new section; null when it is not blank.
  ComPtr<YzITab> ReuseBlankTab(SavedTabRecord& record, SavedTabContext& context);
  // The tab's browser follows the record's engine and settings, or is queued for loading.
  void BringBrowserInLine(YzITab* tab, const std::u16string& wantedEngine, bool delayLoader, SavedTabContext& context);

  TabController& controller_;
};

}  // namespace tab
