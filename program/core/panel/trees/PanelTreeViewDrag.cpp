// The tree as a drag source (a row's bookmark, address and title) and as a drop target: which
// rows take what, where a drop lands, the feedback while the pointer moves, scrolling at the
// edges, and the "<prefix>.Dropped" event that leaves the move to the owner.
#include <utility>

#include "dock/DropEffects.h"
#include "PanelTreeView.h"
#include "TabModelSupport.h"
#include "WidgetDataObject.h"
#include "WidgetDropSource.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/YzIEventService.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace panel {
namespace {

constexpr char16_t kBookmarkBarId[] = u"{00000000-0000-0000-1000-000000000004}";
constexpr char16_t kUnclassifiedId[] = u"{00000000-0000-0000-1000-000000000003}";
// OnDragOver sets one of these timers on the tree's window only while autoScrolling_ is false, so
// the two do not run together.
constexpr UINT_PTR kScrollUpTimer = 1;
constexpr UINT_PTR kScrollDownTimer = 2;
// Height in client pixels of the scroll band at either edge: in a tree 300 high, y below 20 starts
// the up timer and y above 280 the down timer.
constexpr int kScrollBand = 20;

// Turns OLE's screen points into the tree's client points and has ChooseDropEffect match the
// effect the tree wants against those the source allows. A refusal travels in the effect, not in
// the result, which is S_OK even then.
class PanelTreeDropTarget final : public tw::ComObject<PanelTreeDropTarget, IDropTarget> {
 public:
  explicit PanelTreeDropTarget(PanelTreeView* tree) : tree_(tree) {}

  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    // On entry the effect holds what the source allows and on return what the target picked, so it
    // is read before it is overwritten. Without a pointer all three effects count as allowed.
    const DWORD allowed = effect ? *effect : DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const DWORD wanted = tree_->OnDragEnter(data, ClientPoint(point));
    if (effect) *effect = DWORD(ChooseDropEffect(int(wanted), int(allowed)));
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL point, DWORD* effect) override {
    const DWORD allowed = effect ? *effect : DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const DWORD wanted = tree_->OnDragOver(ClientPoint(point));
    if (effect) *effect = DWORD(ChooseDropEffect(int(wanted), int(allowed)));
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    tree_->OnDragLeave();
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    const DWORD allowed = effect ? *effect : DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const DWORD wanted = tree_->OnDrop(data, ClientPoint(point));
    if (effect) *effect = DWORD(ChooseDropEffect(int(wanted), int(allowed)));
    return S_OK;
  }

 private:
  POINT ClientPoint(POINTL point) const {
    POINT client{point.x, point.y};
    ScreenToClient(tree_->Window(), &client);
    return client;
  }
  PanelTreeView* tree_;  // borrowed: the tree revokes the registration before it goes
};

}  // namespace

ComPtr<IDropTarget> MakePanelTreeDropTarget(PanelTreeView* tree) {
  return PanelTreeDropTarget::Make(tree);
}

std::u16string PanelTreeView::ClassifyDragSource(const WidgetDragData& data, std::u16string* droppedId) {
  static constexpr std::pair<const char16_t*, const char16_t*> kSchemes[] = {
      {u"bookmark://", u"bookmark"}, {u"tab://", u"tab"}, {u"tabgroup://", u"tabgroup"}};
  for (const auto& [scheme, type] : kSchemes) {
    const std::u16string prefix = scheme;
    if (data.object.compare(0, prefix.size(), prefix) == 0) {
      if (droppedId) *droppedId = data.object.substr(prefix.size());
      return type;
    }
  }
  if (droppedId) droppedId->clear();
  if (!data.title.empty() && !data.uri.empty()) return data.fileName.empty() ? u"linktext" : u"shortcutfile";
  return {};
}

