// A tree of items shown as a flat, scrollable list of rows inside a widget window, with its own
// vertical scroll bar, insertion indicator and selection mark. It keeps three layouts apart: the
// source document (the item tree), its own rows document (one row per item of the expanded
// tree, all children of the root), and the host window's View element, which holds copies of the
// rows around the view only. It draws nothing itself; the widget system lays out and draws the
// elements. Owns its rows document and a reference to the source document; its event listeners
// go with it. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"

namespace panel_labels {

// "XmlWidget.UpdateNow" (now) or "XmlWidget.Update" with "target-id" and "window-id", fired at
// once; E_FAIL without EventService or a parameter dictionary.
HRESULT FireWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId, bool now);
// "XmlWidget.Redraw" the same way.
HRESULT FireWidgetRedraw(const std::u16string& targetId, const std::u16string& windowId);

// The scroll step of a wheel count in lines: 0, 1, 2, 3, 5, 8 ... 377 by |count| + 2, capped at
// index 13; negative (up) for a positive count.
int WheelStepLines(int wheelCount);

class TreeTableWidget {
 public:
  // Fills a new row from its source element; a negative answer leaves out the item's children.
  using RowBuilder = std::function<int(YzIXmlElement* row, YzIXmlElement* source, int index, int depth)>;
  // Shows a folder row's open or closed state (its icon); given the tree and the item id.
  using FolderRowUpdater = std::function<void(TreeTableWidget& tree, const std::u16string& itemId, bool expanded)>;

  static constexpr unsigned kRowHeight = 20;

  // frameDropEvent is fired for drag feedback and drops on the View's own area, below the rows.
  TreeTableWidget(std::u16string treeName, std::u16string spareText, std::u16string frameDropEvent,
                  std::u16string kindWord, RowBuilder rowBuilder);
  ~TreeTableWidget();
  TreeTableWidget(const TreeTableWidget&) = delete;
  TreeTableWidget& operator=(const TreeTableWidget&) = delete;

  void SubscribeScrollBarEvents();
  void SubscribeDragEvents();

  HRESULT SetSource(YzIXmlDocument* document);
  HRESULT Rebuild();
  void BuildLayout(YzIXmlElement* container);
  int Resize(int defaultWidth, int defaultHeight);
  int Refresh(int deltaRows);
  int UpdateScrollBar();
  void RequestUpdate();
  void SetDropTarget(const std::u16string& rowId, bool insert, bool after);
  int DropZoneAt(const std::u16string& rowId, int y);
  void SetRowSelected(const std::u16string& rowId, bool selected);
  void SelectRow(const std::u16string& rowId);
  void ClearSelection();
  std::vector<std::u16string> GetSelectedIds() const { return selectedIds_; }
  HRESULT ExpandFolder(const std::u16string& itemId, bool expand);
  HRESULT RevealChildren(YzIXmlElement* sourceElement);
  void RecountRows();
  // Rows under the element, following open folders.
  int CountRows(YzIXmlElement* element);

  void SetRowBuilder(RowBuilder builder) { rowBuilder_ = std::move(builder); }
  void SetFolderRowUpdater(FolderRowUpdater updater) { folderRowUpdater_ = std::move(updater); }
  void SetHostWindowId(std::u16string id) { hostWindowId_ = std::move(id); }
  // Back to the first row, as a list rebuilt from scratch starts.
  void ResetScroll() { scrollOffset_ = scrollPos_ = scrollPosRows_ = 0; }

  const std::u16string& TreeName() const { return treeName_; }
  const std::u16string& HostWindowId() const { return hostWindowId_; }
  YzIXmlDocument* SourceDocument() const { return source_.Get(); }
  YzIXmlDocument* RowsDocument() const { return rows_.Get(); }
  bool KnobDragging() const { return knobDragging_; }
  bool ScrollBarShown() const { return scrollBarShown_; }
  int ScrollOffset() const { return scrollOffset_; }
  int ScrollPos() const { return scrollPos_; }
  int ScrollMax() const { return scrollMax_; }
  int RowCount() const { return rowCount_; }
  const std::u16string& DropTargetId() const { return dropTargetId_; }

  // The name of the task that collapses a burst of scroll events into one window update.
  static constexpr char16_t kLaterTask[] = u"ScrollBarWidget.Clicked.Later";

 private:
  void BuildRows(YzIXmlElement* rowsRoot, YzIXmlElement* parent, int& index, int depth);
  void ClampOffset();
  void RecomputeScrollRange();
  void ApplyMeasuredSteps();
  RECT ViewRect() const;
  void ScrollRowsInto(YzIXmlDocument* window, YzIXmlElement* rowsRoot, int deltaRows);
  void WalkVisibleRows(YzIXmlDocument* window, YzIXmlElement* rowsRoot, int deltaRows);
  void ShowRow(YzIXmlDocument* window, YzIXmlElement* row, bool show);
  void PlaceDropIndicator(YzIXmlDocument* window);
  void ClearDropMarks(YzIXmlDocument* document);
  void MoveToRows(int newPos);
  void ScheduleLaterUpdate();
  bool OwnsEvent(YzIStringDictionary* parameters) const;
  HRESULT OnClicked(YzIEvent* event);
  HRESULT OnMouseDown(YzIEvent* event);
  HRESULT OnMouseMove(YzIEvent* event);
  HRESULT OnMouseUp(YzIEvent* event);
  HRESULT OnDragOver(YzIEvent* event);
  HRESULT OnDragLeave(YzIEvent* event);
  HRESULT OnDragEnd(YzIEvent* event);
  HRESULT OnViewDrag(YzIEvent* event);
  void Subscribe(const char16_t* eventId, HRESULT (TreeTableWidget::*handler)(YzIEvent*));

  std::u16string treeName_, spareText_, frameDropEvent_, kindWord_;
  RowBuilder rowBuilder_;
  FolderRowUpdater folderRowUpdater_;
  std::u16string hostWindowId_;
  int scrollOffset_ = 0;
  // The rows were rebuilt since the View's copies were laid out, at the scroll offset the copies
  // show: until the next layout pass the copies stay as drawn (see Refresh).
  bool rebuiltSinceLayout_ = false;
  int copiesOffset_ = 0;
  int viewWidth_ = 0, viewHeight_ = 0;
  int rowCount_ = 0;
  std::u16string firstVisibleId_;
  std::vector<std::u16string> selectedIds_;
  std::u16string dropTargetId_, previousDropTargetId_;
  bool dropInsert_ = false, dropAfter_ = false;
  ComPtr<YzIXmlDocument> source_, rows_;
  bool scrollBarShown_ = false, knobDragging_ = false;
  int scrollPos_ = 0, scrollPosRows_ = 0;
  int scrollMin_ = 0, scrollMax_ = 1;
  int lineSize_ = 1, pageSize_ = 1, knobSize_ = 1;
  int knobGrabOffset_ = 0;
  ComPtr<EventSubscriptions> subscriptions_;
  // The delayed update task holds a weak reference: a tree that goes first is not updated.
  std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
};

}  // namespace panel_labels
