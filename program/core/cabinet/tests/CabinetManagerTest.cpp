/*
 * Drives the cabinet manager through fake services and checks what it answers about sites, how it
 * keeps its store file and how long its action lives. The fixture points the store's path at a
 * folder of its own and registers the fakes before a manager is made. A test then either fills the
 * store by hand or writes the file and starts the manager with the "Client.Initialized" event,
 * which makes it read the file. "Client.Finalize" makes it write, so a test that looks at the file
 * afterwards has to fire that first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "CabinetManager.h"
#include "TabModelSupport.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeActionManager.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

namespace fs = std::filesystem;
using core_library::testing::FakeActionManager;
using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::NullTab;
using core_library::testing::TestPluginService;

// A time counted in days: the fraction 10/24 is ten o'clock, so adding a whole number gives the
// same hour of a later day.
constexpr double kTen = 46387.0 + 10.0 / 24.0;

// A tab that knows nothing but its address. Asking for another property fails with E_FAIL, so a
// query that came to need a second property would show up here.
class AddressTab final : public tw::ComObject<AddressTab, NullTab> {
 public:
  explicit AddressTab(std::u16string uri) : uri_(std::move(uri)) {}
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    if (std::u16string(key) != u"uri") return E_FAIL;
    *value = tab::TextVariant(uri_).Detach();
    return S_OK;
  }

 private:
  std::u16string uri_;
};


class CabinetManagerTest : public ::testing::Test {
 protected:
  // The process id and the test's name go into the folder's name, so tests that run side by side
  // do not share a store file. A folder left by an earlier process with the same id is removed
  // first, or its file would be read as this test's store.
  CabinetManagerTest() {
    folder_ = fs::temp_directory_path() / ("cabinet-manager-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    directories_.paths[u"file.cabinet.json"] = tw::Utf8ToUtf16(File().string());
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("ActionManager", static_cast<YzIActionManager*>(actions_.Get()));
  }
  ~CabinetManagerTest() override { fs::remove_all(folder_); }

  fs::path File() const { return folder_ / "cabinet.json"; }
  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The manager has to exist before the event is fired, since it reads the store in answer to it.
  // A test that wants a file read must therefore write it before calling this.
  ComPtr<CabinetManager> Started() {
    auto manager = CabinetManager::Make();
    events_.Fire(u"Client.Initialized", {});
    return manager;
  }

  // The services outlive the plug-in service and the core that hand them out.
  fs::path folder_;
  FakeEventService events_;
  FakeDirectoryService directories_;
  ComPtr<FakeActionManager> actions_ = FakeActionManager::Make();
  TestPluginService plugins_;
  TestServiceCore core_;
};

TEST_F(CabinetManagerTest, TabsAndAddressesAreAskedAboutTheirSites) {
  auto manager = CabinetManager::Make();
  CabinetCollections& store = manager->Store();
  // Adds one record a day from kTen on. The two five.example addresses thus share days 0 and 1:
  // "/a" is read on days 0 to 4 and "/b" on the first two of them.
  auto visitDays = [&](const std::u16string& url, int days) {
    for (int d = 0; d < days; ++d) store.AddReadingRecord(true, ReadingRecord{u"", url, CabinetTime{kTen + d, true}});
  };
  visitDays(u"http://three.example/", 3);
  visitDays(u"http://two.example/", 2);
  visitDays(u"http://both.example/", 3);
  visitDays(u"http://five.example/a", 5);
  visitDays(u"http://five.example/b", 2);
  store.userTopSites = {{u"mine.example", u"http://mine.example/", u""}, {u"both.example", u"http://both.example/", u""}};
  store.topSitesBlacklist = {u"both.example"};
  store.hostInfo[u"three.example"] = HostInfo{u"Three", u""};
  // The answers below rest on visit counts taken from the records, so they are rebuilt once the
  // records are in.
  manager->RebuildVisits();

  const std::pair<const char16_t*, HRESULT> topSite[] = {
      {u"http://three.example/other", S_OK},   // a score of exactly 3
      {u"http://two.example/", S_FALSE},       // 2
      {u"http://mine.example/page", S_OK},     // registered
      {u"http://both.example/", S_FALSE},      // registered, frequent and removed: removed wins
      {u"about:blank", S_FALSE},               // no host
  };
  // The temporary tab lives until the end of the whole expression, so the plain pointer from Get()
  // stays valid through the call.
  for (const auto& [uri, expected] : topSite)
    EXPECT_EQ(manager->IsTopSiteTab(AddressTab::Make(uri).Get()), expected) << tw::Utf16ToUtf8(uri);
  EXPECT_EQ(manager->IsTopSiteTab(nullptr), E_INVALIDARG);

  const std::pair<const char16_t*, HRESULT> frequent[] = {
      {u"three.example/", S_OK},              // "http://" goes in front of a bare host
      {u"http://three.example/", S_OK},
      {u"http://five.example/a", S_OK},
      {u"http://five.example/b", S_FALSE},    // its host scores 5, the address itself 2
      {u"http://two.example/", S_FALSE},
      {u"http://nowhere.example/", S_FALSE},
  };
  for (const auto& [uri, expected] : frequent) EXPECT_EQ(manager->IsFrequentPage(uri), expected) << tw::Utf16ToUtf8(uri);
  EXPECT_EQ(manager->IsFrequentPage(nullptr), E_INVALIDARG);

  StringPtr text;
  ASSERT_EQ(manager->GetTabHost(AddressTab::Make(u"https://three.example/x").Get(), text.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(text.Get()), u"three.example");
  // An address without a host is a failure, while a missing place for the result is reported as
  // E_POINTER, even though this tab's address is a good one.
  EXPECT_EQ(manager->GetTabHost(AddressTab::Make(u"no address").Get(), text.Put()), E_FAIL);
  EXPECT_EQ(manager->GetTabHost(AddressTab::Make(u"http://a/").Get(), nullptr), E_POINTER);
  ASSERT_EQ(manager->GetTabSiteTitle(AddressTab::Make(u"http://three.example/").Get(), text.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(text.Get()), u"Three");
  // A site without an entry in hostInfo has an empty title, and the call still succeeds.
  ASSERT_EQ(manager->GetTabSiteTitle(AddressTab::Make(u"http://two.example/").Get(), text.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(text.Get()), u"");
  EXPECT_EQ(manager->IsCabinetActive(), S_FALSE);
}

TEST_F(CabinetManagerTest, TheStoreIsReadAtStartAndWrittenAtTheEnd) {
  {
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // manager reads it.
    std::ofstream(File()) << R"({"ReadingHistory":[{"url":"http://a.example/","title":"A","time":"2026/12/31 10:00:00"}]})";
    auto manager = Started();
    ASSERT_EQ(manager->Store().readingHistory.size(), 1u);
    // A change made after the start, to tell a store that was written back from a file merely left
    // as it was.
    manager->Store().topSitesBlacklist.push_back(u"b.example");
    events_.Fire(u"Client.Finalize", {});
  }
  const std::string written = FileText();
  EXPECT_NE(written.find("\"b.example\""), std::string::npos) << written;
  EXPECT_NE(written.find(R"("2026\/12\/31 10:00:00")"), std::string::npos) << written;  // the writer escapes "/"
}

TEST_F(CabinetManagerTest, AFileThatIsNoStoreIsKeptAsideAndAnUnreadableOneIsLeftAlone) {
  {
    // Text that does not parse as an object must not be lost: after the run it is found under the
    // ".bad" name, and a fresh store has taken the file's place.
    std::ofstream(File()) << "not a store";
    auto manager = Started();
    EXPECT_EQ(manager->FileState(), CabinetFileState::kNotAnObject);
    events_.Fire(u"Client.Finalize", {});
  }
  std::ifstream kept(folder_ / "cabinet.json.bad");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a store");
  EXPECT_NE(FileText().find("\"ReadingHistory\""), std::string::npos);

  // A directory under the file's name exists but cannot be read as a file, which gives the
  // unreadable state without depending on the user's permissions.
  fs::remove(File());
  fs::create_directories(File());  // there, and no file to read
  {
    auto manager = Started();
    EXPECT_EQ(manager->FileState(), CabinetFileState::kUnreadable);
    // The store is changed so that there is something to write; the directory must stand
    // nevertheless.
    manager->Store().topSitesBlacklist.push_back(u"b.example");
    events_.Fire(u"Client.Finalize", {});
  }
  EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(CabinetManagerTest, TheCabinetActionAsksForTheCabinetAndGoesWithTheManager) {
  {
    auto manager = CabinetManager::Make();
    // The action is there as soon as the manager is made, without "Client.Initialized" having been
    // fired.
    ASSERT_EQ(actions_->actions.count(u"Cabinet"), 1u);
    EXPECT_EQ(actions_->ExecuteAction(u"Cabinet", nullptr), S_OK);
    EXPECT_EQ(events_.Named(u"YzCabinetDataManager.Cabinet").size(), 1u);
  }
  // The manager's last release takes the action away: nothing can run it on a manager gone.
  EXPECT_EQ(actions_->actions.count(u"Cabinet"), 0u);
}

}  // namespace
}  // namespace cabinet
