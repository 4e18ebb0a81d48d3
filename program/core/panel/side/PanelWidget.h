// The side panel beside the page: its tabs (bookmarks, history, feed reader and the views of
// older panel plug-ins), its display state (hidden, docked in the main window, or a popup from
// a tool-bar button or the side bar) with the settings that keep it, the layout the widget
// system asks it for under "PanelWidget" and "PanelPopupWidget", and the automatic show at the
// window's edge. The tab windows are found in WidgetService under their tab identifiers. It owns
// its subscriptions and actions; UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PanelAutoShowRest.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIWidget.h"
#include "platform/com/object.h"

namespace panel_labels {
class LabelPanel;
}

namespace panel {

class PanelTreeControls;
class PanelLabelHost;

enum PanelDisplayMode { kPanelHidden = 1, kPanelPopup = 2, kPanelDocked = 3 };
enum PanelLayoutType { kLayoutSingle = 101, kLayoutPopupWithSubPanel = 102, kLayoutSubPanelPopup = 103 };

class PanelWidget final : public tw::ComObject<PanelWidget, YzIWidget> {
 public:
  PanelWidget();

  // Builds the panel's layout into the element of the main window or of the popup; the
  // reserved argument non-zero forces a rebuild.
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  // Drops the subscriptions, actions and the automatic-show task.
  void Terminate();

  HRESULT SetActiveTab(const std::u16string& tabId);
  void NotifyState();
  int GetDisplayMode() const;
  void UpdateDisplayMode();
  HRESULT SetLayoutType(int type);
  bool IsFolderExpanded(const std::u16string& folderId) const;
  void SetFolderExpanded(const std::u16string& folderId, bool expanded);
  bool IsSortApplied() const;
  // One run of the automatic show: the repeating task's body.
  void RunAutoShow();

  const std::vector<std::u16string>& tabIds() const { return tabIds_; }
  const std::u16string& activeTab() const { return activeTabGuid_; }
  const std::u16string& hostWindowId() const { return hostWindowId_; }
  const std::u16string& TabName(const std::u16string& tabId) const;
  int layoutType() const { return layoutType_; }

 private:
  ~PanelWidget() override;
  friend class PanelStateBatch;
  friend class PanelLabelHost;

  // Construction.
  void ReadTabs();
  void ApplyInitialState();
  void Subscribe();
  void RegisterActions();

  // State changes: each write goes through the nesting counter; the last one out applies.
  void SetShown(bool value) { SetFlag(shown_, value); }
  void SetDocked(bool value) { SetFlag(docked_, value); }
  void SetSideBarPopup(bool value) { SetFlag(sideBarPopup_, value); }
  void SetFlag(bool& flag, bool value);
  int LayoutTypeForState() const;
  void UpdateSideBarButton(bool notDocked);
  void OpenPopup(const std::u16string& anchor, int width, int height);
  void SetDockedLayout(int width);
  void ReconstructMenu(const char16_t* menuId, int minimumWidth);
  std::pair<int, int> PanelWidths() const;

  // Event handlers.
  HRESULT OnShowChanged(YzIEvent* event);
  HRESULT OnPanelButtonClick(const std::u16string& type);
  HRESULT OnSelectTab(YzIEvent* event);
  HRESULT OnDataLoaded();
  HRESULT OnDoModal(YzIEvent* event);
  HRESULT OnMenuClosed(YzIEvent* event);
  HRESULT OnSize(YzIEvent* event);
  HRESULT OnSubPanelSize(YzIEvent* event);
  HRESULT OnEnterFullScreen(YzIEvent* event);
  HRESULT OnLeaveFullScreen(YzIEvent* event);
  HRESULT OnChangeBookmarkManagement(YzIEvent* event);
  HRESULT OnOpenWorktray(YzIEvent* event);
  HRESULT OnToggleAutoShow();
  void UpdateAutoShowTask();
  void ToggleSearchBoxes();
  void FocusSearchBoxes();

  // Layout.
  void BuildHeader(YzIXmlElement* head);
  void BuildSystemButtons(YzIXmlElement* parent);
  void BuildMainPanel(YzIXmlElement* main, bool inPopup);
  void AppendTabWindow(YzIXmlElement* main, const std::u16string& tabId, const RECT& margin, const char16_t* cls);
  bool IsFileOrganiserMode() const;
  bool IsFullScreen() const;
  // The bookmark and history tabs' windows, made on the tab's first showing and registered
  // with WidgetService under the tab's identifier.
  void MakeTabWindow(const std::u16string& tabId);
  // The file-organiser mode's label tree and sub-panel list, built by the label panel.
  void BuildLabelTree(YzIXmlElement* main, bool inPopup);
  void BuildSubPanelContent(YzIXmlElement* element, bool inPopup);
  // The label trees follow the panel's size; the label tree leaves the tool bar row its height.
  void ResizeLabelTrees(int width, int height);
  friend class SubPanelPopupWidget;

  ComPtr<EventSubscriptions> subscriptions_;
  std::vector<ComPtr<YzIEventListener>> listeners_;
  std::map<std::u16string, std::u16string> tabNames_;
  std::vector<std::u16string> tabIds_;
  std::vector<std::u16string> actions_;
  std::u16string activeTabGuid_;
  std::set<std::u16string> sizedToolBars_;  // each tab tool bar and width it was built again for
  std::u16string hostWindowId_;
  std::u16string subPanelHostId_;
  std::u16string subPanelLabelId_, subPanelItemId_;
  int layoutType_ = kLayoutSingle;
  bool layoutDirty_ = true;
  bool popupHasShadow_ = false;
  double dpiScale_ = 1.0;
  bool shownBeforeFullScreen_ = false;
  bool shown_ = false, docked_ = false, sideBarPopup_ = false;
  bool lastSavedDocked_ = false;
  bool initialized_ = false;
  bool notifiedFirstLayout_ = false;
  int displayMode_ = kPanelHidden;
  int updateDepth_ = 0;
  // The popup's size in 96-DPI units as last opened; the popup window takes its content's size,
  // so the panel's element carries it.
  SIZE popupSize_{0, 0};
  AutoShowRest rest_;
  bool autoShown_ = false;
  std::unique_ptr<PanelTreeControls> bookmarkWindow_, historyWindow_;
  std::unique_ptr<PanelLabelHost> labelHost_;
  std::unique_ptr<panel_labels::LabelPanel> labelPanel_;
};

// One batch of state changes: the display is applied once, when the outermost batch ends.
class PanelStateBatch {
 public:
  explicit PanelStateBatch(PanelWidget& panel) : panel_(panel) { ++panel_.updateDepth_; }
  ~PanelStateBatch() {
    if (--panel_.updateDepth_ == 0) panel_.UpdateDisplayMode();
  }
  PanelStateBatch(const PanelStateBatch&) = delete;
  PanelStateBatch& operator=(const PanelStateBatch&) = delete;

 private:
  PanelWidget& panel_;
};

// The widget of the "subpanel-popup" menu: the sub-panel as a popup beside the docked panel.
class SubPanelPopupWidget final : public tw::ComObject<SubPanelPopupWidget, YzIWidget> {
 public:
  explicit SubPanelPopupWidget(ComPtr<PanelWidget> panel) : panel_(std::move(panel)) {}
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

 private:
  ComPtr<PanelWidget> panel_;
};

}  // namespace panel
