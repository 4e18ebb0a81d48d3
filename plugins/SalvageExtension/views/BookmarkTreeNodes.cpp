/*
 * Builds and maintains a tree of nodes that mirrors a bookmark list. Either update call throws the
 * roots away and rebuilds them recursively through AddItemNodes and AddItemNode, then puts the
 * search folder's root back and reports a change of the roots. While a node holds a folder, it
 * listens to that folder's list; a change there comes back into SyncChildren, which adjusts that
 * node's children alone and reports that node. Parents own their children, so dropping a node
 * drops its whole subtree and its listeners.
 */
#include "views/BookmarkTreeNodes.h"

#include <algorithm>

namespace {

// Asks for a container rather than a folder, so whatever holds items gets child nodes; a null item
// or a plain bookmark gives a null list, which AddItemNodes takes as empty.
ComPtr<IBookmarkItemList> ChildListOf(IBookmarkItem* item) {
  if (!item) return {};
  if (ComPtr<IBookmarkContainer> container = item->AsContainer()) return container->Get_Items();
  return {};
}

// Finds the first node, depth first in node order, that the test takes.
template <class Test>
TBookmarkTreeViewNode* FindNode(std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes, const Test& test) {
  // A node is tested before its children and those before its next sibling, so with several
  // matches the topmost in display order wins.
  for (auto& node : nodes) {
    if (test(*node)) return node.get();
    if (TBookmarkTreeViewNode* found = FindNode(node->Children(), test)) return found;
  }
  return nullptr;
}

}  // namespace

// The flag goes down before the listener is removed, so a notification already under way in the
// list finds it false and leaves the dead node alone.
TBookmarkTreeViewNode::~TBookmarkTreeViewNode() {
  *FAlive = false;
  Listen(false);
}

void TBookmarkTreeViewNode::Listen(bool on) {
  // Only folders are listened to; for another kind of item, or none, both directions do nothing.
  ComPtr<IBookmarkFolder> folder = FBookmarkItem ? FBookmarkItem->AsFolder() : ComPtr<IBookmarkFolder>();
  if (!folder) return;
  if (!on) {
    // Removal needs the very listener that was added, which is why the node keeps it in a field.
    if (FBookmarkItemListListener) folder->Get_Items()->RemoveListener(FBookmarkItemListListener.Get());
    FBookmarkItemListListener = nullptr;
    return;
  }
  // A list may tell its listeners after one of them removed another's node: the flag says so.
  std::shared_ptr<bool> alive = FAlive;
  // The listener holds its own share of the flag, so it can still read it after the node is gone;
  // the bare `this` is used only while the flag is true.
  FBookmarkItemListListener = TBookmarkItemFactory::CreateListener([this, alive](IBookmarkItemList* list) {
    if (*alive) FTree.SyncChildren(this, list);
  });
  folder->Get_Items()->AddListener(FBookmarkItemListListener.Get());
}

void TBookmarkTreeViewNode::SetBookmarkItem(IBookmarkItem* item) {
  // Setting the same item again, or null on an empty node, keeps the present listener.
  if (item ? item->IsSame(FBookmarkItem.Get()) : !FBookmarkItem) return;
  // Must run while FBookmarkItem is still the old item: Listen finds the list to leave through it.
  Listen(false);
  FBookmarkItem = ComPtr<IBookmarkItem>(item);
  Listen(true);
}

ComPtr<INodeIconGraphicHolder> TBookmarkTreeViewNode::GetFaviconCache(bool expanded) {
  if (!FBookmarkItem) return {};
  ComPtr<IUnknown> cached = FBookmarkItem->Get_FaviconCache(expanded);
  // The holder is kept on the bookmark item, not on the node, as a plain IUnknown. An object
  // without the holder interface leaves this null, which NodeIcon treats as nothing cached.
  ComPtr<INodeIconGraphicHolder> holder;
  if (cached) cached->QueryInterface(__uuidof(INodeIconGraphicHolder), holder.PutVoid());
  return holder;
}

