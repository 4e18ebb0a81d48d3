// The tree-table's rows, layout, measuring, refresh and drop indicator.
#include "TreeTableWidget.h"

#include <algorithm>

#include "LabelSupport.h"
#include "PopupSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIClientWidgetFactory.h"

namespace panel_labels {
namespace {

constexpr char16_t kHoverFlag[] = u"@pseudo-class-hover";
constexpr char16_t kSelectedClass[] = u"SelectedTreeTableItem";
constexpr char16_t kItemClass[] = u"TreeTableItem";
constexpr char16_t kFolderKeyPrefix[] = u"client.BookmarkTreeWidget-";

bool Visible(YzIXmlElement* row) {
  bool value = false;
  if (!row || FAILED(row->GetOwnBoolByName(u"visible", &value, false))) return false;
  return value;
}

int Indent(YzIXmlElement* row) {
  INT value = 0;
  if (!row || FAILED(row->GetOwnIntByName(u"indent", &value, 0))) return 0;
  return value;
}

// The "id" with the style fallback, as the counting reads it.
std::u16string StyledId(YzIXmlElement* element) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetTextByName(u"id", &text, u"")) || !text) return {};
  return text;
}

void RemoveById(YzIXmlDocument* document, const std::u16string& id) {
  if (auto element = FindById(document, id)) document->RemoveElement(element.Get());
}

ComPtr<YzIXmlElement> CopyInto(YzIXmlDocument* document, YzIXmlElement* parent, YzIXmlElement* before,
                               YzIXmlElement* source) {
  ComPtr<YzIXmlElement> end, made;
  if (!document || !parent || !source) return {};
  if (!before && FAILED(document->GetEndMarker(end.Put()))) return {};
  if (FAILED(document->CopyElement(parent, before ? before : end.Get(), source, made.Put()))) made.Reset();
  return made;
}

}  // namespace

HRESULT FireWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId, bool now) {
  auto parameters = popup::NewParameters();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  popup::Set(parameters.Get(), u"target-id", targetId);
  popup::Set(parameters.Get(), u"window-id", windowId);
  return events->FireEventNow(now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", parameters.Get(), nullptr);
}

HRESULT FireWidgetRedraw(const std::u16string& targetId, const std::u16string& windowId) {
  auto parameters = popup::NewParameters();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  popup::Set(parameters.Get(), u"target-id", targetId);
  popup::Set(parameters.Get(), u"window-id", windowId);
  return events->FireEventNow(u"XmlWidget.Redraw", parameters.Get(), nullptr);
}

TreeTableWidget::TreeTableWidget(std::u16string treeName, std::u16string spareText, std::u16string frameDropEvent,
                                 std::u16string kindWord, RowBuilder rowBuilder)
    : treeName_(std::move(treeName)),
      spareText_(std::move(spareText)),
      frameDropEvent_(std::move(frameDropEvent)),
      kindWord_(std::move(kindWord)),
      rowBuilder_(std::move(rowBuilder)),
      subscriptions_(EventSubscriptions::Make()) {}

TreeTableWidget::~TreeTableWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

HRESULT TreeTableWidget::SetSource(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put())) || !root) return E_FAIL;
  source_ = ComPtr<YzIXmlDocument>(document);
  RecountRows();
  return Rebuild();
}

HRESULT TreeTableWidget::Rebuild() {
  ComPtr<YzIXmlElement> sourceRoot;
  if (!source_ || FAILED(source_->GetRoot(sourceRoot.Put())) || !sourceRoot) return E_FAIL;
  if (rows_) {
    rows_->Clear();
  } else {
    auto xml = ServiceByName<YzIXmlService>("XmlService");
    if (!xml || FAILED(xml->CreateDocument(u"", rows_.Put()))) return E_FAIL;
  }
  ComPtr<YzIXmlElement> rowsRoot;
  if (FAILED(rows_->GetRoot(rowsRoot.Put())) || !rowsRoot) return E_FAIL;
  int index = 0;
  BuildRows(rowsRoot.Get(), sourceRoot.Get(), index, 0);
  rebuiltSinceLayout_ = true;
  if (PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) Refresh(0);
  return S_OK;
}

void TreeTableWidget::BuildRows(YzIXmlElement* rowsRoot, YzIXmlElement* parent, int& index, int depth) {
  const int count = ChildCountOf(parent);
  for (int i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child = ChildAt(parent, i);
    ComPtr<YzIXmlElement> row = AppendChild(rowsRoot);
    if (!child || !row) continue;
    row->SetIntByName(u"indent", depth * 16);
    row->SetSizeByName(u"max-size", 10000, int(kRowHeight));
    if (rowBuilder_ && rowBuilder_(row.Get(), child.Get(), index, depth) < 0) continue;
    ++index;
    // The built rows always read the open state under the main tree's name.
    if (IsFolderExpanded(std::u16string(kBookmarkTreeName) + u"-" + Attr(child.Get(), u"id")))
      BuildRows(rowsRoot, child.Get(), index, depth + 1);
  }
}

