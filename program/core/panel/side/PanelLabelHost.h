// The panel widget's side of the label panel: what the file-organiser label panel reads from and
// asks of the side panel (its display mode and layout type, whether it shows, the active tab,
// the window it is in, the drop effect of the keys held) and the changes it makes to elements of
// the panel's windows. Forwards to the panel widget it belongs to; UI thread only.
#pragma once

#include <string>

#include "labels/LabelPanelState.h"

namespace panel {

class PanelWidget;

class PanelLabelHost final : public panel_labels::LabelPanelHost {
 public:
  explicit PanelLabelHost(PanelWidget& panel) : panel_(panel) {}

  int GetDisplayMode() override;
  int GetLayoutType() override;
  void SetLayoutType(int layoutType) override;
  bool IsShown() override;
  void SetShown(bool shown) override;
  void SetLayoutDirty() override;
  std::u16string ActiveTabGuid() override;
  std::u16string ActivePageType() override;
  std::u16string HostWindowId() override;
  std::u16string DropEffectWord() override;
  bool IsSortApplied() override;
  std::u16string GetProductType() override;
  void SetElementSource(const std::u16string& windowId, const std::u16string& elementId,
                        const std::u16string& source) override;
  void SetElementHold(const std::u16string& windowId, const std::u16string& elementId, bool hold) override;
  bool IsElementHold(const std::u16string& windowId, const std::u16string& elementId) override;

 private:
  PanelWidget& panel_;
};

}  // namespace panel
