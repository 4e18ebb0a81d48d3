// What the plug-in's trees know of their rows, apart from the control that draws them: each row's
// node answers its title, address and icon address, caches the icon holder of each expanded state
// and falls back to the default page icon where it may; the tab tree's rows are a backup's groups
// with their tabs. UI thread.
#pragma once

#include <string>
#include <vector>

#include "model/ImageCache.h"
#include "model/TabGroupDataUnit.h"

class TTarnwickTreeViewNode {
 public:
  virtual ~TTarnwickTreeViewNode() = default;
  virtual ComPtr<INodeIconGraphicHolder> GetFaviconCache(bool expanded) = 0;
  virtual void SetFaviconCache(bool expanded, INodeIconGraphicHolder* holder) = 0;
  virtual std::u16string URL() = 0;
  virtual std::u16string DisplayName() = 0;
  // The image address of the node's icon in that state; empty for none.
  virtual std::u16string GetNodeIconImageId(bool expanded) = 0;
  virtual bool IsSeparator() = 0;
  virtual bool HasURL() = 0;
  // Falls back to the default page icon when it has none of its own.
  virtual bool CanUseDefaultIcon() = 0;
};

// The row's hint: its title, then the address after a carriage return when it has one (the
// address alone without a title); nothing for a separator or no node.
std::u16string GetNodeHint(TTarnwickTreeViewNode* node);

// The icon a row shows in the state: the holder it cached, asked anew once the cache has
// dropped its bitmap; else the cache's icon of the node's image address, else, where the node
// may, the default page icon; null without a cache or an icon.
ComPtr<INodeIconGraphicHolder> NodeIcon(TTarnwickTreeViewNode* node, bool expanded, ITarnwickImageCacheManager* cache);

enum TTabTreeViewNodeType { tntNone, tntTab, tntTabGroup };

class TTabTreeViewNode final : public TTarnwickTreeViewNode {
 public:
  ITab* Tab() const { return FTab.Get(); }
  ITabGroup* TabGroup() const { return FTabGroup.Get(); }
  // Each clears the other.
  void SetTab(ITab* tab);
  void SetTabGroup(ITabGroup* group);
  TTabTreeViewNodeType NodeType() const { return FTabGroup ? tntTabGroup : FTab ? tntTab : tntNone; }
  bool HasTabGroupColorIndex() const { return NodeType() == tntTabGroup; }
  int TabGroupColorIndex() const { return FTabGroup ? FTabGroup->GetColorIndex() : -1; }

  ComPtr<INodeIconGraphicHolder> GetFaviconCache(bool expanded) override { return FFaviconCache[expanded]; }
  void SetFaviconCache(bool expanded, INodeIconGraphicHolder* holder) override {
    FFaviconCache[expanded] = ComPtr<INodeIconGraphicHolder>(holder);
  }
  std::u16string URL() override { return FTab ? FTab->GetURI() : std::u16string(); }
  std::u16string DisplayName() override;
  std::u16string GetNodeIconImageId(bool) override { return FTab ? u"favicon://" + FTab->GetURI() : std::u16string(); }
  bool IsSeparator() override { return false; }
  bool HasURL() override { return NodeType() == tntTab; }
  bool CanUseDefaultIcon() override { return NodeType() == tntTab; }

 private:
  ComPtr<ITab> FTab;
  ComPtr<ITabGroup> FTabGroup;
  ComPtr<INodeIconGraphicHolder> FFaviconCache[2];
};

// The group icon a group row draws from the strip of `loadedIcons` colour tiles: its colour
// index, or -1 (no icon) for a tab, a group without a colour or one past the strip.
int TabGroupIconIndex(const TTabTreeViewNode& node, int loadedIcons);

// The tab tree's rows for a backup: each group at the top level with its tabs below it, in the
// model's order, skipping what the model gives as nothing.
struct TTabTreeRow {
  int level = 0;
  std::u16string text;
  TTabTreeViewNode node;
};
std::vector<TTabTreeRow> TabTreeRows(ITabManager* manager);
