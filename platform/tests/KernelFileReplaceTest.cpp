#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::StartKernelPeer;

class WholeFiles : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(Native(name)); }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Native(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    return ::stat(Native(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The folder's entries other than the named ones: what a replacement left behind.
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  tw::testing::ScopedTempDir dir_;
};

// Replacements with an unnamed temporary file, and with a named one as on a file system that
// has no unnamed files.
class Replacements : public WholeFiles, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) named_.emplace(tw::FileFaultKind::UnnamedFile, 0xFFFFFFFFu, ERROR_NOT_SUPPORTED);
  }

 private:
  std::optional<tw::testing::ScopedFileFault> named_;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, Replacements, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(Replacements, AReplacementPutsTheNewContentsInPlaceKeepingTheMode) {
  Write("kept", "old");
  ASSERT_EQ(::chmod(Native("kept").c_str(), 0640), 0);
  const std::string large(300 * 1024 + 7, '\0');  // past any one buffer, NULs included
  EXPECT_TRUE(tw::ReplaceFileContents(Path("kept").c_str(), large));
  EXPECT_EQ(Read("kept"), large);
  EXPECT_EQ(Mode("kept"), 0640u);

  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_TRUE(tw::ReplaceFileContents(Path("new").c_str(), ""));
  EXPECT_EQ(Read("new"), "");
  EXPECT_EQ(Mode("new"), 0666u & ~mask);

  Write("private", "old");
  ASSERT_EQ(::chmod(Native("private").c_str(), 0644), 0);
  EXPECT_TRUE(tw::ReplaceFileContents(Path("private").c_str(), "secret", tw::ReplacedFileAccess::OwnerOnly));
  EXPECT_TRUE(tw::ReplaceFileContents(Path("fresh").c_str(), "secret", tw::ReplacedFileAccess::OwnerOnly));
  EXPECT_EQ(Mode("private"), 0600u);
  EXPECT_EQ(Mode("fresh"), 0600u);

  // Written in parts, the contents are the parts in order.
  {
    tw::FileReplacement replacement(Path("parts").c_str());
    ASSERT_TRUE(replacement.Started());
    EXPECT_TRUE(replacement.Write("ab", 2));
    EXPECT_TRUE(replacement.Write(nullptr, 0));
    EXPECT_TRUE(replacement.Write("cde", 3));
    // Nothing shows under the target's name before the commit, and an unnamed temporary file
    // nowhere at all: a writer that died now would leave nothing behind.
    EXPECT_FALSE(std::filesystem::exists(Native("parts")));
    EXPECT_EQ(Others({"kept", "new", "private", "fresh"}).size(), GetParam() ? 0u : 1u);
    EXPECT_TRUE(replacement.Commit());
    EXPECT_FALSE(replacement.Commit());  // once only
  }
  EXPECT_EQ(Read("parts"), "abcde");
  EXPECT_EQ(Others({"kept", "new", "private", "fresh", "parts"}), std::vector<std::string>{});
}

