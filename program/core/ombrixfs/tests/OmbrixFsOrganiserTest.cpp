// The organiser as the browser meets it: its classes from the module the registry names, its
// own process started by the launcher for the profile, importing the staged files and reporting
// the end over WM_COPYDATA, keeping the stars, labels and trays given there for the next run back,
// holding or refusing an import, and ending when the browser closes it.
#include <atomic>
#include <sstream>
#include <thread>

#include "OmbrixFsCom.h"
#include "OmbrixFsSync.h"
#include "OmbrixFsTasks.h"
#include "OmbrixFsTestSupport.h"
#include "SjsnFiles.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using namespace ombrixfs;
using namespace ombrixfs_testing;
using bookmark::kBookmarkBarId;
using bookmark::kFavoriteLabelId;
using bookmark::kWorkTrayId;

constexpr char16_t kFirst[] = u"{B0000000-0000-0000-0000-0000000000E1}";
constexpr char16_t kSecond[] = u"{B0000000-0000-0000-0000-0000000000E2}";
constexpr char16_t kRaw[] = u"{B0000000-0000-0000-0000-0000000000E3}";

void RegisterTheOrganisersModule() {
  ASSERT_TRUE(standins::RegisterOrganiserModule(Wide(tw::testing::TestProgramFolder() + "/OmbrixFSStandInCom.yx")));
}

std::u16string FileOf(const std::u16string& id) { return id + kSjsnExtension; }

// A profile of its own for each test: the module and the organisers keep their profiles in
// their folders for as long as the test program runs.
class OmbrixFsOrganiserTest : public ::testing::Test {
 protected:
  OmbrixFsOrganiserTest() {
    RegisterTheOrganisersModule();
    connection.name = u"Organiser " + Wide(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u" お気に入り";
    tree.Item(kFirst, kBookmarkBarId, bookmark::kBookmarkItem, u"最初のページ", u"https://first.example/");
  }
  ~OmbrixFsOrganiserTest() override {
    if (standins::FindOrganiserWindow(connection.name)) Close();
  }
  HRESULT Prepare() {
    HRESULT result = E_FAIL;
    std::u16string path;
    bool first = false;
    OnStepThread([&] { result = PrepareOmbrixFsProfileTask::Run(connection, connection.name, path, first); });
    folder = PathOf(path);
    return result;
  }
  // Starts the organiser as the browser does and waits for its window.
  HWND Launch() {
    HRESULT launched = E_FAIL;
    const std::u16string program = Wide(tw::testing::TestProgramFolder() + "/ombrixfs_organiser");
    OnStepThread([&] { LaunchOmbrixFsTask::Run({&connection, program, 4, u"1041"}, launched); });
    EXPECT_EQ(launched, S_OK);
    HWND window = nullptr;
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return (window = standins::FindOrganiserWindow(connection.name)) != nullptr; }));
    return window;
  }
  void Close() {
    OnStepThread([&] { CloseOmbrixFsTask::Run(connection); });
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return standins::FindOrganiserWindow(connection.name) == nullptr; }));
  }
  HRESULT Sync(bool towards) {
    HRESULT result = E_FAIL;
    OnStepThread([&] { result = SyncBookmarksWithOmbrixFsTask::Run(connection, *tree.tree, towards); });
    return result;
  }
  bool Command(const std::u16string& command) {
    HWND organiser = standins::FindOrganiserWindow(connection.name);
    return organiser && standins::SendOrganiserCommand(organiser, command);
  }
  // The same command given on the organiser program's command line, as a person trying it does.
  std::optional<int> CommandLine(const std::string& command) {
    tw::testing::ChildProcess sender(tw::testing::TestProgramFolder() + "/ombrixfs_organiser",
                                     {"--profile", Narrow(connection.name), "--send", command});
    return sender.started() ? sender.Wait() : std::nullopt;
  }
  bool InFiles(const std::u16string& id) { return fs::exists(folder / "files" / Narrow(FileOf(id))); }
  // The lines of the shared log that name this test's profile.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::istringstream text(ReadBytes(folder.parent_path().parent_path() / "ombrixfs.log"));
    for (std::string line; std::getline(text, line);)
      if (line.find(Narrow(connection.name)) != std::string::npos) lines.push_back(line);
    return lines;
  }

  OmbrixFsProfile connection;
  fs::path folder;
  TreeBuilder tree;
};

bool CarriesLabelNamed(const bookmark::BookmarkTreeItem& item, const std::u16string& name) {
  for (const auto* label : item.labels)
    if (label->name == name) return true;
  return false;
}