int TreeTableWidget::CountRows(YzIXmlElement* element) {
  int rows = 0;
  const int count = ChildCountOf(element);
  for (int i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child = ChildAt(element, i);
    ++rows;
    if (child && IsFolderExpanded(treeName_ + u"-" + StyledId(child.Get()))) rows += CountRows(child.Get());
  }
  return rows;
}

void TreeTableWidget::RecountRows() {
  ComPtr<YzIXmlElement> root;
  rowCount_ = source_ && SUCCEEDED(source_->GetRoot(root.Put())) ? CountRows(root.Get()) : 0;
  ClampOffset();
  RecomputeScrollRange();
  ApplyMeasuredSteps();
}

void TreeTableWidget::ApplyMeasuredSteps() {
  pageSize_ = knobSize_ = viewHeight_;
  lineSize_ = int(kRowHeight);
}

void TreeTableWidget::ClampOffset() {
  const int excess = viewHeight_ + scrollOffset_ - rowCount_ * int(kRowHeight);
  if (excess <= 0) return;
  const int whole = int(kRowHeight * (unsigned(excess) / kRowHeight));
  if (whole > 0) scrollOffset_ = std::max(0, scrollOffset_ - whole);
}

void TreeTableWidget::RecomputeScrollRange() {
  scrollBarShown_ = rowCount_ * int(kRowHeight) > viewHeight_;
  const int fitting = int(unsigned(viewHeight_) / kRowHeight);
  scrollMax_ = std::max(scrollMin_, int(kRowHeight) * (rowCount_ - fitting));
  scrollPos_ = std::min(scrollPos_, scrollMax_);
  scrollPosRows_ = int(kRowHeight * (unsigned(scrollPos_) / kRowHeight));
}

RECT TreeTableWidget::ViewRect() const { return ElementRect(hostWindowId_, treeName_); }

int TreeTableWidget::Resize(int defaultWidth, int defaultHeight) {
  const RECT view = ViewRect();
  const int width = view.right - view.left > 0 ? int(view.right - view.left) : defaultWidth;
  const int height = view.bottom - view.top > 0 ? int(view.bottom - view.top) : defaultHeight;
  if (width == viewWidth_ && height == viewHeight_) return 1;
  viewWidth_ = width;
  viewHeight_ = height;
  if (!BookmarkFacadeV3::IsOmbrixFSMode()) return 0;
  ClampOffset();
  RecomputeScrollRange();
  ApplyMeasuredSteps();
  Refresh(0);
  return 0;
}

