// The registry functions over RegistryStore. An open key is a list of layers, each a place in one
// hive: an ordinary key has one layer pinned to its node (so that a deleted and re-created key
// is a different key, as on Windows); a key of HKEY_CLASSES_ROOT has a per-user layer and a
// machine layer that are found again by path on each use, per-user first.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "registry/MimeDatabase.h"
#include "registry/RegistryStore.h"

namespace tw::registry {
namespace {

// Answered by SplitSubKey for a path that starts with a backslash or has an empty part in the
// middle.
constexpr LONG kErrorBadPathname = 161;
// This and the three generic rights below are only ways of asking: NormalizeAccess turns them into
// specific rights and drops the bits themselves, so the access checks never need to look for them.
constexpr REGSAM kMaximumAllowed = 0x02000000u;
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
// The mask of what a key object may carry. The two WOW64 flags survive it, but no function here
// chooses a different tree by them.
constexpr REGSAM kAllRights = KEY_ALL_ACCESS | KEY_WOW64_32KEY | KEY_WOW64_64KEY;

// One place where a key may live. A pinned layer is found through `node`, an unpinned one by
// walking `path` from the hive's root, so an unpinned layer may name a place that does not exist
// yet.
struct Layer {
  HiveId hive;
  std::vector<std::u16string> path;  // from the hive's root
  bool pinned = false;
  // Weak, so that an open handle does not keep a deleted key's node alive; the hive's tree owns
  // the nodes.
  std::weak_ptr<RegNode> node;  // for a pinned layer
};

// What an issued HKEY stands for in the handle table. Root keys are not kept there: PredefinedKey
// builds a fresh object on each call.
class RegKeyObject : public KernelObject {
 public:
  // In order of precedence, and not empty: PredefinedKey gives one or two and ChildKey keeps the
  // parent's count and order. RegCreateKeyExW relies on both when it uses one index for parent and
  // child.
  std::vector<Layer> layers;
  REGSAM access = 0;
  // The store's generation when the key was opened. Dropping the loaded hives raises the store's
  // number, and FindKey then answers ERROR_KEY_DELETED for handles from before.
  unsigned generation = 0;
  bool predefined = false;  // a root key, or another handle to one: never deleted
};

// Widens generic requests to the specific rights that the functions below test. A request of
// kGenericRead alone, for example, ends as KEY_READ, with the generic bit removed by the final
// mask.
REGSAM NormalizeAccess(REGSAM access) {
  if (access & kMaximumAllowed) access |= KEY_ALL_ACCESS;
  if (access & kGenericAll) access |= KEY_ALL_ACCESS;
  if (access & kGenericRead) access |= KEY_READ;
  if (access & kGenericWrite) access |= KEY_WRITE;
  return access & kAllRights;
}

// Where the classes lie below the root of both the user's and the machine's hive;
// HKEY_CLASSES_ROOT is the two seen as one.
const std::vector<std::u16string>& ClassesPath() {
  static const std::vector<std::u16string> path{u"Software", u"Classes"};
  return path;
}

bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS ||
         key == HKEY_CURRENT_CONFIG;
}

// Call with StoreLock() held: it may load the hive.
std::shared_ptr<RegKeyObject> PredefinedKey(HKEY key) {
  // Null here tells FindKey to try the handle table instead.
  if (!IsPredefined(key)) return nullptr;
  auto object = std::make_shared<RegKeyObject>();
  object->predefined = true;
  object->access = kAllRights;
  object->generation = StoreGeneration();
  // HiveRoot loads the hive on first use, and the store holds the root afterwards, so the weak
  // pointer stays good for as long as the generation does.
  auto hiveRoot = [&](HiveId hive) { object->layers.push_back({hive, {}, true, HiveRoot(hive)}); };
  if (key == HKEY_CURRENT_USER)
    hiveRoot(HiveId::CurrentUser);
  else if (key == HKEY_LOCAL_MACHINE)
    hiveRoot(HiveId::LocalMachine);
  else if (key == HKEY_USERS)
    hiveRoot(HiveId::Users);
  else if (key == HKEY_CURRENT_CONFIG)
    hiveRoot(HiveId::CurrentConfig);
  else if (key == HKEY_CLASSES_ROOT) {
    // Not pinned, because Software\Classes may be missing from either hive and may be created
    // later. The user's layer must come first: reads, value writes and merging all take the first
    // layer as the stronger.
    object->layers.push_back({HiveId::CurrentUser, ClassesPath()});
    object->layers.push_back({HiveId::LocalMachine, ClassesPath()});
  } else {
    return nullptr;
  }
  return object;
}

// Answers the key, or null with `error` set. Call with StoreLock() held.
std::shared_ptr<RegKeyObject> FindKey(HKEY key, LONG& error) {
  // Set in advance, so that both early returns below report a bad handle.
  error = ERROR_INVALID_HANDLE;
  if (!key) return nullptr;
  std::shared_ptr<RegKeyObject> object = PredefinedKey(key);
  if (!object) object = LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return nullptr;
  // Objects just made by PredefinedKey carry the current generation and pass; only an issued
  // handle can fail here.
  if (object->generation != StoreGeneration()) {
    error = ERROR_KEY_DELETED;
    return nullptr;
  }
  error = ERROR_SUCCESS;
  return object;
}

// An empty path answers the starting node itself, and a null start gives null, so callers can pass
// the result of Resolve unchecked.
std::shared_ptr<RegNode> Walk(std::shared_ptr<RegNode> node, const std::vector<std::u16string>& path) {
  for (const std::u16string& part : path) {
    if (!node) return nullptr;
    node = node->FindChild(part);
  }
  return node;
}

std::shared_ptr<RegNode> Resolve(const Layer& layer) {
  if (layer.pinned) {
    std::shared_ptr<RegNode> node = layer.node.lock();
    // The node may outlive its deletion while something else still holds it, so a successful lock
    // is not enough. A key created again under the same name is a new node, which this layer does
    // not find.
    return node && !node->deleted ? node : nullptr;
  }
  return Walk(HiveRoot(layer.hive), layer.path);
}

// As Resolve, and for reading only: the machine's classes also hold the system's MIME database
// where the hive has nothing. Writes never reach the database; they go to the hive.
std::shared_ptr<RegNode> ResolveForReading(const Layer& layer) {
  // A node in the hive hides the database's node entirely, even for a value that the hive's node
  // lacks.
  if (auto node = Resolve(layer)) return node;
  const std::vector<std::u16string>& classes = ClassesPath();
  // At least one part must remain below Software\Classes, so the classes' root itself is never
  // answered from the database. Pinned layers stop here too, which leaves the database visible
  // only through HKEY_CLASSES_ROOT.
  if (layer.pinned || layer.hive != HiveId::LocalMachine || layer.path.size() <= classes.size()) return nullptr;
  for (std::size_t i = 0; i < classes.size(); ++i)
    if (WideCompareNoCase(layer.path[i], classes[i]) != 0) return nullptr;
  // The path Software, Classes, .png is looked up as just .png.
  return MimeDatabaseNode(std::vector<std::u16string>(layer.path.begin() + std::ptrdiff_t(classes.size()), layer.path.end()));
}

// The nodes of the key's layers that exist, in layer order.
std::vector<std::shared_ptr<RegNode>> ResolveAll(const RegKeyObject& key, bool forReading = false) {
  // Layers without a node leave no gap, so a position in this list is not an index into
  // `key.layers`. A caller that needs the hive of a node must go through the layers itself.
  std::vector<std::shared_ptr<RegNode>> nodes;
  for (const Layer& layer : key.layers)
    if (auto node = forReading ? ResolveForReading(layer) : Resolve(layer)) nodes.push_back(std::move(node));
  return nodes;
}

// Splits a subkey path at backslashes (the registry's only separator: '/' is an ordinary
// character of key names, as in MIME type keys). A trailing backslash is allowed.
LONG SplitSubKey(LPCWSTR subKey, std::vector<std::u16string>& parts) {
  // "A\B\" gives A and B; "\A" and "A\\B" are bad paths. Null or empty text gives no parts, which
  // callers take as the key itself. After an error `parts` may hold the parts read so far.
  parts.clear();
  if (!subKey || !*subKey) return ERROR_SUCCESS;
  if (*subKey == u'\\') return kErrorBadPathname;
  std::u16string_view text(subKey);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\\', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end == start) return kErrorBadPathname;
    parts.emplace_back(text.substr(start, end - start));
    // For a trailing backslash this lands on text.size() and ends the loop before an empty part
    // can be seen.
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

std::vector<std::u16string> Join(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  std::vector<std::u16string> path = a;
  path.insert(path.end(), b.begin(), b.end());
  return path;
}

// The key below `parent` at `parts`, without checking that it exists.
std::shared_ptr<RegKeyObject> ChildKey(const RegKeyObject& parent, const std::vector<std::u16string>& parts,
                                       REGSAM access) {
  // Builds the object without touching the tree. Callers test it with Exists or ResolveAll before
  // giving it out, or create what is missing, as RegCreateKeyExW does.
  auto child = std::make_shared<RegKeyObject>();
  child->access = NormalizeAccess(access);
  child->generation = StoreGeneration();
  child->predefined = parent.predefined && parts.empty();  // another handle to a root key
  for (const Layer& layer : parent.layers) {
    Layer next{layer.hive, Join(layer.path, parts)};
    if (layer.pinned) {
      next.pinned = true;
      // Starts at the parent's own node rather than the hive's root, so a handle to a deleted
      // parent cannot reach a new key of the same name. When nothing is found the pointer stays
      // empty and Resolve answers null.
      next.node = Walk(Resolve(layer), parts);
    }
    child->layers.push_back(std::move(next));
  }
  return child;
}

// One layer with a node is enough for a merged key to exist.
bool Exists(const RegKeyObject& key, bool forReading = false) {
  for (const Layer& layer : key.layers)
    if (forReading ? ResolveForReading(layer) : Resolve(layer)) return true;
  return false;
}

LONG Issue(std::shared_ptr<RegKeyObject> key, PHKEY result) {
  *result = reinterpret_cast<HKEY>(InsertHandle(std::move(key)));
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Tries every hive even after a failure, so that one unwritable file does not keep the others from
// being saved; the last error is the one answered.
LONG SaveLayers(const std::set<HiveId>& hives) {
  LONG result = ERROR_SUCCESS;
  for (HiveId hive : hives)
    if (LONG error = SaveHive(hive); error != ERROR_SUCCESS) result = error;
  return result;
}

// Creates the missing nodes of `path` below the hive's root; answers the last one.
std::shared_ptr<RegNode> CreatePath(HiveId hive, const std::vector<std::u16string>& path) {
  // Changes only the tree in memory; the caller must save the hive. Children are filed under the
  // upper-cased name while `name` keeps the spelling given, so creating "FOO" where "Foo" exists
  // finds that node and leaves its spelling.
  std::shared_ptr<RegNode> node = HiveRoot(hive);
  for (const std::u16string& part : path) {
    std::shared_ptr<RegNode> next = node->FindChild(part);
    if (!next) {
      next = std::make_shared<RegNode>();
      next->name = part;
      next->parent = node;
      node->children[WideUpper(part)] = next;
    }
    node = next;
  }
  return node;
}

void Detach(const std::shared_ptr<RegNode>& node) {
  // The caller's pointer keeps the node alive after the parent lets it go, so that it and
  // everything below it can still be marked. A hive's root has no parent and must not come here;
  // DeleteKey turns root keys away first.
  if (auto parent = node->parent.lock()) parent->children.erase(WideUpper(node->name));
  MarkDeleted(*node);
}

// Gives the values as one list in which a name from an earlier node hides the same name, in any
// case, in a later one. The pointers lead into the nodes' own vectors: they hold only while
// StoreLock() is held, the nodes are kept and no value is added or removed.
std::vector<const RegValue*> MergedValues(const std::vector<std::shared_ptr<RegNode>>& nodes) {
  std::vector<const RegValue*> values;
  for (const auto& node : nodes)
    for (const RegValue& v : node->values) {
      bool shadowed = std::any_of(values.begin(), values.end(),
                                  [&](const RegValue* seen) { return WideCompareNoCase(seen->name, v.name) == 0; });
      if (!shadowed) values.push_back(&v);
    }
  return values;
}

// emplace leaves an existing entry alone, so the first layer's spelling wins. The map's order by
// upper-cased name gives RegEnumKeyExW its index.
std::map<std::u16string, std::u16string> MergedChildren(const std::vector<std::shared_ptr<RegNode>>& nodes) {
  std::map<std::u16string, std::u16string> children;  // upper-cased name -> name as kept
  for (const auto& node : nodes)
    for (const auto& [upper, child] : node->children) children.emplace(upper, child->name);
  return children;
}

// Both functions that report a last write time answer zero through this.
void ClearFileTime(FILETIME* time) {
  if (time) std::memset(time, 0, 2 * sizeof(DWORD));  // FILETIME is two DWORDs
}

// Copies `value` into a caller's buffer of `*size` bytes, or reports the size needed.
LONG CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  // Set before the size is checked, so a caller whose buffer is too small still learns the type.
  if (type) *type = value.type;
  DWORD needed = static_cast<DWORD>(value.data.size());
  if (!size) return ERROR_SUCCESS;
  // With no buffer this is a question about the size alone. With 10 bytes stored and a buffer of
  // 4, `*size` becomes 10, the answer is ERROR_MORE_DATA and nothing is copied.
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which must not be handed to memcpy.
    if (needed) std::memcpy(data, value.data.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

LONG DeleteKey(HKEY key, LPCWSTR subKey, bool wholeTree) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  // Taken after StoreLock(), which protects the count of nested lock holders. It locks out other
  // processes' writers and syncs the hives, and stays until the save is done, so the change is
  // made to the current state of the files and does not undo another process's write.
  StoreWriteGuard write;
  LONG error;
  auto parent = FindKey(key, error);
  if (!parent) return error;
  std::vector<std::u16string> parts;
  if ((error = SplitSubKey(subKey, parts)) != ERROR_SUCCESS) return error;
  // Without parts the target is the key itself, and a root must stay.
  if (parts.empty() && parent->predefined) return ERROR_ACCESS_DENIED;
  auto target = ChildKey(*parent, parts, KEY_ALL_ACCESS);
  std::vector<std::shared_ptr<RegNode>> nodes = ResolveAll(*target);
  if (nodes.empty()) return parts.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  // All layers are checked before any is detached, so a refusal leaves both sides of a merged key
  // whole.
  if (!wholeTree)
    for (const auto& node : nodes)
      if (!node->children.empty()) return ERROR_ACCESS_DENIED;
  std::set<HiveId> touched;
  // Resolves layer by layer again because the list above does not say which hive a node belongs
  // to. Removing the key from every layer keeps the machine's copy from showing through once the
  // user's is gone.
  for (std::size_t i = 0; i < target->layers.size(); ++i)
    if (auto node = Resolve(target->layers[i])) {
      Detach(node);
      touched.insert(target->layers[i].hive);
    }
  return SaveLayers(touched);
}

}  // namespace
}  // namespace tw::registry

using namespace tw;
using namespace tw::registry;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> guard(StoreLock());
  // Takes in what other processes have written since the last call. Nothing is changed here, so
  // the exclusive lock of StoreWriteGuard is not needed.
  SyncHives();
  LONG error;
  auto parent = FindKey(key, error);
  if (!parent) return error;
  std::vector<std::u16string> parts;
  if ((error = SplitSubKey(subKey, parts)) != ERROR_SUCCESS) return error;
  auto child = ChildKey(*parent, parts, access);
  // The MIME database is there to be read: a key only it has is not there for a writer, which
  // then makes its own (as it did before the database answered).
  const bool reading = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) == 0;
  // A root key can be opened even when no layer has a node, as HKEY_CLASSES_ROOT may be before any
  // class is stored. With no subkey named, a missing node means that the caller's own key is gone.
  if (!Exists(*child, reading) && !child->predefined) return parts.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  return Issue(std::move(child), result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> guard(StoreLock());
  StoreWriteGuard write;
  LONG error;
  auto parent = FindKey(key, error);
  if (!parent) return error;
  std::vector<std::u16string> parts;
  if ((error = SplitSubKey(subKey, parts)) != ERROR_SUCCESS) return error;
  auto child = ChildKey(*parent, parts, access);
  // Asks the hives only, so a key known just to the MIME database counts as missing and is
  // created. An existing key is opened before the parent's right to create is looked at, since
  // nothing is made.
  if (Exists(*child)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return Issue(std::move(child), result);
  }
  std::vector<std::shared_ptr<RegNode>> parentNodes = ResolveAll(*parent);
  // A root without nodes may go on: its path is created below.
  if (parentNodes.empty() && !parent->predefined) return ERROR_KEY_DELETED;
  if (!(parent->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;

  // A merged key creates new keys on the machine side, or on the user's side when the parent
  // exists only there, as HKEY_CLASSES_ROOT does; values go to the user's side when the key
  // is the user's (RegSetValueExW).
  std::size_t chosen = parent->layers.size() - 1;
  // Counts down, so the machine's layer is tried first. If both sides of a merged parent exist,
  // index 1 is chosen; if only the user's does, index 0; if neither does, the last layer set above
  // stands.
  for (std::size_t i = parent->layers.size(); i-- > 0;)
    if (Resolve(parent->layers[i])) {
      chosen = i;
      break;
    }
  const Layer& base = parent->layers[chosen];
  std::shared_ptr<RegNode> node;
  // A pinned parent is extended from its own node, not by path, for the same reason as in
  // ChildKey.
  if (base.pinned) {
    node = Resolve(base);
    if (!node) return ERROR_KEY_DELETED;
    for (const std::u16string& part : parts) {
      std::shared_ptr<RegNode> next = node->FindChild(part);
      if (!next) {
        next = std::make_shared<RegNode>();
        next->name = part;
        next->parent = node;
        node->children[WideUpper(part)] = next;
      }
      node = next;
    }
  } else {
    // Also makes the parent's missing nodes, such as Software and Classes in an empty hive.
    node = CreatePath(base.hive, child->layers[chosen].path);
  }
  // ChildKey found no node for this layer, so the new one must be put in or the handle would count
  // as deleted. An unpinned layer finds it by path.
  if (child->layers[chosen].pinned) child->layers[chosen].node = node;
  // Saved before the handle is issued, so a caller that gets a key has one that is on disk.
  if ((error = SaveHive(base.hive)) != ERROR_SUCCESS) return error;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  return Issue(std::move(child), result);
}

// Works on the handle table alone and so takes no StoreLock(). Closing a root key succeeds and
// does nothing.
LSTATUS RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  if (IsPredefined(key)) return ERROR_SUCCESS;
  HANDLE handle = reinterpret_cast<HANDLE>(key);
  // The type is checked first, so that a handle to some other kind of object is not removed
  // through this function.
  if (!tw::LookupHandleAs<RegKeyObject>(handle)) return ERROR_INVALID_HANDLE;
  tw::RemoveHandle(handle);
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) {
  std::lock_guard<std::mutex> guard(StoreLock());
  LONG error;
  // Only the error matters: it is ERROR_SUCCESS for a usable key.
  FindKey(key, error);
  return error;  // every change is already on disk
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  SyncHives();
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // The one place where values are read with the MIME database included.
  std::vector<std::shared_ptr<RegNode>> nodes = ResolveAll(*object, true);
  if (nodes.empty() && !object->predefined) return ERROR_KEY_DELETED;
  // A null name and an empty one both mean the key's default value.
  std::u16string_view name = valueName ? std::u16string_view(valueName) : std::u16string_view();
  // The first layer that has the value answers; a layer whose node lacks it lets the next one
  // through.
  for (const auto& node : nodes)
    if (const RegValue* value = node->FindValue(name)) return CopyData(*value, type, data, dataSize);
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize) return ERROR_NOACCESS;
  std::lock_guard<std::mutex> guard(StoreLock());
  StoreWriteGuard write;
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::size_t layer = 0;
  std::shared_ptr<RegNode> node;
  // The step runs once more after the node is found, so `layer` ends one past it. If the user's
  // layer (0) matches, `layer` is 1, and the hive is read from `layer - 1` below.
  for (; layer < object->layers.size() && !node; ++layer) node = Resolve(object->layers[layer]);
  if (!node) {
    if (!object->predefined) return ERROR_KEY_DELETED;
    // Set to match that same counting: one past the last layer, whose path is created next.
    layer = object->layers.size();  // the root of a merged view: its machine side
    node = CreatePath(object->layers.back().hive, object->layers.back().path);
  }
  HiveId hive = object->layers[layer - 1].hive;
  std::u16string name = valueName ? std::u16string(valueName) : std::u16string();
  RegValue* value = node->FindValue(name);
  if (!value) {
    // The pointer is taken only after the push, which may move the whole vector.
    node->values.push_back({name});
    value = &node->values.back();
  }
  value->type = type;
  // Replaces the old data whole; a size of zero leaves the value present but empty.
  value->data.assign(data, data + dataSize);
  return SaveHive(hive);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  std::lock_guard<std::mutex> guard(StoreLock());
  StoreWriteGuard write;
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string_view name = valueName ? std::u16string_view(valueName) : std::u16string_view();
  std::set<HiveId> touched;
  // Goes through every layer instead of stopping at the first hit, since deleting only the user's
  // value would uncover the machine's. Only hives that lost a value are saved.
  for (const Layer& layer : object->layers) {
    auto node = Resolve(layer);
    if (!node) continue;
    auto it = std::find_if(node->values.begin(), node->values.end(),
                           [&](const RegValue& v) { return WideCompareNoCase(v.name, name) == 0; });
    if (it == node->values.end()) continue;
    node->values.erase(it);
    touched.insert(layer.hive);
  }
  if (touched.empty()) return ERROR_FILE_NOT_FOUND;
  return SaveLayers(touched);
}

