// What the label panel keeps between events, and the narrow seam through which it asks the side
// panel widget for its display state. The panel widget owns one LabelPanel (which owns this
// state); the operations of the label panel's parts are free functions over it. UI thread only.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "TreeTableWidget.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace panel_labels {

// The side panel widget's side of the label panel: its display mode and layout, its host window
// and the element helpers of its windows.
class LabelPanelHost {
 public:
  virtual ~LabelPanelHost() = default;
  // 1 hidden, 2 popup, 3 docked.
  virtual int GetDisplayMode() = 0;
  // 101 the panel alone, 102 a popup with the sub-panel attached, 103 the sub-panel as a popup.
  virtual int GetLayoutType() = 0;
  virtual void SetLayoutType(int layoutType) = 0;
  virtual bool IsShown() = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void SetLayoutDirty() = 0;
  virtual std::u16string ActiveTabGuid() = 0;
  // "bookmark", "history" or "feedreader"; empty while no tab is active.
  virtual std::u16string ActivePageType() = 0;
  virtual std::u16string HostWindowId() = 0;
  // "copy" while the Ctrl key is down, else "move".
  virtual std::u16string DropEffectWord() = 0;
  virtual bool IsSortApplied() = 0;
  virtual std::u16string GetProductType() = 0;
  virtual void SetElementSource(const std::u16string& windowId, const std::u16string& elementId,
                                const std::u16string& source) = 0;
  virtual void SetElementHold(const std::u16string& windowId, const std::u16string& elementId, bool hold) = 0;
  virtual bool IsElementHold(const std::u16string& windowId, const std::u16string& elementId) = 0;
};

inline constexpr char16_t kBookmarkTabGuid[] = u"{B17D5384-28A8-4825-B689-EB96E194E4B0}";
inline constexpr char16_t kBookmarkFrameDropEvent[] = u"BookmarkTreeTableWidget.DropOnFrame";
inline constexpr char16_t kBreadcrumbFrameDropEvent[] = u"BreadcrumbTree.DropOnFrame";

struct LabelPanelState {
  explicit LabelPanelState(LabelPanelHost& panelHost);

  LabelPanelHost& host;
  TreeTableWidget bookmarkTree;
  TreeTableWidget breadcrumbTree;
  ComPtr<YzIXmlDocument> bookmarkTreeModel, breadcrumbTreeModel;
  std::vector<std::u16string> subPanelItemIds;
  std::unordered_set<std::u16string> excludedLabels;
  std::u16string subPanelLabelId, subPanelItemId, menuLabelId;
  // What the sub-panel's registered tool bar shows: its label and which buttons are enabled.
  std::u16string subPanelToolbarKey;
};

// The widget the panel's updates name: "PanelPopupWidget" in the popup mode, else "PanelWidget".
std::u16string PanelTarget(LabelPanelState& state);

}  // namespace panel_labels