TEST_F(OmbrixFsOrganiserTest, TheLauncherStartsTheOrganiserForTheProfileAndClosesIt) {
  ASSERT_EQ(Prepare(), S_OK);
  EXPECT_EQ(connection.applicationText, u"OmbrixFS.StandIn");
  EXPECT_TRUE(fs::exists(folder / "exthandlers.ini"));
  EXPECT_EQ(standins::FindOrganiserWindow(connection.name), nullptr);
  HWND organiser = Launch();
  ASSERT_NE(organiser, nullptr);
  EXPECT_EQ(FindWindowW(kOmbrixFsMainWindowClass, nullptr), organiser);
  Close();
  // The organiser writes its end after its window has gone, as its process ends.
  std::vector<std::string> log;
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    log = Log();
    return !log.empty() && log.back().size() >= 7 && log.back().compare(log.back().size() - 7, 7, ": ended") == 0;
  })) << (log.empty() ? std::string() : log.back());
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("Start \"", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("--profile \"" + Narrow(connection.name) + "\""), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(": started"), std::string::npos) << log[1];
  EXPECT_EQ(log.back().find(": ended"), log.back().size() - 7) << log.back();
}

TEST_F(OmbrixFsOrganiserTest, TheOrganiserImportsTheStagedFilesAndKeepsWhatItsUserChangesForTheRunBack) {
  ASSERT_EQ(Prepare(), S_OK);
  ASSERT_NE(Launch(), nullptr);
  ASSERT_EQ(Sync(true), S_OK) << "the import's end came back from the organiser's process";
  EXPECT_TRUE(InFiles(kFirst));
  EXPECT_TRUE(fs::is_empty(folder / "temp" / "files"));

  // In the organiser: the file starred, labelled "Work", out of the tray; a file of its own as
  // raw UTF-8.
  ASSERT_TRUE(Command(u"star\t" + FileOf(kFirst)));
  ASSERT_TRUE(Command(u"label\t" + FileOf(kFirst) + u"\tWork"));
  ASSERT_TRUE(Command(u"tray\t" + FileOf(kFirst) + u"\t3"));
  ASSERT_TRUE(Command(u"write\t" + FileOf(kRaw) + u"\t{\"name\":\"生のファイル\",\"uri\":\"https://raw.example/\"}"));
  EXPECT_FALSE(Command(u"star\tmissing.sjsn")) << "a file the organiser does not hold";
  EXPECT_FALSE(Command(u"polish"));

  ASSERT_EQ(Sync(false), S_OK);
  const auto& first = tree[kFirst];
  EXPECT_TRUE(HasLabel(first, kFavoriteLabelId));
  EXPECT_TRUE(CarriesLabelNamed(first, u"Work"));
  EXPECT_FALSE(HasLabel(first, kWorkTrayId));
  EXPECT_EQ(first.name, u"最初のページ");
  EXPECT_EQ(tree[kRaw].name, u"生のファイル");
  EXPECT_EQ(tree[kRaw].uri, u"https://raw.example/");

  // A second process keeps the same state: the organiser started again finds the label there.
  Close();
  ASSERT_NE(Launch(), nullptr);
  ASSERT_TRUE(Command(u"label\t" + FileOf(kRaw) + u"\tWork"));
  ASSERT_EQ(Sync(false), S_OK);
  EXPECT_TRUE(CarriesLabelNamed(tree[kRaw], u"Work"));
  EXPECT_TRUE(HasLabel(tree[kFirst], kFavoriteLabelId));
  std::size_t works = 0;
  for (const auto* label : tree[kFirst].labels) works += label->name == u"Work";
  EXPECT_EQ(works, 1u) << "one label, not one per process";
}

TEST_F(OmbrixFsOrganiserTest, AHeldImportEndsTheRunWhenReleasedAndARefusedOneFailsIt) {
  ASSERT_EQ(Prepare(), S_OK);
  ASSERT_NE(Launch(), nullptr);
  ASSERT_TRUE(Command(u"imports\tfail"));
  EXPECT_TRUE(FAILED(Sync(true)));
  EXPECT_FALSE(InFiles(kFirst));

  ASSERT_TRUE(Command(u"imports\thold"));
  tree.Item(kSecond, kBookmarkBarId, bookmark::kBookmarkItem, u"second", u"https://second.example/");
  tw::testing::VirtualClock clock;
  std::atomic<bool> done{false};
  HRESULT result = E_FAIL;
  std::thread run([&] {
    result = Sync(true);
    done = true;
  });
  ASSERT_TRUE(clock.WaitForSleepers(1)) << "the run waits for the import's end";
  EXPECT_FALSE(InFiles(kFirst));
  EXPECT_EQ(CommandLine("release\tnow"), std::optional<int>(1)) << "a command the organiser does not know";
  ASSERT_EQ(CommandLine("release"), std::optional<int>(0));
  // The run looks for the end between its naps; it comes well within the time limit. Each nap is
  // waited for, or the run's end, whichever comes: a run that has ended takes no more naps.
  while (tw::testing::WaitUntil([&] { return done || clock.Sleepers() >= 1; }) && !done) clock.Advance(50);
  run.join();
  EXPECT_EQ(result, S_OK);
  EXPECT_TRUE(InFiles(kFirst));
  EXPECT_TRUE(InFiles(kSecond));
}

}  // namespace
