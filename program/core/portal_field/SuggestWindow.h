// SuggestWindow: the drop-down of candidates under an edit control of another component (the
// popup frame's address edit) while the user types: typed addresses, history, earlier search
// words and web suggestions, in four groups. Driven by the commands of "SuggestPlugin"; it never
// changes the edit's text, it reports through the events "SuggestWindow.OnShowWindow",
// "SuggestWindow.OnSelectChange" and "SuggestWindow.OnFixKeyword". Shown without activation; it
// reads the edit's keys and the mouse through hooks. Owned by the plug-in object; UI thread,
// except the web suggestions, which its fetcher's worker thread fetches.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SuggestionFetcher.h"
#include "core_library/YzWindow.h"

namespace portal_field {

struct SuggestRow {
  std::u16string id;    // the source's key of the entry, for deleting it
  std::u16string uri;   // shown and handed on: an address, a search word or a suggestion
  std::u16string name;  // a page's title, for history rows
  std::u16string icon;  // an icon file, or empty
};

class SuggestWindow final : public YzWindow {
 public:
  static constexpr int kGroups = 4;  // typed addresses, history, search words, web suggestions
  static constexpr int kWebGroup = 3;
  static constexpr int kShared = -99;  // a limit shared by history and search words
  static constexpr int kLocalTotal = 15;
  static constexpr UINT kKeywordDelay = 200;
  using Place = std::pair<int, int>;  // (row, group); group -1 is no row
  static constexpr Place kNowhere{0, -1};

  static ComPtr<SuggestWindow> Make();

  void SetMode(const std::u16string& mode);
  void SetShortcutMode(bool shortcut) { shortcut_ = shortcut; }
  void SetAnchor(int x, int y, int width);
  void SetEdit(HWND edit) { edit_ = edit; }
  // The typed text changed: the rows are looked up 200 ms after the last change.
  void UpdateKeyword(const std::u16string& text);
  void Open(const std::u16string& text);
  void Toggle(const std::u16string& text);
  void HideList(bool deactivate);

  void OnUpdateKeywordTask();
  void OnWebSuggestionsReady();
  // The edit's key; true when the edit must not see it.
  bool OnKeyDown(WPARAM key);
  // The mouse anywhere in the thread's windows; true when its window must not see it.
  bool OnMouseHook(UINT message, POINT screen);
  Place HitTest(POINT screen) const;
  SuggestRow GetRow(int index, int group) const;

  bool Active() const { return active_; }
  const std::u16string& Keyword() const { return keyword_; }
  const std::u16string& Mode() const { return mode_; }
  bool ShortcutMode() const { return shortcut_; }
  const std::vector<SuggestRow>& Rows(int group) const { return rows_[std::size_t(group)]; }
  int Limit(int group) const { return limits_[std::size_t(group)]; }
  Place Selection() const { return selection_; }
  HWND Edit() const { return edit_; }
  int RowHeight() const { return rowHeight_; }
  void DestroyList();

 private:
  friend ComObject;
  SuggestWindow() = default;
  ~SuggestWindow() override;
  bool CreateListWindow();
  void SetKeyword(const std::u16string& text);
  void LoadLocalRows();
  void RequestWebSuggestions();
  void ShowList();
  void UpdateLayout();
  std::size_t RowCount() const;
  void MoveSelection(bool down);
  void DeleteSelected();
  void FixKeyword(Place row);
  void Fire(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> more);
  void Paint(HDC dc, const RECT& client);
  void DrawGroup(HDC dc, const RECT& client, int group, bool title, int* y);
  void DrawItemText(HDC dc, const std::u16string& text, RECT box, COLORREF color) const;
  // The title rows of the groups as painted: whether each group shows with its title.
  std::array<bool, kGroups> TitlesShown() const;

  HWND edit_ = nullptr;
  HFONT font_ = nullptr;
  bool active_ = false;
  std::u16string mode_;
  bool shortcut_ = false;
  Place hover_ = kNowhere, selection_ = kNowhere;
  std::u16string keyword_;
  std::u16string requested_;  // the keyword the web suggestions were last asked for
  int x_ = 0, y_ = 0, width_ = 250;
  int rowHeight_ = 25;
  std::array<std::vector<SuggestRow>, kGroups> rows_;
  std::array<int, kGroups> limits_{};
  std::unique_ptr<SuggestionFetcher> fetcher_;
};

}  // namespace portal_field
