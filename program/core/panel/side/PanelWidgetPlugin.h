// The built-in plug-in behind the contract "PanelWidget": making it makes the side panel and
// registers it with WidgetService under "PanelWidget" and "PanelPopupWidget" (the sub-panel
// popup under "SubPanelPopupWidget"), and registers the panel's menus and tool bars. It holds
// the panel for its life and ends it with itself, and answers the panel's requests for the
// rename box, the clear-history question and the add-bookmark dialog. UI thread only.
#pragma once

#include <memory>

#include "PanelWidget.h"
#include "core_library/YzIPlugin.h"
#include "labels/LabelPanel.h"

namespace panel {

class PanelWidgetPlugin final : public tw::ComObject<PanelWidgetPlugin, YzIPlugin> {
 public:
  PanelWidgetPlugin();

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  PanelWidget* panel() const { return panel_.Get(); }

 private:
  ~PanelWidgetPlugin() override;
  void RegisterMenusAndToolBars();

  ComPtr<PanelWidget> panel_;
  // The rename box, the clear-history question and the add-bookmark request of the panel's and
  // the menus' entries: without them those entries fire events nobody answers.
  std::unique_ptr<panel_labels::LabelPanelPluginServices> services_;
};

}  // namespace panel
