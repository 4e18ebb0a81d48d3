/*
 * Keeps an ordered tree of ids with an index from id to node, and merges a base, a local and a
 * server tree into a result that starts as a copy of the base. Nodes live in nodes_ until the tree
 * goes; moving or erasing changes links and the index, never ownership. The merge runs in fixed
 * steps over one list of ids: mark deletions, add, take attributes, order children, move, retry
 * unfinished moves, then erase what is still marked. Erasing waits until last because an addition,
 * edit or move made by the other side can clear the mark.
 */
#include "SyncNameTree.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace bookmark {

std::u16string SyncNode::Text(const std::u16string& key) const {
  auto it = attributes.find(key);
  if (it == attributes.end()) return {};
  const auto* text = it->second.GetPayload<std::u16string>();
  return text ? *text : std::u16string();
}

bool SyncNode::HasNumber(const std::u16string& key) const {
  auto it = attributes.find(key);
  return it != attributes.end() && it->second.IsNumber();
}

// The value wraps at 32 bits: 4294967298 reads as 2, and -1 as 4294967295. Converting NaN or a
// double beyond the 64-bit range is undefined in C++, hence the NaN test and the clamp.
std::uint32_t SyncNode::Time(const std::u16string& key) const {
  if (!HasNumber(key)) return 0;
  const double number = std::trunc(attributes.at(key).NumberRef());
  if (std::isnan(number)) return 0;
  return std::uint32_t(std::int64_t(std::clamp(number, -9.2e18, 9.2e18)));
}

SyncNode* SyncNode::NextSibling() const {
  if (!parent) return nullptr;
  auto& list = parent->children;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
}

SyncNode* SyncNode::PreviousSibling() const {
  if (!parent) return nullptr;
  auto& list = parent->children;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() || it == list.begin() ? nullptr : *(it - 1);
}

SyncNameTree::SyncNameTree(const std::u16string& topId) { top_ = Make(topId); }

SyncNameTree::SyncNameTree(const SyncNameTree& other) {
  top_ = Make(other.top_->id);
  top_->attributes = other.top_->attributes;
  std::vector<std::pair<const SyncNode*, SyncNode*>> stack{{other.top_, top_}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    // Children are made in order before descending, so the index meets ids in pre-order of
    // each level; a duplicate id is rare enough that which copy the index finds hardly matters.
    std::vector<std::pair<const SyncNode*, SyncNode*>> made;
    for (const SyncNode* child : from->children) {
      SyncNode* copy = AppendChild(to, child->id);
      copy->attributes = child->attributes;
      made.push_back({child, copy});
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) stack.push_back(*it);
  }
}

SyncNode* SyncNameTree::Make(const std::u16string& id) {
  // Each node is allocated on its own, so pointers to it hold when nodes_ grows. It has no parent
  // until the caller links it in.
  nodes_.push_back(std::make_unique<SyncNode>());
  SyncNode* node = nodes_.back().get();
  node->id = id;
  Index(node);
  return node;
}

// emplace keeps an existing entry: a second node with the same id stands in the tree, but Find
// goes on returning the first.
void SyncNameTree::Index(SyncNode* node) { index_.emplace(node->id, node); }

SyncNode* SyncNameTree::Find(const std::u16string& id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : it->second;
}

SyncNode* SyncNameTree::AppendChild(SyncNode* parent, const std::u16string& id) {
  SyncNode* node = Make(id);
  node->parent = parent;
  parent->children.push_back(node);
  return node;
}

SyncNode* SyncNameTree::InsertAfter(SyncNode* sibling, const std::u16string& id) {
  SyncNode* node = Make(id);
  // A sibling without a parent, such as the top, is not in the list searched below, so the new
  // node goes to the end of the top's children.
  SyncNode* parent = sibling->parent ? sibling->parent : top_;
  auto it = std::find(parent->children.begin(), parent->children.end(), sibling);
  node->parent = parent;
  parent->children.insert(it == parent->children.end() ? it : it + 1, node);
  return node;
}

SyncNode* SyncNameTree::InsertFirst(SyncNode* parent, const std::u16string& id) {
  SyncNode* node = Make(id);
  node->parent = parent;
  parent->children.insert(parent->children.begin(), node);
  return node;
}

// A node counts as inside itself, so the move methods also refuse to place a node relative to
// itself.
bool SyncNameTree::IsInside(const SyncNode* node, const SyncNode* ancestor) const {
  for (const SyncNode* walk = node; walk; walk = walk->parent)
    if (walk == ancestor) return true;
  return false;
}

void SyncNameTree::Unlink(SyncNode* node) {
  if (!node->parent) return;
  auto& list = node->parent->children;
  list.erase(std::remove(list.begin(), list.end(), node), list.end());
  node->parent = nullptr;
}