// Refuses a key that still has subkeys; RegDeleteTreeW and SHDeleteKeyW take them along.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, false); }

LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM access, DWORD reserved) {
  // `access` and `reserved` have no effect, as there is just one view of the tree.
  return DeleteKey(key, subKey, false);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  // With a subkey named, that key goes together with its contents. Without one, the code below
  // empties the key itself but leaves it in place and its handles valid.
  if (subKey && *subKey) return DeleteKey(key, subKey, true);
  std::lock_guard<std::mutex> guard(StoreLock());
  StoreWriteGuard write;
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::set<HiveId> touched;
  for (const Layer& layer : object->layers)
    if (auto node = Resolve(layer)) {
      // Marked before they are let go, so that a handle to any key further down is seen as deleted
      // even if its node is still held somewhere.
      for (auto& [upper, child] : node->children) MarkDeleted(*child);
      node->children.clear();
      node->values.clear();
      touched.insert(layer.hive);
    }
  // An empty root with no node in any layer is already what was asked for, and SaveLayers then
  // succeeds with nothing to do.
  if (touched.empty() && !object->predefined) return ERROR_KEY_DELETED;
  return SaveLayers(touched);
}

DWORD SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
  // Stricter than RegDeleteTreeW, which takes a missing subkey as the key itself.
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  return static_cast<DWORD>(DeleteKey(key, subKey, true));
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime) {
  if (!name || !nameLength || reserved) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  SyncHives();
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  // Keys that only the MIME database has are not listed, though they can be opened by name for
  // reading.
  std::vector<std::shared_ptr<RegNode>> nodes = ResolveAll(*object);
  if (nodes.empty() && !object->predefined) return ERROR_KEY_DELETED;
  // Built anew on each call, so creating or deleting keys between calls can shift what an index
  // means.
  auto children = MergedChildren(nodes);
  if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
  const std::u16string& childName = std::next(children.begin(), index)->second;
  // The length counts the terminator on the way in but not on the way out: "Foo" needs room for 4
  // and reports 3.
  if (*nameLength <= childName.size()) return ERROR_MORE_DATA;
  std::copy(childName.begin(), childName.end(), name);
  name[childName.size()] = 0;
  *nameLength = static_cast<DWORD>(childName.size());
  // Key classes are not kept: RegCreateKeyExW ignores the one it is given, so an empty one is
  // answered.
  if (keyClass && classLength && *classLength) *keyClass = 0;
  if (classLength) *classLength = 0;
  ClearFileTime(lastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  if (!valueName || !valueNameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  SyncHives();
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<std::shared_ptr<RegNode>> nodes = ResolveAll(*object);
  if (nodes.empty() && !object->predefined) return ERROR_KEY_DELETED;
  // The user's values come first, then those of the machine that they do not hide; the index
  // counts along this list.
  std::vector<const RegValue*> values = MergedValues(nodes);
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& value = *values[index];
  if (*valueNameLength <= value.name.size()) return ERROR_MORE_DATA;
  std::copy(value.name.begin(), value.name.end(), valueName);
  valueName[value.name.size()] = 0;
  *valueNameLength = static_cast<DWORD>(value.name.size());
  // The name and its length are already written by now, so ERROR_MORE_DATA from here concerns the
  // data, while the same code above means the name did not fit.
  return CopyData(value, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                         LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
  if (reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  SyncHives();
  LONG error;
  auto object = FindKey(key, error);
  if (!object) return error;
  if (!(object->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // Resolved as in the two enumerating functions, so the counts match the number of items they
  // give.
  std::vector<std::shared_ptr<RegNode>> nodes = ResolveAll(*object);
  if (nodes.empty() && !object->predefined) return ERROR_KEY_DELETED;
  auto children = MergedChildren(nodes);
  std::vector<const RegValue*> merged = MergedValues(nodes);
  // Names are measured in UTF-16 units without the terminator, so a caller sizing a name buffer
  // adds one; data is measured in bytes.
  DWORD longestChild = 0, longestName = 0, longestData = 0;
  for (const auto& [upper, childName] : children) longestChild = std::max<DWORD>(longestChild, childName.size());
  for (const RegValue* v : merged) {
    longestName = std::max<DWORD>(longestName, v->name.size());
    longestData = std::max<DWORD>(longestData, v->data.size());
  }
  // `classLength` cannot be null here when `keyClass` is given; the first check refused that.
  if (keyClass && *classLength) *keyClass = 0;
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(children.size());
  if (maxSubKeyLength) *maxSubKeyLength = longestChild;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(merged.size());
  if (maxValueNameLength) *maxValueNameLength = longestName;
  if (maxValueLength) *maxValueLength = longestData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  ClearFileTime(lastWriteTime);
  return ERROR_SUCCESS;
}
