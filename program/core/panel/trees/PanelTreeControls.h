// PanelTreeControls: the base of the side panel windows that show a native tree (the history
// and bookmark tabs). It owns a host window holding a skinned search box (PanelEdit) above a
// PanelTreeView, lays them out, paints the box, turns typing into a search one second after
// the last key (at once on Enter, and the full tree at once when the box is emptied), and hands
// the tree's item events to its subclass. A ControlHostWidget carries the host window into the
// side panel's layout. UI thread; owns its windows, the tree, the widget and its subscriptions.
#pragma once

#include <memory>
#include <string>

#include "ControlHostWidget.h"
#include "PanelTreeView.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIMigemoSearch.h"

namespace panel {

// Messages between the host, its edit and its tree.
inline constexpr UINT kRepaintSearchBoxMessage = 0x8000 + 1001;
inline constexpr UINT kSearchNowMessage = 0x8000 + 1002;
inline constexpr UINT kFocusTreeMessage = 0x8000 + 1003;
inline constexpr UINT_PTR kSearchTimer = 0;
inline constexpr UINT kSearchDelay = 1000;

class PanelTreeControls {
 public:
  PanelTreeControls(std::u16string eventPrefix, std::u16string panelId);
  virtual ~PanelTreeControls();
  PanelTreeControls(const PanelTreeControls&) = delete;
  PanelTreeControls& operator=(const PanelTreeControls&) = delete;

  // Makes the windows in the hidden window and the host widget, fills the tree (OnSearch) and
  // subscribes (SubscribeEvents).
  virtual void Create();
  virtual void SubscribeEvents();
  virtual void OnSearch() {}
  virtual HRESULT OnItemSelected(YzIEvent*, const std::u16string& /*eventName*/, bool /*middle*/) { return S_OK; }
  virtual HRESULT OnItemRClick(YzIEvent*, const std::u16string& /*eventName*/) { return S_OK; }
  virtual HRESULT OnItemDeleted(YzIEvent*, const std::u16string& /*eventName*/) { return S_OK; }
  virtual bool IsSearchBoxEnabled() { return true; }

  // The widget that carries the host window (a new reference); null before Create.
  ComPtr<YzIWidget> GetWidget() const;
  // Registers the widget with WidgetService under the panel id, where the side panel's layout
  // finds the tab's window ("WindowWidget" with that "widget-id"); undone when the controls go.
  HRESULT RegisterWidget();
  void SetSearchBoxVisible(bool show);
  void FocusSearchBox();
  void ParkInHiddenWindow();

  HWND HostWindow() const { return host_; }
  HWND EditWindow() const { return edit_; }
  PanelTreeView& Tree() { return tree_; }
  const std::u16string& SearchText() const { return searchText_; }
  const std::u16string& PanelId() const { return panelId_; }
  const std::u16string& EventPrefix() const { return eventPrefix_; }
  bool SearchBoxShown() const { return searchBoxShown_; }

 protected:
  // Subscribes the handler through the controls' registry; listeners go with the controls.
  void Subscribe(const std::u16string& eventName, std::function<HRESULT(YzIEvent*)> handler);
  YzIMigemoSearch* Migemo() const { return migemo_.Get(); }
  // Whether the text matches the search text: through the romaji plug-in when it is there
  // (SetSearchText first), else as a case-insensitive substring.
  bool MatchesSearch(const std::u16string& text) const;
  void PrepareSearch() const;
  void RepaintHost();

 private:
  static LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);
  LRESULT OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnHostMouse(UINT message, LPARAM lParam);
  void OnEditUpdate();
  void SearchNow();
  void Layout();
  RECT SearchBoxRect() const;
  RECT ClearButtonRect() const;
  std::u16string EditText() const;
  void PaintHost(HDC dc);
  void PaintEdit(HDC dc);

  std::u16string eventPrefix_;
  std::u16string panelId_;
  PanelTreeView tree_;
  HWND host_ = nullptr;
  HWND edit_ = nullptr;
  HFONT editFont_ = nullptr;
  std::u16string searchText_;
  std::u16string lastEditText_;
  COLORREF fillColor_ = 0xFFFFFF;
  bool searchBoxShown_ = true;
  bool clearButtonActive_ = false;
  bool clearButtonPressed_ = false;
  bool registered_ = false;
  ComPtr<ControlHostWidget> hostWidget_;
  ComPtr<YzIMigemoSearch> migemo_;
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace panel
