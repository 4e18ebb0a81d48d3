// The sync server's reply: the account's document that ThreeWayMerge merges with the store's
// local document and the base of the last synchronisation. The input is the server's text; the
// local document holds the base's bookmarks, one of them renamed, and bookmarks and a folder
// added since (under the bookmark bar, in a folder of the base, in the unclassified folder).
// Whatever the server sends, the merge answers a document; when IsWholeSyncDocument lets the
// reply through, the merge keeps every bookmark the server's trees list, and every bookmark added
// locally is still in the merged items and placed in the merged trees (an item no tree places is
// dropped by the next read of the store).
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "core_library/WideJsonValue.h"
#include "sync/ThreeWayMerge.h"

namespace {

// Ids as the store writes them; the permanent ones are the store's own.
const std::string kRoot = "{00000000-0000-0000-1000-000000000001}";
const std::string kUnclassified = "{00000000-0000-0000-1000-000000000003}";
const std::string kBar = "{00000000-0000-0000-1000-000000000004}";
const std::string kLabels = "{00000000-0000-0000-2000-000000000001}";
const std::string kFavorite = "{00000000-0000-0000-3000-000000000001}";
const std::string kWorkTray = "{00000000-0000-0000-3000-000000000002}";
const std::string kBaseOne = "{B0000000-0000-0000-0000-000000000001}";
const std::string kBaseFolder = "{B0000000-0000-0000-0000-000000000002}";
const std::string kBaseTwo = "{B0000000-0000-0000-0000-000000000003}";
const std::string kLocalOne = "{C0000000-0000-0000-0000-000000000001}";
const std::string kLocalTwo = "{C0000000-0000-0000-0000-000000000002}";
const std::string kLocalThree = "{C0000000-0000-0000-0000-000000000003}";
const std::string kLocalFolder = "{C0000000-0000-0000-0000-000000000004}";
const std::string kLocalFour = "{C0000000-0000-0000-0000-000000000005}";
const std::string* const kAddedLocally[] = {&kLocalOne, &kLocalTwo, &kLocalThree, &kLocalFolder, &kLocalFour};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Item(const std::string& id, const std::string& type, const std::string& name, int time, bool permanent) {
  std::string item = Quoted(id) + ":{\"addtime\":" + std::to_string(time) + ",\"lastupdatetime\":" + std::to_string(time) +
                     ",\"name\":" + Quoted(name) + ",\"permanent\":" + (permanent ? "1" : "0") + ",\"type\":" + Quoted(type);
  if (type == "item") item += ",\"uri\":\"https://" + name + ".example/\",\"label\":[]";
  return item + "}";
}

std::string Folder(const std::string& id, const std::string& children) { return "{" + Quoted(id) + ":[" + children + "]}"; }

// A document as the store writes one: its permanent items, the given ones, and the trees of the
// root folder and of the labels.
std::string Document(const std::string& items, const std::string& unclassified, const std::string& bar) {
  std::string text = "{\"META\":{\"API_VERSION\":3,\"CHECK_REF\":[\"label\"],\"CLIENT\":\"Tarnwick 3\",\"REVISION\":\"{R}\"},";
  text += "\"Items\":{" + Item(kRoot, "folder", "OMBRIXFOLDER", 100, true) + "," +
          Item(kUnclassified, "folder", "UNCLASSIFIED", 100, true) + "," + Item(kBar, "folder", "BOOKMARKBAR", 100, true) +
          "," + Item(kLabels, "group", "OMBRIXFSLABELS", 100, true) + "," +
          Item(kFavorite, "label", "FAVORITELABEL", 100, true) + "," + Item(kWorkTray, "label", "WORKTRAY", 100, true) +
          "," + items + "},";
  text += "\"TreeStructures\":{" + Quoted(kRoot) + ":[" + Folder(kUnclassified, unclassified) + "," +
          Folder(kBar, bar) + "]," + Quoted(kLabels) + ":[]}}";
  return text;
}

std::string Base() {
  return Document(Item(kBaseOne, "item", "one", 200, false) + "," + Item(kBaseFolder, "folder", "folder", 200, false) +
                      "," + Item(kBaseTwo, "item", "two", 200, false),
                  "", Quoted(kBaseOne) + "," + Folder(kBaseFolder, Quoted(kBaseTwo)));
}

// The base with its first bookmark renamed, and a bookmark added in each place.
std::string Local() {
  return Document(Item(kBaseOne, "item", "renamed", 300, false) + "," +
                      Item(kBaseFolder, "folder", "folder", 200, false) + "," + Item(kBaseTwo, "item", "two", 200, false) +
                      "," + Item(kLocalOne, "item", "l1", 400, false) + "," + Item(kLocalTwo, "item", "l2", 400, false) +
                      "," + Item(kLocalThree, "item", "l3", 400, false) + "," +
                      Item(kLocalFolder, "folder", "lf", 400, false) + "," + Item(kLocalFour, "item", "l4", 400, false),
                  Quoted(kLocalThree),
                  Quoted(kBaseOne) + "," + Folder(kBaseFolder, Quoted(kBaseTwo) + "," + Quoted(kLocalTwo)) + "," +
                      Quoted(kLocalOne) + "," + Folder(kLocalFolder, Quoted(kLocalFour)));
}

const WideJsonValue* Member(const WideJsonValue& object, const char16_t* key) {
  const auto* members = object.GetPayload<WideJsonObject>();
  if (!members) return nullptr;
  const auto it = members->find(key);
  return it == members->end() ? nullptr : &it->second;
}

// The ids an entry list names, at any depth, in the layout the merge reads: a text names an
// item, an object names its keys and holds their children, and an array is entries again.
void NamedIds(const WideJsonArray& entries, std::unordered_set<std::u16string>& ids) {
  std::vector<const WideJsonArray*> pending{&entries};
  while (!pending.empty()) {
    const WideJsonArray* list = pending.back();
    pending.pop_back();
    for (const WideJsonValue& entry : *list) {
      if (const auto* text = entry.GetPayload<std::u16string>()) {
        if (!text->empty()) ids.insert(*text);
      } else if (const auto* array = entry.GetPayload<WideJsonArray>()) {
        pending.push_back(array);
      } else if (const auto* object = entry.GetPayload<WideJsonObject>()) {
        for (const auto& [key, value] : *object) {
          ids.insert(key);
          if (const auto* children = value.GetPayload<WideJsonArray>()) pending.push_back(children);
        }
      }
    }
  }
}

// Every id the trees of a document name.
std::unordered_set<std::u16string> TreeIds(const WideJsonValue& document) {
  std::unordered_set<std::u16string> ids;
  const WideJsonValue* structures = Member(document, u"TreeStructures");
  if (const auto* trees = structures ? structures->GetPayload<WideJsonObject>() : nullptr)
    for (const auto& [key, tree] : *trees)
      if (const auto* entries = tree.GetPayload<WideJsonArray>()) NamedIds(*entries, ids);
  return ids;
}

bool Parse(const std::u16string& text, WideJsonValue& value) {
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  return error.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::u16string base = tw::Utf8ToUtf16(Base()), local = tw::Utf8ToUtf16(Local());
  const std::u16string server = fuzz::Utf8Text(data, size);

  const bool whole = bookmark::IsWholeSyncDocument(server, local);
  const std::u16string merged = bookmark::ThreeWayMerge(base, local, server);
  // The merge answers the empty text only when it failed on the way.
  fuzz::Check(!merged.empty(), "the merge failed");
  WideJsonValue result;
  fuzz::Check(Parse(merged, result) && result.IsObject(), "the merge's document does not read");
  if (!whole) return 0;

  WideJsonValue reply;
  fuzz::Check(Parse(server, reply), "a reply let through does not read");
  const WideJsonValue* items = Member(result, u"Items");
  const auto* mergedItems = items ? items->GetPayload<WideJsonObject>() : nullptr;
  fuzz::Check(mergedItems != nullptr, "the merge of a whole reply holds no items");
  for (const std::u16string& id : TreeIds(reply))
    fuzz::Check(mergedItems->count(id) == 1, "the merge lost a bookmark that the server's trees list");
  const std::unordered_set<std::u16string> placed = TreeIds(result);
  for (const std::string* added : kAddedLocally) {
    const std::u16string id = tw::Utf8ToUtf16(*added);
    fuzz::Check(mergedItems->count(id) == 1, "the merge lost a bookmark added locally");
    fuzz::Check(placed.count(id) == 1, "the merge left a bookmark added locally out of its trees");
  }
  return 0;
}