void TBookmarkTreeViewNode::SetFaviconCache(bool expanded, INodeIconGraphicHolder* holder) {
  if (FBookmarkItem) FBookmarkItem->Set_FaviconCache(expanded, holder);
}

std::u16string TBookmarkTreeViewNode::URL() {
  ComPtr<IBookmark> bookmark = FBookmarkItem ? FBookmarkItem->AsBookmark() : ComPtr<IBookmark>();
  return bookmark ? bookmark->Get_URL() : std::u16string();
}

std::u16string TBookmarkTreeViewNode::GetNodeIconImageId(bool expanded) {
  // The mark goes before the item's own icon, so the search root shows the search picture although
  // it also has a folder behind it.
  if (IsSearchFolder) return u"skin://widget/module/BookmarkEditor/Search.png";
  return FBookmarkItem ? FBookmarkItem->GetIconPath(expanded) : std::u16string();
}

void TBookmarkTreeNodes::AddItemNodes(TBookmarkTreeViewNode* parent, IBookmarkItemList* list, TBookmarkItemTypeSet types) {
  for (INT i = 0; list && i < list->Count(); ++i) {
    ComPtr<IBookmarkItem> item = list->Get_Item(i);
    // The set has one bit per item type: a set of 6 (binary 110) takes types 1 and 2 and refuses
    // type 0. A refused item's children are not visited either, since the descent happens in
    // AddItemNode.
    if (types & (1u << item->Get_ItemType())) AddItemNode(parent, item.Get(), types);
  }
}

void TBookmarkTreeNodes::AddItemNode(TBookmarkTreeViewNode* parent, IBookmarkItem* item, TBookmarkItemTypeSet types) {
  auto node = std::make_unique<TBookmarkTreeViewNode>(*this, parent);
  node->Text = item->Get_Name();
  node->SetBookmarkItem(item);
  // Taken before the move empties `node`; it stays valid when the sibling vector grows, because
  // the vector holds pointers and not the nodes themselves.
  TBookmarkTreeViewNode* added = node.get();
  ChildrenOf(parent).push_back(std::move(node));
  AddItemNodes(added, ChildListOf(item).Get(), types);
}

void TBookmarkTreeNodes::BookmarkTreeViewUpdate(IBookmarkItemList* list, TBookmarkManagementMode mode,
                                                const TBookmarkItemCompare* sort, TBookmarkItemTypeSet types) {
  FBookmarkManagementMode = mode;
  // Sorts the list itself before any node is made, so the new nodes simply follow the list's
  // order.
  if (sort && list) SortTree(list, *sort);
  FRoots.clear();
  AddItemNodes(nullptr, list, types);
  // Clearing the roots also dropped the search folder's node, so it is made again here, after the
  // others, to stay last.
  UpdateSearchFolderNode();
  Changed(nullptr);
}

void TBookmarkTreeNodes::BookmarkTreeViewUpdateUseRootFolder(IBookmarkFolder* root, TBookmarkItemTypeSet types) {
  // Without a folder the tree, its mode and the saved types stay as they were.
  if (!root) return;
  FBookmarkManagementMode = bmmFolder;
  // Kept for SyncChildren, which filters the items added later by the same types.
  FSaveBookmarkItemTypeSet = types;
  FRoots.clear();
  auto node = std::make_unique<TBookmarkTreeViewNode>(*this, nullptr);
  node->Text = root->Get_Name();
  node->SetBookmarkItem(root);
  TBookmarkTreeViewNode* added = node.get();
  FRoots.push_back(std::move(node));
  AddItemNodes(added, root->Get_Items().Get(), types);
  UpdateSearchFolderNode();
  Changed(nullptr);
}