// Hovering and dropping both ask here. A row outside the list, the dragged row itself and kinds
// other than Item and Folder refuse. An Item row also needs the sort setting to read "none"; a
// Folder row skips that check and so takes drops under any sort order.
DWORD PanelTreeView::DropEffectFor(int index, const std::u16string& sourceType) const {
  if (index < 0 || index >= static_cast<int>(items_.size()) || index == draggedIndex_) return DROPEFFECT_NONE;
  const PanelTreeItemKind kind = items_[std::size_t(index)].kind;
  if (kind != PanelTreeItemKind::Item && kind != PanelTreeItemKind::Folder) return DROPEFFECT_NONE;
  if (kind != PanelTreeItemKind::Folder) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    const char16_t* key = BookmarkFacadeV3::IsOmbrixFSMode() ? u"client.OmbrixFS-SortType" : u"client.FolderBookmark-SortType";
    if (ReadSettingText(properties.Get(), key) != u"none") return DROPEFFECT_NONE;
  }
  if (!IsBookmarkManagerAvailable()) return DROPEFFECT_NONE;
  if (sourceType == u"bookmark" || sourceType == u"tab" || sourceType == u"tabgroup" || sourceType == u"linktext")
    return DROPEFFECT_MOVE;
  if (sourceType == u"shortcutfile") return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

InsertPosition PanelTreeView::InsertPositionAt(int index, int y) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return InsertPosition::Top;
  RECT text{};
  HTREEITEM handle = items_[std::size_t(index)].handle;
  // TVM_GETITEMRECT expects the row's handle in the first bytes of the rectangle that it then
  // fills; TRUE limits the answer to the text part.
  std::memcpy(&text, &handle, sizeof handle);
  SendMessageW(window_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
  const int top = text.top, bottom = text.bottom, height = bottom - top;
  // With top 100 and bottom 120, y 100 to 104 means Top, 105 to 115 Folder and 116 onwards Bottom.
  // An expanded folder has no Bottom zone, since its children follow directly below it: there y
  // 118 still means Folder.
  if (items_[std::size_t(index)].kind == PanelTreeItemKind::Folder) {
    if (y < top + height / 4) return InsertPosition::Top;
    if (y <= top + 3 * height / 4 || IsExpanded(index)) return InsertPosition::Folder;
    return InsertPosition::Bottom;
  }
  return y >= (top + bottom) / 2 ? InsertPosition::Bottom : InsertPosition::Top;
}

// Sets the two fields from which PaintRow draws the feedback. A refusing row leaves
// insertPosition_ as it was, so that value counts only while hoveredIndex_ is not negative.
void PanelTreeView::UpdateHover(POINT client) {
  int row = RowAt(client);
  if (row < 0 && !items_.empty()) row = 0;  // empty space is judged against the first row
  const std::u16string type = ClassifyDragSource(dragData_, nullptr);
  if (DropEffectFor(row, type) == DROPEFFECT_NONE) {
    hoveredIndex_ = -1;
    return;
  }
  insertPosition_ = InsertPositionAt(row, client.y);
  hoveredIndex_ = row;
}

DWORD PanelTreeView::OnDragEnter(IDataObject* data, POINT client) {
  // OLE passes the data object on entry and on drop but not while the pointer moves, so its
  // contents are kept here for OnDragOver.
  dragData_ = WidgetDragData(data);
  if (!dragEnabled) return DROPEFFECT_NONE;
  UpdateHover(client);
  if (hoveredIndex_ < 0) return DROPEFFECT_NONE;
  return DropEffectFor(hoveredIndex_, ClassifyDragSource(dragData_, nullptr));
}

