/*
 * Exercises the queue through which YSiSu hands changes to a helper process by way of a named
 * shared memory area. InvokeProcess creates the area and starts the helper, the queueing calls
 * fill entries and advance the written counter, and JoinQueue waits until the helper has worked
 * them off. TestQueue replaces the start of the helper, so a test can run with none, with a
 * program that ends at once, or with the real helper program. The later tests use the real one and
 * check its effects on files, registry and desktop defaults.
 */
#include "ombrixlib/YSiSu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/kernel/mapping.h"
#include "platform/kernel/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"
#include "ombrixlib/YAppAssociation.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shell/default_browser.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/utf16.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The queue without the outside helper: the test plays the helper on a thread of its own, or
// starts a program that ends at once.
class TestQueue : public YSiSu {
 public:
  explicit TestQueue(const char16_t* helper = nullptr, std::u16string parameters = u"Vantrel.exe Tarnwick")
      : helper_(helper), parameters_(std::move(parameters)) {}
  // The area has a fixed name and InvokeProcess refuses one that already exists, so each queue has
  // to give it up before the next test starts.
  ~TestQueue() override { ReleaseArea(); }
  using YSiSu::InvokeProcess;
  using YSiSu::StopProcess;
  YSiSuArea* area() const { return m_pArea; }

 protected:
  // Without a helper it reports success and leaves the process handle alone, so InvokeProcess goes
  // on as if one had been started. Otherwise success is judged by the process handle, not by the
  // result of ShellExecuteExW.
  bool StartHelper() override {
    if (!helper_) return true;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Without this flag ShellExecuteExW returns no process handle, and the queue could not notice
    // that its helper has ended.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = helper_;
    info.lpParameters = parameters_.c_str();
    ShellExecuteExW(&info);
    m_hProcess = info.hProcess;
    return m_hProcess != nullptr;
  }

 private:
  const char16_t* helper_;
  std::u16string parameters_;
};

// Makes a string of the field up to its terminator, so that the comparisons look at the text and
// not at addresses.
std::u16string Text(const char16_t* field) { return field; }

