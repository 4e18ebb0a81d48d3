#include "registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/utf16.h"

// The file format, one record a line, names and data hex-encoded so that any text and any bytes
// survive ("-" stands for an empty field):
//   TARNWICK-REGISTRY 1
//   V <type> <name> <data>      a value of the key opened last (the root before any K line)
//   K <depth> <name>            a key at depth >= 1, below the last key of depth - 1

namespace tw::registry {
namespace {

constexpr const char* kHeader = "TARNWICK-REGISTRY 1";
constexpr LONG kErrorWriteFault = 29;

const char* HiveFileName(HiveId hive) {
  switch (hive) {
    case HiveId::CurrentUser: return "HKEY_CURRENT_USER.reg";
    case HiveId::LocalMachine: return "HKEY_LOCAL_MACHINE.reg";
    case HiveId::Users: return "HKEY_USERS.reg";
    case HiveId::CurrentConfig: return "HKEY_CURRENT_CONFIG.reg";
  }
  return "unknown.reg";
}

// What identifies one version of a hive file: a rename gives a new inode, a rewrite a new time.
struct FileStamp {
  ino_t inode = 0;
  off_t size = -1;
  long long modified = 0;
  bool operator==(const FileStamp&) const = default;
};

struct StoreState {
  std::mutex lock;
  unsigned generation = 1;
  std::array<std::shared_ptr<RegNode>, kHiveCount> roots;
  std::array<FileStamp, kHiveCount> stamps;  // of the file each loaded tree matches
  // A file that could not be read or could not be moved aside: saving over it would lose it.
  std::array<bool, kHiveCount> damagedInPlace{};
  int lockFd = -1;  // the lock file while held; nested holders share it
  int lockDepth = 0;
  bool lockExclusive = false;
};

void DropLoadedHives();

StoreState& State() {
  static StoreState* state = [] {
    auto* s = new StoreState;  // outlives static destructors that may still close keys
    RegisterPlatformResetHandler(&DropLoadedHives);
    return s;
  }();
  return *state;
}

void DropLoadedHives() {
  StoreState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.generation;
  for (auto& root : s.roots) root.reset();
  s.stamps = {};
  s.damagedInPlace = {};
}

std::string HiveFolder() { return PlatformFolder("registry"); }

std::string HexEncode(const BYTE* data, std::size_t size) {
  if (size == 0) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

bool HexDecode(const std::string& text, std::vector<BYTE>& out) {
  out.clear();
  if (text == "-") return true;
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = tw::HexDigitValue(text[i]), lo = tw::HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

std::string EncodeName(const std::u16string& name) {
  std::string utf8 = Utf16ToUtf8(name);
  return HexEncode(reinterpret_cast<const BYTE*>(utf8.data()), utf8.size());
}

bool DecodeName(const std::string& text, std::u16string& out) {
  std::vector<BYTE> bytes;
  if (!HexDecode(text, bytes)) return false;
  out = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

// Depth first without recursion, as Parse reads it back: a deep chain of keys must not exhaust
// the stack.
void Serialize(const RegNode& root, std::string& out) {
  struct Pending {
    const RegNode* node;
    std::size_t depth;
  };
  std::vector<Pending> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > 0) out += "K " + std::to_string(depth) + " " + EncodeName(node->name) + "\n";
    for (const RegValue& v : node->values)
      out += "V " + std::to_string(v.type) + " " + EncodeName(v.name) + " " + HexEncode(v.data.data(), v.data.size()) + "\n";
    // Pushed last first, so that they are written in order.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
      pending.push_back({child->second.get(), depth + 1});
  }
}

// Parses a hive file; false when it is not one of ours or is damaged.
bool Parse(std::istream& in, const std::shared_ptr<RegNode>& root) {
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  std::vector<std::shared_ptr<RegNode>> stack{root};
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "K") {
      std::size_t depth = 0;
      std::string name;
      if (!(fields >> depth >> name) || depth < 1 || depth > stack.size()) return false;
      auto node = std::make_shared<RegNode>();
      if (!DecodeName(name, node->name)) return false;
      stack.resize(depth);
      node->parent = stack.back();
      stack.back()->children[WideUpper(node->name)] = node;
      stack.push_back(node);
    } else if (kind == "V") {
      RegValue value;
      std::string name, data;
      if (!(fields >> value.type >> name >> data)) return false;
      if (!DecodeName(name, value.name) || !HexDecode(data, value.data)) return false;
      RegNode& owner = *stack.back();
      if (RegValue* existing = owner.FindValue(value.name))
        *existing = std::move(value);
      else
        owner.values.push_back(std::move(value));
    } else {
      return false;
    }
  }
  return true;
}

// Holds the registry's lock file: writers of every process take it exclusively, readers shared.
// Holders nest within one process (all under StoreLock()); the outermost one takes the lock.
class LockFile {
 public:
  explicit LockFile(bool exclusive) {
    StoreState& s = State();
    if (s.lockDepth++ > 0) return;
    s.lockFd = ::open((HiveFolder() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    s.lockExclusive = exclusive;
    if (s.lockFd >= 0) ::flock(s.lockFd, exclusive ? LOCK_EX : LOCK_SH);
  }
  ~LockFile() {
    StoreState& s = State();
    if (--s.lockDepth > 0) return;
    if (s.lockFd >= 0) ::close(s.lockFd);  // closing releases the lock
    s.lockFd = -1;
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
};

std::string HivePath(HiveId hive) { return HiveFolder() + "/" + HiveFileName(hive); }

// The registry functions answer their own codes and leave the caller's last error alone; the
// file functions under the store set it.
class LastErrorKept {
 public:
  LastErrorKept() : error_(GetLastError()) {}
  ~LastErrorKept() { SetLastError(error_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD error_;
};

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// Moves a damaged file to the first free "<path>.damaged", "<path>.damaged.1", ... so that an
// earlier damaged copy is never replaced by a later one.
bool MoveAside(const std::string& path, std::string& aside) {
  for (int n = 0; n < 1000; ++n) {
    aside = path + ".damaged" + (n ? "." + std::to_string(n) : std::string());
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without no-replace renames: a hard link claims the name just as surely.
    if (::link(path.c_str(), aside.c_str()) == 0) return ::unlink(path.c_str()) == 0;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Reads the hive's file; an empty tree when there is none, null when it is damaged (the file
// is then moved aside, so that nothing written before is overwritten) or cannot be read now
// (it is then not saved over until a later read succeeds). `stamp` is that of the file the
// answer stands for: after a damaged file, of what is left at its place, so that the damaged
// file's going aside is not taken for another process's change; after a failed read, none, so
// that the next read tries again.
std::shared_ptr<RegNode> LoadHive(HiveId hive, FileStamp& stamp) {
  auto root = std::make_shared<RegNode>();
  std::string path = HivePath(hive);
  LockFile lock(false);
  stamp = StampOf(path);
  std::string bytes;
  LastErrorKept kept;
  if (!ReadWholeFile(Utf8ToUtf16(path).c_str(), bytes)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return root;
    // Out of descriptors, say: an empty tree saved now would replace everything stored.
    State().damagedInPlace[static_cast<std::size_t>(hive)] = true;
    std::fprintf(stderr, "tarnwick_platform: the registry file %s cannot be read\n", path.c_str());
    stamp = {};
    return nullptr;
  }
  std::istringstream in(std::move(bytes));
  if (!Parse(in, root)) {
    std::string aside;
    if (MoveAside(path, aside)) {
      std::fprintf(stderr, "tarnwick_platform: the registry file %s is damaged; moved to %s\n", path.c_str(),
                   aside.c_str());
    } else {
      State().damagedInPlace[static_cast<std::size_t>(hive)] = true;
      std::fprintf(stderr, "tarnwick_platform: the registry file %s is damaged and cannot be moved aside\n",
                   path.c_str());
    }
    stamp = StampOf(path);
    return nullptr;
  }
  return root;
}

// Brings a live tree to the state of one read from the file, keeping the nodes that remain, so
// that open keys stay valid; keys that another process removed become deleted. Level by level
// without recursion: a deep chain of keys must not exhaust the stack.
void MergeInto(RegNode& liveRoot, RegNode& loadedRoot) {
  std::vector<std::pair<RegNode*, RegNode*>> pending{{&liveRoot, &loadedRoot}};
  while (!pending.empty()) {
    auto [live, loaded] = pending.back();
    pending.pop_back();
    live->values = std::move(loaded->values);
    for (auto it = live->children.begin(); it != live->children.end();) {
      if (loaded->children.count(it->first)) {
        ++it;
        continue;
      }
      MarkDeleted(*it->second);
      it = live->children.erase(it);
    }
    for (auto& [upper, child] : loaded->children) {
      auto existing = live->children.find(upper);
      if (existing == live->children.end()) {
        child->parent = live->weak_from_this();
        live->children.emplace(upper, child);
      } else {
        existing->second->name = child->name;
        pending.push_back({existing->second.get(), child.get()});
      }
    }
  }
}

void SyncHive(std::size_t index) {
  StoreState& s = State();
  if (!s.roots[index]) return;
  HiveId hive = static_cast<HiveId>(index);
  if (StampOf(HivePath(hive)) == s.stamps[index]) return;
  FileStamp stamp;
  std::shared_ptr<RegNode> loaded = LoadHive(hive, stamp);
  if (!loaded) {
    // Damaged: keep what this process has; its next write repairs the file.
    s.stamps[index] = stamp;
    return;
  }
  MergeInto(*s.roots[index], *loaded);
  s.stamps[index] = stamp;
  s.damagedInPlace[index] = false;
}

}  // namespace

RegValue* RegNode::FindValue(std::u16string_view valueName) {
  for (RegValue& v : values)
    if (WideCompareNoCase(v.name, valueName) == 0) return &v;
  return nullptr;
}

std::shared_ptr<RegNode> RegNode::FindChild(std::u16string_view childName) const {
  auto it = children.find(WideUpper(childName));
  return it == children.end() ? nullptr : it->second;
}

std::mutex& StoreLock() { return State().lock; }

unsigned StoreGeneration() { return State().generation; }

std::shared_ptr<RegNode> HiveRoot(HiveId hive) {
  StoreState& s = State();
  auto index = static_cast<std::size_t>(hive);
  if (!s.roots[index]) {
    s.roots[index] = LoadHive(hive, s.stamps[index]);
    if (!s.roots[index]) s.roots[index] = std::make_shared<RegNode>();
  }
  return s.roots[index];
}

void SyncHives() {
  for (std::size_t i = 0; i < kHiveCount; ++i) SyncHive(i);
}

struct StoreWriteGuard::Lock : LockFile {
  Lock() : LockFile(true) {}
};

StoreWriteGuard::StoreWriteGuard() : lock_(std::make_unique<Lock>()) { SyncHives(); }
StoreWriteGuard::~StoreWriteGuard() = default;

LONG SaveHive(HiveId hive) {
  std::shared_ptr<RegNode> root = HiveRoot(hive);
  std::string text = std::string(kHeader) + "\n";
  Serialize(*root, text);

  std::string path = HivePath(hive);
  LockFile lock(true);
  if (State().damagedInPlace[static_cast<std::size_t>(hive)]) return kErrorWriteFault;
  // The hive holds the user's settings: owner-only, whatever an older file had.
  LastErrorKept kept;
  if (!ReplaceFileContents(Utf8ToUtf16(path).c_str(), text, ReplacedFileAccess::OwnerOnly)) return kErrorWriteFault;
  State().stamps[static_cast<std::size_t>(hive)] = StampOf(path);
  return ERROR_SUCCESS;
}

void MarkDeleted(RegNode& node) {
  std::vector<RegNode*> pending{&node};
  while (!pending.empty()) {
    RegNode* next = pending.back();
    pending.pop_back();
    next->deleted = true;
    for (auto& [key, child] : next->children) pending.push_back(child.get());
  }
}

RegNode::~RegNode() {
  // Each node owns its children: letting them go one inside another would recurse once per
  // level. Nodes that nobody else holds give up their children here instead.
  std::vector<std::shared_ptr<RegNode>> pending;
  for (auto& [key, child] : children) pending.push_back(std::move(child));
  children.clear();
  while (!pending.empty()) {
    std::shared_ptr<RegNode> next = std::move(pending.back());
    pending.pop_back();
    if (next.use_count() != 1) continue;
    for (auto& [key, child] : next->children) pending.push_back(std::move(child));
    next->children.clear();
  }
}

}  // namespace tw::registry
