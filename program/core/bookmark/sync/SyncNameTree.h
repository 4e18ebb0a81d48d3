// One document's structure under one key, as the merge sees it: an ordered tree of ids, each node
// with its item's members (texts, numbers and arrays). The tree owns its nodes; links between
// them are plain pointers. A move that would put a node into its own subtree is refused, so every
// node stays reachable from the top. One thread at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_library/WideJsonValue.h"

namespace bookmark {

struct SyncNode {
  std::u16string id;
  WideJsonObject attributes;
  SyncNode* parent = nullptr;
  std::vector<SyncNode*> children;

  std::u16string Text(const std::u16string& key) const;
  // The integer part of a numeric member as an unsigned 32-bit value; 0 without one.
  std::uint32_t Time(const std::u16string& key) const;
  bool HasNumber(const std::u16string& key) const;
  SyncNode* NextSibling() const;
  SyncNode* PreviousSibling() const;
};

class SyncNameTree {
 public:
  explicit SyncNameTree(const std::u16string& topId);
  SyncNameTree(const SyncNameTree& other);
  SyncNameTree& operator=(const SyncNameTree&) = delete;

  SyncNode* Top() const { return top_; }
  // The first node listed with the id; null when there is none.
  SyncNode* Find(const std::u16string& id) const;
  SyncNode* AppendChild(SyncNode* parent, const std::u16string& id);
  SyncNode* InsertAfter(SyncNode* sibling, const std::u16string& id);
  SyncNode* InsertFirst(SyncNode* parent, const std::u16string& id);
  // Moves with the subtree; false, and nothing moved, when the place lies inside the node.
  bool MoveBefore(SyncNode* node, SyncNode* sibling);
  bool MoveAfter(SyncNode* node, SyncNode* sibling);
  bool MoveFirstChild(SyncNode* node, SyncNode* parent);
  bool MoveLastChild(SyncNode* node, SyncNode* parent);
  void Erase(SyncNode* node);
  // A node, then its children in order, each with its subtree.
  void PreOrder(const std::function<void(SyncNode*)>& visit) const;
  bool IsInside(const SyncNode* node, const SyncNode* ancestor) const;

 private:
  SyncNode* Make(const std::u16string& id);
  void Unlink(SyncNode* node);
  void Index(SyncNode* node);

  std::vector<std::unique_ptr<SyncNode>> nodes_;
  std::unordered_map<std::u16string, SyncNode*> index_;
  SyncNode* top_ = nullptr;
};

// Merges the structure of three trees into the result (which starts as a copy of the base).
void MergeNameTrees(const SyncNameTree& base, const SyncNameTree& local, const SyncNameTree& server, SyncNameTree& result);

}  // namespace bookmark