// The helper's side: the area as another process maps it, worked off once it is full.
class PlayedHelper {
 public:
  // Create it only after InvokeProcess has made the area. The thread opens the mapping by name
  // once, and if there is none it ends without doing anything.
  PlayedHelper() {
    thread_ = std::thread([this] {
      HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, YSiSu::kAreaName);
      // A length of 0 maps the whole area. The counters are plain integers shared between two
      // threads, so this side reaches them through atomic_ref.
      auto* area = mapping ? static_cast<YSiSuArea*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
      while (area && !stop_ && std::atomic_ref<std::int32_t>(area->written).load() < YSiSu::kEntries) std::this_thread::yield();
      // Marks all entries as done in one step, which is what lets a writer waiting on a full area
      // go on.
      if (area) std::atomic_ref<std::int32_t>(area->processed).store(YSiSu::kEntries);
      if (area) UnmapViewOfFile(area);
      if (mapping) CloseHandle(mapping);
    });
  }
  ~PlayedHelper() {
    // The flag has to be set before the join, because a thread waiting for an area that never
    // fills would otherwise keep the destructor from returning.
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(YSiSuTest, EntryAfterAFullAreaWaitsForTheHelperAndStartsAgainAtTheFirst) {
  TestQueue queue;
  ASSERT_EQ(queue.InvokeProcess(), 1);
  EXPECT_TRUE(queue.JoinQueue()) << "nothing queued";
  PlayedHelper helper;
  // The loop runs once more than there are entries. The last call finds the area full, waits for
  // the played helper and then writes into the first entry again.
  for (int i = 0; i <= YSiSu::kEntries; ++i) queue.DeleteFileW((u"/x/" + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
  EXPECT_EQ(queue.area()->written, 1);
  EXPECT_EQ(queue.area()->processed, 0);
  EXPECT_EQ(queue.area()->entries[0].type, YSU_DELETE_FILE);
  // The last round has i = 100, and 100 % 26 = 22 gives the letter W, so the first entry must now
  // hold /x/W and not the /x/A of the first round.
  EXPECT_EQ(Text(queue.area()->entries[0].text1), std::u16string(u"/x/") + char16_t(u'A' + 100 % 26));
}

TEST(YSiSuTest, AnAreaThatAlreadyExistsIsNotTaken) {
  // Holds a mapping under the queue's own name while InvokeProcess runs, as another running
  // instance would.
  HANDLE other = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(YSiSuArea), YSiSu::kAreaName);
  ASSERT_NE(other, nullptr);
  TestQueue queue;
  EXPECT_EQ(queue.InvokeProcess(), 0);
  EXPECT_FALSE(queue.IsConnected());
  CloseHandle(other);
}

TEST(YSiSuTest, JoinEndsWhenTheHelperHasEnded) {
  TestQueue queue(u"/bin/true");
  ASSERT_EQ(queue.InvokeProcess(), 1);
  // The bound is made large so that the join returns because the helper process ended and not
  // because the waiting time ran out.
  queue.SetJoinBound(600000);
  queue.DeleteFileW(u"/x/never");
  EXPECT_FALSE(queue.JoinQueue()) << "the helper ended with the entry undone";
}

// No helper runs here, so the entries stay in the area as they were written and can be read
// directly.
TEST(YSiSuTest, EntriesCarryTheirTextsCutToTheirFields) {
  TestQueue queue;
  ASSERT_EQ(queue.InvokeProcess(), 1);
  // Forty characters are more than the name's part of the entry takes: 31 are kept, and the parts
  // that follow are still appended after tabs.
  const std::u16string longName(40, u'n');
  queue.UnRegisterProgID(u"a", u"b");
  queue.QueueUnRegisterProgIDEx(longName.c_str(), u"P", u"App");
  queue.WritePrivateProfileStringW(u"Section", u"Key", u"Value", u"/p/plugins.ini");
  queue.DoPostInstall(u"/bin/plugins/x.yx", u"/bin/tarnwick", u"/profile/");
  const YSiSuEntry* e = queue.area()->entries;
  // The unregistration travels under the registering type, with its two arguments in the third and
  // fourth text.
  EXPECT_EQ(e[0].type, YSU_REGISTER_PROGID);
  EXPECT_EQ(Text(e[0].text1), u"");
  EXPECT_EQ(Text(e[0].text3), u"a");
  EXPECT_EQ(Text(e[0].text4), u"b");
  EXPECT_EQ(e[1].type, YSU_UNREGISTER_PROGID_EX);
  EXPECT_EQ(Text(e[1].text1), longName.substr(0, 31) + u"\tP\tApp");
  EXPECT_EQ(e[2].type, YSU_WRITE_PROFILE_STRING);
  // The order differs from that of the call: the file comes first, then the value, the section and
  // the key.
  EXPECT_EQ(Text(e[2].text1), u"/p/plugins.ini");
  EXPECT_EQ(Text(e[2].text2), u"Value");
  EXPECT_EQ(Text(e[2].text3), u"Section");
  EXPECT_EQ(Text(e[2].text4), u"Key");
  EXPECT_EQ(e[3].type, YSU_DO_POST_INSTALL);
  EXPECT_EQ(Text(e[3].text3), u"/profile/");
  EXPECT_EQ(queue.area()->written, 4);
}

TEST(YSiSuTest, HelperCarriesOutChangesInsideItsRootsOnly) {
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // GetTempPathW returns a path that ends in a separator, so the name can be appended directly.
  const std::u16string folder = std::u16string(temp) + u"queued";
  // The process id keeps test runs that go on at the same time from sharing this directory.
  const std::u16string outside = u"/tmp/tarnwick-vantrel-outside-" + tw::Utf8ToUtf16(std::to_string(::getpid()));
  const std::u16string helper = tw::Utf8ToUtf16(OMBRIXLIB_VANTREL);
  TestQueue queue(helper.c_str());
  ASSERT_EQ(queue.InvokeProcess(), 1);
  queue.CreateDirectoryW(folder.c_str());
  queue.WritePrivateProfileStringW(u"List", u"List1", u"Item", (folder + u"/plugins.ini").c_str());
  queue.CreateDirectoryW(outside.c_str());
  // The join succeeds although the directory outside the roots is refused. It tells that the
  // entries were worked off, not that each change was made, so the effects are checked one by one
  // below.
  ASSERT_TRUE(queue.JoinQueue());
  EXPECT_EQ(queue.UpgradeVista(), 1);
  queue.StopProcess();
  WCHAR value[16] = {};
  GetPrivateProfileStringW(u"List", u"List1", u"", value, 16, (folder + u"/plugins.ini").c_str());
  EXPECT_EQ(std::u16string(value), u"Item");
  EXPECT_EQ(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES) << "outside the helper's roots";
  // Matters only when the expectation above fails, so that the directory does not stay behind and
  // spoil a later run.
  RemoveDirectoryW(outside.c_str());
}

// The profile named on the helper's command line is one of its roots only while the browser
// that started it (here the test) holds that profile's lock; a lock file alone, or one of another
// process, widens nothing.
TEST(YSiSuTest, HelperChangesTheNamedProfileOnlyWhileItsStarterHoldsIt) {
  const std::u16string helper = tw::Utf8ToUtf16(OMBRIXLIB_VANTREL);
  const std::string base = "/tmp/tarnwick-vantrel-profile-" + std::to_string(::getpid());
  // holder is the process id written into the lock file, locked tells whether the test really
  // takes the lock, and changed is the expected outcome. The second case has the right id but no
  // lock, the third has a lock but names process 1.
  struct Case {
    const char* name;
    unsigned long holder;
    bool locked;
    bool changed;
  } cases[] = {{"held", static_cast<unsigned long>(::getpid()), true, true},
               {"unlocked", static_cast<unsigned long>(::getpid()), false, false},
               {"another holder", 1, true, false}};
  for (const Case& c : cases) {
    // The distance of c from the start of the array is its index, so the cases use directories
    // ending in -0, -1 and -2.
    const std::string profile = base + "-" + std::to_string(&c - cases);
    ::mkdir(profile.c_str(), 0700);
    const std::string lock = profile + "/tarnwick.lock";
    // The close-on-exec flag keeps the descriptor out of programs started from here. A flock lock
    // belongs to the open file, so an inherited descriptor would share it and could keep it alive.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string record = std::to_string(c.holder) + " 0\n";
    ASSERT_EQ(::write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
    if (c.locked) {
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    const std::u16string made = tw::Utf8ToUtf16(profile + "/made");
    {
      // The queue ends with this block while fd is still open, so in the locked cases the lock is
      // held for as long as the helper works.
      TestQueue queue(helper.c_str(), u"Vantrel.exe Tarnwick \"" + tw::Utf8ToUtf16(profile) + u"\"");
      ASSERT_EQ(queue.InvokeProcess(), 1);
      queue.CreateDirectoryW(made.c_str());
      // Succeeds in all three cases, since a refused change also counts as worked off. Only the
      // directory itself shows the difference.
      ASSERT_TRUE(queue.JoinQueue());
      queue.StopProcess();
    }
    EXPECT_EQ(GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES, c.changed) << c.name;
    ::close(fd);
    RemoveDirectoryW(made.c_str());
    ::unlink(lock.c_str());
    ::rmdir(profile.c_str());
  }
}

// The browser's registration through the queue: the helper writes the class and start-menu
// keys and the desktop's entry, icon and web defaults (type 8), the default-programs object
// then answers for the browser and gives a type up to another application, and type 9 takes
// it all away again, other applications' defaults kept.
TEST(YSiSuTest, HelperRegistersTheBrowserForTheRegistryAndTheDesktop) {
  const std::string root = std::string(std::getenv("HOME")) + "/xdg";
  // Both variables are set before the helper starts, so that it inherits them and writes the
  // desktop files below the test's own directory, where the test looks for them.
  tw::testing::ScopedEnvironment data("XDG_DATA_HOME", root + "/data");
  tw::testing::ScopedEnvironment config("XDG_CONFIG_HOME", root + "/config");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Cutting the path at its last slash leaves the helper's directory, in which the browser program
  // is named as its neighbour.
  std::string bin = OMBRIXLIB_VANTREL;
  bin.erase(bin.rfind('/'));
  const std::u16string program = tw::Utf8ToUtf16(bin + "/tarnwick");
  const std::u16string helper = tw::Utf8ToUtf16(OMBRIXLIB_VANTREL);
  const auto registered = [] {
    HKEY key = nullptr;
    const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Tarnwick2\\shell\\open\\command", 0,
                                     KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return found;
  };
  EXPECT_FALSE(YAppAssociation::SetAppAsDefault(u"Tarnwick2", u"https", AT_URLPROTOCOL)) << "not registered yet";
  TestQueue queue(helper.c_str());
  ASSERT_EQ(queue.InvokeProcess(), 1);
  queue.QueueRegisterProgIDEx(u"Ombrix Inc.", u"Tarnwick", u"Tarnwick2", program.c_str(), u"Tarnwick", u"Web browser");
  ASSERT_TRUE(queue.JoinQueue());
  EXPECT_TRUE(registered());
  EXPECT_TRUE(tw::BrowserDesktopEntryExists());
  EXPECT_NE(GetFileAttributesW(tw::Utf8ToUtf16(root + "/data/icons/hicolor/48x48/apps/tarnwick.png").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(YAppAssociation::QueryAppIsDefaultAll(u"Tarnwick2", AL_EFFECTIVE));

  // Another registered browser takes one type; the browser takes it back.
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Other\\shell\\open\\command", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  // The size is given in bytes and includes the terminator: five letters and a zero, two bytes
  // each, make 12.
  RegSetValueExW(other, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"other"), 12);
  RegCloseKey(other);
  EXPECT_FALSE(YAppAssociation::SetAppAsDefault(u"Unknown", u"http", AT_URLPROTOCOL)) << "not registered";
  // The open command key created above is what makes Other acceptable. Unknown has no such key and
  // was turned down.
  EXPECT_TRUE(YAppAssociation::SetAppAsDefault(u"Other", u"http", AT_URLPROTOCOL));
  EXPECT_FALSE(YAppAssociation::QueryAppIsDefault(u"Tarnwick2", u"http", AT_URLPROTOCOL, AL_EFFECTIVE));
  EXPECT_TRUE(YAppAssociation::QueryAppIsDefault(u"Other", u"http", AT_URLPROTOCOL, AL_EFFECTIVE));
  // Defaults are kept for each type separately, so losing http leaves https with the browser.
  EXPECT_TRUE(YAppAssociation::QueryAppIsDefault(u"Tarnwick2", u"https", AT_URLPROTOCOL, AL_EFFECTIVE));
  EXPECT_TRUE(YAppAssociation::SetAppAsDefault(u"Tarnwick2", u"http", AT_URLPROTOCOL));
  // Looks at the desktop's own record as well, so the change is seen to reach further than the
  // answers of YAppAssociation.
  EXPECT_EQ(tw::DefaultDesktopIdOf("x-scheme-handler/http"), "tarnwick.desktop");

  queue.QueueUnRegisterProgIDEx(u"Ombrix Inc.", u"Tarnwick", u"Tarnwick2");
  ASSERT_TRUE(queue.JoinQueue());
  queue.StopProcess();
  // One queued entry has to undo both sides, the registry key and the desktop entry.
  EXPECT_FALSE(registered());
  EXPECT_FALSE(tw::BrowserDesktopEntryExists());
  for (const std::string& type : tw::BrowserMimeTypes()) EXPECT_EQ(tw::DefaultDesktopIdOf(type), "") << type;
  CoUninitialize();
}

}  // namespace
