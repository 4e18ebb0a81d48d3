// The three-way merge of bookmark documents: the base (the state after the last
// synchronisation), the local and the server document become one. A change wins over no change,
// the newer change (by "lastupdatetime") over the older, a deletion unless the other side changed
// the item later; a folder's order comes from the side that reordered it later and a moved item
// goes where the side with the newer change put it. A pure function of its three texts: no
// files, no state, any thread.
#pragma once

#include <string>

namespace bookmark {

// The merged document in the core library's JSON layout; "{}" when no input is a JSON object.
std::u16string ThreeWayMerge(const std::u16string& base, const std::u16string& local, const std::u16string& server);

// Whether a document the server sent can stand for the account's bookmarks: a JSON object whose
// items and trees are objects, whose trees name only items it holds and no folder with an empty
// id, and which holds every permanent item of `local`. The merge drops a tree's entries that its
// items lack, and what a folder with an empty id holds, so one that fails this would delete
// bookmarks that neither side deleted.
bool IsWholeSyncDocument(const std::u16string& server, const std::u16string& local);

}  // namespace bookmark
