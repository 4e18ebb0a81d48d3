// The drop rules of the label panel and the store changes of a drop.
#include "PanelDrops.h"

#include <algorithm>

#include "BarSupport.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace panel_labels {
namespace {

// Turns a drag over the label tree or the sub-panel into a cursor answer and a drop marker, and a
// drop into changes in the bookmark store. OnTreeTableDragFeedback classifies the source, finds
// the target and zone, and asks Rule; it then answers a hover, or fires a drop request that
// carries the verdict as text. OnDropOnBookmarkItem takes a request with the same keys, makes a
// bookmark, folder or label out of a tab, tab group or link, and usually leaves the positioning to
// Place. A drop on the sub-panel bypasses Rule and adds the label directly.
struct DragSource {
  std::u16string id;    // the item, tab or group id; empty for a link
  std::u16string kind;  // empty: nothing can be dropped
  std::u16string scheme;
};

DragSource Classify(YzIStringDictionary* parameters) {
  const std::u16string object = bookmark_bar::Text(parameters, u"drag-object");
  for (const char16_t* scheme : {u"bookmark://", u"tab://", u"tabgroup://"}) {
    const std::u16string prefix = scheme;
    // Searching backwards from position 0 can match just at the start, so this is a test for the
    // prefix.
    if (object.rfind(prefix, 0) != 0) continue;
    const std::u16string id = object.substr(prefix.size());
    if (prefix == u"bookmark://") return {id, GetItemKind(id), prefix};
    return {id, prefix == u"tab://" ? u"item" : u"folder", prefix};
  }
  if (!bookmark_bar::Text(parameters, u"drag-title").empty() && !bookmark_bar::Text(parameters, u"drag-uri").empty())
    return {u"", u"item", u""};
  return {};
}

// With sibling true the source goes beside the target, otherwise into it. A default Verdict has an
// empty effect and so refuses.
struct Verdict {
  std::u16string effect;  // empty: refused
  bool sibling = true;
};

// The first matching rule: what a source kind may do on a target kind, with C the effect the
// keyboard chooses. Virtual label views take bookmarks and links like no label.
Verdict Rule(const std::u16string& source, const std::u16string& kind, const std::u16string& target, int zone,
             const std::u16string& c, bool sorted) {
  const bool root = target == kFolderRootId;
  // The zone is -1 for the place above a row, 0 for its middle and 1 for the place below. On a
  // folder just -1 means beside it; the other zones drop into it.
  const bool before = zone == -1;
  // While a sort is applied a folder takes things in its middle and nowhere else: zone 0 gives the
  // chosen effect, zone -1 an empty one, which refuses.
  const std::u16string folderSorted = sorted && zone == 0 ? c : u"";
  if (source == u"separator") {
    if (kind == u"item") return {u"move", true};
    if (kind == u"folder") return {u"move", before};
  } else if (source == u"item") {
    if (kind == u"separator") return {c, true};
    // A place between two bookmarks is refused while the list is sorted, yet a separator above
    // still accepts one.
    if (kind == u"item") return {sorted ? u"" : c, true};
    if (kind == u"folder") return sorted ? Verdict{folderSorted, false} : Verdict{c, before};
    // Sibling is false because the bookmark is given the label and not placed next to it in the
    // tree.
    if (kind == u"label" && !IsVirtualLabelView(target)) return {c, false};
    if (root) return {c, before};
  } else if (source == u"new-item") {
    if (kind == u"separator" || kind == u"item") return {u"move", true};
    if (kind == u"folder") return {u"move", before};
    if (kind == u"label" && !IsVirtualLabelView(target)) return {u"move", false};
    if (root) return {u"move", before};
  } else if (source == u"folder") {
    if (kind == u"separator") return {u"move", true};
    if (kind == u"item") return {sorted ? u"" : u"move", true};
    // Another folder dropped on the unclassified folder matches none of the lines below either and
    // is refused.
    if (kind == u"folder" && target != kUnclassifiedId)
      return sorted ? Verdict{folderSorted, false} : Verdict{u"move", before};
    // Tab groups come through here as well, since Classify calls them folders.
    if (kind == u"label" && !IsSpecialLabel(target)) return {c, true};
    if (kind == u"group") return {c, false};
    if (root) return {c, before};
  } else if (source == u"label") {
    if (kind == u"label" && !IsSpecialLabel(target)) return {u"move", true};
    // Above a group the label lands beside it; in the middle or below, the verdict is to go into
    // it.
    if (kind == u"group") return {u"move", before};
  } else if (source == u"group") {
    // Groups are placed beside groups or labels, never inside one another.
    if (kind == u"group") return {u"move", true};
    if (kind == u"label" && !IsSpecialLabel(target)) return {u"move", true};
  }
  return {};
}

// An empty effect is sent as cursor:none, so a refusal is visible to the user too.
void Answer(YzIEvent* event, const std::u16string& effect) {
  event->AddResult((u"cursor:" + (effect.empty() ? std::u16string(u"none") : effect)).c_str());
}

// Moves src just after the target, or to its place (before it).
void PlaceBeside(YzIBookmarkManagerV3* store, const std::u16string& src, const std::u16string& target, bool last) {
  const std::u16string parent = StoreText(store, target, u"_parent");
  // MoveItem takes the place as a fraction of the parent's child count. With 4 children and the
  // target at position 1, before it is 1/4 = 0.25 and after it is 2/4 = 0.5.
  const double count = double(ItemsOf(store, parent).size());
  LONGLONG position = 0;
  // A parent without children would mean a division by zero; in that case, or when the position
  // can't be read, the item stays where it is.
  if (count <= 0 || FAILED(store->GetIntProperty(target.c_str(), u"_position", &position))) return;
  store->MoveItem(src.c_str(), parent.c_str(), (double(position) + (last ? 1 : 0)) / count);
}

// Whether a thing of the kind can be placed on the target kind; decided before anything is made.
bool CanPlace(const std::u16string& targetKind, const std::u16string& kind) {
  if (targetKind == u"label") return kind == u"item" || kind == u"label" || kind == u"group";
  // A group takes no bookmarks, so a link dropped on one is turned away before CreateLink could
  // add it to the store.
  if (targetKind == u"group") return kind == u"label" || kind == u"group";
  return targetKind == u"folder" || targetKind == u"item";
}

// Adds the bookmark under the folder root, from where Place moves it on. Returns an empty id when
// the drag holds nothing usable.
std::u16string CreateLink(YzIStringDictionary* parameters) {
  const std::u16string title = bookmark_bar::Text(parameters, u"drag-title");
  const std::u16string uri = bookmark_bar::Text(parameters, u"drag-uri");
  const std::u16string text = bookmark_bar::Text(parameters, u"drag-text");
  auto web = [](const std::u16string& address) {
    return address.rfind(u"http://", 0) == 0 || address.rfind(u"https://", 0) == 0;
  };
  // With both title and uri the address may have any scheme. The fallbacks below accept http and
  // https alone, trying the uri before the text, and use the address as the title if there is
  // none.
  if (!title.empty() && !uri.empty()) return BookmarkFacadeV3::AddBookmark(kFolderRootId, title.c_str(), uri.c_str(), u"");
  if (web(uri))
    return BookmarkFacadeV3::AddBookmark(kFolderRootId, (title.empty() ? uri : title).c_str(), uri.c_str(), u"");
  if (web(text))
    return BookmarkFacadeV3::AddBookmark(kFolderRootId, (title.empty() ? text : title).c_str(), text.c_str(), u"");
  return {};
}

// Carries out the move for a source that already exists in the store. The target's kind picks the
// branch; sib and last come from the verdict and the zone.
void Place(YzIBookmarkManagerV3* store, const std::u16string& src, const std::u16string& kind,
           const std::u16string& target, const std::u16string& targetKind, bool sib, bool last, bool copy) {
  const std::u16string parent = StoreText(store, target, u"_parent");
  // 1.0 is the far end of the same scale of fractions that PlaceBeside uses.
  auto toEnd = [&](const std::u16string& folder) { store->MoveItem(src.c_str(), folder.c_str(), 1.0); };
  if (targetKind == u"label" && kind == u"item") {
    // A copy attaches the label and leaves the bookmark in the work tray.
    if (!copy) store->RemoveLabel(src.c_str(), kWorkTrayId);
    store->AddLabel(src.c_str(), target.c_str());
    // The store applies changes when it commits them; the label's list shown next must hold the
    // bookmark just given it, and its tool bar must not be built from the list before the drop.
    store->Commit();
    // Shown like a click on the label, except that a sub-panel already showing it stays up: the
    // user dropped the row there to see it in that list.
    bookmark_bar::FireNow(u"BookmarkTree.ItemClicked", {{u"target-id", target}, {u"keep-open", u"true"}});
  } else if (targetKind == u"label") {
    // The last flag is set when no row follows the target, so the end of the parent is the place
    // just after it.
    last ? toEnd(parent) : PlaceBeside(store, src, target, false);
  } else if (targetKind == u"group" && kind == u"label") {
    // A label goes beside the group if asked to. Otherwise it goes into the group, except below a
    // group that has no row after it, where it lands at the end of the parent.
    if (sib)
      PlaceBeside(store, src, target, last);
    else
      last ? toEnd(parent) : toEnd(target);
  } else if (targetKind == u"group") {
    PlaceBeside(store, src, target, last);
  } else if (targetKind == u"folder") {
    sib ? PlaceBeside(store, src, target, last) : toEnd(target);
  } else {
    // The caller has ruled out other kinds, so the target is a bookmark here.
    last ? toEnd(parent) : PlaceBeside(store, src, target, false);
  }
}

}  // namespace

