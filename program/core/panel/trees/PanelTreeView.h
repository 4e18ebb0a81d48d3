// PanelTreeView: the native tree of the side panels. It wraps a tree-view control that its owner
// (PanelTreeControls) creates, keeps one record per row in a flat list whose positions are the
// rows' item data, paints every row itself (favicons, folder pictures, separators, the drop
// line), turns clicks and keys into "<prefix>.Item..." events, and is the OLE drag source and
// drop target of bookmarks, tabs, tab groups, links and shortcut files. It knows nothing of
// what the rows mean: the owner fills it and answers its events. UI thread; owned by its owner,
// it owns its drop target object, its favicon store reference and its decoded images.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WidgetDragData.h"
#include "WidgetDragHost.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "platform/commctrl.h"

class DibImage;

namespace panel {

enum class PanelTreeItemKind : int { Item = 0, Folder = 1, LabelFolder = 2, LinkItem = 3, TextItem = 4 };

struct PanelTreeItem {
  PanelTreeItemKind kind = PanelTreeItemKind::Item;
  std::u16string id;
  std::u16string url;
  std::u16string title;
  std::u16string icon;
  std::u16string openIcon;  // while expanded; `icon` when empty
  HTREEITEM handle = nullptr;
  std::u16string tip;
  int parentIndex = -1;  // -1: a root row
};

// Where a drop lands relative to the row under the pointer.
enum class InsertPosition : int { Top = 0, Bottom = 1, Folder = 2 };
const char16_t* InsertPositionName(InsertPosition position);

// The tree asks its parent to move the focus to the search box with this message.
inline constexpr UINT kFocusSearchBoxMessage = 0x8000 + 2001;
// Notifications that the host window hands back to the control that sent them.
inline constexpr UINT kReflectedNotify = 0x2000 + 0x004E;

// The file GraphicResourceService gives for a skin address; empty when it fails.
std::u16string ResolveSkinPath(const char16_t* address);
// Blends the source rectangle of the picture over the destination rectangle, stretched.
void DrawImagePart(HDC dc, const RECT& to, DibImage* image, int sx, int sy, int sw, int sh);

class PanelTreeView;
// The OLE drop target that hands a drag's stages to the tree; it borrows the tree, which revokes
// it before it goes.
ComPtr<IDropTarget> MakePanelTreeDropTarget(PanelTreeView* tree);

class PanelTreeView final : public WidgetDragHost {
 public:
  // Whether the left button, pressed at the client point, starts a drag before it comes up;
  // replaceable so that tests decide without a mouse.
  using DragDetector = std::function<bool(HWND window, POINT client)>;

  explicit PanelTreeView(std::u16string eventPrefix);
  ~PanelTreeView();
  PanelTreeView(const PanelTreeView&) = delete;
  PanelTreeView& operator=(const PanelTreeView&) = delete;

  // Takes over the owner's new tree window: its messages come here before the control's, and
  // what creation sets up (drop target, favicon store, colours) is done.
  void Attach(HWND tree);
  HWND Window() const { return window_; }

  int AddItem(const std::u16string& id, const std::u16string& title, const std::u16string& url,
              const std::u16string& tip, int parent);
  int AddFolder(const std::u16string& id, const std::u16string& title, const std::u16string& icon,
                const std::u16string& openIcon, const std::u16string& tip, int parent);
  int AddLabelFolder(const std::u16string& id, const std::u16string& title, const std::u16string& icon,
                     const std::u16string& openIcon, const std::u16string& tip, int parent);
  int AddLinkItem(const std::u16string& title, const std::u16string& url, const std::u16string& tip, int parent);
  int AddTextItem(const std::u16string& title, int parent);
  bool HasChildren(int index) const;
  bool IsExpanded(int index) const;
  void Expand(int index);
  void CollapseSiblings(int index);
  void ScrollIntoView(int index);
  void DeleteChildren(int index);
  void Clear();

  const std::vector<PanelTreeItem>& Items() const { return items_; }
  int IndexOf(HTREEITEM handle) const;
  COLORREF TextColor() const { return textColor_; }
  COLORREF BackgroundColor() const { return backgroundColor_; }
  // The decoded picture of the file, kept for later paints; null when it cannot be read.
  DibImage* ImageFor(const std::u16string& path);