void TreeTableWidget::BuildLayout(YzIXmlElement* container) {
  if (!rows_ || !container) return;
  rebuiltSinceLayout_ = false;
  copiesOffset_ = scrollOffset_;
  SetAttr(container, u"@tagname", u"layout");
  SetAttr(container, u"class", u"HBox");
  container->SetSizeByName(u"weight", 1, 1);
  ComPtr<YzIXmlElement> view = AppendChild(container);
  ComPtr<YzIXmlElement> bar = AppendChild(container);
  if (!view || !bar) return;
  const std::u16string barId = treeName_ + u"-ScrollBar";
  const std::pair<const char16_t*, std::u16string> texts[] = {
      {u"@tagname", u"layout"},
      {u"id", treeName_},
      {u"class", u"View"},
      {u"box-orient", u"vertical"},
      {u"onDragOver", u"TreeTableWidget.DragOver"},
      {u"onDragLeave", u"TreeTableWidget.DragLeave"},
      {u"onDragEnd", u"TreeTableWidget.DragEnd"},
      {u"onDragFeedback", u"TreeTableWidget.DragFeedback"},
      // The View's own drops reach the tree-table, which hands those below the rows on.
      {u"onDrop", u"TreeTableWidget.DropOnItem"},
      {u"onWheelUp", u"ScrollBarWidget.Clicked({'direction':'dec'})"},
      {u"onWheelDown", u"ScrollBarWidget.Clicked({'direction':'inc'})"},
      {u"scrollbar-id", barId},
      {u"method", u"drawwindow"},
      {u"src-id", u"skin://widget/Panel/panel_trans.png"}};
  for (const auto& [name, text] : texts) SetAttr(view.Get(), name, text);
  view->SetSizeByName(u"weight", 1, 1);
  view->SetRectByName(u"src-rect", 0, 0, 4, 4);
  view->SetRectByName(u"border-rect", 0, 0, 0, 0);
  view->SetRectByName(u"padding-rect", 0, 1, 0, 0);
  SetFlag(view.Get(), u"clipping", true);
  SetAttr(bar.Get(), u"id", barId);
  SetAttr(bar.Get(), u"@tagname", u"widget");
  SetAttr(bar.Get(), u"type", u"XmlWidget");
  SetAttr(bar.Get(), u"factory-id", u"ScrollBarWidget");
  bar->SetIntByName(u"top-weight", scrollPosRows_ - scrollMin_);
  bar->SetIntByName(u"bottom-weight", scrollMax_ - scrollPosRows_);
  bar->SetIntByName(u"knob-size", knobSize_);
  SetAttr(bar.Get(), u"target-id", treeName_);
  SetFlag(bar.Get(), u"visible", scrollBarShown_ && viewWidth_ >= 1 && viewHeight_ >= 1);
  ComPtr<YzIXmlElement> rowsRoot;
  if (FAILED(rows_->GetRoot(rowsRoot.Put())) || !rowsRoot) return;
  ComPtr<YzIXmlElement> row = firstVisibleId_.empty() ? ChildAt(rowsRoot.Get(), 0) : FindById(rows_.Get(), firstVisibleId_);
  ComPtr<YzIXmlDocument> viewDocument;
  view->GetDocument(viewDocument.Put());
  const int wanted = int(unsigned(viewHeight_) / kRowHeight) + 1;
  for (int shown = 0; row && shown < wanted; row = NextSibling(row.Get())) {
    CopyInto(viewDocument.Get(), view.Get(), nullptr, row.Get());
    if (Visible(row.Get())) ++shown;
  }
}

int TreeTableWidget::Refresh(int deltaRows) {
  if (viewWidth_ == 0 && viewHeight_ == 0) Resize(0, 0);
  UpdateScrollBar();
  ComPtr<YzIXmlElement> rowsRoot;
  if (!rows_ || FAILED(rows_->GetRoot(rowsRoot.Put())) || !rowsRoot) return 1;
  ComPtr<YzIXmlDocument> window = HostDocument(hostWindowId_);
  // After a rebuild of the rows (a store update, another label's list) the window still shows
  // the copies its last layout placed, and the rebuild's owner asks for the layout pass that
  // copies the new rows. Until then the copies stay as drawn: hiding one that the new rows push
  // out of view, or showing one at the place it had when hidden, would lose a click aimed at
  // what the screen shows, or give it to a row not drawn there. A scroll moves the copies
  // itself, and then they follow the rows again.
  const bool copiesAsDrawn = rebuiltSinceLayout_ && deltaRows == 0 && scrollOffset_ == copiesOffset_;
  YzIXmlDocument* copies = copiesAsDrawn ? nullptr : window.Get();
  ClearDropMarks(rows_.Get());
  if (window) ClearDropMarks(window.Get());
  if (copies) {
    ScrollRowsInto(copies, rowsRoot.Get(), deltaRows);
    rebuiltSinceLayout_ = false;
    copiesOffset_ = scrollOffset_;
  }
  WalkVisibleRows(copies, rowsRoot.Get(), deltaRows);
  PlaceDropIndicator(window.Get());
  for (const std::u16string& id : selectedIds_) {
    SetAttr(FindById(rows_.Get(), id).Get(), u"class", kSelectedClass);
    if (window) SetAttr(FindById(window.Get(), id).Get(), u"class", kSelectedClass);
  }
  return 0;
}

void TreeTableWidget::ClearDropMarks(YzIXmlDocument* document) {
  RemoveById(document, treeName_ + u"-DropIndicator");
  for (const std::u16string* id : {&previousDropTargetId_, &dropTargetId_})
    if (auto row = FindById(document, *id)) SetFlag(row.Get(), kHoverFlag, false);
}