// Serves hovering and dropping with the same steps, so the cursor and marker shown beforehand
// agree with what the drop then requests. Any event other than dragfeedback is handled as the
// drop.
HRESULT OnTreeTableDragFeedback(LabelPanelState& state, YzIEvent* event) {
  auto parameters = bookmark_bar::Parameters(event);
  const std::u16string id = bookmark_bar::Text(parameters.Get(), u"id");
  // 13 is the length of "BookmarkTree-", so "BookmarkTree-42" gives 42. An id of 13 characters or
  // fewer gives an empty target.
  std::u16string target = id.size() > 13 ? id.substr(13) : std::u16string();
  if (id == kBreadcrumbTreeName) return S_OK;
  const bool feedback = bookmark_bar::Text(parameters.Get(), u"event") == u"dragfeedback";
  if (!IsBookmarkManagerAvailable()) {
    if (feedback) Answer(event, u"");
    return S_OK;
  }
  const DragSource source = Classify(parameters.Get());
  // Something that can't be dropped, or a row held over itself, is refused, and a marker left from
  // the previous row is taken away.
  if (!target.empty() && (source.kind.empty() || source.id == target)) {
    if (feedback) Answer(event, u"");
    state.bookmarkTree.SetDropTarget(u"", false, false);
    return S_OK;
  }
  ComPtr<YzIXmlElement> element = FindById(state.bookmarkTree.SourceDocument(), target);
  if (!element) return E_FAIL;
  const std::u16string rowId = std::u16string(kBookmarkTreeName) + u"-" + target;
  int zone = state.bookmarkTree.DropZoneAt(rowId, ParseDecimal(bookmark_bar::Text(parameters.Get(), u"client-y")));
  // Below one row is the same place as above the next, so the target moves on to that row with
  // zone -1. Under an open folder with children the next row is its first child.
  if (zone == 1) {
    const bool openFolder = IsFolderExpanded(rowId) && ChildCountOf(element.Get()) > 0;
    ComPtr<YzIXmlElement> next = openFolder ? ChildAt(element.Get(), 0) : NextSibling(element.Get());
    if (next) {
      target = Attr(next.Get(), u"id");
      zone = -1;
    }
  }
  // Zone 1 is left just where no row follows, which is why it is passed on as insert-last-sibling.
  const bool after = zone == 1;
  // Read after the step above, as the target may be another row by now.
  const std::u16string targetKind = GetItemKind(target);
  Verdict verdict = Rule(source.kind, targetKind, target, zone, state.host.DropEffectWord(), state.host.IsSortApplied());
  // For a source with a title and uri but no file name, a move is reported as link.
  // OnDropOnBookmarkItem tests the mode for empty and copy alone, so link is carried out like a
  // move.
  if (!bookmark_bar::Text(parameters.Get(), u"drag-title").empty() &&
      !bookmark_bar::Text(parameters.Get(), u"drag-uri").empty() &&
      bookmark_bar::Text(parameters.Get(), u"drag-filename").empty() && verdict.effect == u"move")
    verdict.effect = u"link";
  if (feedback) {
    Answer(event, verdict.effect);
    if (verdict.effect.empty())
      state.bookmarkTree.SetDropTarget(u"", false, false);
    else
      state.bookmarkTree.SetDropTarget(std::u16string(kBookmarkTreeName) + u"-" + target, verdict.sibling, after);
    return S_OK;
  }
  // The marker goes away before the request is sent. A refused drop is sent too, with an empty
  // drop-mode that makes OnDropOnBookmarkItem stop.
  state.bookmarkTree.SetDropTarget(u"", false, false);
  auto request = YziStringDictionary::Create();
  for (const char16_t* key : {u"drag-title", u"drag-uri", u"drag-text", u"drag-filename", u"drag-object"})
    request->SetValue(key, bookmark_bar::Text(parameters.Get(), key).c_str());
  request->SetValue(u"dest-id", target.c_str());
  request->SetValue(u"drop-mode", verdict.effect.c_str());
  request->SetValue(u"insert-as-sibling", verdict.sibling ? u"true" : u"false");
  request->SetValue(u"insert-last-sibling", after ? u"true" : u"false");
  bookmark_bar::FireNow(u"BookmarkTree.OnDropOnItem", request.Get());
  return S_OK;
}