TEST_P(Replacements, AFailedReplacementLeavesTheOldContentsAndNoTemporaryFile) {
  Write("target", "old");
  ASSERT_TRUE(std::filesystem::create_directory(Native("folder")));
  Write("readonly", "old");
  ASSERT_TRUE(SetFileAttributesW(Path("readonly").c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* what;
    std::string name;
    tw::FileFaultKind fault;
    DWORD faultError;  // 0: no fault injected
    DWORD error;
  };
  const Case cases[] = {
      {"a failed write", "target", tw::FileFaultKind::Write, ERROR_DISK_FULL, ERROR_DISK_FULL},
      {"a failed rename", "target", tw::FileFaultKind::Rename, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"a read-only target", "readonly", tw::FileFaultKind::Write, 0, ERROR_ACCESS_DENIED},
      {"a folder", "folder", tw::FileFaultKind::Write, 0, ERROR_ACCESS_DENIED},
      {"a missing folder", "none/target", tw::FileFaultKind::Write, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    tw::testing::ScopedFileFault fault(c.fault, c.faultError ? 1 : 0, c.faultError);
    SetLastError(0);
    EXPECT_FALSE(tw::ReplaceFileContents(Path(c.name).c_str(), "new")) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(Read("target"), "old");
  EXPECT_EQ(Read("readonly"), "old");
  EXPECT_TRUE(std::filesystem::is_directory(Native("folder")));

  // A handle that does not share deletion keeps the file from being replaced, as on Windows.
  HANDLE held = CreateFileW(Path("target").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(tw::ReplaceFileContents(Path("target").c_str(), "new"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);

  // A replacement given up before its commit changes nothing.
  {
    tw::FileReplacement abandoned(Path("target").c_str());
    ASSERT_TRUE(abandoned.Started());
    EXPECT_TRUE(abandoned.Write("new", 3));
  }
  EXPECT_EQ(Read("target"), "old");

  EXPECT_FALSE(tw::ReplaceFileContents(nullptr, "new"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Others({"target", "readonly", "folder"}), std::vector<std::string>{});
}

TEST_F(WholeFiles, AWholeFileIsReadAsItsBytesOrWithAClearError) {
  std::string bytes(70000, 'x');
  bytes[10] = '\0';
  Write("data", bytes);
  Write("empty", "");
  ASSERT_TRUE(std::filesystem::create_directory(Native("folder")));
  std::string read = "stale";
  EXPECT_TRUE(tw::ReadWholeFile(Path("data").c_str(), read));
  EXPECT_EQ(read, bytes);
  EXPECT_TRUE(tw::ReadWholeFile(Path("empty").c_str(), read));
  EXPECT_EQ(read, "");

  HANDLE writer = CreateFileW(Path("data").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    std::string name;
    DWORD share;
    DWORD error;
  } cases[] = {
      {"a missing file", "none", FILE_SHARE_READ, ERROR_FILE_NOT_FOUND},
      {"a missing folder", "none/data", FILE_SHARE_READ, ERROR_PATH_NOT_FOUND},
      {"a folder", "folder", FILE_SHARE_READ, ERROR_ACCESS_DENIED},
      {"a file open for writing, read without sharing writes", "data", FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
  };
  for (const auto& c : cases) {
    read = "stale";
    EXPECT_FALSE(tw::ReadWholeFile(Path(c.name).c_str(), read, c.share)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(read, "") << c.what;
  }
  EXPECT_TRUE(tw::ReadWholeFile(Path("data").c_str(), read));  // sharing everything by default
  EXPECT_EQ(read, bytes);
  CloseHandle(writer);
}

// A copy made as a second name of a file keeps the contents it was made of when that file is
// replaced afterwards, as the next save replaces the session file its backups were made of.
TEST_F(WholeFiles, ALinkedCopyKeepsItsContentsWhenItsSourceIsReplacedAndFailsWithoutTouchingItsTarget) {
  Write("session", "first");
  Write("backup", "older");
  ASSERT_TRUE(tw::ReplaceFileWithLink(Path("session").c_str(), Path("backup").c_str()));
  EXPECT_EQ(Read("backup"), "first");
  ASSERT_TRUE(tw::ReplaceFileContents(Path("session").c_str(), "second"));
  EXPECT_EQ(Read("session"), "second");
  EXPECT_EQ(Read("backup"), "first");

  ASSERT_TRUE(std::filesystem::create_directory(Native("folder")));
  const struct {
    const char* what;
    std::string source, target;
    DWORD error;
  } cases[] = {
      {"a missing source", "none", "backup", ERROR_FILE_NOT_FOUND},
      {"a folder in the target's place", "session", "folder", ERROR_ACCESS_DENIED},
      {"a missing target folder", "session", "none/backup", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(tw::ReplaceFileWithLink(Path(c.source).c_str(), Path(c.target).c_str())) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(Read("backup"), "first");
  EXPECT_EQ(Others({"session", "backup", "folder"}), std::vector<std::string>{});
}

// Writers of one file in two threads never share a temporary file, so neither cuts the other's
// contents short; a reader meanwhile always finds the file, whole.
TEST_P(Replacements, ConcurrentReplacementsOfOneFileNeverMix) {
  const std::string contents[2] = {std::string(40 * 1024, 'a'), std::string(70 * 1024, 'b')};
  const std::u16string target = Path("target");
  ASSERT_TRUE(tw::ReplaceFileContents(target.c_str(), contents[0]));
  std::atomic<int> writing{2};
  std::atomic<bool> failed{false};
  auto writer = [&](const std::string& mine) {
    for (int n = 0; n < 30; ++n)
      if (!tw::ReplaceFileContents(target.c_str(), mine)) failed = true;
    --writing;
  };
  std::thread first(writer, contents[0]), second(writer, contents[1]);
  int reads = 0, bad = 0;
  while (writing > 0) {
    std::string read;
    if (!tw::ReadWholeFile(target.c_str(), read) || (read != contents[0] && read != contents[1])) ++bad;
    ++reads;
  }
  first.join();
  second.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_EQ(Others({"target"}), std::vector<std::string>{});
}

// A writer that rewrites one file in a loop is killed at random moments; each time the file
// holds one of the two contents whole, and the next writer replaces it again. The writers are
// forked by the peer program, which kills each when asked.
TEST_F(WholeFiles, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewContentsWhole) {
  constexpr int kKills = 200;
  const std::string contents[2] = {std::string(48 * 1024, 'a'), std::string(80 * 1024, 'b')};
  ASSERT_TRUE(tw::ReplaceFileContents(Path("target").c_str(), contents[0]));
  HANDLE wanted = CreateEventW(nullptr, FALSE, FALSE, u"writer-wanted");
  HANDLE killWanted = CreateEventW(nullptr, FALSE, FALSE, u"writer-kill");
  HANDLE gone = CreateEventW(nullptr, FALSE, FALSE, u"writer-gone");
  HANDLE replaced = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, u"replaced");
  ASSERT_TRUE(wanted && killWanted && gone && replaced);
  ChildProcess peer =
      StartKernelPeer(tw::WideFormat(u"replace-writers \"%s\" %u %u %d", Path("target").c_str(),
                                     unsigned(contents[0].size()), unsigned(contents[1].size()), kKills));
  ASSERT_TRUE(peer.started());

  std::mt19937 random(std::random_device{}());
  using Clock = std::chrono::steady_clock;
  // How long one replacement takes, measured on the first writer: each kill comes a random part
  // of that after none or one report, so that kills land all over a replacement. Nothing
  // depends on where a kill lands; the delay only spreads them.
  Clock::duration cycle{};
  int found[2] = {0, 0};
  for (int round = 0; round < kKills; ++round) {
    ASSERT_TRUE(SetEvent(wanted));
    const int reports = round == 0 ? 5 : static_cast<int>(random() % 2);
    Clock::time_point second{};
    for (int n = 0; n < reports; ++n) {
      ASSERT_EQ(WaitForSingleObject(replaced, 20000), WAIT_OBJECT_0) << "no replacement before kill " << round;
      if (n == 1) second = Clock::now();
      if (n == 4) cycle = (Clock::now() - second) / 3;
    }
    const auto delay = std::uniform_int_distribution<Clock::rep>(0, cycle.count())(random);
    for (const auto until = Clock::now() + Clock::duration(delay); Clock::now() < until;) std::this_thread::yield();
    ASSERT_TRUE(SetEvent(killWanted));
    ASSERT_EQ(WaitForSingleObject(gone, 20000), WAIT_OBJECT_0) << "the writer failed before kill " << round;
    while (WaitForSingleObject(replaced, 0) == WAIT_OBJECT_0) {
    }  // reports that came after the kill was asked for

    const std::string now = Read("target");
    ASSERT_TRUE(now == contents[0] || now == contents[1]) << "after kill " << round << ": " << now.size() << " bytes";
    ++found[now == contents[1]];
  }
  EXPECT_EQ(peer.Wait(), 0);
  for (HANDLE h : {wanted, killWanted, gone, replaced}) CloseHandle(h);
  EXPECT_GT(found[0], 0);
  EXPECT_GT(found[1], 0);
  // A killed writer's temporary file can remain only from the instant between its naming and
  // its rename; such names are never used again, so a later replacement goes through.
  ::testing::Test::RecordProperty("leftover_temporaries", static_cast<int>(Others({"target"}).size()));
  EXPECT_TRUE(tw::ReplaceFileContents(Path("target").c_str(), "last"));
  EXPECT_EQ(Read("target"), "last");
}

}  // namespace
