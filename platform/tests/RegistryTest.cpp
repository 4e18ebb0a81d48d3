#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

// A key opened for the test and closed at the end of the scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LONG Create(HKEY root, const char16_t* path, Key& key, DWORD* disposition = nullptr) {
  return RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(), disposition);
}

LONG SetString(HKEY key, const char16_t* name, std::u16string_view text, DWORD type = REG_SZ) {
  std::u16string data(text);
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

std::u16string GetString(HKEY key, const char16_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return u"<missing>";
  std::u16string text(size / 2, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return u"<error>";
  if (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

struct TypedValue {
  const char16_t* name;
  DWORD type;
  std::vector<BYTE> data;
};

std::vector<BYTE> Bytes(std::u16string_view text, bool terminated) {
  std::vector<BYTE> out(reinterpret_cast<const BYTE*>(text.data()),
                        reinterpret_cast<const BYTE*>(text.data() + text.size()));
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}

TEST(Registry, ValuesKeepTypeAndExactBytesAcrossARestart) {
  const std::vector<TypedValue> values = {
      {u"Text", REG_SZ, Bytes(u"héllo 上", true)},
      {u"EmptyText", REG_SZ, Bytes(u"", true)},
      {u"Unterminated", REG_SZ, Bytes(u"abc", false)},
      {u"Expand", REG_EXPAND_SZ, Bytes(u"%TEMP%\\x", true)},
      {u"Binary", REG_BINARY, {0, 1, 0, 0xff, 0}},
      {u"EmptyBinary", REG_BINARY, {}},
      {u"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Multi", REG_MULTI_SZ, Bytes(std::u16string_view(u"a\0bc\0\0", 6), false)},
      {u"", REG_SZ, Bytes(u"default", true)},
      {u"name with spaces\nand a line feed", REG_DWORD, {0, 0, 0, 0}},
  };
  {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Tarnwick Test\\Types", key), ERROR_SUCCESS);
    for (const TypedValue& v : values)
      ASSERT_EQ(RegSetValueExW(key.get(), v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
                ERROR_SUCCESS);
  }
  tw::ResetPlatformState();  // drops the in-memory registry: what follows comes from the file

  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarnwick Test\\Types", 0, KEY_READ, key.out()),
            ERROR_SUCCESS);
  for (const TypedValue& v : values) {
    SCOPED_TRACE(tw::Utf16ToUtf8(v.name));
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key.get(), v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, v.type);
    ASSERT_EQ(size, v.data.size());
    std::vector<BYTE> data(size + 4, 0xcc);
    DWORD room = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueExW(key.get(), v.name, nullptr, &type, data.data(), &room), ERROR_SUCCESS);
    EXPECT_EQ(room, v.data.size());
    data.resize(room);
    EXPECT_EQ(data, v.data);
  }
  // The null name is the default value too.
  EXPECT_EQ(GetString(key.get(), nullptr), u"default");
}

TEST(Registry, FileIsOwnerOnlyAndADamagedFileIsKeptAside) {
  {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\A", key), ERROR_SUCCESS);
  }
  std::string file = tw::PlatformRoot() + "/registry/HKEY_CURRENT_USER.reg";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("not a registry\n", f);
  std::fclose(f);
  tw::ResetPlatformState();
  Key key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_READ, key.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(::stat((file + ".damaged").c_str(), &info), 0);

  // A second damaged file goes beside the first one, which keeps its content.
  {
    Key written;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\B", written), ERROR_SUCCESS);
  }
  f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("damaged again\n", f);
  std::fclose(f);
  tw::ResetPlatformState();
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\B", 0, KEY_READ, key.out()), ERROR_FILE_NOT_FOUND);
  auto content = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(content(file + ".damaged"), "not a registry\n");
  EXPECT_EQ(content(file + ".damaged.1"), "damaged again\n");
}

// Reads the hive with every descriptor taken, so that the first read of the file fails, then
// changes the registry: the change must not save the unread tree over the file.
TW_CHILD_MODE(read_registry_without_descriptors) {
  // Another hive first: the sanitizers check an object's type through a pipe the first time they
  // meet it, which would fail, and be reported, without descriptors.
  Key warm;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, warm.out());
  rlimit limit{256, 256};
  ::setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  Key probe;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_READ, probe.out());
  for (int fd : taken) ::close(fd);
  Key added;
  Create(HKEY_CURRENT_USER, u"Software\\Added", added);
  return opened == ERROR_SUCCESS ? 2 : 0;
}

