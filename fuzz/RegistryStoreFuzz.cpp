// The registry's store: a hive file of any content is loaded, written back by a change and
// loaded again, which must give the same keys and values; then another process's rewrite of
// the file (the input's part after its first NUL byte) is merged into the loaded tree, which
// must then hold what a fresh load of that file gives. Keys and values are seen only through
// the registry's functions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/registry.h"

namespace {

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

struct Key {
  std::u16string name;
  std::vector<Value> values;
  std::vector<Key> children;
  bool operator==(const Key&) const = default;
};

Key Snapshot(HKEY key, const std::u16string& name) {
  Key out;
  out.name = name;
  std::vector<WCHAR> text(32768);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = DWORD(text.size()), dataSize = DWORD(data.size()), type = 0;
    const LSTATUS status = RegEnumValueW(key, i, text.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    fuzz::Check(status == ERROR_SUCCESS, "a value does not enumerate");
    out.values.push_back({std::u16string(text.data(), nameLength), type, std::vector<BYTE>(data.begin(), data.begin() + dataSize)});
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = DWORD(text.size());
    const LSTATUS status = RegEnumKeyExW(key, i, text.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    fuzz::Check(status == ERROR_SUCCESS, "a subkey does not enumerate");
    const std::u16string child(text.data(), nameLength);
    // A name that is empty, or holds a separator or a NUL, opens some other key by path.
    if (child.empty() || child.find_first_of(std::u16string_view(u"\\\0", 2)) != std::u16string::npos) {
      out.children.push_back({child, {}, {}});
      continue;
    }
    HKEY opened = nullptr;
    fuzz::Check(RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS, "an enumerated subkey does not open");
    out.children.push_back(Snapshot(opened, child));
    RegCloseKey(opened);
  }
  return out;
}

Key CurrentUser() { return Snapshot(HKEY_CURRENT_USER, u""); }

// Drops the loaded trees, so that the next use reads the files afresh.
void ForgetLoaded() { tw::ResetPlatformState(); }

// Makes the store write the hive without changing what it holds: a value is set and deleted
// again, under a name of digits that the root does not hold (digits have no other case).
void Rewrite(const Key& root) {
  std::u16string marker;
  for (int n = 0;; ++n) {
    marker = tw::Utf8ToUtf16(std::to_string(n));
    bool taken = false;
    for (const Value& value : root.values) taken = taken || value.name == marker;
    if (!taken) break;
  }
  const DWORD one = 1;
  fuzz::Check(RegSetValueExW(HKEY_CURRENT_USER, marker.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                             sizeof one) == ERROR_SUCCESS,
              "a value cannot be set");
  fuzz::Check(RegDeleteValueW(HKEY_CURRENT_USER, marker.c_str()) == ERROR_SUCCESS, "a value cannot be deleted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string registry = fuzz::Workspace::Instance().Root() + "/registry";
  std::error_code ignored;
  std::filesystem::remove_all(registry, ignored);
  std::filesystem::create_directories(registry);
  const std::string hive = registry + "/HKEY_CURRENT_USER.reg";
  const std::string_view bytes = fuzz::Bytes(data, size);
  const std::size_t nul = bytes.find('\0');
  fuzz::WriteFile(hive, bytes.substr(0, nul));
  ForgetLoaded();

  const Key loaded = CurrentUser();
  Rewrite(loaded);
  ForgetLoaded();
  fuzz::Check(CurrentUser() == loaded, "a hive written back loads as another tree");

  if (nul != std::string_view::npos) {
    // Another process replaces the file (a new inode, as its rename gives).
    fuzz::WriteFile(hive + ".other", bytes.substr(nul + 1));
    std::filesystem::rename(hive + ".other", hive);
    // One read syncs the tree. A damaged rewrite is moved aside and the loaded tree kept, by
    // later reads too, and the next change writes it back whole.
    DWORD subKeys = 0;
    RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    if (std::filesystem::exists(hive)) {
      const Key merged = CurrentUser();
      ForgetLoaded();
      fuzz::Check(CurrentUser() == merged, "a merged rewrite differs from the rewritten file");
    } else {
      fuzz::Check(CurrentUser() == loaded, "a damaged rewrite changed the loaded tree");
      Rewrite(loaded);
      ForgetLoaded();
      fuzz::Check(CurrentUser() == loaded, "the tree kept over a damaged rewrite is not written back");
    }
  }
  ForgetLoaded();
  std::filesystem::remove_all(registry, ignored);
  return 0;
}
