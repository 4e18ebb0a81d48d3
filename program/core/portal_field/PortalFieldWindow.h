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

#include "PortalFieldBackdrop.h"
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
  // Whether Execute opens the confirmed text as an address rather than searching for it: in the
  // address form (`mode` 1) what was typed does, and of the web suggestions, which are text of the
  // server's, only a web address.
  static bool OpensAsAddress(int form, bool suggested, const std::u16string& text);

  int mode = 0;  // 0 normal, 1 address editing, 2 inline; set by the owner before Show
  int Cursor() const { return cursor_; }
  bool IdleView() const { return idleView_; }
  HWND EditBox() const { return edit_; }
  PortalFieldLocalPanel* Panel() const { return panel_.Get(); }
  const std::vector<std::u16string>& Suggestions() const { return suggestions_; }
  // The row under a point of the field window's client area (kNoRow for none).
  int RowAt(POINT client) const;
  SearchServicesList* Services() const { return services_.Get(); }
  const SearchServiceEntry& Service() const { return service_; }
  PortalFieldBackdrop* Backdrop() const { return backdrop_.Get(); }
  PortalFieldEdit* EditBehaviour() const { return editBox_.Get(); }
  void DestroyWindows();
  // The mouse as the field's hooks see it, anywhere in the thread's windows; true when the
  // message must not reach its window.
  bool OnMouseHook(UINT message, POINT screen);
  // Paste and go: the text the edit box took from the clipboard, opened or searched.
  void OnExecute();

 private:
  friend ComObject;
  PortalFieldWindow();
  ~PortalFieldWindow() override;
  bool CreateWindows();
  void AddHandlers();
  void AddMouseHandlers();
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
  bool BackdropFadedIn() const;
  void SetFieldRegion(const RECT& client, int fieldLeft, LONG anchorBottom);
  void RefreshAnchor();
  std::u16string EditSelection(DWORD* start, DWORD* end) const;
  bool MoveCaretByWord(WPARAM key);
  std::pair<std::size_t, std::size_t> RunUnder(POINT screen) const;
  RECT ClearButton() const;
  void ResetServiceSelection();
  void SelectRow(int row);
  void OnMouseMove(POINT client);
  void OnButtonDown(POINT client);
  void OnButtonUp(POINT client);
  void PressClearButton();
  void PaintBadge(HDC dc);
  void PaintIdleView(HDC dc, const RECT& client);

  HFONT normalFont_ = nullptr;
  HFONT secondFont_ = nullptr;  // a pixel larger: the badge and the suggestion rows
  HWND edit_ = nullptr;
  ComPtr<PortalFieldEdit> editBox_;
  ComPtr<PortalFieldLocalPanel> panel_;
  ComPtr<SearchServicesList> services_;
  ComPtr<PortalFieldBackdrop> backdrop_;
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
  RECT anchorRect_{};  // the tool bar's address button in main-window coordinates
  bool suppressChange_ = false;
  bool hoverTracking_ = true;  // off while the edit box's context menu is open
  POINT lastMouse_{};
  bool clearHover_ = false;
  DWORD lastDoubleClick_ = 0;
  bool wordDrag_ = false;
  std::size_t wordStart_ = 0, wordEnd_ = 0;
};

// Whether the current tab group is private; false without the tab manager or a group.
bool CurrentGroupIsPrivate();

// The field window's place on the screen outside the inline mode: S(622) wide at the main
// window's right end (no wider than the main window), `height` high, its top on the top of the tool bar row that holds the
// address button (`anchor`, on the screen), so that the drop-down opens under the field wherever
// the tool bar stands; the main window's top when the button is not laid out or lies above it.
RECT FieldWindowPlace(const RECT& main, const RECT& anchor, int height);

}  // namespace portal_field
