// The nodes of a bookmark tree (the recovery dialog's and the editor's folder pane) apart from
// the control that draws them: one node per shown item, folder nodes keeping their children in
// step with their folder's list as it changes, and an optional search-result folder as a last
// root. The control mirrors the nodes it is told have changed. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/BookmarkDataUnit.h"
#include "model/BookmarkSort.h"
#include "views/TreeViewNodes.h"

inline constexpr TBookmarkItemTypeSet BookmarkTypes(std::initializer_list<TBookmarkItemType> types) {
  TBookmarkItemTypeSet set = 0;
  for (TBookmarkItemType type : types) set |= 1u << type;
  return set;
}

class TBookmarkTreeNodes;

class TBookmarkTreeViewNode final : public TTarnwickTreeViewNode {
 public:
  TBookmarkTreeViewNode(TBookmarkTreeNodes& tree, TBookmarkTreeViewNode* parent) : FTree(tree), FParent(parent) {}
  ~TBookmarkTreeViewNode() override;
  TBookmarkTreeViewNode(const TBookmarkTreeViewNode&) = delete;
  TBookmarkTreeViewNode& operator=(const TBookmarkTreeViewNode&) = delete;

  IBookmarkItem* BookmarkItem() const { return FBookmarkItem.Get(); }
  // A folder's node listens to the folder's list from here on.
  void SetBookmarkItem(IBookmarkItem* item);
  bool IsSearchFolder = false;
  int IndexForSort = 0;
  std::u16string Text;
  TBookmarkTreeViewNode* Parent() const { return FParent; }
  std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& Children() { return FChildren; }

  ComPtr<INodeIconGraphicHolder> GetFaviconCache(bool expanded) override;
  void SetFaviconCache(bool expanded, INodeIconGraphicHolder* holder) override;
  std::u16string URL() override;
  std::u16string DisplayName() override { return FBookmarkItem ? FBookmarkItem->Get_Name() : std::u16string(); }
  std::u16string GetNodeIconImageId(bool expanded) override;
  bool IsSeparator() override { return FBookmarkItem && FBookmarkItem->IsSeparator(); }
  bool HasURL() override { return FBookmarkItem && FBookmarkItem->IsBookmark(); }
  bool CanUseDefaultIcon() override { return HasURL(); }

 private:
  void Listen(bool on);

  TBookmarkTreeNodes& FTree;
  TBookmarkTreeViewNode* FParent;
  ComPtr<IBookmarkItem> FBookmarkItem;
  std::vector<std::unique_ptr<TBookmarkTreeViewNode>> FChildren;
  ComPtr<IBookmarkItemListChangeEventListener> FBookmarkItemListListener;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TBookmarkTreeNodes {
 public:
  // Called after nodes were added, removed or reordered below the node (null: the roots).
  std::function<void(TBookmarkTreeViewNode* node)> OnNodesChanged;

  std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& Roots() { return FRoots; }
  TBookmarkManagementMode Mode() const { return FBookmarkManagementMode; }
  // The list's items at the top level, sorted first by `sort` when one is given.
  void BookmarkTreeViewUpdate(IBookmarkItemList* list, TBookmarkManagementMode mode, const TBookmarkItemCompare* sort,
                              TBookmarkItemTypeSet types);
  // One root for the folder with its children below it; later changes add only these kinds.
  void BookmarkTreeViewUpdateUseRootFolder(IBookmarkFolder* root, TBookmarkItemTypeSet types);
  void SetSearchFolder(IBookmarkFolder* folder);
  TBookmarkTreeViewNode* FindBookmarkItemNode(IBookmarkItem* item);
  TBookmarkTreeViewNode* FindBookmarkItemFromGuid(const std::u16string& guid);
  TBookmarkTreeViewNode* FindSearchFolder();

 private:
  friend class TBookmarkTreeViewNode;
  void AddItemNodes(TBookmarkTreeViewNode* parent, IBookmarkItemList* list, TBookmarkItemTypeSet types);
  void AddItemNode(TBookmarkTreeViewNode* parent, IBookmarkItem* item, TBookmarkItemTypeSet types);
  void SyncChildren(TBookmarkTreeViewNode* node, IBookmarkItemList* list);
  void UpdateSearchFolderNode();
  std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& ChildrenOf(TBookmarkTreeViewNode* parent) {
    return parent ? parent->Children() : FRoots;
  }
  void Changed(TBookmarkTreeViewNode* node) {
    if (OnNodesChanged) OnNodesChanged(node);
  }

  std::vector<std::unique_ptr<TBookmarkTreeViewNode>> FRoots;
  TBookmarkManagementMode FBookmarkManagementMode = bmmFolder;
  TBookmarkItemTypeSet FSaveBookmarkItemTypeSet = 0;
  ComPtr<IBookmarkFolder> FSearchFolder;
};
