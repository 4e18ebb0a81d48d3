// The three-way merge of base, local and server documents.
#include "BookmarkTestSupport.h"
#include "sync/ThreeWayMerge.h"

namespace {

using namespace bookmark_testing;

// A document of items "id:name:time[:type]" separated by blanks and a structure under "K" written
// as nested brackets: "f[a b] c" is folder f holding a and b, then c.
std::string Doc(const std::string& items, const std::string& tree, const char* key = "K") {
  std::string json = R"({"META":{"CHECK_REF":["label"]},"Items":{)";
  std::istringstream in(items);
  bool first = true;
  for (std::string item; in >> item;) {
    // "f:F:10:folder" splits into four parts. With three, as in "a:A:10", the type becomes "item".
    // The time is written as a bare number.
    std::vector<std::string> parts;
    std::stringstream fields(item);
    for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
    const std::string type = parts.size() > 3 ? parts[3] : "item";
    // The inner brackets make the right side a std::string first; without them this would add two
    // character pointers, which doesn't compile.
    json += (first ? "" : ",") + ("\"" + parts[0] + "\":{\"name\":\"" + parts[1] + "\",\"lastupdatetime\":" + parts[2] +
                                  ",\"type\":\"" + type + "\"}");
    first = false;
  }
  json += "},\"TreeStructures\":{";
  // A null key leaves TreeStructures as an empty object, which is not the same as a key with an
  // empty array.
  if (key) {
    std::string array = "[";
    bool need = false;
    for (std::size_t i = 0; i < tree.size(); ++i) {
      const char c = tree[i];
      if (c == ' ') continue;
      if (c == '[') {
        // The folder's name was already written as a plain string, so the brace goes in before its
        // opening quote. Starting the search at size - 2 skips the closing quote. For "f[a b] c"
        // the text grows from ["f" to [{"f":[ and ends as [{"f":["a","b"]},"c"].
        array.insert(array.rfind('"', array.size() - 2), "{");
        array += ":[";
        need = false;
      } else if (c == ']') {
        array += "]}";
        need = true;
      } else {
        if (need) array += ",";
        std::size_t end = tree.find_first_of(" []", i);
        array += "\"" + tree.substr(i, end - i) + "\"";
        // Steps back one because the loop adds one. For a name at the end of the text, end is
        // npos: substr then takes the rest, and the increment brings i to npos, which ends the
        // loop.
        i = end - 1;
        need = true;
      }
    }
    json += std::string("\"") + key + "\":" + array + "]";
  }
  return json + "}}";
}

// Gives null if the value is no object, the key is missing or its member is no object. The result
// points into the value, which has to outlive it.
const WideJsonObject* ObjectAt(const WideJsonValue& value, const char16_t* key) {
  const auto* object = value.GetPayload<WideJsonObject>();
  auto it = object ? object->find(key) : WideJsonObject::const_iterator();
  return object && it != object->end() ? it->second.GetPayload<WideJsonObject>() : nullptr;
}

// Turns a structure array back into the bracket notation that Doc reads, so [{"f":["a","b"]},"c"]
// gives "f[a b] c". It appends to out, which is how nested folders end up inside their parent's
// brackets.
void Shape(const WideJsonArray& array, std::string& out) {
  bool first = true;
  for (const WideJsonValue& entry : array) {
    if (!first) out += " ";
    first = false;
    if (const auto* text = entry.GetPayload<std::u16string>()) {
      out += Narrow(*text);
    } else if (const auto* object = entry.GetPayload<WideJsonObject>()) {
      out += Narrow(object->begin()->first) + "[";
      if (const auto* children = object->begin()->second.GetPayload<WideJsonArray>()) Shape(*children, out);
      out += "]";
    }
  }
}

struct Merged {
  std::string shape;  // "<none>" when the key is left out
  std::map<std::string, std::string> names;
};

Merged Merge(const std::string& base, const std::string& local, const std::string& server) {
  const std::u16string text = bookmark::ThreeWayMerge(Wide(base), Wide(local), Wide(server));
  WideJsonValue value;
  ParseWideJson(value, text.data(), text.data() + text.size(), nullptr);
  Merged merged{"<none>", {}};
  if (const WideJsonObject* structures = ObjectAt(value, u"TreeStructures"))
    if (auto it = structures->find(u"K"); it != structures->end() && it->second.IsArray()) {
      merged.shape.clear();
      Shape(*it->second.GetPayload<WideJsonArray>(), merged.shape);
    }
  if (const WideJsonObject* items = ObjectAt(value, u"Items"))
    for (const auto& [id, item] : *items)
      if (const auto* members = item.GetPayload<WideJsonObject>())
        if (auto n = members->find(u"name"); n != members->end() && n->second.IsString())
          merged.names[Narrow(id)] = Narrow(*n->second.GetPayload<std::u16string>());
  return merged;
}

struct MergeCase {
  const char* what;
  std::string base, local, server;
  std::string shape;
  std::map<std::string, std::string> names;  // those that the case checks
};

TEST(ThreeWayMergeTest, ChangesOnEitherSideJoinAsTheirTimesSay) {
  const std::string items = "f:F:10:folder a:A:10 b:B:10";
  const std::string base = Doc(items, "f[a b]");
  // In most rows the later time decides: local 30 beats server 20, and at 20 each the server wins.
  // A later rename also beats a deletion. A deleted folder comes back if the other side added
  // something in it, but only with that item, so f[a b n] becomes f[n]. An id added on both sides
  // is the exception: the local name stays although its 30 is older than the server's 40.
  const MergeCase cases[] = {
      {"all three equal", base, base, base, "f[a b]", {{"a", "A"}}},
      {"a local rename", base, Doc("f:F:10:folder a:Local:20 b:B:10", "f[a b]"), base, "f[a b]", {{"a", "Local"}}},
      {"both renamed, the newer wins", base, Doc("f:F:10:folder a:Local:30 b:B:10", "f[a b]"),
       Doc("f:F:10:folder a:Server:20 b:B:10", "f[a b]"), "f[a b]", {{"a", "Local"}}},
      {"both renamed at once, the server wins", base, Doc("f:F:10:folder a:Local:20 b:B:10", "f[a b]"),
       Doc("f:F:10:folder a:Server:20 b:B:10", "f[a b]"), "f[a b]", {{"a", "Server"}}},
      {"deleted here, renamed there later", base, Doc("f:F:10:folder b:B:10", "f[b]"),
       Doc("f:F:10:folder a:Server:20 b:B:10", "f[a b]"), "f[a b]", {{"a", "Server"}}},
      {"deleted here, untouched there", base, Doc("b:B:10", "b"), base, "b", {}},
      {"a folder deleted here, a bookmark added in it there", base, Doc("", ""),
       Doc("f:F:10:folder a:A:10 b:B:10 n:New:30", "f[a b n]"), "f[n]", {{"n", "New"}}},
      {"added on both sides under one id", base, Doc(items + " n:Local:30", "f[a b] n"),
       Doc(items + " n:Server:40", "f[a b] n"), "f[a b] n", {{"n", "Local"}}},
      {"reordered on the server", base, base, Doc("f:F:20:folder a:A:10 b:B:10", "f[b a]"), "f[b a]", {}},
  };
  for (const MergeCase& c : cases) {
    const Merged merged = Merge(c.base, c.local, c.server);
    EXPECT_EQ(merged.shape, c.shape) << c.what;
    // Items that a row doesn't list are not checked. "<gone>" stands in for a missing one, so the
    // comparison fails with a message instead of at() throwing.
    for (const auto& [id, name] : c.names) EXPECT_EQ(merged.names.count(id) ? merged.names.at(id) : "<gone>", name) << c.what;
    // The map of names can't say that an item must be absent, so this row has a check of its own.
    // It is found by its text: rewording the row without this line would silently drop the check.
    if (std::string(c.what) == "deleted here, untouched there") {
      EXPECT_FALSE(merged.names.count("a")) << c.what;
    }
  }
}

TEST(ThreeWayMergeTest, ABookmarkMovedOnBothSidesGoesWhereTheNewerMovePutIt) {
  const std::string items = "f:F:10:folder g:G:10:folder ";
  const std::string base = Doc(items + "a:A:10", "f[a] g[]");
  const std::string local = Doc(items + "a:A:30", "f[] g[a]");
  // Only the local side moved the bookmark, and its time of 30 is also later than the server's 20.
  EXPECT_EQ(Merge(base, local, Doc(items + "a:A:20", "f[a] g[]")).shape, "f[] g[a]");
  const std::string server = Doc(items + "a:A:30", "f[] g[] a");
  EXPECT_EQ(Merge(base, local, server).shape, "f[] g[a]") << "equal times: the local folder";
  // The local move is now at 20 against the server's 30, so the bookmark goes to the top level,
  // where the server put it.
  EXPECT_EQ(Merge(base, Doc(items + "a:A:20", "f[] g[a]"), server).shape, "f[] g[] a");
}

TEST(ThreeWayMergeTest, TwoFoldersMovedIntoEachOtherKeepEveryItemReachable) {
  const std::string items = "f:F:10:folder g:G:10:folder a:A:10 b:B:10";
  const std::string base = Doc(items, "f[a] g[b]");
  const std::string local = Doc("f:F:20:folder g:G:10:folder a:A:10 b:B:10", "g[b f[a]]");
  // Taking both moves would put f inside g and g inside f, a ring cut off from the top level. The
  // test asks only that all four ids remain in the tree and leaves open which move wins.
  const std::string server = Doc("f:F:10:folder g:G:30:folder a:A:10 b:B:10", "f[a g[b]]");
  const Merged merged = Merge(base, local, server);
  for (const char* id : {"f", "g", "a", "b"}) EXPECT_NE(merged.shape.find(id), std::string::npos) << merged.shape;
  EXPECT_EQ(merged.names.size(), 4u);
}

TEST(ThreeWayMergeTest, AStructureKeyMissingOrNullOnOneSideCountsAsUnchanged) {
  const std::string base = Doc("a:A:10 b:B:10", "a b");
  const std::string local = Doc("a:A:10 b:B:10 c:C:20", "a b c");
  std::string serverWithout = Doc("a:A:10 b:B:10", "", nullptr);
  std::string serverNull = serverWithout;
  // 19 is the length of the text being replaced. The variant below also removes the comma in
  // front, hence 20.
  serverNull.replace(serverNull.find("\"TreeStructures\":{}"), 19, "\"TreeStructures\":{\"K\":null}");
  std::string serverNoStructures = serverWithout;
  serverNoStructures.replace(serverNoStructures.find(",\"TreeStructures\":{}"), 20, "");
  // If a missing structure counted as an empty tree, a and b would look deleted on the server.
  // They stay, together with the local addition c.
  for (const std::string& server : {serverWithout, serverNull, serverNoStructures})
    EXPECT_EQ(Merge(base, local, server).shape, "a b c") << server;
  // A base without the key is an empty tree: both sides' items are additions.
  EXPECT_EQ(Merge(Doc("", "", nullptr), local, base).shape, "a b c");
  // Left out only when neither side has it.
  EXPECT_EQ(Merge(base, serverWithout, serverNull).shape, "<none>");
}

TEST(ThreeWayMergeTest, InputsThatAreNoDocumentsFallBackToTheLocalOne) {
  const std::string local = Doc("a:A:10", "a");
  // With the local document as the base, b exists only on the server and so counts as added there.
  EXPECT_EQ(Merge("", local, Doc("a:A:10 b:B:10", "a b")).shape, "a b") << "the local document as the base";
  EXPECT_EQ(Merge(Doc("", ""), local, "not json").shape, "a");
  // Here the local text is an array and no document either, so nothing is left to fall back to and
  // the result is an empty object.
  EXPECT_EQ(bookmark::ThreeWayMerge(u"", u"[]", u"x"), u"{}");
}

TEST(ThreeWayMergeTest, AReplyWithEntriesUnderAnEmptyIdIsNoWholeDocument) {
  // The merge writes no node with an empty id, nor what it holds: a reply that moved a folder
  // there would take with it the bookmark added locally inside the folder.
  const std::string base = Doc("f:F:10:folder b:B:10", "f[b]");
  const std::string local = Doc("f:F:10:folder b:B:10 n:New:30", "f[b n]");
  // Builds a server reply that has moved f into a folder with the given id. The time of 20 on f is
  // later than the base's 10, so the move is taken over.
  const auto reply = [](const std::string& folder) {
    return R"({"Items":{")" + folder + R"(":{"name":"E","lastupdatetime":20,"type":"folder"},)"
           R"("f":{"name":"F","lastupdatetime":20,"type":"folder"},"b":{"name":"B","lastupdatetime":10,"type":"item"}},)"
           R"("TreeStructures":{"K":[{")" + folder + R"(":[{"f":["b"]}]}]}})";
  };
  EXPECT_TRUE(bookmark::IsWholeSyncDocument(Wide(reply("e")), Wide(local)));
  // The local addition n follows its folder to the new place.
  EXPECT_EQ(Merge(base, local, reply("e")).shape, "e[f[b n]]");
  EXPECT_EQ(Merge(base, local, reply("")).shape, "") << "what the empty id holds is not written";
  EXPECT_FALSE(bookmark::IsWholeSyncDocument(Wide(reply("")), Wide(local)));
}

TEST(ThreeWayMergeTest, LabelNamesAreMadeUniqueAndLostLabelsLeaveTheReferences) {
  const std::string base = Doc("L1:Trip:10:label L2:Trip:10:label L3:Trip:10:label G:Trip:10:group", "L1 L2 L3 G");
  // The names are made unique even though nothing changed on either side.
  const Merged merged = Merge(base, base, base);
  EXPECT_EQ(merged.names.at("L1"), "Trip");
  EXPECT_EQ(merged.names.at("L2"), "Trip 2");
  EXPECT_EQ(merged.names.at("L3"), "Trip 3");
  // A group may share its name with a label; only labels are numbered against each other.
  EXPECT_EQ(merged.names.at("G"), "Trip");

  std::string withLabel = Doc("a:A:10 L:Gone:10:label", "a L");
  // Replaces the first match, which belongs to the bookmark a; 13 is the length of the text
  // searched for. L is a label that the local side has deleted, and Z never existed.
  withLabel.replace(withLabel.find("\"type\":\"item\""), 13, "\"type\":\"item\",\"label\":[\"L\",\"Z\"]");
  const std::string withoutLabel = Doc("a:A:10", "a");
  const std::u16string text = bookmark::ThreeWayMerge(Wide(withLabel), Wide(withoutLabel), Wide(withLabel));
  // Both references are gone, but the emptied list itself stays in the item.
  EXPECT_NE(text.find(u"\"label\":[]"), std::u16string::npos) << Narrow(text);
}

}  // namespace