// Copies in the rows that a scroll brings next to the View's ends, at most the scrolled number;
// a full pass hides every row first and lets the walk show those in view.
void TreeTableWidget::ScrollRowsInto(YzIXmlDocument* window, YzIXmlElement* rowsRoot, int deltaRows) {
  ComPtr<YzIXmlElement> view = FindById(window, treeName_);
  if (deltaRows == 0) {
    for (int i = 0, n = ChildCountOf(rowsRoot); i < n; ++i) ShowRow(window, ChildAt(rowsRoot, i).Get(), false);
    return;
  }
  if (!view) return;
  const int count = ChildCountOf(view.Get());
  ComPtr<YzIXmlElement> edge = ChildAt(view.Get(), deltaRows < 0 ? 0 : count - 1);
  ComPtr<YzIXmlElement> cursor = edge ? FindById(rows_.Get(), Attr(edge.Get(), u"id")) : ChildAt(rowsRoot, 0);
  for (int done = 0; cursor && done < std::abs(deltaRows);) {
    ComPtr<YzIXmlElement> next;
    if (deltaRows < 0 ? cursor->GetPreviousSibling(next.Put()) != S_OK : cursor->GetNextSibling(next.Put()) != S_OK)
      break;
    cursor = next;
    const std::u16string id = Attr(cursor.Get(), u"id");
    if (FindById(window, id)) continue;
    ComPtr<YzIXmlElement> first = deltaRows < 0 ? ChildAt(view.Get(), 0) : ComPtr<YzIXmlElement>();
    ComPtr<YzIXmlElement> copy = CopyInto(window, view.Get(), first.Get(), cursor.Get());
    FireWidgetUpdate(id, hostWindowId_, false);
    if (copy && !Visible(cursor.Get())) {
      SetFlag(copy.Get(), u"visible", false);
      RECT rect{};
      copy->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
      copy->SetRectByName(u"rect", rect.left, rect.top, rect.right, rect.top);
    }
    ++done;
  }
}

void TreeTableWidget::ShowRow(YzIXmlDocument* window, YzIXmlElement* row, bool show) {
  if (!row) return;
  if (Visible(row) != show) SetFlag(row, u"visible", show);
  ComPtr<YzIXmlElement> copy = FindById(window, Attr(row, u"id"));
  if (!copy) return;
  bool shown = false;
  copy->GetOwnBoolByName(u"visible", &shown, false);
  if (shown == show) return;
  SetFlag(copy.Get(), u"visible", show);
  RECT rect{};
  copy->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
  copy->SetRectByName(u"rect", rect.left, rect.top, rect.right, show ? rect.top + LONG(kRowHeight) : rect.top);
}

void TreeTableWidget::WalkVisibleRows(YzIXmlDocument* window, YzIXmlElement* rowsRoot, int deltaRows) {
  firstVisibleId_.clear();
  int budget = 2 * std::abs(deltaRows);
  int y = 0;
  ComPtr<YzIXmlElement> row = ChildAt(rowsRoot, 0);
  while (row) {
    if (y + int(kRowHeight) >= scrollOffset_ + viewHeight_) break;
    const bool inView = y >= scrollOffset_;
    const std::u16string id = Attr(row.Get(), u"id");
    if (inView && firstVisibleId_.empty()) firstVisibleId_ = id;
    const bool changed = Visible(row.Get()) != inView;
    ShowRow(window, row.Get(), inView);
    if (changed && deltaRows != 0 && --budget <= 0) break;
    y += int(kRowHeight);
    ComPtr<YzIXmlElement> next = NextSibling(row.Get());
    if (!IsFolderExpanded(id)) {
      // The rows of a collapsed folder stay in the document until the next rebuild.
      const int indent = Indent(row.Get());
      while (next && Indent(next.Get()) > indent) {
        ShowRow(window, next.Get(), false);
        next = NextSibling(next.Get());
      }
    }
    row = next;
  }
}

void TreeTableWidget::PlaceDropIndicator(YzIXmlDocument* window) {
  ComPtr<YzIXmlElement> target = FindById(rows_.Get(), dropTargetId_);
  if (!target) return;
  if (!dropInsert_) {
    SetFlag(target.Get(), kHoverFlag, true);
    if (auto copy = FindById(window, dropTargetId_)) SetFlag(copy.Get(), kHoverFlag, true);
    return;
  }
  const int indent = Indent(target.Get());
  auto fill = [&](YzIXmlElement* indicator) {
    if (!indicator) return;
    SetAttr(indicator, u"@tagname", u"item");
    SetAttr(indicator, u"id", treeName_ + u"-DropIndicator");
    SetAttr(indicator, u"method", u"drawbox");
    indicator->SetSizeByName(u"weight", 1, 0);
    SetAttr(indicator, u"src-id", u"skin://widget/common/cursor_v.png");
    indicator->SetSizeByName(u"min-size", 14, 32);
    // The negative margins let the line straddle two rows without taking room in the list.
    indicator->SetRectByName(u"margin-rect", indent + 1, -16, 1, -16);
    indicator->SetRectByName(u"border-rect", 7, 0, 7, 0);
  };
  auto place = [&](YzIXmlElement* reference) {
    ComPtr<YzIXmlElement> parent = ParentOf(reference);
    if (!dropAfter_) return InsertChild(parent.Get(), reference);
    ComPtr<YzIXmlElement> next = NextSibling(reference);
    return InsertChild(parent.Get(), next.Get());
  };
  fill(place(target.Get()).Get());
  if (ComPtr<YzIXmlElement> copy = FindById(window, dropTargetId_)) fill(place(copy.Get()).Get());
}