  bool dragEnabled = true;
  std::u16string menuId;  // the owner's open popup menu, closed when a button is pressed here
  DragDetector dragDetector;

  // Drop decisions, also used by the drop target's callbacks.
  DWORD DropEffectFor(int index, const std::u16string& sourceType) const;
  InsertPosition InsertPositionAt(int index, int y) const;
  // "bookmark", "tab" or "tabgroup" with the id after the scheme, else "shortcutfile" or
  // "linktext" for a titled address, else empty.
  static std::u16string ClassifyDragSource(const WidgetDragData& data, std::u16string* droppedId);
  int DraggedIndex() const { return draggedIndex_; }
  int HoveredIndex() const { return hoveredIndex_; }
  InsertPosition CurrentInsertPosition() const { return insertPosition_; }

  // The OLE drop target's stages, in client coordinates of the tree.
  DWORD OnDragEnter(IDataObject* data, POINT client);
  DWORD OnDragOver(POINT client);
  void OnDragLeave();
  DWORD OnDrop(IDataObject* data, POINT client);
  // One auto-scroll step: one row up or down.
  void ScrollOneRow(bool up);

  // WidgetDragHost, for the data object and drop source of a drag that starts here.
  HWND DragWindowHandle() override { return window_; }
  std::u16string DragTemporaryFolder() override;
  WidgetDataObject* CurrentDragDataObject() override { return dragObject_; }
  ComPtr<YzIXmlElement> FindDragElement(const std::u16string&) override { return {}; }
  bool NotifyDragSource(YzIXmlElement*, const std::u16string&, HWND, UINT, int, int, const std::u16string&,
                        const WidgetDragTexts&, const std::u16string&) override {
    return false;
  }
  void NotifyDropTarget(HWND, UINT, int, int, int, const WidgetDragTexts&, const std::u16string&) override {}
  void QueryDropEffect(HWND, int, int, const WidgetDragTexts&, DWORD*) override {}

 private:
  static LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnReflectedNotify(NMHDR* header);
  void OnCreated();
  void ReadColors();

  int InsertItem(PanelTreeItem item, int parent);
  void DeleteDescendants(HTREEITEM parent);
  void RenumberItemData();
  int RowAt(POINT client) const;
  void SetItemState(HTREEITEM handle, UINT mask, UINT state);
  void MakeOnlySelected(HTREEITEM handle);
  void SelectItem(HTREEITEM handle, const char16_t* eventName);
  void RightClickItem(HTREEITEM handle, POINT client);
  void FireItemEvent(const std::u16string& name, const PanelTreeItem& item, int index,
                     std::initializer_list<std::pair<const char16_t*, std::u16string>> more);
  void CloseOwnersMenu();

  // Painting (PanelTreeViewPaint.cpp).
  LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
  void PaintRow(HDC dc, int index, UINT itemState);
  void PaintIndicator(HDC dc);
  DibImage* RowImage(const PanelTreeItem& item, bool expanded);

  // Dragging from the tree (PanelTreeViewDrag.cpp).
  void StartDrag(int index);
  void UpdateHover(POINT client);
  void StopAutoScroll();

  std::u16string eventPrefix_;
  HWND window_ = nullptr;
  std::vector<PanelTreeItem> items_;
  COLORREF textColor_ = 0;
  COLORREF backgroundColor_ = 0xFFFFFF;
  ComPtr<YzIFaviconManagerV3> favicons_;
  ComPtr<IDropTarget> dropTarget_;
  bool dropRegistered_ = false;
  std::map<std::u16string, std::unique_ptr<DibImage>> images_;  // decoded pictures by path
  bool swallowButtonUp_ = false;

  WidgetDragData dragData_;
  WidgetDataObject* dragObject_ = nullptr;  // the data object of the drag running from here
  int draggedIndex_ = -1;
  int hoveredIndex_ = -1;
  InsertPosition insertPosition_ = InsertPosition::Top;
  int indicatorTop_ = -1;
  bool autoScrolling_ = false;
};

}  // namespace panel
