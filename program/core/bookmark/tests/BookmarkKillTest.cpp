// Saves killed in child processes: at every file operation of a save, and at random moments of a
// run of commits. Each leaves the store complete, holding the last or the save in progress, and
// no backup half written.
#include <sys/time.h>

#include <csignal>
#include <random>
#include <unistd.h>

#include "BookmarkTestSupport.h"
#include "platform/testing/ChildProcess.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

constexpr char kNumbered[] = R"({"Items":{"{C0000000-0000-0000-0000-000000000001}":{"type":"item","name":"save 0"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{C0000000-0000-0000-0000-000000000001}"]}]}})";
constexpr char16_t kNumberedId[] = u"{C0000000-0000-0000-0000-000000000001}";
constexpr int kKillRuns = 4;

BookmarkSaveStep killStep{};

// A store that commits in a loop, each save numbered in one bookmark's name. With a step it dies
// there, without clean-up, in its second save; with a third argument it dies that many
// microseconds after its first save, wherever it then is.
TW_CHILD_MODE(bookmark_saver) {
  if (arguments.size() < 2) return 2;
  const fs::path profile = arguments[0];
  killStep = BookmarkSaveStep(std::atoi(arguments[1].c_str()));
  const long dieAfterMicroseconds = arguments.size() > 2 ? std::atol(arguments[2].c_str()) : 0;
  StoreServices services(profile);
  // Named temporaries, so that a kill can leave one behind.
  tw::SetFileFault(tw::FileFaultKind::UnnamedFile, 1u << 30, 1);
  services.Start();
  services.Fire(u"Client.Initialize");
  for (int number = 1;; ++number) {
    if (int(killStep) && number == 2) {
      // One more old backup than are kept, so that this save rotates too.
      WriteBytes(profile / "client" / "backup" / "favorite3_19980101.json", kNumbered);
      BookmarkFileStorage::SetSaveStepHookForTesting([](BookmarkSaveStep step) {
        if (step == killStep) _exit(0);
      });
    }
    services.store->SetProperty(kNumberedId, u"name", Wide("save " + std::to_string(number)).c_str());
    services.store->Commit();
    std::printf("saved %d\n", number);
    std::fflush(stdout);
    if (number == 1 && dieAfterMicroseconds > 0) {
      // SIGALRM's default action ends the process as a kill from outside does: no clean-up.
      itimerval timer{};
      timer.it_value.tv_sec = dieAfterMicroseconds / 1000000;
      timer.it_value.tv_usec = dieAfterMicroseconds % 1000000;
      if (::setitimer(ITIMER_REAL, &timer, nullptr) != 0) return 4;
    }
    if (int(killStep) && number == 2) return 5;  // the step never came
  }
}

// The number of the save a file holds; -1 when it is no complete store document.
int SaveNumber(const fs::path& file) {
  if (!fs::exists(file)) return -1;
  HRESULT read = E_FAIL;
  auto tree = TreeOf(ReadBytes(file), &read);
  const BookmarkTreeItem* item = tree->Find(kNumberedId);
  if (read != S_OK || !item || item->name.rfind(u"save ", 0) != 0) return -1;
  return std::atoi(Narrow(item->name.substr(5)).c_str());
}

class BookmarkKillTest : public ::testing::Test {
 protected:
  fs::path Prepare(const std::string& name) {
    const fs::path profile = fs::path(tw::testing::CurrentTestRoot()) / name;
    WriteBytes(profile / "client" / "favorite3.json", kNumbered);
    // More dated backups than are kept, so that every save also rotates.
    for (int day = 1; day <= 31; ++day) {
      char backup[64];
      std::snprintf(backup, sizeof backup, "favorite3_199901%02d.json", day);
      WriteBytes(profile / "client" / "backup" / backup, kNumbered);
    }
    return profile;
  }
  // Every dated backup and ".bak" reads as a whole store.
  void ExpectWholeBackups(const fs::path& client, const std::string& what) {
    if (fs::exists(client / "favorite3.json.bak")) {
      EXPECT_GE(SaveNumber(client / "favorite3.json.bak"), 0) << what;
    }
    for (const auto& entry : fs::directory_iterator(client / "backup")) {
      if (entry.path().extension() == ".json") {
        EXPECT_GE(SaveNumber(entry.path()), 0) << what << " " << entry.path();
      }
    }
  }
};

TEST_F(BookmarkKillTest, AKillAtEveryStepOfASaveLeavesTheLastSaveOrTheOneBeingWritten) {
  struct Case {
    BookmarkSaveStep step;
    int restored;
  } cases[] = {
      {BookmarkSaveStep::kWriteTemporary, 1},   {BookmarkSaveStep::kCopyPrevious, 1},
      {BookmarkSaveStep::kReplaceMain, 1},      {BookmarkSaveStep::kWriteDatedBackup, 2},
      {BookmarkSaveStep::kRotateBackups, 2},    {BookmarkSaveStep::kWriteBaseTemporary, 2},
      {BookmarkSaveStep::kCopyBasePrevious, 2}, {BookmarkSaveStep::kReplaceBase, 2},
      {BookmarkSaveStep::kWriteExtra, 2},
  };
  for (const Case& c : cases) {
    const std::string what = "killed at step " + std::to_string(int(c.step));
    const fs::path profile = Prepare("step" + std::to_string(int(c.step)));
    auto child = tw::testing::ChildProcess::InMode("bookmark_saver", {profile.string(), std::to_string(int(c.step))},
                                                   {.readOutput = true});
    ASSERT_EQ(child.Finish(), 0) << what;
    EXPECT_EQ(SaveNumber(profile / "client" / "favorite3.json"), c.restored) << what;
    ExpectWholeBackups(profile / "client", what);
  }
}

// The kills come in four runs of their own seeds, so that the shards of the test program share
// them; each run keeps one profile across its kills.
class BookmarkRandomKillTest : public BookmarkKillTest, public ::testing::WithParamInterface<int> {};

TEST_P(BookmarkRandomKillTest, KillsAtRandomMomentsOfCommitsNeverLeaveAPartialFile) {
  int kills = 200;
  if (const char* more = std::getenv("TARNWICK_BOOKMARK_KILLS")) kills = std::max(1, std::atoi(more));
  kills = std::max(1, kills / kKillRuns);
  std::mt19937 random(20261219 + GetParam());
  const fs::path profile = Prepare("random");
  for (int kill = 0; kill < kills; ++kill) {
    const std::string what = "kill " + std::to_string(kill);
    const std::string dieAfter = std::to_string(random() % 20000 + 1);
    auto child = tw::testing::ChildProcess::InMode("bookmark_saver", {profile.string(), "0", dieAfter}, {.readOutput = true});
    ASSERT_TRUE(child.ReadLine()) << what;
    ASSERT_EQ(child.Finish(), 128 + SIGALRM) << what;
    int last = 1;
    std::istringstream lines(child.output());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("saved ", 0) == 0) last = std::max(last, std::atoi(line.c_str() + 6));
    const int found = SaveNumber(profile / "client" / "favorite3.json");
    EXPECT_TRUE(found == last || found == last + 1) << what << ": saved " << last << ", found " << found;
    ExpectWholeBackups(profile / "client", what);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, BookmarkRandomKillTest, ::testing::Range(0, kKillRuns));

}  // namespace