void TBookmarkTreeNodes::SyncChildren(TBookmarkTreeViewNode* node, IBookmarkItemList* list) {
  auto& children = node->Children();
  // Nodes whose item has left the list go first, taking their subtrees and listeners with them.
  children.erase(std::remove_if(children.begin(), children.end(),
                                [&](const auto& child) { return !child->BookmarkItem() || list->IndexOf(child->BookmarkItem()) < 0; }),
                 children.end());
  for (INT i = 0; i < list->Count(); ++i) {
    ComPtr<IBookmarkItem> item = list->Get_Item(i);
    // Children that stay keep their nodes and so their subtrees; only an item of a saved type that
    // has no node yet gets one, appended at the end and put in place below.
    if (!(FSaveBookmarkItemTypeSet & (1u << item->Get_ItemType()))) continue;
    if (std::none_of(children.begin(), children.end(), [&](const auto& child) { return child->BookmarkItem() == item.Get(); }))
      AddItemNode(node, item.Get(), FSaveBookmarkItemTypeSet);
  }
  if (ComPtr<IBookmarkFolder> folder = node->BookmarkItem() ? node->BookmarkItem()->AsFolder() : ComPtr<IBookmarkFolder>()) {
    std::vector<IBookmarkItem*> subfolders;
    for (INT i = 0; i < list->Count(); ++i)
      if (list->Get_Item(i)->IsFolder()) subfolders.push_back(list->Get_Item(i).Get());
    // The sizes are compared first because std::equal reads as many subfolders as there are
    // children.
    const bool inOrder = subfolders.size() == children.size() &&
                         std::equal(children.begin(), children.end(), subfolders.begin(),
                                    [](const auto& child, IBookmarkItem* item) { return item->IsSame(child->BookmarkItem()); });
    if (!inOrder) {
      // Positions count the whole list, including items without a node. With folder A, a bookmark
      // and folder C in the list and nodes C, A, the nodes get 2 and 0 and are sorted to A, C.
      for (auto& child : children) child->IndexForSort = list->IndexOf(child->BookmarkItem());
      std::stable_sort(children.begin(), children.end(),
                       [](const auto& a, const auto& b) { return a->IndexForSort < b->IndexForSort; });
    }
  }
  Changed(node);
}

void TBookmarkTreeNodes::SetSearchFolder(IBookmarkFolder* folder) {
  const bool same = folder ? folder->IsSame(FSearchFolder.Get()) : !FSearchFolder;
  if (same) return;
  FSearchFolder = ComPtr<IBookmarkFolder>(folder);
  UpdateSearchFolderNode();
  Changed(nullptr);
}

// Keeps at most one marked root in step with FSearchFolder: adds it when missing, reuses the node
// when the folder changes, erases it when the folder is null. It does not notify; the callers do
// that once their own changes are complete.
void TBookmarkTreeNodes::UpdateSearchFolderNode() {
  auto marked = std::find_if(FRoots.begin(), FRoots.end(), [](const auto& node) { return node->IsSearchFolder; });
  if (marked == FRoots.end()) {
    if (!FSearchFolder) return;
    auto node = std::make_unique<TBookmarkTreeViewNode>(*this, nullptr);
    node->IsSearchFolder = true;
    node->Text = FSearchFolder->Get_Name();
    node->SetBookmarkItem(FSearchFolder.Get());
    FRoots.push_back(std::move(node));
  } else if (FSearchFolder) {
    (*marked)->SetBookmarkItem(FSearchFolder.Get());
    (*marked)->Text = FSearchFolder->Get_Name();
  } else {
    FRoots.erase(marked);
  }
}

TBookmarkTreeViewNode* TBookmarkTreeNodes::FindBookmarkItemNode(IBookmarkItem* item) {
  // A null item matches nothing, so the search ends with null.
  return FindNode(FRoots, [&](TBookmarkTreeViewNode& node) { return item && item->IsSame(node.BookmarkItem()); });
}

TBookmarkTreeViewNode* TBookmarkTreeNodes::FindBookmarkItemFromGuid(const std::u16string& guid) {
  return FindNode(FRoots, [&](TBookmarkTreeViewNode& node) { return node.BookmarkItem() && node.BookmarkItem()->Get_GuidStr() == guid; });
}

TBookmarkTreeViewNode* TBookmarkTreeNodes::FindSearchFolder() {
  return FindNode(FRoots, [](TBookmarkTreeViewNode& node) { return node.IsSearchFolder; });
}
