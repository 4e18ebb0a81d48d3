// The page-search window inside the search dock: a label, a keyword box with the history of the
// searched words, a tool bar of find next, find previous, highlight (pages of the IE engine
// only) and one button per search word, and a close button. It searches the current tab's page
// through the old browser's find interfaces: incrementally on a timer while the user types,
// forwards and backwards on Enter, the buttons and the wheel. UI thread; owned by the dock; owns
// its child controls, its subscriptions and its drop target.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "ombrixlib/YComboBox.h"
#include "ombrixlib/YToolBar.h"
#include "ombrixlib/YWnd.h"

class SearchDock;
class CDropTarget;
class CloseButton;
class SearchDropSink;
class YIDataDropSink;
class YIToolBarButtonDataEx;
namespace Gdiplus {
class Bitmap;
}

// Messages the controls send to the window.
inline constexpr UINT kSearchCloseClicked = 0x464;
inline constexpr UINT kSearchKeywordEnter = 0x465;
inline constexpr UINT kSearchKeywordChanged = 0x466;
inline constexpr UINT kSearchItemBeforeSet = 0x467;
inline constexpr UINT kSearchItemAfterSet = 0x468;
inline constexpr UINT kSearchEditBlur = 0x469;
inline constexpr UINT kSearchEditFocus = 0x46A;
// Tool-bar commands: the fixed buttons, then one per search word.
inline constexpr int kFindNextCommand = 100;
inline constexpr int kFindPreviousCommand = 101;
inline constexpr int kHighlightCommand = 102;
inline constexpr int kWordCommandBase = 200;

// The words of a search text: split at blanks and ideographic spaces, surrounding double
// quotes dropped, empty pieces left out.
std::vector<std::u16string> SplitSearchDockWords(const std::u16string& text);

class YSearchWnd final : public YWnd {
 public:
  explicit YSearchWnd(SearchDock* dock);
  ~YSearchWnd() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The keyword box goes first: it frees its edit's object while destroying its own window.
  bool DestroyWindow() override;
  using YWnd::Create;
  bool Create(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id);
  void SetIncrementalSearch(bool disabled, UINT interval) {
    disableIncrementalSearch_ = disabled;
    incrementalInterval_ = interval;
  }

  void Layout(UINT flags, int width, int height);
  void OnVisibleChanged(bool visible);
  void ApplySearchBarText(const std::u16string& text);
  void FindNext() { Find(true); }
  void FindPrevious() { Find(false); }
  void Highlight();
  void ReloadImages();
  void UpdateForEngine();
  std::u16string GetSearchText() const;

  bool SetKeyword(const std::u16string& text);
  std::u16string GetKeyword();
  HWND KeywordEdit() { return keywordBox_.GetHwnd() ? keywordBox_.GetEditHwnd() : nullptr; }
  // The keyword box's text as the drop target or an event hands it in.
  void TakeDroppedText(const std::u16string& text);
  // The window's face to the legacy drag-and-drop module.
  YIDataDropSink* DataDropSink() const;
  const std::vector<std::u16string>& Words() const { return words_; }
  const std::vector<std::u16string>& History() const { return history_; }
  // The command ids of the tool bar's buttons, in order (0 for a separator).
  std::vector<int> ButtonCommands();

 private:
  void Subscribe();
  void ReleaseKeywordEdit();
  void OnKeywordChanged();
  void OnIncrementalTimer();
  void Find(bool forward);
  void RememberInHistory(const std::u16string& text);
  void SetWords(const std::vector<std::u16string>& words);
  void AddButton(int command, const std::u16string& text, int image, BYTE style);
  void BuildFixedButtons();
  bool OnToolBarCommand(int command);
  LRESULT OnNotify(NMHDR* header);
  LRESULT PaintBackground(HDC dc);
  // The skin's background picture for the main window's state, read on first use; null when the
  // skin has none.
  Gdiplus::Bitmap* BackgroundPicture(bool active);
  void PostEngineUpdate();
  static void IncrementalTimerProc(HWND window, UINT, UINT_PTR, DWORD);

  SearchDock* dock_;
  YComboBox keywordBox_;
  YToolBarEx3 toolBar_;
  std::unique_ptr<CloseButton> closeButton_;
  std::vector<std::u16string> history_;
  std::vector<std::u16string> words_;
  // The button texts live as long as the tool bar reads them.
  std::vector<std::unique_ptr<std::u16string>> buttonTexts_;
  // Each button's data object by command (one reference each), released with the bar.
  std::map<int, ComPtr<YIToolBarButtonDataEx>> buttonData_;
  int fixedButtonCount_ = 3;
  bool applyingSearchBarText_ = false;
  bool programmaticChange_ = false;
  bool mainWindowActive_ = false;
  bool disableIncrementalSearch_ = false;
  UINT incrementalInterval_ = 0;
  int labelWidth_ = -1;
  HFONT font_ = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> backgrounds_[2];  // active, inactive
  bool backgroundsRead_[2] = {false, false};
  ComPtr<EventSubscriptions> subscriptions_;
  CDropTarget* dropTarget_ = nullptr;
  ComPtr<SearchDropSink> dataDropSink_;
};
