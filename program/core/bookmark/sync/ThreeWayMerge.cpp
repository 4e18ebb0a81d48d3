/*
 * Merges three JSON documents, each with META, Items and TreeStructures, into the text of one. For
 * each structure key, BuildTree joins the entry list with the item members into a SyncNameTree,
 * MergeNameTrees merges the three trees, and the result is taken apart again into items and entry
 * lists. Work on the whole item table follows: unique names, permanent items, references. An item
 * that no merged structure places, and that is not permanent, does not reach the output.
 * IsWholeSyncDocument is a separate test of a server document that the merge does not call.
 */
#include "ThreeWayMerge.h"

#include <optional>
#include <set>
#include <unordered_set>

#include "SyncNameTree.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

std::optional<WideJsonValue> ParseObject(const std::u16string& text) {
  WideJsonValue value;
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  if (!error.empty() || !value.IsObject()) return std::nullopt;
  return value;
}

// Null also when the first argument is not an object. The pointer refers into the document, which
// must outlive it.
const WideJsonValue* Member(const WideJsonValue& object, const std::u16string& key) {
  const auto* members = object.GetPayload<WideJsonObject>();
  if (!members) return nullptr;
  auto it = members->find(key);
  return it == members->end() ? nullptr : &it->second;
}

const WideJsonObject& ItemsOf(const WideJsonValue& document) {
  static const WideJsonObject kNone;
  const WideJsonValue* items = Member(document, u"Items");
  return items && items->IsObject() ? *items->GetPayload<WideJsonObject>() : kNone;
}

// The structure array under the key; null when the document lacks it or holds null there (or
// anything but an array).
const WideJsonArray* StructureOf(const WideJsonValue& document, const std::u16string& key) {
  const WideJsonValue* structures = Member(document, u"TreeStructures");
  const WideJsonValue* value = structures ? Member(*structures, key) : nullptr;
  return value ? value->GetPayload<WideJsonArray>() : nullptr;
}

// Nested arrays are flattened into the same parent, and an object's keys are folders: ["a", ["b"],
// {"f": ["c"]}] gives the parent a, b and f, and f the child c.
void AddEntries(SyncNameTree& tree, SyncNode* parent, const WideJsonArray& entries) {
  for (const WideJsonValue& entry : entries) {
    if (const auto* text = entry.GetPayload<std::u16string>()) {
      if (!text->empty()) tree.AppendChild(parent, *text);
    } else if (const auto* array = entry.GetPayload<WideJsonArray>()) {
      AddEntries(tree, parent, *array);
    } else if (const auto* object = entry.GetPayload<WideJsonObject>()) {
      for (const auto& [key, value] : *object) {
        SyncNode* child = tree.AppendChild(parent, key);
        if (const auto* children = value.GetPayload<WideJsonArray>()) AddEntries(tree, child, *children);
      }
    }
  }
}

// An id without an item is erased with all it holds, the top apart. Members other than texts,
// numbers and arrays are not taken over, and since the merged items are made from these
// attributes, they are missing there too.
SyncNameTree BuildTree(const std::u16string& key, const WideJsonArray* entries, const WideJsonObject& items) {
  SyncNameTree tree(key);
  if (entries) AddEntries(tree, tree.Top(), *entries);
  std::vector<SyncNode*> unknown;
  tree.PreOrder([&](SyncNode* node) {
    auto it = items.find(node->id);
    if (it == items.end()) {
      if (node != tree.Top()) unknown.push_back(node);
      return;
    }
    if (const auto* members = it->second.GetPayload<WideJsonObject>())
      for (const auto& [name, value] : *members)
        if (value.IsString() || value.IsNumber() || value.IsArray()) node->attributes[name] = value;
    if (!node->attributes.count(u"delete")) node->attributes[u"delete"] = WideJsonValue::FromString(u"0");
  });
  // Erased only after the walk, which still holds pointers to nodes it has yet to visit.
  for (SyncNode* node : unknown) tree.Erase(node);
  return tree;
}

// A folder or group is written as an object even when empty, as {"f": []}, so that it does not
// turn into a plain leaf.
WideJsonValue WriteNode(const SyncNode& node) {
  if (!node.children.empty() || node.Text(u"type") == u"folder" || node.Text(u"type") == u"group") {
    WideJsonArray children;
    for (const SyncNode* child : node.children)
      if (!child->id.empty()) children.push_back(WriteNode(*child));
    WideJsonObject object;
    object[node.id] = WideJsonValue::FromArray(std::move(children));
    return WideJsonValue::FromObject(std::move(object));
  }
  return WideJsonValue::FromString(node.id);
}

