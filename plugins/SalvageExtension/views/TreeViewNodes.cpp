/*
 * Answers what a tree row shows, whatever kind of node it has: its hint and its icon, which is
 * cached on the node between paints. It also flattens a backup's groups and tabs into a list of
 * rows with levels.
 */
#include "views/TreeViewNodes.h"

std::u16string GetNodeHint(TTarnwickTreeViewNode* node) {
  if (!node || node->IsSeparator()) return {};
  std::u16string hint = node->DisplayName();
  if (node->HasURL() && !node->URL().empty()) hint += (hint.empty() ? u"" : u"\r") + node->URL();
  return hint;
}

ComPtr<INodeIconGraphicHolder> NodeIcon(TTarnwickTreeViewNode* node, bool expanded, ITarnwickImageCacheManager* cache) {
  if (!node) return {};
  ComPtr<INodeIconGraphicHolder> holder = node->GetFaviconCache(expanded);
  // A holder can outlive its bitmap; it is then forgotten and asked for again below.
  if (holder && !holder->GetGraphic()) {
    node->SetFaviconCache(expanded, nullptr);
    holder = nullptr;
  }
  if (!holder && cache) {
    const std::u16string image = node->GetNodeIconImageId(expanded);
    if (!image.empty()) holder = cache->GetImage(image);
    if (!holder && node->CanUseDefaultIcon()) holder = cache->GetImage(u"favicon://default.ico");
    // Storing null does not record a failure: the next call finds nothing cached and asks again.
    node->SetFaviconCache(expanded, holder.Get());
  }
  return holder && holder->GetGraphic() ? holder : ComPtr<INodeIconGraphicHolder>();
}

void TTabTreeViewNode::SetTab(ITab* tab) {
  FTab = ComPtr<ITab>(tab);
  // Needed because DisplayName looks at the tab first and NodeType at the group first; with both
  // set they would disagree.
  FTabGroup = nullptr;
}

void TTabTreeViewNode::SetTabGroup(ITabGroup* group) {
  FTabGroup = ComPtr<ITabGroup>(group);
  FTab = nullptr;
}

std::u16string TTabTreeViewNode::DisplayName() {
  if (FTab) return FTab->GetTitle();
  return FTabGroup ? FTabGroup->GetTitle() : std::u16string();
}

int TabGroupIconIndex(const TTabTreeViewNode& node, int loadedIcons) {
  const int index = node.TabGroupColorIndex();
  // With 8 tiles loaded, index 7 is kept and 8 becomes -1.
  return node.NodeType() == tntTabGroup && index >= 0 && index < loadedIcons ? index : -1;
}

std::vector<TTabTreeRow> TabTreeRows(ITabManager* manager) {
  // Two groups with two tabs and one give the levels 0, 1, 1, 0, 1. Rows move as the vector grows,
  // so a node's address may be handed to a tree only once the list is complete.
  std::vector<TTabTreeRow> rows;
  for (INT g = 0; manager && g < manager->GetCount(); ++g) {
    ComPtr<ITabGroup> group = manager->GetItem(g);
    if (!group) continue;
    TTabTreeRow groupRow;
    groupRow.node.SetTabGroup(group.Get());
    groupRow.text = groupRow.node.DisplayName();
    rows.push_back(std::move(groupRow));
    for (INT t = 0; t < group->GetCount(); ++t) {
      ComPtr<ITab> tab = group->GetItem(t);
      if (!tab) continue;
      TTabTreeRow tabRow;
      tabRow.level = 1;
      tabRow.node.SetTab(tab.Get());
      tabRow.text = tabRow.node.DisplayName();
      rows.push_back(std::move(tabRow));
    }
  }
  return rows;
}
