// The splitter between the docked side panel and the page area of the main window: while the
// user drags it, the widths of the two panes change in the main window's definition and in
// client.xml, so that the next layout and every later refresh keep them. Member of the client
// widget factory, which hands it the drag notifications of the splitter element. UI thread only.
#pragma once

#include <string>

#include "core_library/YzIValueObjects.h"

namespace client {

class ClientWidgetFactory;

class PanelSplitter {
 public:
  PanelSplitter(ClientWidgetFactory& owner, std::u16string splitterId, std::u16string panelId, std::u16string viewId);

  // Takes the split type from the splitter element's "split-type".
  void ReadSplitAttributes();
  // "dragstart", "dragmove" and "dragend" of the splitter element; S_OK.
  HRESULT OnDragEvent(YzIStringDictionary* parameters);
  // Client coordinates of the widget window named windowId.
  void BeginDrag(const std::u16string& windowId, int x, int y);
  // True when the panes took new widths.
  bool DragTo(int x, int y);
  void EndDrag();

  bool dragging() const { return dragging_; }

 private:
  // fixed: the panes keep their widths in "size"; adjust: in "weight", unless a pane says
  // "fixed-width".
  enum class SplitType { kFixed = 0, kAdjust = 1 };
  // Widths in 96-DPI units, like the attributes they end up in.
  struct Pane {
    std::u16string id;
    int startWidth = 0;
    int minimumWidth = 0;
  };

  void WritePaneWidth(const Pane& pane, int width);

  ClientWidgetFactory& owner_;
  std::u16string splitterId_;
  SplitType splitType_ = SplitType::kAdjust;
  bool dragging_ = false;
  POINT start_{0, 0};
  POINT last_{0, 0};
  Pane panel_;
  Pane view_;
};

}  // namespace client