// The first item in the table's order keeps its name: three items called "Work" become "Work",
// "Work 2" and "Work 3". A missing name counts as empty.
void MakeNamesUnique(WideJsonObject& items, const std::u16string& type) {
  std::set<std::u16string> taken;
  for (auto& [id, item] : items) {
    auto* members = item.GetPayload<WideJsonObject>();
    if (!members) continue;
    auto typeIt = members->find(u"type");
    if (typeIt == members->end() || !typeIt->second.IsString() || *typeIt->second.GetPayload<std::u16string>() != type)
      continue;
    auto nameIt = members->find(u"name");
    const std::u16string name = nameIt != members->end() && nameIt->second.IsString() ? *nameIt->second.GetPayload<std::u16string>() : u"";
    std::u16string unique = name;
    for (int n = 2; taken.count(unique); ++n) unique = name + u" " + tw::Utf8ToUtf16(std::to_string(n));
    taken.insert(unique);
    if (unique != name) (*members)[u"name"] = WideJsonValue::FromString(unique);
  }
}

// META lists under CHECK_REF which members hold ids. A text naming no item becomes empty; an array
// loses such elements, and those that are not texts: ["a", "b"] without an item b becomes ["a"].
void DropBrokenReferences(WideJsonObject& items, const WideJsonValue& meta) {
  const WideJsonValue* checks = Member(meta, u"CHECK_REF");
  if (!checks || !checks->IsArray()) return;
  for (const WideJsonValue& check : *checks->GetPayload<WideJsonArray>()) {
    const auto* name = check.GetPayload<std::u16string>();
    if (!name) continue;
    for (auto& [id, item] : items) {
      auto* members = item.GetPayload<WideJsonObject>();
      if (!members) continue;
      auto it = members->find(*name);
      if (it == members->end()) continue;
      if (const auto* text = it->second.GetPayload<std::u16string>()) {
        if (!items.count(*text)) it->second = WideJsonValue::FromString(std::u16string());
      } else if (auto* array = it->second.GetPayload<WideJsonArray>()) {
        WideJsonArray kept;
        for (const WideJsonValue& element : *array)
          if (const auto* ref = element.GetPayload<std::u16string>(); ref && items.count(*ref)) kept.push_back(element);
        *array = std::move(kept);
      }
    }
  }
}

// Every id an entry list names, at any depth, is one of `items`, and no folder's id is empty: the
// merge writes no node with an empty id, and so would drop what the folder holds.
bool NamesOnlyHeldItems(const WideJsonArray& entries, const WideJsonObject& items) {
  for (const WideJsonValue& entry : entries) {
    if (const auto* text = entry.GetPayload<std::u16string>()) {
      // An empty text is let through, as AddEntries skips it.
      if (!text->empty() && !items.count(*text)) return false;
    } else if (const auto* array = entry.GetPayload<WideJsonArray>()) {
      if (!NamesOnlyHeldItems(*array, items)) return false;
    } else if (const auto* object = entry.GetPayload<WideJsonObject>()) {
      for (const auto& [key, value] : *object) {
        if (key.empty() || !items.count(key)) return false;
        if (const auto* children = value.GetPayload<WideJsonArray>(); children && !NamesOnlyHeldItems(*children, items))
          return false;
      }
    }
  }
  return true;
}

}  // namespace

// True when the server text parses, has both Items and TreeStructures as objects, names only held
// items in its structures, and holds every item local marks as permanent. A local text that does
// not parse just skips the last test.
bool IsWholeSyncDocument(const std::u16string& serverText, const std::u16string& localText) {
  const std::optional<WideJsonValue> server = ParseObject(serverText);
  if (!server) return false;
  const WideJsonValue* items = Member(*server, u"Items");
  const WideJsonValue* structures = Member(*server, u"TreeStructures");
  if (!items || !items->IsObject() || !structures || !structures->IsObject()) return false;
  const WideJsonObject& held = *items->GetPayload<WideJsonObject>();
  for (const auto& [key, tree] : *structures->GetPayload<WideJsonObject>())
    if (const auto* entries = tree.GetPayload<WideJsonArray>(); entries && !NamesOnlyHeldItems(*entries, held)) return false;
  if (const std::optional<WideJsonValue> local = ParseObject(localText))
    for (const auto& [id, item] : ItemsOf(*local))
      if (const WideJsonValue* flag = Member(item, u"permanent"); flag && flag->IsNumber() && flag->NumberRef() == 1 &&
                                                                  !held.count(id))
        return false;
  return true;
}

