// PortalFieldWindow: the address field while the user edits it. A popup over the top right of
// the main window that holds the edit box, the search row and, below itself, the drop-down
// panel. On Enter it opens the text as an address through the tab controller or hands it to the
// search manager, recording it in the typed-address or the search history. It never takes the
// activation: the main window keeps it and the keys reach the edit box as the thread's focus.
// Owned by the field plug-in; UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PortalFieldEdit.h"
#include "PortalFieldLocalPanel.h"
#include "SearchServicesList.h"
#include "SuggestionFetcher.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzWindow.h"

namespace portal_field {

class PortalFieldWindow final : public YzWindow {
 public:
  // The selection of the field window's own rows: none (the panel holds it) or the search row.
  static constexpr int kNoRow = -1, kSearchRow = 0, kFirstSuggestionRow = 10;
  static constexpr char16_t kDefaultEngine[] = u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}";

  static ComPtr<PortalFieldWindow> Make();

  // Creates the windows on first use and shows the field; no text keeps the field's text.
  void Show(std::optional<std::u16string> text, bool force);
  // Closes the field and restores the text state.
  void Hide();
  std::u16string GetText() const;
  void Layout();
  // The key as the field handles it; true when the edit box must not see it.
  bool OnKeyDown(WPARAM key);
  void Execute();
  HRESULT OpenAsAddress();
  void OpenInTab(const std::u16string& address, YzIStringDictionary* options);
  static void BuildOpenOptions(YzIStringDictionary* options);
  // The address that a text typed as an address stands for.
  static std::u16string CompleteAddress(const std::u16string& text);

  int mode = 0;  // 0 normal, 1 address editing, 2 inline; set by the owner before Show
  int Cursor() const { return cursor_; }
  bool IdleView() const { return idleView_; }
  HWND EditBox() const { return edit_; }
  PortalFieldLocalPanel* Panel() const { return panel_.Get(); }
  const std::vector<std::u16string>& Suggestions() const { return suggestions_; }
  SearchServicesList* Services() const { return services_.Get(); }
  const SearchServiceEntry& Service() const { return service_; }
  void DestroyWindows();

 private:
  friend ComObject;
  PortalFieldWindow();
  ~PortalFieldWindow() override;
  bool CreateWindows();
  void AddHandlers();
  void OnTextChange();
  void SetEditText(const std::u16string& value);
  std::u16string EditText() const;
  void RowNavigation(WPARAM key);
  int NextRow(bool tab) const;
  int PreviousRow(bool tab) const;
  void OnSuggestionsReady();
  bool OnLeftRight(WPARAM key);
  void SearchWithService(int index);
  void Paint(HDC dc, const RECT& client);
  void FillRecentSearches();
  void RemoveMouseHooks();
  void FireShowWindow(bool visible);
  RECT SearchRow(const RECT& client) const;

  HFONT normalFont_ = nullptr;
  HWND edit_ = nullptr;
  ComPtr<PortalFieldEdit> editBox_;
  ComPtr<PortalFieldLocalPanel> panel_;
  ComPtr<SearchServicesList> services_;
  SearchServiceEntry service_;
  std::u16string text_;
  std::u16string typedText_;
  std::u16string savedText_;
  bool idleView_ = false;
  int cursor_ = kNoRow;
  std::unique_ptr<SuggestionFetcher> fetcher_;
  std::vector<std::u16string> suggestions_;
  std::vector<std::u16string> recentSearches_;
  int recentCursor_ = -1;
  int textHeight_ = 18;
  RECT fieldFrame_{};
  bool suppressChange_ = false;
};

// Whether the current tab group is private; false without the tab manager or a group.
bool CurrentGroupIsPrivate();

}  // namespace portal_field
