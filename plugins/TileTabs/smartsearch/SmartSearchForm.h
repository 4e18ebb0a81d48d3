// The smart search pop-up: a row by the pointer, shown without taking the focus, that searches
// the text selected in a page with the default engine, with the user's engines as icon buttons
// (the rest in the "more" button's menu), or on the current site with its page-search button.
// It hides itself on a click elsewhere, on the wheel, on Escape, when the program loses
// activation and when another tab becomes active. TSmartSearchImageRes holds its skin pictures.
// UI thread; the controller owns the form, the form owns its buttons and its hooks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ControlToolTip.h"
#include "images/SharedBitmap.h"
#include "smartsearch/SiteSearchList.h"
#include "tabbar/BaseForm.h"

class TSmartSearchImageRes : public TTarnwickBitmapResourceManager {
 public:
  using TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager;
  // The named picture ("SmartSearchLupe", "SmartSearchButtonHoveredLeft", ...), loaded on first
  // use and kept; null when the skin lacks it.
  TBitmap* Image(std::u16string_view name);

 private:
  std::map<std::u16string, std::unique_ptr<TBitmap>, std::less<>> Images_;
};

// One engine of the user's settings as the pop-up offers it.
struct TSearchEngineEntry {
  std::u16string Guid, DisplayName, ActionName, Request, Icon;
  INT Method = 0;
  DWORD Encode = 0;
};

class TSearchButton {
 public:
  TControlBounds Bounds;  // in the form's client coordinates
  TSearchEngineEntry Engine;
  std::u16string FaviconUrl;  // the page-search button's address
  ComPtr<ISharedFMXBitmap> Icon;
  int FaviconRetryCount = 0;
};

// Where the pop-up of the size goes for the screen point: below it, or above it when it would
// reach past the browser area's bottom, its left 32 pixels left of the point, then moved into
// the area.
struct TSmartSearchPlacement {
  bool Upward = false;
  int Left = 0, Top = 0;
};
TSmartSearchPlacement PlaceSmartSearchForm(POINT pt, int width, int height, const RECT& area);