DWORD PanelTreeView::OnDragOver(POINT client) {
  if (!dragEnabled) return DROPEFFECT_NONE;
  UpdateHover(client);
  const DWORD effect = hoveredIndex_ < 0 ? DROPEFFECT_NONE : DropEffectFor(hoveredIndex_, ClassifyDragSource(dragData_, nullptr));
  RECT area{};
  GetClientRect(window_, &area);
  if (client.y < area.top + kScrollBand) {
    // Setting a timer again under the same id restarts its 100 ms, so without the flag the
    // frequent drag-over calls could put off the tick again and again.
    if (!autoScrolling_) autoScrolling_ = SetTimer(window_, kScrollUpTimer, 100, nullptr) != 0;
  } else if (client.y > area.bottom - kScrollBand) {
    if (!autoScrolling_) autoScrolling_ = SetTimer(window_, kScrollDownTimer, 100, nullptr) != 0;
  } else {
    StopAutoScroll();
  }
  // The drop mark is part of the rows' painting, so the whole tree is repainted at once to remove
  // the old mark and show the new one.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return effect;
}

void PanelTreeView::OnDragLeave() {
  hoveredIndex_ = -1;
  StopAutoScroll();
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

DWORD PanelTreeView::OnDrop(IDataObject* data, POINT client) {
  hoveredIndex_ = -1;
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  if (!dragEnabled) return DROPEFFECT_NONE;
  StopAutoScroll();
  if (data) dragData_ = WidgetDragData(data);
  std::u16string droppedId;
  const std::u16string type = ClassifyDragSource(dragData_, &droppedId);
  const int row = RowAt(client);
  if (row < 0 || type.empty()) return DROPEFFECT_NONE;
  const DWORD effect = DropEffectFor(row, type);
  const InsertPosition position = InsertPositionAt(row, client.y);
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return effect;
  auto parameters = tab::MakeParameters({{u"type", type},
                                         {u"insertPosition", InsertPositionName(position)},
                                         {u"hoveredItemId", items_[std::size_t(row)].id},
                                         {u"droppedItemId", droppedId},
                                         {u"title", dragData_.title},
                                         {u"uri", dragData_.uri}});
  events->FireEvent((eventPrefix_ + u".Dropped").c_str(), u"", parameters.Get(), false, false, nullptr);
  return effect;
}

void PanelTreeView::StopAutoScroll() {
  // The flag does not tell which timer runs, so both are killed; killing one that is not running
  // merely fails.
  KillTimer(window_, kScrollUpTimer);
  KillTimer(window_, kScrollDownTimer);
  autoScrolling_ = false;
}

void PanelTreeView::ScrollOneRow(bool up) {
  auto first = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  if (!first) return;
  auto next = reinterpret_cast<HTREEITEM>(
      SendMessageW(window_, TVM_GETNEXTITEM, up ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(first)));
  // With TVGN_FIRSTVISIBLE this message only scrolls the row to the top and leaves the selection
  // alone.
  if (next) SendMessageW(window_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(next));
}

std::u16string PanelTreeView::DragTemporaryFolder() {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  return length ? std::u16string(buffer, length) : std::u16string();
}

void PanelTreeView::StartDrag(int index) {
  draggedIndex_ = index;
  const PanelTreeItem item = items_[std::size_t(index)];
  if (item.id == kBookmarkBarId || item.id == kUnclassifiedId) return;
  auto data = WidgetDataObject::Make(static_cast<WidgetDragHost*>(this), nullptr, 0, 0, 0, 0);
  WidgetDragTexts texts;
  texts.uri = item.url;
  texts.title = item.title;
  texts.text = item.url;
  if (item.kind != PanelTreeItemKind::LinkItem) texts.object = u"bookmark://" + item.id;
  if (item.kind == PanelTreeItemKind::Item)
    texts.fileName = std::u16string(MakeValidFileName(item.title.c_str()).GetString()) + u".url";
  data->SetTexts(texts, u"");
  auto source = WidgetDropSource::Make(static_cast<WidgetDragHost*>(this));
  // A borrowed pointer for CurrentDragDataObject, valid while `data` holds the object. DoDragDrop
  // returns only when the drag has ended, so the pointer is set before it and cleared right after.
  dragObject_ = data.Get();
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data.Get(), source.Get(), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  dragObject_ = nullptr;
}

}  // namespace panel