std::u16string ThreeWayMerge(const std::u16string& baseText, const std::u16string& localText, const std::u16string& serverText) {
  std::optional<WideJsonValue> base = ParseObject(baseText);
  const std::optional<WideJsonValue> local = ParseObject(localText);
  const std::optional<WideJsonValue> server = ParseObject(serverText);
  try {
    // Without both sides there is nothing to merge, so the first readable text of local, server
    // and base is returned unmerged, or an empty object.
    if (!local || !server) {
      for (const std::optional<WideJsonValue>* first : {&local, &server, static_cast<const std::optional<WideJsonValue>*>(&base)})
        if (*first) return (*first)->Serialize();
      return u"{}";
    }
    // With local as the base, an item that the server's structure lacks reads as deleted there.
    if (!base) base = local;

    // Permanent items, the first document that holds one supplying it.
    WideJsonObject permanent;
    for (const WideJsonValue* document : {static_cast<const WideJsonValue*>(&*base), &*local, &*server})
      for (const auto& [id, item] : ItemsOf(*document))
        if (const WideJsonValue* flag = Member(item, u"permanent"); flag && flag->IsNumber() && flag->NumberRef() == 1)
          permanent.emplace(id, item);

    // Base first, then local and server: this order also decides which structure supplies an item
    // that stands in several.
    std::vector<std::u16string> keys;
    std::unordered_set<std::u16string> seenKeys;
    for (const WideJsonValue* document : {static_cast<const WideJsonValue*>(&*base), &*local, &*server})
      if (const WideJsonValue* structures = Member(*document, u"TreeStructures"); structures && structures->IsObject())
        for (const auto& [key, value] : *structures->GetPayload<WideJsonObject>())
          if (seenKeys.insert(key).second) keys.push_back(key);

    // Items are met in tree order, not key order: gathered first (the first of an id kept) and
    // sorted once.
    WideJsonObject::Members gathered;
    std::unordered_set<std::u16string> gatheredIds;
    WideJsonObject structures;
    for (const std::u16string& key : keys) {
      const WideJsonArray* localEntries = StructureOf(*local, key);
      const WideJsonArray* serverEntries = StructureOf(*server, key);
      // A side without the key (or with null under it) has not changed it: such a document must
      // never empty the other side. A base without it is an empty tree.
      if (!localEntries && !serverEntries) continue;
      const SyncNameTree baseTree = BuildTree(key, StructureOf(*base, key), ItemsOf(*base));
      const SyncNameTree localTree = localEntries ? BuildTree(key, localEntries, ItemsOf(*local)) : SyncNameTree(baseTree);
      const SyncNameTree serverTree = serverEntries ? BuildTree(key, serverEntries, ItemsOf(*server)) : SyncNameTree(baseTree);
      // MergeNameTrees edits this copy in place; baseTree must stay as it was for the comparisons.
      SyncNameTree result(baseTree);
      MergeNameTrees(baseTree, localTree, serverTree, result);
      result.PreOrder([&](SyncNode* node) {
        // The top node is gathered too, so each merged key gets an entry in Items.
        if (gatheredIds.insert(node->id).second) gathered.emplace_back(node->id, WideJsonValue::FromObject(node->attributes));
      });
      WideJsonValue written = WriteNode(*result.Top());
      const WideJsonValue* value = Member(written, key);
      // Without children the top may be written as a plain text, in which Member finds nothing;
      // the key then still gets an empty array.
      structures[key] = value && value->IsArray() ? *value : WideJsonValue::FromArray(WideJsonArray());
    }

    WideJsonObject items = WideJsonObject::FromMembers(std::move(gathered));
    // The mark serves only the merge of the trees and is not written out.
    for (auto& [id, item] : items)
      if (auto* members = item.GetPayload<WideJsonObject>()) members->erase(u"delete");
    // Labels and groups are numbered separately, so a label and a group may share a name.
    MakeNamesUnique(items, u"label");
    MakeNamesUnique(items, u"group");
    // Adds a permanent item that the merge dropped or no structure names; a merged version stays.
    // This must come before the references are checked, or those to permanent items would be cut.
    for (const auto& [id, item] : permanent) items.emplace(id, item);
    // META is not merged: the base's is taken, or local's when local stands in for it.
    const WideJsonValue* meta = Member(*base, u"META");
    const WideJsonValue metaValue = meta ? *meta : WideJsonValue::FromObject(WideJsonObject());
    DropBrokenReferences(items, metaValue);

    WideJsonObject document;
    document[u"META"] = metaValue;
    document[u"Items"] = WideJsonValue::FromObject(std::move(items));
    document[u"TreeStructures"] = WideJsonValue::FromObject(std::move(structures));
    return WideJsonValue::FromObject(std::move(document)).Serialize();
  } catch (const std::exception&) {
    // An empty text marks a failure, distinct from the "{}" given for unreadable input.
    return {};
  }
}

}  // namespace bookmark