bool SyncNameTree::MoveBefore(SyncNode* node, SyncNode* sibling) {
  if (node == top_ || !sibling->parent || IsInside(sibling, node)) return false;
  // Unlinked before the position is looked up, because both nodes may share a list and removal
  // shifts what follows. The sibling is not the node itself, so the search finds it.
  Unlink(node);
  auto& list = sibling->parent->children;
  list.insert(std::find(list.begin(), list.end(), sibling), node);
  node->parent = sibling->parent;
  return true;
}

bool SyncNameTree::MoveAfter(SyncNode* node, SyncNode* sibling) {
  if (node == top_ || !sibling->parent || IsInside(sibling, node)) return false;
  Unlink(node);
  auto& list = sibling->parent->children;
  list.insert(std::find(list.begin(), list.end(), sibling) + 1, node);
  node->parent = sibling->parent;
  return true;
}

bool SyncNameTree::MoveFirstChild(SyncNode* node, SyncNode* parent) {
  if (node == top_ || IsInside(parent, node)) return false;
  Unlink(node);
  parent->children.insert(parent->children.begin(), node);
  node->parent = parent;
  return true;
}

bool SyncNameTree::MoveLastChild(SyncNode* node, SyncNode* parent) {
  if (node == top_ || IsInside(parent, node)) return false;
  Unlink(node);
  parent->children.push_back(node);
  node->parent = parent;
  return true;
}

// Takes the subtree along, but the nodes stay allocated in nodes_, so pointers to them remain
// valid. Erasing a node that already went with its ancestor changes nothing more in the tree.
void SyncNameTree::Erase(SyncNode* node) {
  if (node == top_) return;
  Unlink(node);
  std::vector<SyncNode*> stack{node};
  while (!stack.empty()) {
    SyncNode* each = stack.back();
    stack.pop_back();
    if (auto it = index_.find(each->id); it != index_.end() && it->second == each) index_.erase(it);
    for (SyncNode* child : each->children) stack.push_back(child);
    each->children.clear();
  }
}

void SyncNameTree::PreOrder(const std::function<void(SyncNode*)>& visit) const {
  std::vector<SyncNode*> stack{top_};
  while (!stack.empty()) {
    SyncNode* node = stack.back();
    stack.pop_back();
    visit(node);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(*it);
  }
}

namespace {

constexpr char16_t kDelete[] = u"delete";
constexpr char16_t kTime[] = u"lastupdatetime";

// Clears the mark on the node and on its ancestors, since erasing a marked folder would take the
// revived node with it. An item added to a folder that the other side deleted thus brings the
// folder back. The walk stops at an id it has met before.
void Revive(SyncNode* node) {
  std::unordered_set<std::u16string> met;
  for (SyncNode* walk = node; walk; walk = walk->parent) {
    if (!met.insert(walk->id).second) break;
    if (walk->Text(kDelete) == u"1") walk->attributes[kDelete] = WideJsonValue::FromString(u"0");
  }
}

// Adds and overwrites but removes nothing, and leaves the mark alone, so that taking over a side's
// values does not by itself undo a deletion.
void CopyAttributesButDelete(const SyncNode& from, SyncNode& to) {
  for (const auto& [key, value] : from.attributes)
    if (key != kDelete) to.attributes[key] = value;
}

std::u16string IdOf(const SyncNode* node) { return node ? node->id : std::u16string(); }

enum class MoveKind { LastChild, Before };
// For LastChild the target is the new parent, for Before the sibling the item was put in front of.
struct RecordedMove {
  std::u16string target;
  std::u16string item;
  MoveKind kind;
};

class StructureMerge {
 public:
  StructureMerge(const SyncNameTree& base, const SyncNameTree& local, const SyncNameTree& server, SyncNameTree& result)
      : base_(base), local_(local), server_(server), result_(result) {}

  void Run() {
    ListIds();
    // An id of the base that either side lacks is marked, not erased, so it can still serve as a
    // position for additions and be revived by a later step.
    for (const auto& id : ids_)
      if (base_.Find(id) && (!local_.Find(id) || !server_.Find(id)))
        if (SyncNode* node = result_.Find(id)) node->attributes[kDelete] = WideJsonValue::FromString(u"1");
    Additions();
    Attributes();
    ChildOrder();
    Moves();
    PendingMoves(local_, pendingLocal_);
    PendingMoves(server_, pendingServer_);
    for (const auto& id : ids_)
      if (SyncNode* node = result_.Find(id); node && node->Text(kDelete) == u"1") result_.Erase(node);
  }