class TSmartSearchForm final : public TBaseFormXE7 {
 public:
  static constexpr char16_t kEngineMenuId[] = u"smartsearch-engine-menu";
  static constexpr char16_t kDefaultEngineGuid[] = u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}";
  static constexpr BYTE kOpaqueAlpha = 200;

  TSmartSearchForm(IServiceCoreWrap* serviceCore, TSmartSearchImageRes* imageRes, HWND parentHandle);
  ~TSmartSearchForm() override;

  // Offers the words by the screen point, when smart search is on.
  void ShowForm(const std::u16string& keyword, POINT pt);
  void HideForm();
  // Closes the engine menu (a queued "XmlWidget.MenuHide").
  void HideEngineMenu();
  void RegisterEvents();
  void UnRegisterEvents();
  // A press of a mouse button of the UI thread at the screen point over the window.
  void HandleMouseHook(UINT message, HWND window, POINT pt);

  // The searches the buttons start.
  void DefaultSearchButtonClick();
  void SearchButtonClick(std::size_t index);
  void PageSearchButtonClick();
  void MenuSelect(const std::u16string& action, const std::u16string& guid);

  // What the form shows, for its owner and tests.
  const std::u16string& Keyword() const { return Keyword_; }
  const std::u16string& PageSearchRequest() const { return PageSearchRequest_; }
  const std::u16string& PageSearchCharSet() const { return PageSearchCharSet_; }
  bool ShowPageSearchButton() const { return !PageSearchRequest_.empty(); }
  const std::vector<std::unique_ptr<TSearchButton>>& SearchButtons() const { return SearchButtons_; }
  const TControlBounds& DefaultSearchButtonBounds() const { return DefaultSearchButton_; }
  const TControlBounds& MoreButtonBounds() const { return MoreButton_; }
  const TSearchButton* PageSearchButton() const { return PageSearchButton_.get(); }
  bool MoreButtonVisible() const { return MoreButtonVisible_; }
  bool ShowingUpward() const { return ShowingUpword_; }
  // The engine menu's document as it was registered; empty without menu items.
  const std::u16string& EngineMenuXml() const { return EngineMenuXml_; }
  TBitmap* Background() const { return Background_.get(); }
  // Whether a press at the client point lands on the pop-up's picture rather than beside it.
  bool IsOpaqueAt(POINT client) const;
  const TSiteSearchList& SiteSearchList() const { return SiteSearchList_; }
  // The buttons' tips while the pop-up shows; null without buttons that have one.
  const TCustomControlToolTip* ToolTip() const { return ToolTip_.get(); }

 private:
  enum class TControl { None, Default, Engine, More, Page };
  struct THit {
    TControl Control = TControl::None;
    std::size_t Index = 0;
    bool operator==(const THit& other) const { return Control == other.Control && Index == other.Index; }
  };

  void Paint(HDC dc, const RECT& client) override;
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void FormHide();
  bool ShowingAllowed() const;
  void BuildSearchButtons();
  bool EngineSettingsChanged() const;
  std::vector<std::u16string> ReadEngineEntries(std::u16string* defaultAction, int* buttonCount) const;
  void ResizeForm();
  void BuildBackground(POINT pt);
  void BuildDefaultButtonBitmaps();
  void PlaceForm(POINT pt);
  ComPtr<ISharedFMXBitmap> GetIcon(const std::u16string& key);
  void EngineSearch(const std::u16string& guid, const std::u16string& action);
  void AfterSearch();
  void OpenEngineMenu();
  // Closes the open engine menu at once.
  void CloseEngineMenu();
  // The "more" button under the cursor opens the menu by itself after a while; a menu the
  // cursor has left for a while closes.
  void FollowMoreButtonHover(bool hovered);
  void CheckEngineMenuLeave();
  bool CursorOverMoreButton() const;
  void OnDoMenuHide(YzIEvent* event);
  void UpdateToolTips();
  THit HitTest(POINT client) const;
  void SetHovered(THit hit);
  void ClickControl(THit hit);
  void InstallHooks();
  void RemoveHooks();
  void OnTabGroupChanged(YzIEvent* event);
  void OnMenuHide(YzIEvent* event);
  void OnDoModal(YzIEvent* event);

  ComPtr<IServiceCoreWrap> ServiceCore_;
  TSmartSearchImageRes* ImageRes_;
  HWND ParentHandle_;
  std::u16string Keyword_;
  bool FontInit_ = false;
  bool SearchButtonsBuilt_ = false;
  bool BackGroundInit_ = false, ShowingUpword_ = false, BackgroundWithPageSearch_ = false;
  TControlBounds DefaultSearchButton_, ImgLupe_, SearchButtonsLayout_, MoreButton_, PageSearchButtonLayout_;
  TTextLabel LbSearch_, LbSearchShadow_;
  std::vector<std::unique_ptr<TSearchButton>> SearchButtons_;
  std::unique_ptr<TSearchButton> PageSearchButton_;
  bool MoreButtonVisible_ = false;
  std::map<std::u16string, std::pair<ComPtr<ISharedFMXBitmap>, int>> FaviconMap_;
  ComPtr<ISharedFMXBitmap> DefaultFavicon_;
  std::unique_ptr<TBitmap> Background_;
  std::unique_ptr<TBitmap> DefaultButtonNormal_, DefaultButtonHovered_, DefaultButtonPressed_;
  int LastDefaultSearchButtonBitmapWidth_ = 0;
  int LastFormSize_ = 0;
  std::vector<std::u16string> CacheEngineListStrings_;
  std::u16string CacheDefaultSearchActionName_;
  int CacheSmartSearchButtonCount_ = 0;
  std::u16string CurrentTabId_;
  std::u16string EngineMenuXml_;
  bool ShowingMenu_ = false;
  DWORD EngineMenuShowTime_ = 0, EngineMenuMouseLeaveTime_ = 0;  // tick counts; 0 for none
  bool StopAutoShowMenu_ = false;  // the user closed the menu over "more": hovering it does not open it again
  bool AutoShowTimerRunning_ = false;
  std::unique_ptr<TCustomControlToolTip> ToolTip_;
  HWND EngineMenuWindowHandle_ = nullptr;
  std::u16string PageSearchRequest_, PageSearchCharSet_;
  TSiteSearchList SiteSearchList_;
  THit Hovered_, Pressed_;
  std::vector<std::pair<std::u16string, ComPtr<YzIEventListener>>> Listeners_;
  HHOOK MouseHook_ = nullptr, CallWndProcHook_ = nullptr, GetMessageHook_ = nullptr;
};