// The frame around the rows takes nothing: hovering shows the refusing cursor and clears the
// marker, and a drop has no effect.
HRESULT OnBookmarkTreeFrameDrop(LabelPanelState& state, YzIEvent* event) {
  auto parameters = bookmark_bar::Parameters(event);
  if (bookmark_bar::Text(parameters.Get(), u"event") != u"dragfeedback") return S_OK;
  Answer(event, u"");
  state.bookmarkTree.SetDropTarget(u"", false, false);
  return S_OK;
}

HRESULT OnBreadcrumbFrameDrop(LabelPanelState& state, YzIEvent* event) {
  auto parameters = bookmark_bar::Parameters(event);
  const std::u16string object = bookmark_bar::Text(parameters.Get(), u"drag-object");
  const bool bookmark = object.rfind(u"bookmark://", 0) == 0, tab = object.rfind(u"tab://", 0) == 0;
  const std::u16string id = object.substr(bookmark ? 11 : tab ? 6 : 0);
  if (bookmark_bar::Text(parameters.Get(), u"event") == u"dragfeedback") {
    std::u16string effect;
    if (bookmark)
      effect = GetItemKind(id) == u"item" && !FindById(state.breadcrumbTree.SourceDocument(), id)
                   ? state.host.DropEffectWord()
                   : u"";
    else if (tab)
      effect = u"move";
    Answer(event, effect);
    return S_OK;
  }
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  std::u16string src;
  if (bookmark) src = id;
  // A tab has no store entry yet, so it becomes a bookmark in the unclassified folder before it
  // can carry a label.
  if (tab) src = BookmarkFacadeV3::AddBookmarkFromTab(kUnclassifiedId, id.c_str());
  // Ends drops that were neither bookmark nor tab, and those whose entry is not a plain bookmark.
  if (src.empty() || StoreText(store.Get(), src, u"type") != u"item") return S_OK;
  if (StoreText(store.Get(), src, u"uri") == u"-") return S_OK;
  // The sub-panel lists the label last opened.
  store->AddLabel(src.c_str(), state.subPanelLabelId.c_str());
  return S_OK;
}