 private:
  // Base, local, server, each in pre-order: a folder is listed before what it holds, so Additions
  // has made a new folder by the time it reaches its contents.
  void ListIds() {
    std::unordered_set<std::u16string> seen;
    for (const SyncNameTree* tree : {&base_, &local_, &server_})
      tree->PreOrder([&](SyncNode* node) {
        if (seen.insert(node->id).second) ids_.push_back(node->id);
      });
  }

  // An id new to both sides is placed as local has it. The node goes after its previous sibling,
  // or first when it has none: with base A, B, local A, X, B and server A, Y, B, X goes in after A
  // and then Y does too, giving A, Y, X, B.
  void Additions() {
    for (const auto& id : ids_) {
      if (base_.Find(id) || result_.Find(id)) continue;
      const SyncNode* source = local_.Find(id);
      if (!source) source = server_.Find(id);
      if (!source || !source->parent) continue;
      SyncNode* made = nullptr;
      if (const SyncNode* previous = source->PreviousSibling()) {
        if (SyncNode* after = result_.Find(previous->id); after && after != result_.Top()) made = result_.InsertAfter(after, id);
      } else if (SyncNode* parent = result_.Find(source->parent->id)) {
        made = result_.InsertFirst(parent, id);
      }
      if (!made) {
        SyncNode* parent = result_.Find(source->parent->id);
        made = result_.AppendChild(parent ? parent : result_.Top(), id);
      }
      made->attributes = source->attributes;
      Revive(made);
    }
  }

  void Attributes() {
    for (const auto& id : ids_) {
      const SyncNode* b = base_.Find(id);
      const SyncNode* l = local_.Find(id);
      const SyncNode* s = server_.Find(id);
      SyncNode* r = result_.Find(id);
      if (!b || !r || !b->HasNumber(kTime) || (!l && !s)) continue;
      // Server values overwrite local ones here, and they stand when neither side wins below.
      if (l) CopyAttributesButDelete(*l, *r);
      if (s) CopyAttributesButDelete(*s, *r);
      const std::uint32_t tb = b->Time(kTime), tl = l ? l->Time(kTime) : 0, ts = s ? s->Time(kTime) : 0;
      const SyncNode* winner = nullptr;
      // The later time wins if it is not older than the base's. A time of 0 means the other side
      // has no such item or time, and then an unchanged time is no edit: with base 100 and the
      // item gone from the server, local 100 leaves it deleted, while local 120 wins and revives
      // it.
      if (tl > ts && tl >= tb && !(ts == 0 && tl == tb)) winner = l;
      else if (ts > tl && ts >= tb && !(tl == 0 && ts == tb)) winner = s;
      if (!winner) continue;
      CopyAttributesButDelete(*winner, *r);
      Revive(r);
    }
  }

  // Whether the side reordered X around its child c (whose next sibling in the base is n).
  bool Reordered(const SyncNameTree& side, const SyncNode& c, const std::u16string& n) const {
    const SyncNode* there = side.Find(c.id);
    if (!there || !there->parent) return false;
    const SyncNode* next = there->NextSibling();
    if (!next || next->id == n) return false;
    // A new neighbour counts as a reordering only if it or a later sibling is unknown to the base
    // or had the same parent there; when all of them came from other folders, it does not.
    for (const SyncNode* following = next; following; following = following->NextSibling()) {
      const SyncNode* inBase = base_.Find(following->id);
      if (!inBase || (inBase->parent && inBase->parent->id == there->parent->id)) return true;
    }
    return false;
  }

  void ChildOrder() {
    for (const auto& id : ids_) {
      const SyncNode* x = base_.Find(id);
      if (!x || x->children.empty()) continue;
      const SyncNameTree* winner = nullptr;
      std::uint32_t best = 0;
      for (const SyncNode* c : x->children) {
        const std::u16string n = IdOf(c->NextSibling());
        for (const SyncNameTree* side : {&local_, &server_}) {
          if (!Reordered(*side, *c, n)) continue;
          const SyncNode* sideX = side->Find(id);
          if (!sideX || !sideX->HasNumber(kTime)) continue;
          // The folder's own time on each side decides; a time of 0 never wins, and on equal times
          // the side found first stays.
          if (const std::uint32_t time = sideX->Time(kTime); time > best) {
            best = time;
            winner = side;
          }
        }
      }
      SyncNode* rx = result_.Find(id);
      const SyncNode* wx = winner ? winner->Find(id) : nullptr;
      if (!rx || !wx) continue;
      SyncNode* placed = nullptr;
      // Lines up the winner's children from the front; those it lacks end up behind them. With
      // result A, B, C, X and winner C, A, B the outcome is C, A, B, X.
      for (const SyncNode* child : std::vector<SyncNode*>(wx->children)) {
        SyncNode* r = result_.Find(child->id);
        if (!r || r->parent != rx) continue;
        if (!placed) result_.MoveFirstChild(r, rx);
        else result_.MoveAfter(r, placed);
        placed = r;
      }
    }
  }

