// The bindings of chords and gestures to action names: kind 1 (key and button chords) in a tree
// of steps, so that the first step of a longer chord is known as such; kind 2 (gestures) by
// their text; and, for saving and listing, every (kind, text) pair by action in the order of
// registration. An empty action name binds nothing and is kept to override a default binding.
// Not locked: its owner guards it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace input {

class ShortcutBindings {
 public:
  struct Binding {
    int kind;
    std::u16string chord;
  };
  struct Found {
    std::u16string action;  // empty when nothing is bound
    bool prefix = false;    // the text begins longer chords
  };

  void Register(const std::u16string& chord, const std::u16string& action, int kind);
  void Unregister(const std::u16string& chord, int kind);
  // Empties the gestures when the mask has bit 2, else the chords; the index keeps the pairs of
  // kinds outside the mask.
  void Clear(int kindMask);
  Found LookupChord(const std::u16string& chord) const;
  std::u16string LookupGesture(const std::u16string& gesture) const;
  std::vector<std::u16string> BoundChords(const std::u16string& action, int kindMask) const;
  // Every action with its pairs, in no particular order of actions.
  const std::unordered_map<std::u16string, std::vector<Binding>>& Index() const { return index_; }
  bool RightDoubleClickBound() const { return rightDoubleClickBound_; }

 private:
  struct Node {
    std::u16string action;
    std::map<std::u16string, std::unique_ptr<Node>> next;
  };

  Node root_;
  std::map<std::u16string, std::u16string> gestures_;
  std::unordered_map<std::u16string, std::vector<Binding>> index_;
  bool rightDoubleClickBound_ = false;
};

// A chord text cut at every ",", the pieces as written (spaces kept); a trailing "," adds none.
std::vector<std::u16string> SplitChordSteps(const std::u16string& chord);

}  // namespace input