TEST(Registry, AFileThatCannotBeReadForNowIsNotSavedOver) {
  {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Kept", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.get(), u"value", u"old"), ERROR_SUCCESS);
  }
  auto starved = tw::testing::ChildProcess::InMode("read_registry_without_descriptors");
  ASSERT_TRUE(starved.started());
  ASSERT_EQ(starved.Wait(), 0) << "the read did not fail";
  tw::ResetPlatformState();
  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key.get(), u"value"), u"old");
}

// Writes the hive file as another process does: a new file renamed into place.
void ReplaceHiveFile(const std::string& text) {
  const std::string file = tw::PlatformRoot() + "/registry/HKEY_CURRENT_USER.reg";
  {
    std::ofstream out(file + ".other", std::ios::binary);
    out << text;
  }
  ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);
}

DWORD GetDword(HKEY key, const char16_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return 0;
  return value;
}

// The store's next read takes a damaged rewrite aside once and goes on with what it holds; the
// file that has gone aside is no deletion of every key, and no later write replaces the hive by
// an empty one.
TEST(Registry, ADamagedRewriteByAnotherProcessLosesNothingStoredBefore) {
  {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software", key), ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key.get(), u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
  }
  ReplaceHiveFile("TARNWICK-REGISTRY 1\nK 1 5\n");  // a name that is no hex
  Key software;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, software.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(software.get(), u"Count"), 1u);
  const std::string file = tw::PlatformRoot() + "/registry/HKEY_CURRENT_USER.reg";
  struct stat info {};
  EXPECT_EQ(::stat((file + ".damaged").c_str(), &info), 0);

  // Later reads and a change keep the tree; the change writes it back whole.
  EXPECT_EQ(GetDword(software.get(), u"Count"), 1u);
  {
    Key added;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Added", added), ERROR_SUCCESS);
  }
  tw::ResetPlatformState();
  Key reread;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, reread.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(reread.get(), u"Count"), 1u);
  EXPECT_EQ(::stat((file + ".damaged.1").c_str(), &info), -1) << "the damaged file went aside twice";
}

// Saving, loading, merging another process's rewrite and deleting walk the tree without
// recursion: a chain of keys as deep as this must not exhaust the stack.
TEST(Registry, ADeepChainOfKeysSavesLoadsMergesAndDeletes) {
  constexpr int kDepth = 20000;
  std::u16string path = u"a";
  for (int i = 1; i < kDepth; ++i) path += u"\\a";
  const DWORD one = 1;
  {
    Key deepest;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, path.c_str(), deepest), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(deepest.get(), u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
  }
  tw::ResetPlatformState();
  Key deepest;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, deepest.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(deepest.get(), u"v"), 1u);

  // Another process writes the same chain with another value at its end.
  std::string text = "TARNWICK-REGISTRY 1\n";
  for (int depth = 1; depth <= kDepth; ++depth) text += "K " + std::to_string(depth) + " 61\n";
  text += "V 4 76 02000000\n";
  ReplaceHiveFile(text);
  EXPECT_EQ(GetDword(deepest.get(), u"v"), 2u);

  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"a"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(deepest.get(), u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\MixedCase", key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.get(), u"ValueName", u"one"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.get(), u"VALUENAME", u"two"), ERROR_SUCCESS);  // replaces, keeps the first spelling
  EXPECT_EQ(GetString(key.get(), u"valuename"), u"two");

  Key again;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase", again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(GetString(again.get(), u"ValueName"), u"two");

  WCHAR name[64];
  DWORD length = 64;
  ASSERT_EQ(RegEnumValueW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"ValueName");
  Key software;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, software.out()), ERROR_SUCCESS);
  length = 64;
  ASSERT_EQ(RegEnumKeyExW(software.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"MixedCase");
}

