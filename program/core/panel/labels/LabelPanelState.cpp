/*
 * Sets up the two tree-tables with their names, drop events and a shared folder-icon updater. Only
 * the label tree gets a row builder; the sub-panel list is given nullptr there.
 */
#include "LabelPanelState.h"

#include "LabelSupport.h"
#include "LabelTrees.h"

namespace panel_labels {

LabelPanelState::LabelPanelState(LabelPanelHost& panelHost)
    : host(panelHost),
      bookmarkTree(kBookmarkTreeName, u"unused", kBookmarkFrameDropEvent, u"bookmark",
                   [](YzIXmlElement* row, YzIXmlElement* source, int, int) { return BuildBookmarkTreeRow(row, source); }),
      breadcrumbTree(kBreadcrumbTreeName, u"unused", kBreadcrumbFrameDropEvent, u"bookmark", nullptr) {
  bookmarkTree.SetFolderRowUpdater(&UpdateFolderRowIcon);
  breadcrumbTree.SetFolderRowUpdater(&UpdateFolderRowIcon);
}

}  // namespace panel_labels