HRESULT OnDropOnBookmarkItem(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string target = bookmark_bar::Text(parameters, u"dest-id");
  const std::u16string mode = bookmark_bar::Text(parameters, u"drop-mode");
  // A drop the rules refused, and one on a view that holds no items, changes nothing.
  if (mode.empty() || IsVirtualLabelView(target)) return S_OK;
  const bool sib = bookmark_bar::Flag(parameters, u"insert-as-sibling", false);
  const bool last = bookmark_bar::Flag(parameters, u"insert-last-sibling", false);
  const std::u16string targetKind = StoreText(store.Get(), target, u"type");
  const std::u16string object = bookmark_bar::Text(parameters, u"drag-object");
  // Tabs and links keep the kind item; a bookmark or a tab group replaces it below.
  std::u16string src, kind = u"item";
  if (object.rfind(u"bookmark://", 0) == 0) {
    src = object.substr(11);
    kind = StoreText(store.Get(), src, u"type");
  } else if (object.rfind(u"tab://", 0) == 0) {
    const std::u16string tab = object.substr(6);
    if (targetKind == u"folder") {
      // The bookmark is made inside the target folder, and moved out beside it if the drop was
      // meant as a sibling.
      src = BookmarkFacadeV3::AddBookmarkFromTab(target.c_str(), tab.c_str());
      if (sib && !src.empty()) PlaceBeside(store.Get(), src, target, last);
      return S_OK;
    }
    if (targetKind == u"label") {
      src = BookmarkFacadeV3::AddBookmarkFromTab(kUnclassifiedId, tab.c_str());
      if (src.empty()) return S_OK;
      // Trades the work tray for the target label, as Place does for a bookmark that is moved.
      store->RemoveLabel(src.c_str(), kWorkTrayId);
      store->AddLabel(src.c_str(), target.c_str());
      return S_OK;
    }
    if (targetKind != u"item") return S_OK;
    src = BookmarkFacadeV3::AddBookmarkFromTab(kFolderRootId, tab.c_str());
  } else if (object.rfind(u"tabgroup://", 0) == 0) {
    // For placing, the tab group counts as a label although Classify called it a folder. Beside
    // bookmarks and folders it is stored as a folder, beside labels and groups as a label.
    kind = u"label";
    if (!CanPlace(targetKind, kind)) return S_OK;
    const std::u16string group = object.substr(11);
    src = targetKind == u"item" || targetKind == u"folder"
              ? BookmarkFacadeV3::AddTabGroupAsFolder(kFolderRootId, group.c_str())
              : BookmarkFacadeV3::AddTabGroupAsLabel(kLabelRootId, group.c_str());
  } else {
    // Must come before CreateLink, which writes to the store: refusing later would leave a stray
    // bookmark under the root.
    if (!CanPlace(targetKind, kind)) return S_OK;
    src = CreateLink(parameters);
  }
  if (src.empty()) return S_OK;
  if (targetKind != u"label" && targetKind != u"group" && targetKind != u"folder" && targetKind != u"item")
    return E_FAIL;
  // Copy is honoured for existing bookmarks alone. A bookmark just made from a link is treated as
  // moved, so it leaves the work tray when it is given a label.
  Place(store.Get(), src, kind, target, targetKind, sib, last, mode == u"copy" && object.rfind(u"bookmark://", 0) == 0);
  return S_OK;
}

}  // namespace panel_labels