TEST(Registry, EnumerationOrderAndEnd) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Enum", key), ERROR_SUCCESS);
  for (const char16_t* child : {u"beta", u"Alpha", u"gamma"}) {
    Key sub;
    ASSERT_EQ(Create(key.get(), child, sub), ERROR_SUCCESS);
  }
  for (const char16_t* value : {u"z", u"a", u"m"}) ASSERT_EQ(SetString(key.get(), value, u"x"), ERROR_SUCCESS);

  std::vector<std::u16string> keys, values;
  WCHAR name[16];
  for (DWORD i = 0;; ++i) {
    DWORD length = 16;
    LONG result = RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    keys.emplace_back(name, length);
  }
  for (DWORD i = 0;; ++i) {
    DWORD length = 16, type = 0, size = 0;
    LONG result = RegEnumValueW(key.get(), i, name, &length, nullptr, &type, nullptr, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 4u);
    values.emplace_back(name, length);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"a", u"m"}));

  DWORD subKeys = 0, maxSubKey = 0, valueCount = 0, maxValueName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &valueCount,
                             &maxValueName, &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSubKey, 5u);
  EXPECT_EQ(valueCount, 3u);
  EXPECT_EQ(maxValueName, 1u);
  EXPECT_EQ(maxData, 4u);

  DWORD tooShort = 5;  // "gamma" needs 6 with its terminator
  EXPECT_EQ(RegEnumKeyExW(key.get(), 2, name, &tooShort, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST(Registry, SizeQueriesAndShortBuffers) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Sizes", key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.get(), u"Disable Script Debugger", u"yes"), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"Disable Script Debugger", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);  // three units and the terminator
  BYTE small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Disable Script Debugger", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Type only, no size.
  type = 0;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Disable Script Debugger", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // A buffer without its size is refused.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Disable Script Debugger", nullptr, &type, small, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key.get(), u"missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeleteRules) {
  Key parent;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Del\\Child\\Grandchild", parent), ERROR_SUCCESS);
  Key del;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Del", 0, KEY_ALL_ACCESS, del.out()), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(del.get(), u"Child"), ERROR_ACCESS_DENIED);  // still has a subkey
  EXPECT_EQ(RegDeleteKeyW(del.get(), u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(del.get(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);  // a root key stays
  EXPECT_EQ(RegDeleteKeyW(del.get(), u"child\\GRANDCHILD"), ERROR_SUCCESS);
  // A handle to a deleted key refuses use, also after a key of the same name comes back.
  EXPECT_EQ(SetString(parent.get(), u"v", u"x"), ERROR_KEY_DELETED);
  Key recreated;
  ASSERT_EQ(Create(del.get(), u"Child\\Grandchild", recreated), ERROR_SUCCESS);
  EXPECT_EQ(SetString(parent.get(), u"v", u"x"), ERROR_KEY_DELETED);

  ASSERT_EQ(SetString(del.get(), u"value", u"x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(del.get(), u"VALUE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(del.get(), u"value"), ERROR_FILE_NOT_FOUND);

  // The tree goes at once; with no subkey named, the key itself stays and is emptied.
  ASSERT_EQ(SetString(del.get(), u"kept?", u"no"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(del.get(), nullptr), ERROR_SUCCESS);
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(del.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  Key deep;
  ASSERT_EQ(Create(del.get(), u"A\\B\\C", deep), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), static_cast<DWORD>(ERROR_SUCCESS));
  Key gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Del", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(gone.get(), nullptr);
}

TEST(Registry, ReadOnlyKeysRefuseWritesAndBadHandlesAreErrors) {
  {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\RO", key), ERROR_SUCCESS);
  }
  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RO", 0, KEY_READ | KEY_WOW64_64KEY, key.out()),
            ERROR_SUCCESS);
  EXPECT_EQ(SetString(key.get(), u"v", u"x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(key.get(), u"v"), ERROR_ACCESS_DENIED);
  Key sub;
  EXPECT_EQ(Create(key.get(), u"Sub", sub), ERROR_ACCESS_DENIED);
  Key writeOnly;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RO", 0, KEY_WRITE, writeOnly.out()), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writeOnly.get(), u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);

  HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x7ff0));
  EXPECT_EQ(RegQueryValueExW(bogus, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RO", 0, KEY_READ, &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
}

TEST(Registry, ClassesRootMergesUserClassesOverMachineClasses) {
  Key machine, user;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\htmlfile\\shell", machine), ERROR_SUCCESS);
  ASSERT_EQ(SetString(machine.get(), nullptr, u"open"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(machine.get(), u"MachineOnly", u"m"), ERROR_SUCCESS);
  {
    Key verb;
    ASSERT_EQ(Create(machine.get(), u"open", verb), ERROR_SUCCESS);
  }

  Key view;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"htmlfile\\shell", 0, KEY_READ, view.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetString(view.get(), nullptr), u"open");

  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Classes\\htmlfile\\shell", user), ERROR_SUCCESS);
  ASSERT_EQ(SetString(user.get(), nullptr, u"Tarnwick2"), ERROR_SUCCESS);
  {
    Key verb;
    ASSERT_EQ(Create(user.get(), u"Tarnwick2", verb), ERROR_SUCCESS);
  }
  // The user's value wins; the machine's other values and subkeys show through.
  EXPECT_EQ(GetString(view.get(), nullptr), u"Tarnwick2");
  EXPECT_EQ(GetString(view.get(), u"MachineOnly"), u"m");
  std::vector<std::u16string> verbs;
  WCHAR name[32];
  for (DWORD i = 0;; ++i) {
    DWORD length = 32;
    if (RegEnumKeyExW(view.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    verbs.emplace_back(name, length);
  }
  EXPECT_EQ(verbs, (std::vector<std::u16string>{u"open", u"Tarnwick2"}));

  // A write through the view goes to the user's side when the key is the user's.
  Key writable;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"htmlfile\\shell", 0, KEY_ALL_ACCESS, writable.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(writable.get(), nullptr, u"edit"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(user.get(), nullptr), u"edit");
  EXPECT_EQ(GetString(machine.get(), nullptr), u"open");

  // A new class with no user key lands on the machine side.
  Key created;
  ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u".htm", created), ERROR_SUCCESS);
  ASSERT_EQ(SetString(created.get(), nullptr, u"htmlfile"), ERROR_SUCCESS);
  Key check;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.htm", 0, KEY_READ, check.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetString(check.get(), nullptr), u"htmlfile");

  // Deleting the user's tree lets the machine's value show again.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Classes\\htmlfile"), ERROR_SUCCESS);
  Key after;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"htmlfile\\shell", 0, KEY_READ, after.out()), ERROR_SUCCESS);
  EXPECT_EQ(GetString(after.get(), nullptr), u"open");
}

// Writes forty values named after `prefix`, each on its own; answers the first that fails, or -1.
int FirstFailedWrite(HKEY key, const std::u16string& prefix) {
  for (int i = 0; i < 40; ++i) {
    const std::u16string name = prefix + tw::Utf8ToUtf16(std::to_string(i));
    if (SetString(key, name.c_str(), u"x") != ERROR_SUCCESS) return i;
  }
  return -1;
}

// The other writer: opens the key, says so, and writes its values once told to go.
TW_CHILD_MODE(write_shared_values) {
  Key shared;
  if (Create(HKEY_CURRENT_USER, u"Software\\Shared", shared) != ERROR_SUCCESS) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  std::string go;
  std::getline(std::cin, go);
  return FirstFailedWrite(shared.get(), u"child") < 0 ? 0 : 1;
}

TEST(Registry, WritesOfAnotherProcessAreSeenAndKept) {
  Key shared;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Shared", shared), ERROR_SUCCESS);
  // Both processes write at once: the file stays whole and no write of either is lost.
  auto other = tw::testing::ChildProcess::InMode("write_shared_values", {}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(other.started());
  ASSERT_EQ(other.ReadLine(), "ready");
  other.Write("go\n");
  EXPECT_EQ(FirstFailedWrite(shared.get(), u"parent"), -1);
  ASSERT_EQ(other.Wait(), 0);

  // The open key sees the other process's values, and so does a fresh read of the file.
  EXPECT_EQ(GetString(shared.get(), u"child39"), u"x");
  for (bool fromFile : {false, true}) {
    if (fromFile) tw::ResetPlatformState();
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 80u) << (fromFile ? "from the file" : "in memory");
  }
}

}  // namespace