void TreeTableWidget::SetRowSelected(const std::u16string& rowId, bool selected) {
  const char16_t* cls = selected ? kSelectedClass : kItemClass;
  SetAttr(FindById(rows_.Get(), rowId).Get(), u"class", cls);
  SetAttr(FindById(HostDocument(hostWindowId_).Get(), rowId).Get(), u"class", cls);
}

void TreeTableWidget::SelectRow(const std::u16string& rowId) {
  selectedIds_.push_back(rowId);
  SetRowSelected(rowId, true);
}

void TreeTableWidget::ClearSelection() {
  for (const std::u16string& id : selectedIds_) SetRowSelected(id, false);
  selectedIds_.clear();
}

void TreeTableWidget::SetDropTarget(const std::u16string& rowId, bool insert, bool after) {
  if (rowId == dropTargetId_ && insert == dropInsert_ && after == dropAfter_) return;
  previousDropTargetId_ = dropTargetId_;
  dropTargetId_ = rowId;
  dropInsert_ = insert;
  dropAfter_ = after;
  Refresh(0);
  RequestUpdate();
}

int TreeTableWidget::DropZoneAt(const std::u16string& rowId, int y) {
  const RECT rect = ElementRect(hostWindowId_, rowId);
  const int quarter = int(kRowHeight / 4);
  if (rect.top + quarter < y && y < rect.bottom - quarter) return 0;
  return y > (rect.top + rect.bottom) / 2 ? 1 : -1;
}

void TreeTableWidget::RequestUpdate() {
  if (hostWindowId_.empty()) return;
  auto parameters = popup::NewParameters();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return;
  popup::Set(parameters.Get(), u"window-id", hostWindowId_);
  popup::Set(parameters.Get(), u"target-id", hostWindowId_ == u"MainWindow" ? u"PanelWidget" : u"");
  events->FireEventNow(u"XmlWidget.Update", parameters.Get(), nullptr);
}

HRESULT TreeTableWidget::ExpandFolder(const std::u16string& itemId, bool expand) {
  if (ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.BookmarkPanelSetting-CloseNotActiveTree", false)) {
    ComPtr<YzIXmlElement> item = FindById(source_.Get(), itemId);
    const std::u16string parentId = Attr(ParentOf(item.Get()).Get(), u"id");
    const std::u16string prefix = kFolderKeyPrefix + treeName_ + u"-";
    for (const std::u16string& key : SettingKeysWithPrefix(prefix)) {
      const std::u16string sibling = key.substr(prefix.size());
      ComPtr<YzIXmlElement> other = FindById(source_.Get(), sibling);
      if (!other || sibling == itemId || Attr(ParentOf(other.Get()).Get(), u"id") != parentId) continue;
      SetFolderExpanded(treeName_ + u"-" + sibling, false);
      if (folderRowUpdater_) folderRowUpdater_(*this, sibling, false);
    }
    RecountRows();
  }
  if (!itemId.empty()) SetFolderExpanded(treeName_ + u"-" + itemId, expand);
  if (folderRowUpdater_) folderRowUpdater_(*this, itemId, expand);
  RecountRows();
  return S_OK;
}

HRESULT TreeTableWidget::RevealChildren(YzIXmlElement* sourceElement) {
  const std::u16string id = Attr(sourceElement, u"id");
  const RECT row = ElementRect(hostWindowId_, treeName_ + u"-" + id);
  if (row.top < 1 || row.bottom < 1) return S_OK;
  ComPtr<YzIXmlElement> element = FindById(source_.Get(), id);
  if (!element) return E_FAIL;
  const int height = int(kRowHeight) * CountRows(element.Get());
  const RECT view = ViewRect();
  if (row.bottom + height <= view.bottom) return S_OK;
  int shift = 0;
  if (height < viewHeight_)
    shift = height - int(kRowHeight * (unsigned(view.bottom - row.bottom) / kRowHeight));
  else
    shift = int(kRowHeight * (unsigned(row.bottom - view.top) / kRowHeight)) - int(kRowHeight);
  scrollPos_ += shift;
  scrollOffset_ += shift;
  scrollPosRows_ = int(kRowHeight * (unsigned(scrollPos_) / kRowHeight));
  ClampOffset();
  return S_OK;
}

}  // namespace panel_labels
