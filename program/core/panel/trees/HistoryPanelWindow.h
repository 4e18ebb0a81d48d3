// HistoryPanelWindow: the history tab of the side panel. Its tree shows the browsing history
// under one root folder in day and week folders (today, the earlier days of this week, last
// week ... five weeks ago), filled when opened; a search replaces it by a flat list of matching
// pages. A click opens a page, a context menu opens pages or a whole folder as tabs or deletes
// entries. UI thread; owned by the side panel widget, which embeds its host widget.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PanelTreeControls.h"
#include "core_library/YzIHistoryManager.h"
#include "legacy/HistoryDays.h"
#include "platform/kernel.h"

namespace panel {

inline constexpr char16_t kHistoryPanelId[] = u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}";

// A half-open range of visit times in seconds since 1970 (UTC): a local day's.
using DayRange = history::DayRange;

// The category of a day `daysBefore` days before today (Monday = 1 ... Sunday = 7 for today's
// weekday, Sunday = 0 ... Saturday = 6 for the day's): 1 today, 2..7 an earlier day of this week
// by its weekday, 9..13 last week up to five weeks ago, -1 older.
int DayCategory(int daysBefore, int todayWeekdayMondayFirst, int dayWeekdaySundayFirst);

class HistoryPanelWindow final : public PanelTreeControls {
 public:
  static constexpr int kCategoryCount = 14;

  HistoryPanelWindow();
  ~HistoryPanelWindow() override;

  void Create() override;
  void SubscribeEvents() override;
  void OnSearch() override { Refresh(); }
  HRESULT OnItemSelected(YzIEvent* event, const std::u16string& eventName, bool middle) override;
  HRESULT OnItemRClick(YzIEvent* event, const std::u16string& eventName) override;
  HRESULT OnItemDeleted(YzIEvent* event, const std::u16string& eventName) override;
  bool IsSearchBoxEnabled() override;

  void Refresh();
  // Runs one of the context menu's commands on the row.
  void RunMenuCommand(const std::u16string& command, const std::u16string& id, int index);
  // The menu file of a row kind, its commands in order; empty for rows without a menu.
  std::vector<std::pair<std::u16string, std::u16string>> MenuEntries(const std::u16string& id, int kind) const;

  // The categories in the order the walk meets them; fills the day ranges.
  std::vector<int> ComputeCategories();
  const std::map<int, int>& CategoryOfIndex() const { return categoryOfIndex_; }
  const std::map<int, std::vector<DayRange>>& DayRanges() const { return dayRanges_; }
  const std::u16string& CategoryLabel(int category) const { return categoryLabels_[std::size_t(category)]; }

 private:
  void BuildFullTree();
  void BuildSearchResults();
  void FillCategory(int category, int folderIndex);
  // The addresses of the category's days in order, oldest first within a day; shown pages only
  // unless `all`.
  std::vector<std::u16string> CategoryUris(int category, bool all) const;
  int AddPageRow(const std::u16string& uri, int parent);
  void OpenPage(const std::u16string& url, bool middle);
  void OpenEntry(const std::u16string& id, bool inNewGroup);
  void OpenCategoryAsTabs(int category);
  void Delete(const std::u16string& id, int index);
  void ShowMenu(const std::u16string& id, int kind, int index, POINT screen);

  std::array<std::u16string, kCategoryCount> categoryLabels_;
  std::map<int, int> categoryOfIndex_;
  std::map<int, bool> expandedCategories_;
  std::map<int, std::vector<DayRange>> dayRanges_;
};

}  // namespace panel