  // An item has moved when its parent's id differs from the base's. Local's move is taken unless
  // the server's has a later time. If local puts A into B and the server puts B into A, the one
  // earlier in ids_ goes through and the tree refuses the other.
  void Moves() {
    for (const auto& id : ids_) {
      const SyncNode* b = base_.Find(id);
      if (!b || !b->parent) continue;
      const SyncNode* candidate = nullptr;
      const SyncNameTree* side = nullptr;
      std::uint32_t time = 0;
      if (const SyncNode* l = local_.Find(id); l && l->parent && l->parent->id != b->parent->id) {
        candidate = l;
        side = &local_;
        time = l->Time(kTime);
      }
      if (const SyncNode* s = server_.Find(id); s && s->parent && s->parent->id != b->parent->id && s->HasNumber(kTime))
        if (s->Time(kTime) > time) {
          candidate = s;
          side = &server_;
        }
      if (!candidate) continue;
      SyncNode* p = result_.Find(candidate->parent->id);
      SyncNode* y = result_.Find(id);
      if (!p || !y) continue;
      const SyncNode* next = candidate->NextSibling();
      bool moved = false;
      if (p->children.empty()) {
        moved = result_.MoveFirstChild(y, p);
      } else if (!next) {
        moved = result_.MoveLastChild(y, p);
        if (moved) moves_.push_back({p->id, id, MoveKind::LastChild});
      } else if (SyncNode* before = ChildWithId(p, next->id)) {
        moved = before != y && result_.MoveBefore(y, before);
        if (moved) moves_.push_back({before->id, id, MoveKind::Before});
      } else {
        // The next sibling has not arrived in this folder, so the item waits at the end and is
        // tried again once all moves are made.
        moved = result_.MoveLastChild(y, p);
        if (moved) (side == &local_ ? pendingLocal_ : pendingServer_).push_back(id);
      }
      if (moved) Revive(y);
    }
  }

  static SyncNode* ChildWithId(SyncNode* parent, const std::u16string& id) {
    for (SyncNode* child : parent->children)
      if (child->id == id) return child;
    return nullptr;
  }

  // Moves the items recorded against the target again, relative to it; each item once, so that
  // moves that refer to one another in a circle still end.
  void Replay(const std::u16string& target, std::unordered_set<std::u16string>& replayed) {
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      const RecordedMove move = moves_[i];
      if (move.target != target || !replayed.insert(move.item).second) continue;
      SyncNode* item = result_.Find(move.item);
      SyncNode* anchor = result_.Find(target);
      if (!item || !anchor || item == anchor) continue;
      if (move.kind == MoveKind::LastChild ? result_.MoveLastChild(item, anchor) : result_.MoveBefore(item, anchor)) Revive(item);
      Replay(move.item, replayed);
    }
  }

  // Say P holds Q and local has X, Y, Q there. Moves put X at the end, since Y was missing, and
  // then Y before Q, giving Y, Q, X; this step sets X before Y: X, Y, Q.
  void PendingMoves(const SyncNameTree& side, const std::vector<std::u16string>& pending) {
    for (const auto& id : pending) {
      const SyncNode* there = side.Find(id);
      SyncNode* y = result_.Find(id);
      if (!there || !there->parent || !y) continue;
      SyncNode* parent = result_.Find(there->parent->id);
      const SyncNode* next = there->NextSibling();
      SyncNode* sibling = parent && next ? ChildWithId(parent, next->id) : nullptr;
      if (!sibling || sibling == y || !result_.MoveBefore(y, sibling)) continue;
      Revive(y);
      // Starts with the item itself, so a circle of recorded moves cannot move it again.
      std::unordered_set<std::u16string> replayed{id};
      Replay(id, replayed);
      moves_.push_back({sibling->id, id, MoveKind::Before});
    }
  }

  const SyncNameTree& base_;
  const SyncNameTree& local_;
  const SyncNameTree& server_;
  SyncNameTree& result_;
  std::vector<std::u16string> ids_;
  std::vector<RecordedMove> moves_;
  std::vector<std::u16string> pendingLocal_, pendingServer_;
};

}  // namespace

void MergeNameTrees(const SyncNameTree& base, const SyncNameTree& local, const SyncNameTree& server, SyncNameTree& result) {
  StructureMerge(base, local, server, result).Run();
}

}  // namespace bookmark
