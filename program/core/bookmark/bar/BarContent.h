// The bookmark bar's state and its content: the layout document that the tool bar
// "BookmarkBarWidget" shows, built from the store in the folder or the file-organiser mode (or
// the cached one reused), and the drop marks that drags place into the live bar. UI thread only.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace bookmark_bar {

struct BarState {
  // The element shown as the drop target of a drag into a folder.
  std::u16string hoverTarget;
  // The next construction request rebuilds the items.
  bool rebuildPending = true;
  // The main window is active: it chooses the bar's class.
  bool active = true;
  ComPtr<YzIXmlDocument> cachedLayout;
  bool layoutCaching = false;
};

// Builds (or reuses) the layout and registers it with the tool bar frame. E_FAIL without
// XmlService, the document's root or BasicToolBarManager.
HRESULT Rebuild(BarState& state);
HRESULT BuildFolderModeItems(YzIXmlDocument* document);
HRESULT BuildOmbrixFSModeItems(YzIXmlDocument* document);
// The folder-mode buttons' text width: ButtonSize (minus 20 for "icon-text") within 1..999.
int FolderButtonTextWidth();

// Drop marks in the live tree of the window "window-id".
void ShowItemDropMark(BarState& state, const std::u16string& stage, bool into, const std::u16string& windowId,
                      const std::u16string& elementId, int siblingOffset);
void ShowEndDropMark(BarState& state, const std::u16string& stage, const std::u16string& windowId,
                     const std::u16string& barElementId);
void RemoveDropMark(BarState& state, YzIXmlDocument* tree);
void InsertDropIndicator(YzIXmlDocument* tree, YzIXmlElement* parent, YzIXmlElement* before);

// The live element tree of a widget window; none when it is not found.
ComPtr<YzIXmlDocument> WindowTree(const std::u16string& windowId);
// "XmlWidget.Update", "XmlWidget.Redraw" and "XmlWidget.MenuHide", fired at once.
HRESULT FireWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId);
HRESULT FireBarRedraw(const std::u16string& windowId);
HRESULT FireMenuHide();

}  // namespace bookmark_bar
