// The session file's JSON text, written straight from the tab model in the very layout that the
// value objects' writer (ValueToJsonText) gives the same content: members in key order, a tab
// character per level of nesting, an object of one member on one line. A save of a thousand
// tabs made a value object of every record and every text first, only to write them out and
// drop them. UI thread; writes into the text it is given.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class YzIDictionary;

namespace tab {

// A text as a string object made from it holds it: up to its first NUL.
std::u16string_view UpToNul(std::u16string_view text);

class SessionJsonText {
 public:
  explicit SessionJsonText(std::u16string& out) : out_(out) {}

  // A member of an object: a text, or a value that `write` (kept by the caller) puts at the
  // depth it is given.
  struct Member {
    std::u16string_view key;
    std::u16string_view text;
    const std::function<void(int depth)>* write = nullptr;
  };
  // An object of the members, in key order (each key at most once).
  void Object(std::vector<Member>& members, int depth);
  // An array whose elements `each` writes: it is called with a function that opens the next
  // element and gives the depth to write it at.
  void Array(const std::function<void(const std::function<int()>& next)>& each, int depth);
  // The text as the value objects' writer quotes a string object: up to its first NUL.
  void Quoted(std::u16string_view text);
  // A record of the value objects, written by ValueToJsonText, nested at `depth`.
  void Nested(YzIDictionary* record, int depth);
  // The id of a tab record written, as the record holds it; the text must outlast the writer.
  void NoteTabId(std::u16string_view id) { ids_.push_back(UpToNul(id)); }
  // The same for an id that only the writer keeps.
  void NoteOwnTabId(std::u16string id) { NoteTabId(ownIds_.emplace_back(std::move(id))); }
  // Whether two of the records written have the same id.
  bool HasDuplicateTabIds();

 private:
  void NewLine(int depth);
  std::u16string& out_;
  std::u16string scratch_;
  std::vector<std::u16string_view> ids_;
  std::deque<std::u16string> ownIds_;
};

}  // namespace tab
