// The registry's storage: the in-memory trees of the root keys, loaded from their files under the
// platform root on first use and written back (temporary file, rename, under a lock file) after
// every change, and read again when another process has rewritten them. One process-wide mutex guards every tree; callers hold it through StoreLock().
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base.h"

namespace tw::registry {

struct RegValue {
  std::u16string name;  // as first set; compared without regard to case
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegNode : std::enable_shared_from_this<RegNode> {
  std::u16string name;
  std::weak_ptr<RegNode> parent;
  // Keyed by the upper-cased name, which is also the order Windows enumerates subkeys in.
  std::map<std::u16string, std::shared_ptr<RegNode>> children;
  std::vector<RegValue> values;  // in the order first set
  bool deleted = false;

  RegNode() = default;
  ~RegNode();
  RegNode(const RegNode&) = delete;
  RegNode& operator=(const RegNode&) = delete;

  RegValue* FindValue(std::u16string_view valueName);
  std::shared_ptr<RegNode> FindChild(std::u16string_view childName) const;
};

enum class HiveId { CurrentUser, LocalMachine, Users, CurrentConfig };
constexpr std::size_t kHiveCount = 4;

std::mutex& StoreLock();
// Bumped when the platform root is reset; keys opened before then refuse further use.
unsigned StoreGeneration();
// The root node of a hive, loaded on first use. Call with StoreLock() held.
std::shared_ptr<RegNode> HiveRoot(HiveId hive);
// Brings the loaded trees up to date with files that another process has rewritten. Readers
// call it first, with StoreLock() held.
void SyncHives();

// Held by every change, from before it reads the tree until its files are written: takes the
// registry's lock file exclusively (so that no other process writes in between) and syncs.
class StoreWriteGuard {
 public:
  StoreWriteGuard();
  ~StoreWriteGuard();
  StoreWriteGuard(const StoreWriteGuard&) = delete;
  StoreWriteGuard& operator=(const StoreWriteGuard&) = delete;

 private:
  struct Lock;
  std::unique_ptr<Lock> lock_;
};

// Writes the hive's file. Call with StoreLock() held. Answers a Win32 error code.
LONG SaveHive(HiveId hive);

// Marks the node and everything below it deleted, so that open keys on them refuse use.
void MarkDeleted(RegNode& node);

}  // namespace tw::registry
