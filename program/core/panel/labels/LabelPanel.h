// The file-organiser label panel inside the side panel widget: it owns the two tree-tables (the
// label tree "BookmarkTree" and the sub-panel list "BreadcrumbTree"), their models and the
// sub-panel's state, and subscribes the listeners of the label panel's events. The panel widget
// makes one for its life and hands it its side of the seam (LabelPanelHost); it builds the trees'
// layouts into its own and gives them their host window. The panel plug-in's services are a
// second object of their own. UI thread only.
#pragma once

#include "LabelPanelState.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIEventService.h"

namespace panel_labels {

class LabelPanel {
 public:
  explicit LabelPanel(LabelPanelHost& host);
  ~LabelPanel();
  LabelPanel(const LabelPanel&) = delete;
  LabelPanel& operator=(const LabelPanel&) = delete;

  LabelPanelState& State() { return state_; }
  TreeTableWidget& BookmarkTree() { return state_.bookmarkTree; }
  TreeTableWidget& BreadcrumbTree() { return state_.breadcrumbTree; }

  // The action "BookmarkEditor", which the panel widget registers.
  HRESULT RunBookmarkEditorAction();
  // For the panel widget's own changes: the tab switch, the mode change and "Panel.OpenWorktray".
  HRESULT RebuildLabelTree();
  void OpenWorkTray();
  // Writes the ribbon marks chosen in the sub-panel to the store; the panel calls it when the
  // sub-panel closes.
  void CommitRibbonMarks();
  // The sub-panel's tool bar, built into the panel's layout under the parent.
  void BuildSubPanelToolbar(YzIXmlElement* parent);

 private:
  using Handler = HRESULT (*)(LabelPanelState&, YzIEvent*);
  void Add(const char16_t* eventId, Handler handler);
  void SubscribeAll();

  LabelPanelState state_;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The panel plug-in's services: the rename input box, the confirmation before all history is
// cleared, the add-bookmark dialog request, and the feed store made once the client is up.
class LabelPanelPluginServices {
 public:
  LabelPanelPluginServices();
  ~LabelPanelPluginServices();
  LabelPanelPluginServices(const LabelPanelPluginServices&) = delete;
  LabelPanelPluginServices& operator=(const LabelPanelPluginServices&) = delete;

 private:
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace panel_labels
